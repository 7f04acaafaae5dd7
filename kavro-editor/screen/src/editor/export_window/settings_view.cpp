// The export card's settings view: the left column (the preview with its cover slider, the files it writes, the
// last outcome), the right column holding the form, and the footer with the estimate, the free space and Export;
// and the figures they show.
#include "editor/export_window/card.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "detail/interact.h"
#include "kavro_core/frames.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_export/job.h"
#include "kavro_os/fs.h"

namespace kavro_editor::editor::export_window {

namespace fs = std::filesystem;
namespace settings = kavro_export::settings;
using namespace std::chrono_literals;

namespace {

// The preview box of the left column: 300 wide for wide frames, 300 tall otherwise, centred in the column.
ui::Rect preview_box(float left, float top, std::string_view frame) {
    // The longer side stays 300 and the other follows the ratio; a square frame takes the second
    // branch and stays 300 by 300. A 16:9 frame gives 300 by 168.75. A 9:16 frame gives 168.75 by
    // 300 and is moved right by (300 - 168.75) / 2 = 65.625.
    const auto r = kavro_core::frames::ratio(frame);
    float w = 300;
    float h = 300;
    if (r.width > r.height) {
        h = static_cast<float>(300 * r.height / r.width);
    } else {
        w = static_cast<float>(300 * r.width / r.height);
    }
    const float x = left + (300 - w) / 2;
    return {x, top + 66, x + w, top + 66 + h};
}

// The cover-time slider under the preview.
void cover_slider(const ui::Ui& ui, const Ed& ed, ExportWin& win, const ui::Rect& track_area, double duration) {
    const std::uint32_t id = ui.id_of("ed-export-cover-time");
    const auto r = widgets::detail::interact(ui, track_area, id, widgets::Sense::Click, widgets::detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::Button, "Cover frame", track_area, true, std::nullopt});
    // A plain press moves the time as well as a drag. Without a duration the pointer is ignored,
    // since there is no time to map it to. The clamp holds a drag past either end at 0 or at the
    // duration: on a track 250 wide over 20 s, a pointer 100 in gives 0.4, so 8 s.
    if ((r.pressed || r.dragged || r.clicked) && duration > 0) {
        if (const auto at = ui::pointer()) {
            const double f = std::clamp((at->first - track_area.min_x) / track_area.width(), 0.0f, 1.0f);
            win.cover_time = f * duration;
        }
    }
    // The cover time starts as the playhead and is not limited there, so the knob's place is
    // clamped here again. An empty timeline puts the knob at the start instead of dividing by
    // zero.
    const double pos = duration > 0 ? std::clamp(win.cover_time / duration, 0.0, 1.0) : 0;
    const float cy = track_area.center_y();
    const ui::Rect track{track_area.min_x, cy - 2, track_area.max_x, cy + 2};
    ui::fill_rect(ui, track, ed.field, 2);
    const float kx = track.min_x + static_cast<float>(pos) * track.width();
    ui::fill_rect(ui, {track.min_x, track.min_y, kx, track.max_y}, ed.accent, 2);
    ui::fill_rect(ui, {kx - 6, cy - 6, kx + 6, cy + 6}, ui::WHITE, 6);
    view::text(ui, widgets::LEFT_CENTER, mm_ss(win.cover_time), 400, ed.text_muted, track_area.max_x + 10, cy, 11.5f);
}

// The boxed list of planned file names (at most six rows); returns the box's bottom.
float files_box(const ui::Ui& ui, const Ed& ed, const std::vector<std::string>& files, float x, float y, float w) {
    const std::size_t n = std::min<std::size_t>(files.size(), 6);
    // Rows are 26 high with 4 of padding above and below, so three files make a box of 3 * 26 + 8
    // = 86.
    const ui::Rect box{x, y, x + w, y + static_cast<float>(n) * 26 + 8};
    ui::fill_rect(ui, box, ed.field, 8);
    for (std::size_t i = 0; i < n; ++i) {
        const float ry = y + 4 + static_cast<float>(i) * 26;
        icons::paint(ui, {x + 16 - 6.5f, ry + 13 - 6.5f, x + 16 + 6.5f, ry + 13 + 6.5f}, file_icon(files[i]),
                     ed.text_muted, 13);
        // A long file name is cut at the box's edge by this clip; each push needs its pop before
        // the next row.
        ui::push_clip(ui, {x + 30, ry, box.max_x - 4, ry + 26});
        view::text(ui, widgets::LEFT_CENTER, files[i], 400, ed.text, x + 30, ry + 13, 12);
        ui::pop_clip(ui);
    }
    return box.max_y;
}

}  // namespace

