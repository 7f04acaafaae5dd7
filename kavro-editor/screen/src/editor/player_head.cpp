// The player's header: its title with the cut counter, the guides switch and the "Player menu" button, and the
// framing guides over the picture.
#include "kavro_editor/editor/player_row.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "editor/player_row_parts.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/frames.h"
#include "kavro_core/guides.h"
#include "kavro_core/lines.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/player_frames.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::player_row {

namespace {

// Four dashed lines around `r`, corner to corner: dashes of 4 with gaps of 3.
void dashed_rect(const ui::Ui& ui, const ui::Rect& r, ui::Color colour) {
    // Walks the line in steps of 7 and turns each distance into a fraction of the length, so
    // slanted lines would work too. A length of 16 gives dashes 0–4, 7–11 and 14–16, the last one
    // cut at the end. A zero length never enters the loop, so nothing is divided by zero.
    const auto dashes = [&](float x0, float y0, float x1, float y1) {
        const float length = std::hypot(x1 - x0, y1 - y0);
        for (float at = 0; at < length; at += 7) {
            const float to = std::min(at + 4, length);
            ui::line(ui, x0 + (x1 - x0) * at / length, y0 + (y1 - y0) * at / length, x0 + (x1 - x0) * to / length,
                     y0 + (y1 - y0) * to / length, colour, 1);
        }
    };
    // The sides run clockwise, each starting where the one before ended, so every corner has a
    // dash beginning at it.
    dashes(r.min_x, r.min_y, r.max_x, r.min_y);
    dashes(r.max_x, r.min_y, r.max_x, r.max_y);
    dashes(r.max_x, r.max_y, r.min_x, r.max_y);
    dashes(r.min_x, r.max_y, r.min_x, r.min_y);
}

}  // namespace

void guides(const ui::Ui& ui, const ui::Rect& frame, const Parts& parts) {
    namespace g = kavro_core::guides;
    // Leaves before the clip is pushed: from here on every path must reach the pop at the end, or
    // the clip would stay on for what is painted next.
    if (!parts.tools.guides_on) return;
    ui::push_clip(ui, frame);
    const float w = frame.width();
    const float h = frame.height();
    // The platforms' zones are for an upright 9:16 picture; every other frame gets the margins.
    const g::GuideKind kind = parts.session.doc.frame() == "9:16" ? parts.tools.guide_kind : g::GuideKind::Margins;
    if (kind == g::GuideKind::Margins) {
        // The share is taken of each axis on its own, so the inset keeps the frame's shape: 0.05
        // of a 1000 by 500 frame takes 50 off left and right, and 25 off top and bottom.
        const auto inset = [&](float share) {
            return ui::Rect{frame.min_x + w * share, frame.min_y + h * share, frame.max_x - w * share,
                            frame.max_y - h * share};
        };
        dashed_rect(ui, inset(0.035f), ui::Color{115, 115, 115, 115});
        ui::stroke_rect(ui, inset(0.05f), ui::Color{153, 153, 153, 153}, 0, 1);
        const ui::Color third{77, 77, 77, 77};
        ui::line(ui, frame.min_x + w / 3, frame.min_y, frame.min_x + w / 3, frame.max_y, third, 1);
        ui::line(ui, frame.min_x, frame.min_y + h / 3, frame.max_x, frame.min_y + h / 3, third, 1);
        ui::line(ui, frame.min_x + 2 * w / 3, frame.min_y, frame.min_x + 2 * w / 3, frame.max_y, third, 1);
        ui::line(ui, frame.min_x, frame.min_y + 2 * h / 3, frame.max_x, frame.min_y + 2 * h / 3, third, 1);
    } else {
        // Guide boxes are in percent of the frame, whatever its size on screen: x 10 and width 80
        // in a frame 300 wide start 30 in and span 240.
        const auto box = [&](const g::GuideBox& b) {
            const float x = frame.min_x + w * static_cast<float>(b.x) / 100;
            const float y = frame.min_y + h * static_cast<float>(b.y) / 100;
            return ui::Rect{x, y, x + w * static_cast<float>(b.width) / 100,
                            y + h * static_cast<float>(b.height) / 100};
        };
        const g::PlatformZones zones = g::platform_zones(kind);
        // The zones are filled first, so the dashed outline and the name stay visible where they
        // overlap.
        for (const auto& z : zones.zones) ui::fill_rect(ui, box(z), ui::Color{56, 13, 13, 56});
        const ui::Rect safe = box(zones.safe);
        dashed_rect(ui, safe, ui::Color{191, 191, 191, 191});
        // The kind's numeric value is the index, so the names must stay in the order of the enum
        // and cover each kind that gets here.
        const std::string_view name = GUIDE_NAMES[static_cast<std::size_t>(kind)];
        const float tw = widgets::text_width(ui, name, fonts::sf(590, 10));
        // The pill is the text's width plus 6 on either side, and 14 high for text of size 10: a
        // name 40 wide gets a pill of 52.
        const ui::Rect pill{safe.min_x + 6, safe.min_y + 4, safe.min_x + 6 + tw + 12, safe.min_y + 4 + 10 + 2 + 2};
        ui::fill_rect(ui, pill, ui::Color{0, 0, 0, 140}, 4);
        view::text(ui, widgets::LEFT_TOP, name, 590, ui::WHITE, pill.min_x + 6, pill.min_y + 1, 10);
        widgets::readable(ui, pill, name);
    }
    ui::pop_clip(ui);
}

