// The export card's finished view: the result's preview, the summary of what was saved, the files written with
// their sizes, and the notices the export left.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "detail/interact.h"
#include "editor/export_window/card.h"
#include "kavro_core/frames.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"

#include "editor/export_window/run_parts.h"

namespace kavro_editor::editor::export_window {

namespace fs = std::filesystem;
namespace settings = kavro_export::settings;
using namespace std::chrono_literals;

namespace {

// Reads the size through the error_code overload, which doesn't throw: a file that was moved or
// deleted after the export gives an empty optional. The callers draw every frame, so the size
// follows the disk rather than the moment of saving.
std::optional<std::uint64_t> size_of(const fs::path& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? std::nullopt : std::optional<std::uint64_t>(n);
}

// The saved video playing (or its cover) in the card's left column.
void finished_preview(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, ExportWin& win, const CardIn& in) {
    // The double dereference needs a result that is present and a success: the first star opens
    // the optional, the second the expected value. Neither is checked here or in the helpers
    // below, so the finished view may be drawn only after a successful export.
    const ExportResult& r = **win.result;
    const float left = c.min_x + 20;
    const auto ratio = kavro_core::frames::ratio(in.frame);
    float w = 300;
    float h = 300;
    // Fits the project's shape into a 300 by 300 square by shortening one side. A 16:9 project
    // gives 300 by 168.75, a 9:16 one 168.75 by 300, and a square one takes the else branch and
    // stays 300 by 300.
    if (ratio.width > ratio.height) {
        h = static_cast<float>(300 * ratio.height / ratio.width);
    } else {
        w = static_cast<float>(300 * ratio.width / ratio.height);
    }
    // Centred across the 300-wide column but aligned to its top: a 9:16 picture starts 65.625 to
    // the right of `left`, while a wide one leaves its spare space below.
    const ui::Rect box{left + (300 - w) / 2, c.min_y + 66, left + (300 - w) / 2 + w, c.min_y + 66 + h};
    if (win.player) {
        // The controls take the picture's width and start 10 below it, so they move up with a wide
        // picture and get narrow with a tall one.
        const ui::Rect controls{box.min_x, box.max_y + 10, box.max_x, box.max_y + 40};
        // A result without a video passes no picture box, so the player gets only the strip for
        // its controls.
        win.player->show(ui, ed, r.video ? std::optional<ui::Rect>(box) : std::nullopt, controls);
    } else {
        // The black box is drawn first, so the column keeps its shape even while there is no cover
        // texture to put over it.
        ui::fill_rect(ui, box, {0, 0, 0, 255}, 8);
        if (win.cover_tex) {
            ui::image(ui, win.cover_tex->second, box, 0, 0, 1, 1, ui::WHITE, 8);
        }
    }
}

// "Saved" with the time it took, the video's figures as chips and the files saved, at column `x` of width `w`;
// where the file list starts.
float finished_summary(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, const ExportWin& win, const CardIn& in,
                       float x, float w) {
    const ExportResult& r = **win.result;
    float y = c.min_y + 66;
    ui::fill_rect(ui, {x, y, x + 28, y + 28}, ed.accent, 14);
    icons::paint(ui, {x + 6, y + 6, x + 22, y + 22}, "check", ui::WHITE, 16);
    view::text(ui, widgets::LEFT_CENTER, "Saved", 590, ed.text_strong, x + 38, y + 14 - 7, 16);
    view::text(ui, widgets::LEFT_CENTER, fmt::format("Made in {}", settings::format_duration(r.seconds)), 400,
               ed.text_muted, x + 38, y + 14 + 11, 12);
    // From here `next` is the running top of whatever comes below. Each optional block adds its
    // own height, so a block that is skipped leaves no gap.
    float next = y + 48;
    if (r.video) {
        const auto [vw, vh] = video_size(win.settings.resolution, in.frame);
        const std::vector<std::string> chips = {
            fmt::format("{}\u00d7{}", vw, vh), fmt::format("{} fps", rate_text(win.settings.fps)),
            std::string(settings::codec_label(win.settings.codec)),
            [&] {
                // Works on a copy, so the stored format keeps its case. The lambda takes an
                // unsigned char because `toupper` is undefined for negative values, which a plain
                // char can hold.
                std::string f = win.settings.format;
                std::transform(f.begin(), f.end(), f.begin(), [](unsigned char ch) { return std::toupper(ch); });
                return f;
            }(),
            bytes_text(size_of(*r.video).value_or(0))};
        float cx = x;
        for (const auto& chip : chips) {
            // The 18 is 9 of padding on each side of the text. Text 60 wide makes a chip of 78,
            // and the next one starts 84 further on, after the gap of 6.
            const float tw = widgets::text_width(ui, chip, fonts::sf(590, 11.5f)) + 18;
            ui::fill_rect(ui, {cx, next, cx + tw, next + 24}, ed.field, 12);
            ui::push_clip(ui, {cx, next, cx + tw, next + 24});
            view::text(ui, widgets::CENTER, chip, 590, ed.text, cx + tw / 2, next + 12, 11.5f);
            ui::pop_clip(ui);
            cx += tw + 6;
        }
        // Gives the whole row one readable text in place of five separate pieces. It indexes the
        // chips 0 to 4, so adding or removing a chip means changing this format as well.
        widgets::readable(ui, {x, next, cx, next + 24},
                          fmt::format("{} \u00b7 {} \u00b7 {} \u00b7 {} \u00b7 {}", chips[0], chips[1], chips[2],
                                      chips[3], chips[4]));
        next += 38;
    }
    if (!win.result_files.empty()) {
        std::string joined;
        for (const auto& f : win.result_files) {
            joined += joined.empty() ? f : fmt::format(", {}", f);
        }
        next +=
            para(ui, fmt::format("{} files saved: {}", win.result_files.size(), joined), ed.text, x, next, 12, w) + 10;
    }
    return next;
}

// The saved files (at most eight, a click shows one in its folder) from `next` down; where the list ends.
float finished_files(const ui::Ui& ui, const Ed& ed, const ExportWin& win, CardOut& out, float x, float w, float next) {
    const ExportResult& r = **win.result;
    view::text(ui, widgets::LEFT_CENTER, "Files", 590, ed.text_muted, x, next + 8, 12);
    view::text(ui, RIGHT_CENTER, short_path(win.folder, 48), 400, ed.text_muted, x + w, next + 8, 11.5f);
    next += 20;
    const auto files = result_list(r);
    const std::size_t n = std::min<std::size_t>(files.size(), 8);
    // Each row is 34 high, with 4 of padding above the first and below the last: three files make
    // a box of 110, the full eight one of 280.
    const ui::Rect box{x, next, x + w, next + static_cast<float>(n) * 34 + 8};
    ui::fill_rect(ui, box, ed.field, 8);
    for (std::size_t i = 0; i < n; ++i) {
        const float ry = next + 4 + static_cast<float>(i) * 34;
        const ui::Rect row{x + 4, ry, box.max_x - 4, ry + 34};
        const std::string name = run_parts::file_name_of(files[i]);
        // The index is part of the id, so two files of the same name in different folders still
        // get separate hit areas.
        const auto hit =
            widgets::hit(ui, row, ui.id_of("ed-ex-file", static_cast<int>(i)), name, widgets::Sense::Click);
        if (hit.hovered) ui::fill_rect(ui, row, ed.control, 6);
        icons::paint(ui, {x + 20 - 7.5f, ry + 17 - 7.5f, x + 20 + 7.5f, ry + 17 + 7.5f}, file_icon(name), ed.text_muted,
                     15);
        // The name is cut 90 before the box's right edge, which keeps a long one from running
        // under the size or "Show" drawn there.
        ui::push_clip(ui, {x + 38, ry, box.max_x - 90, ry + 34});
        view::text(ui, widgets::LEFT_CENTER, name, 400, ed.text_strong, x + 38, ry + 17, 12.5f);
        ui::pop_clip(ui);
        // Hovering swaps the size for "Show" in the same place. A row whose file can't be measured
        // shows nothing there, but can still be clicked.
        if (hit.hovered) {
            view::text(ui, RIGHT_CENTER, "Show", 400, ed.accent, box.max_x - 14, ry + 17, 11.5f);
        } else if (const auto bytes = size_of(files[i])) {
            view::text(ui, RIGHT_CENTER, bytes_text(*bytes), 400, ed.text_muted, box.max_x - 14, ry + 17, 11.5f);
        }
        // Hands over this row's own path, unlike the footer's button, which only sets the "reveal"
        // action.
        if (hit.clicked) out.reveal = files[i];
    }
    next = box.max_y + 8;
    if (files.size() > 8) {
        view::text(ui, widgets::LEFT_CENTER, fmt::format("and {} more", files.size() - 8), 400, ed.text_muted, x,
                   next + 6, 11.5f);
        next += 20;
    }
    return next;
}

// What the video lacks: media not on this computer, transitions drawn plain, effects left out.
void finished_notices(const ui::Ui& ui, const Ed& ed, const ExportWin& win, float x, float w, float next) {
    const ExportResult& r = **win.result;
    const auto joined = [](const std::vector<std::string>& items) {
        std::string s;
        for (const auto& i : items) s += s.empty() ? i : fmt::format(", {}", i);
        return s;
    };
    for (const auto& left : left_out(r, win.result_rows)) {
        next += notice(ui, ed, "triangle-alert", left, ed.amber, x, next, w) + 8;
    }
    if (!r.transitions.empty()) {
        std::vector<std::string> cuts;
        // A transition is named by the two numbers it joins: index 3 prints as "3 → 4".
        for (const auto i : r.transitions) cuts.push_back(fmt::format("{} \u2192 {}", i, i + 1));
        next += notice(ui, ed, "triangle-alert",
                       fmt::format("This computer couldn\u2019t draw some transitions; a plain one is in their place "
                                   "(cut points {}).",
                                   joined(cuts)),
                       ed.amber, x, next, w) +
                8;
    }
    if (!r.effects.empty()) {
        // The last notice, so its height is dropped; anything added below it would have to advance
        // `next` as the blocks above do.
        notice(ui, ed, "triangle-alert",
               fmt::format("Left out of the video \u2014 not on this computer, or this computer couldn\u2019t draw "
                           "them: {}.",
                           joined(r.effects)),
               ed.amber, x, next, w);
    }
}

}  // namespace

void finished_view(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, ExportWin& win, const CardIn& in, CardOut& out) {
    const float left = c.min_x + 20;
    finished_preview(ui, ed, c, win, in);
    // The preview column ends at 20 + 300 = 320 from the card's edge, so 348 leaves a gap of 28
    // between the columns.
    const float x = c.min_x + 348;
    const float w = c.max_x - 20 - x;
    const float next = finished_summary(ui, ed, c, win, in, x, w);
    // The file list is drawn while the arguments are evaluated, before the notices, and the end it
    // returns becomes their top.
    finished_notices(ui, ed, win, x, w, finished_files(ui, ed, win, out, x, w, next));

    const float foot = c.max_y - FOOTER;
    if (button_icon(ui, ed, {left, foot + 12, left + 140, foot + 44}, "Show in folder", "folder-open", false, true)) {
        out.action = "reveal";
    }
    const ui::Rect done{c.max_x - 20 - 80, foot + 12, c.max_x - 20, foot + 44};
    if (button_icon(ui, ed, done, "Done", std::nullopt, true, true)) {
        out.action = "close";
    }
    if (button_icon(ui, ed, {done.min_x - 8 - 132, foot + 12, done.min_x - 8, foot + 44}, "Export again", "refresh-cw",
                    false, true)) {
        out.action = "again";
    }
    // Checked after the buttons and only when none of them set an action, so a key can't replace
    // what was clicked in the same frame. The `false` turns off key repeat: holding Enter or
    // Escape counts once.
    if (!out.action && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) ||
                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false))) {
        out.action = "close";
    }
}

}  // namespace kavro_editor::editor::export_window