// Lays the column out from top to bottom: y is the lower edge of what has been drawn so far, and
// each optional block moves it on by its own height. A new block must advance y too, or the ones
// after it are drawn over it.
void settings_left(const ui::Ui& ui, const Ed& ed, const ui::Rect& card, ExportWin& win, const CardIn& in) {
    const float left = card.min_x + 20;
    const ui::Rect box = preview_box(left, card.min_y, in.frame);
    ui::fill_rect(ui, box, {0, 0, 0, 255}, 8);
    // The black box is already drawn, so it is what shows until there is a cover texture.
    if (win.cover_tex) {
        ui::image(ui, win.cover_tex->second, box, 0, 0, 1, 1, ui::WHITE, 8);
    }
    widgets::readable(ui, box, "The cover: the frame at the playhead");
    ui::fill_rect(ui, ui::Rect::xywh(box.min_x + 8, box.min_y + 8, 60, 22), ui::Color{0, 0, 0, 255}.times(0.59f), 11);
    view::text(ui, widgets::CENTER, "Cover", 590, ui::WHITE, box.min_x + 38, box.min_y + 19, 11);

    float y = box.max_y + 16;
    view::text(ui, widgets::LEFT_CENTER, "The cover is the frame at:", 400, ed.text_muted, left, y + 6, 12);
    y += 16;
    const ui::Rect slider{left, y + 12, left + 250, y + 30};
    cover_slider(ui, ed, win, slider, in.duration);
    y = slider.max_y;

    // The names are worked out from the current settings on every call, so the list follows each
    // change made in the form.
    const auto files = planned_files(win, stills_of(win.settings, in.markers), in.captions);
    if (!files.empty()) {
        view::text(ui, widgets::CENTER, "Files", 590, ed.text_muted, left + 150, y + 28, 12);
        y = files_box(ui, ed, files, left, y + 40, 300) + 12;
    }
    // The outer test asks whether a run has ended, the inner one whether it ended in an error. A
    // successful result draws nothing here, and a cancelled run gets a muted note, not the red one
    // for failures.
    if (win.result && !*win.result) {
        const auto& e = win.result->error();
        if (e.kind == ExportError::Kind::Cancelled) {
            y += notice(ui, ed, "info", "Export cancelled.", ed.text_muted, left, y, 300) + 8;
        } else {
            y += notice(ui, ed, "triangle-alert", fmt::format("Export failed: {}", e.message), ed.red_text, left, y,
                        300) +
                 8;
        }
    }
    // What the editor leaves out now is left out of the export too, said before it is made.
    for (const auto& row : in.rows) {
        y += notice(ui, ed, "triangle-alert", row, ed.amber, left, y, 300) + 8;
    }
}

// The form is drawn inside a scroll area and returns the height it used, which end_scroll needs to
// close the area; the two scroll calls must stay paired around it. The form may also write to win
// and out.
void settings_right(const ui::Ui& ui, const Ed& ed, const ui::Rect& card, ExportWin& win, const CardIn& in,
                    CardOut& out) {
    const ui::Rect area{card.min_x + 348, card.min_y + 66, card.max_x - 8, card.max_y - FOOTER - 8};
    const auto scroll = ui::begin_scroll(ui, "ed-export-settings", area);
    const float used = form(scroll.ui, ed, win, in, out, scroll.left, scroll.top, area.max_x - 12 - scroll.left);
    ui::end_scroll(used);
    // The form's bottom on the screen less the area's bottom: with the form's top at 100, 700 used
    // and the area ending at 600, 200 are still hidden below. Up to 4 points are let pass without
    // a hint.
    const float hidden = (scroll.top + used) - area.max_y;
    if (hidden > 4) {
        // Twelve strips of 3 points each cover the last 36 with the card's colour, from clear at
        // the top to 11/12 at the bottom, so the form seems to fade out under the arrow.
        for (int i = 0; i < 12; ++i) {
            const float f = static_cast<float>(i) / 12;
            ui::fill_rect(ui, {area.min_x, area.max_y - 36 + f * 36, area.max_x, area.max_y - 36 + (f + 1) * 36},
                          ed.card.times(f), 0);
        }
        icons::paint(ui, {area.center_x() - 7, area.max_y - 17, area.center_x() + 7, area.max_y - 3}, "chevron-down",
                     ed.accent, 14);
    }
}

// The chosen folder may not exist yet, so this climbs to the nearest parent that does and asks for
// the space there. The result is empty when the disk can't be read, and the footer then leaves the
// figure out.
std::optional<std::uint64_t> free_bytes(const fs::path& folder) {
    fs::path at = folder;
    std::error_code ec;
    while (!at.empty() && !fs::exists(at, ec)) {
        // A root is its own parent, so without this stop a missing drive would keep the loop going
        // for ever.
        if (at == at.parent_path()) break;
        at = at.parent_path();
    }
    const auto space = kavro_os::disk_space(at);
    return space ? std::optional<std::uint64_t>(space->free) : std::nullopt;
}