// Returns the text after the title, or an empty string when there is nothing to count. Projects
// that `is_own` accepts count clips without their gaps; the others number every item.
std::string cut_counter(const kavro_core::model::Project& project, double playhead) {
    const auto& cuts = project.items;
    // The cut of the frame on screen: at the end of the project that is the last frame, never what starts there
    // (a tail of a gap shorter than a frame).
    const double fps = kavro_core::frame_grid::usable_rate(project.options.frame_rate.value_or(0));
    const double shown = kavro_core::frame_grid::player_frame_start(playhead, fps, project.duration);
    // The index is zero-based, and 0 also stands for "no cut found", so an empty list has to be
    // caught before the number is shown.
    const std::size_t at = kavro_core::lines::cut_index_at(cuts, shown).value_or(0);
    if (!kavro_core::model::is_own(project)) {
        return cuts.empty() ? std::string() : fmt::format("· Cut {} of {}", at + 1, cuts.size());
    }
    std::size_t clips = 0;
    std::size_t before = 0;
    // `before` counts the clips ahead of the current item: for clip, gap, clip with the playhead
    // in the last, `at` is 2, `before` is 1 and the text reads "Clip 2 of 2".
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (kavro_core::model::is_gap(cuts[i])) continue;
        ++clips;
        if (i < at) ++before;
    }
    // Comes before the gap test, so a project holding nothing but gaps shows no counter at all.
    if (clips == 0) return {};
    if (at < cuts.size() && kavro_core::model::is_gap(cuts[at])) return "· Gap";
    return fmt::format("· Clip {} of {}", before + 1, clips);
}

void title(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& header, const Parts& parts) {
    const float y = header.center_y();
    // A demo being previewed takes over the whole title and returns early: the cut counter belongs
    // to the project, not to the demo.
    if (const auto demo = parts.services.demo_title()) {
        const auto painted = view::text(ui, widgets::LEFT_CENTER, fmt::format("Previewing \u2014 {}", demo->kind), 590,
                                        ed.text, header.min_x + 12, y, 12);
        view::text(ui, widgets::LEFT_CENTER, fmt::format("\u00b7 {} \u00b7 not in the video yet", demo->name), 400,
                   ed.text_muted, painted.left + painted.width + 8, y, 11.5f);
        return;
    }
    const auto painted = view::text(ui, widgets::LEFT_CENTER, "Player", 590, ed.text, header.min_x + 12, y, 12);
    const std::string counter = cut_counter(parts.session.doc.project, parts.session.playhead);
    if (!counter.empty()) {
        view::text(ui, widgets::LEFT_CENTER, counter, 400, ed.text_muted, painted.left + painted.width + 8, y, 11.5f);
    }
}

// Sums up the hidden and muted tracks in one line, empty when there are none, which the caller
// takes as nothing to paint.
std::string row_notes(const edit::Editing& editing) {
    std::vector<std::string> notes;
    for (const auto& row : editing.hidden) notes.push_back(fmt::format("{} hidden", edit::track_name(row)));
    for (const auto& row : editing.muted) notes.push_back(fmt::format("{} muted", edit::track_name(row)));
    if (notes.empty()) return {};
    // Sorted as text, so the line does not depend on the order the tracks were gathered in, and
    // one track's "hidden" comes ahead of its "muted".
    std::sort(notes.begin(), notes.end());
    std::string joined;
    // No note is ever empty, so `joined` is empty just for the first one, which gets no separator.
    for (const auto& n : notes) joined += joined.empty() ? n : fmt::format(" \u00b7 {}", n);
    return fmt::format("Preview: {}", joined);
}

// Everything is placed back from the header's right edge: the menu button, the guides switch 2 to
// its left, then the zoom chip and the notes.
void head_buttons(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& header, const Parts& parts) {
    const float t = header.min_y;
    const float r = header.max_x;
    const float chip = player_tools::zoom_chip(ui, ed, parts.tools, r - 64, t + 16.5f);
    if (const std::string notes = row_notes(parts.session.editing); !notes.empty()) {
        // The notes are right-aligned, ending at the value the chip returned or 12 left of the
        // guides switch, whichever is further left.
        view::text(ui, widgets::RIGHT_CENTER, notes, 400, ed.accent_text, std::min(chip, r - 76), header.center_y(),
                   11);
    }
    if (toggle_btn(ui, ed, {r - 64, t + 2.5f, r - 36, t + 30.5f}, "grid-3x3", "Guides", 14, parts.tools.guides_on)
            .clicked) {
        parts.tools.guides_on = !parts.tools.guides_on;
    }
    // Kept in a variable because the button's rectangle is also the anchor stored for the menu.
    const ui::Rect more{r - 34, t + 2.5f, r - 6, t + 30.5f};
    if (view::icon_btn(ui, ed, more, "ellipsis", "Player menu", ed.text_muted, 14, true).clicked) {
        parts.player.player_menu_open = !parts.player.player_menu_open;
        parts.player.player_menu_anchor = more;
    }
}

}  // namespace kavro_editor::editor::player_row
