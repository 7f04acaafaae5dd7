// The start card an empty media bin shows: a drop zone that opens the import dialog, and shortcuts to the other
// ways of bringing media in.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kavro_editor/editor/bin_panel.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::bin_panel {
namespace {

using view::text;

// The views are filled from string literals in the table below, so they stay valid for the whole
// run; a label built at run time would need an owner elsewhere.
struct Shortcut {
    std::string_view label;
    std::string_view icon;
    StartAnswer answer;
};

// Table order is screen order, three to a row. The callers reserve height for two rows, so a
// seventh entry would start a third row outside that space.
constexpr std::array<Shortcut, 6> SHORTCUTS = {{
    {"Stock library", "library", StartAnswer::StockLibrary},
    {"From a link", "link", StartAnswer::FromLink},
    {"Record voice", "mic", StartAnswer::RecordVoice},
    {"Import a folder", "folder-plus", StartAnswer::ImportFolder},
    {"Favourites", "star", StartAnswer::Favourites},
    {"Yours", "palette", StartAnswer::Yours},
}};

constexpr std::string_view HINT = "Drag and drop videos, photos and audio files here";
// Equals the 184 kept for the shortcuts plus a drop zone of at least 150, the same sum `room`
// tests in `empty_bin`; change them together.
constexpr float TALL = 334;

// The drop zone's click area, fill and dashed outline.
ui::Response zone(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, float radius, bool dragging) {
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-bin-drop-zone"), "Import files \u2014 or drag and drop them here",
                                  widgets::Sense::Click);
    // Dragging outranks hovering here and in the outline, so the zone keeps its accent look
    // wherever the pointer is while files are held over the window.
    ui::fill_rect(ui, r, dragging ? ed.accent_soft : hit.hovered ? ed.control_hover : ed.field, radius);
    widgets::dashed_box(ui, r, radius, 1, dragging ? ed.accent : hit.hovered ? ed.text_soft : ed.line);
    return hit;
}

void badge(const ui::Ui& ui, const tokens::Ed& ed, float cx, float cy, float radius, bool hovered) {
    // A corner radius of half the side turns the square into a disc. The plus stays 14 wide
    // whatever the radius.
    ui::fill_rect(ui, {cx - radius, cy - radius, cx + radius, cy + radius}, hovered ? ed.accent_pressed : ed.accent,
                  radius);
    icons::paint(ui, ui::Rect::xywh(cx - 7, cy - 7, 14, 14), "plus", ui::WHITE, 14);
}

// "No media? Start with these" with its side lines centred on `y`, then the six shortcuts from `top`.
std::optional<StartAnswer> shortcuts(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, float y, float top) {
    constexpr std::string_view title = "No media? Start with these";
    const float tw = widgets::text_width(ui, title, fonts::sf(400, 11.5f));
    text(ui, widgets::CENTER, title, 400, ed.text_muted, r.center_x(), y, 11.5f);
    const float left_end = r.center_x() - tw / 2 - 10;
    const float right_start = r.center_x() + tw / 2 + 10;
    // Each side line runs from 30 inside the edge to 10 short of the title. The test drops it when
    // a narrow panel leaves no length, which would otherwise give an inverted rectangle.
    if (left_end > r.min_x + 30) ui::fill_rect(ui, {r.min_x + 30, y - 0.5f, left_end, y + 0.5f}, ed.line);
    if (right_start < r.max_x - 30) ui::fill_rect(ui, {right_start, y - 0.5f, r.max_x - 30, y + 0.5f}, ed.line);
    // Three columns share the width left by two gaps of 8. At width 316 a cell is 100 wide, and k
    // = 4 lands in column 1, row 1, at x + 108 and top + 72.
    const float w = (r.width() - 16) / 3;
    std::optional<StartAnswer> answer;
    for (std::size_t k = 0; k < SHORTCUTS.size(); ++k) {
        const auto& s = SHORTCUTS[k];
        const float x = r.min_x + static_cast<float>(k % 3) * (w + 8);
        // The division must stay in integers to give the row number. Rows step by 72, a 64 cell
        // plus 8, so the block ends 136 below `top`.
        const float sy = top + static_cast<float>(k / 3) * 72;
        const ui::Rect cell{x, sy, x + w, sy + 64};
        const auto hit = widgets::hit(ui, cell, ui.id_of("ed-bin-start", s.label), s.label, widgets::Sense::Click);
        ui::fill_rect(ui, cell, hit.hovered ? ed.control_hover : ed.field, 8);
        icons::paint(ui, ui::Rect::xywh(cell.center_x() - 9, sy + 13, 18, 18), s.icon, ed.text, 18);
        text(ui, widgets::CENTER, s.label, 510, ed.text, cell.center_x(), sy + 45, 12);
        if (hit.clicked) answer = s.answer;
    }
    return answer;
}

}  // namespace