// Draws the figures, then turns the buttons and keys into at most one action in out. The buttons
// come before the keys because Enter looks at whether an action was already chosen.
void settings_footer(const ui::Ui& ui, const Ed& ed, const ui::Rect& card, ExportWin& win, const CardIn& in,
                     CardOut& out) {
    const float top = card.max_y - FOOTER;
    const double seconds = export_seconds(win, in);
    const std::uint64_t estimate = settings::estimate_bytes(win.settings, 48000, 2, seconds);
    icons::paint(ui, {card.min_x + 28 - 7.5f, top + 28 - 7.5f, card.min_x + 28 + 7.5f, top + 28 + 7.5f}, "film",
                 ed.text_muted, 15);
    const auto line = view::text(
        ui, widgets::LEFT_CENTER,
        fmt::format("Duration:  {}   |  Size:  {}", settings::format_duration(seconds), estimate_text(estimate)), 400,
        ed.text, card.min_x + 42, top + 28, 12.5f);
    if (const auto free = free_bytes(win.folder)) {
        // Too little room changes the words and the colour but does not disable Export: the
        // estimate is an upper figure, and the file may still fit.
        const bool short_of_room = *free < estimate;
        view::text(ui, widgets::LEFT_CENTER,
                   short_of_room ? fmt::format("Not enough room \u2014 {} free", bytes_text(*free))
                                 : fmt::format("{} free", bytes_text(*free)),
                   400, short_of_room ? ed.red_text : ed.text_muted, line.left + line.width + 12, top + 28, 12);
    }
    const auto& s = win.settings;
    const bool can = in.duration > 0 && (s.video || s.audio || s.still || s.gif);
    const ui::Rect export_btn{card.max_x - 20 - 96, top + 12, card.max_x - 20, top + 44};
    if (button_icon(ui, ed, export_btn, "Export", "upload", true, can)) {
        out.action = "start";
    }
    const ui::Rect cancel_btn{export_btn.min_x - 8 - 76, top + 12, export_btn.min_x - 8, top + 44};
    if (button_icon(ui, ed, cancel_btn, "Cancel", std::nullopt, false, true)) {
        out.action = "close";
    }
    if (!can) {
        view::text(ui, RIGHT_CENTER, "Choose what to export.", 400, ed.text_muted, cancel_btn.min_x - 12,
                   cancel_btn.center_y(), 12);
    }
    const bool escape = key_pressed(ui, ImGuiKey_Escape, "Escape");
    // Escape undoes one layer at a time: with a list open it does nothing here, with a preset name
    // being typed it drops the name unsaved, and otherwise it closes the window.
    if (escape && !win.open_select) {
        if (win.preset_name) {
            win.preset_name.reset();
        } else {
            out.action = "close";
        }
    }
    const bool enter = key_pressed(ui, ImGuiKey_Enter, "Enter");
    // Enter starts the export only when nothing else could want the key: no text field, preset
    // name or open list. The test of out.action keeps a Cancel or Escape from the same frame from
    // being turned into a start.
    if (enter && can && !ui::keyboard_taken() && !out.action && !win.preset_name && !win.open_select) {
        out.action = "start";
    }
}

double export_seconds(const ExportWin& win, const CardIn& in) {
    // The export's own rate and frame range, so the window says exactly what the export will write.
    const double rate = kavro_export::job::export_fps(win.settings.fps);
    // Written as a negation so that NaN is caught as well as zero and below; the rate is the
    // divisor at the end.
    if (!(rate > 0)) return 0;
    if (win.each) {
        double sum = 0;
        // Each span becomes a file of its own, so overlapping ones count in full: 2 to 5 s and 4
        // to 10 s make 3 + 6 = 9 s.
        for (const auto& [s, e] : win.spans) sum += e - s;
        return sum;
    }
    std::optional<std::pair<double, double>> range;
    // The selection goes before the in and out marks when both flags are set. A flag whose span or
    // marks are missing leaves the range empty.
    if (win.selection && win.span) {
        range = win.span;
    } else if (win.in_out && in.mark_in && in.mark_out) {
        range = std::make_pair(*in.mark_in, *in.mark_out);
    }
    const auto [first, end] = kavro_export::job::frame_span(rate, in.duration, range);
    // The length is counted in whole frames: 90 frames at 30 a second are 3 s. A range that ends
    // before it starts counts as no frames.
    return static_cast<double>(std::max<std::int64_t>(end - first, 0)) / rate;
}

std::string estimate_text(std::uint64_t bytes) {
    // The estimate is the chosen bit rate over the export's length: the rate the encoder holds the video to on
    // average, which footage needing fewer bits stays well under (measured 1.4 to 2.7 times what real footage and
    // photos wrote), so it is said as the most the file takes.
    const double m = static_cast<double>(bytes) / (1024.0 * 1024.0);
    // From 1024 MB on the figure is in GB with one decimal: 1580 MB is 1.543 GB, rounded to 1.5.
    // Below that it is in whole MB and at least 1, so a tiny export is never said to take 0 MB.
    if (m >= 1024) {
        const double g = std::round(m / 1024 * 10) / 10;
        return fmt::format("up to {} GB", rate_text(g));
    }
    return fmt::format("up to {} MB", std::max<std::int64_t>(1, std::llround(m)));
}

// One still for each marker, which can be none at all, or a single one for any other choice of
// place.
std::size_t stills_of(const ExportSettings& s, std::size_t markers) {
    if (!s.still) return 0;
    return s.still_at == "markers" ? markers : 1;
}

}  // namespace kavro_editor::editor::export_window