// Greedy wrap, measured in the 400 weight at size 12 that `empty_bin` draws the lines with. Runs
// of spaces collapse, and empty input gives no lines.
std::vector<std::string> wrap_words(const ui::Ui& ui, std::string_view words, float width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at <= words.size()) {
        // With no space left, `find` returns npos and the clamp makes the word run to the end;
        // `at` then becomes size + 1, which ends the loop.
        const std::size_t space = std::min(words.find(' ', at), words.size());
        const std::string_view word = words.substr(at, space - at);
        at = space + 1;
        if (word.empty()) continue;
        const std::string joined = line.empty() ? std::string(word) : fmt::format("{} {}", line, word);
        // The first word of a line is taken without checking the fit, so a word wider than `width`
        // gets its own line uncut and no empty line is pushed.
        if (line.empty() || widgets::text_width(ui, joined, fonts::sf(400, 12)) <= width) {
            line = joined;
        } else {
            lines.push_back(std::move(line));
            line = std::string(word);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Draws one of two layouts by height and returns the choice clicked this frame, or nothing.
// Dragging only changes the look; an answer comes from clicks alone.
std::optional<StartAnswer> empty_bin(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r) {
    const bool dragging = ui.gui().window().hovering_files() > 0;
    const std::string_view title = dragging ? "Drop to import" : "Import";
    std::optional<StartAnswer> answer;
    if (r.height() >= TALL) {
        const bool room = r.height() - 184 >= 150;
        const ui::Rect dz{r.min_x, r.min_y, r.max_x, room ? r.max_y - 184 : r.max_y};
        const auto hit = zone(ui, ed, dz, 10, dragging);
        if (hit.clicked) answer = StartAnswer::DropZone;
        const float tw = widgets::text_width(ui, title, fonts::sf(590, 15));
        // The 30 is the badge's 22 plus a gap of 8, so badge and title are centred as one unit:
        // the badge centre sits 11 in, and the text starts 19 after that.
        const float block = tw + 30;
        const float bx = dz.center_x() - block / 2 + 11;
        const float by = dz.center_y() - 10;
        badge(ui, ed, bx, by, 11, hit.hovered);
        text(ui, widgets::LEFT_CENTER, title, 590, ed.text, bx + 19, by, 15);
        if (widgets::text_width(ui, HINT, fonts::sf(400, 12)) <= dz.width() - 24) {
            text(ui, widgets::CENTER, HINT, 400, ed.text_muted, dz.center_x(), dz.center_y() + 16, 12);
        } else {
            // These two lines are HINT split by hand, so a change of wording has to be made in
            // both places.
            text(ui, widgets::CENTER, "Drag and drop videos, photos", 400, ed.text_muted, dz.center_x(),
                 dz.center_y() + 16, 12);
            text(ui, widgets::CENTER, "and audio files here", 400, ed.text_muted, dz.center_x(), dz.center_y() + 32,
                 12);
        }
        if (room) {
            // The title line sits 20 below the zone, and the cells end 12 above the bottom edge
            // (148 - 136).
            if (auto s = shortcuts(ui, ed, r, r.max_y - 164, r.max_y - 148)) answer = s;
        }
        return answer;
    }
    // Counts the tiles at least 120 wide that fit with gaps of 12. Width 400 gives floor(412 /
    // 132) = 3 and a tile of about 125.3. The minimum of 1 keeps the next division valid in a very
    // narrow panel.
    const float columns = std::max(1.0f, std::floor((r.width() + 12) / 132));
    const float tile_w = (r.width() - (columns - 1) * 12) / columns;
    const float tile_h = tile_w * 85.7f / 128.6f;
    const ui::Rect tile{r.min_x, r.min_y, r.min_x + tile_w, r.min_y + tile_h};
    const auto hit = zone(ui, ed, tile, 6, dragging);
    if (hit.clicked) answer = StartAnswer::DropZone;
    badge(ui, ed, tile.center_x(), tile.center_y() - 9, 12, hit.hovered);
    text(ui, widgets::CENTER, title, 590, ed.text, tile.center_x(), tile.center_y() + 15, 12.5f);
    float content_end = tile.max_y + 28;
    const float beside = r.width() - tile_w - 16;
    // A single column leaves `beside` at -16, so the hint then goes under the tile.
    if (beside >= 120) {
        const auto lines = wrap_words(ui, HINT, beside);
        // Centres the lines on the tile at a 16 pitch: three lines sit at -16, 0 and +16. HINT has
        // words, so there is at least one line and the unsigned size() - 1 cannot wrap.
        const float first = tile.center_y() - static_cast<float>(lines.size() - 1) * 8;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            text(ui, widgets::LEFT_CENTER, lines[k], 400, ed.text_muted, tile.max_x + 16,
                 first + static_cast<float>(k) * 16, 12);
        }
    } else {
        const auto lines = wrap_words(ui, HINT, r.width());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            text(ui, widgets::LEFT_CENTER, lines[k], 400, ed.text_muted, r.min_x,
                 tile.max_y + 14 + static_cast<float>(k) * 16, 12);
        }
        // Only text under the tile pushes the shortcuts down; text beside it leaves `content_end`
        // at 28 below the tile.
        content_end += 16 * static_cast<float>(lines.size());
    }
    // The cells start 36 below `content_end` and take 136, which makes 172. With less height left,
    // the shortcuts are omitted rather than cut off.
    if (r.max_y - content_end >= 172) {
        if (auto s = shortcuts(ui, ed, r, content_end + 20, content_end + 36)) answer = s;
    }
    return answer;
}

}  // namespace kavro_editor::editor::bin_panel
