/*
 * Draws a column of rows in a scrolling child window and reports the id of the row clicked. `nav`
 * does the drawing and hit testing; `simple` and `indexed` turn plain lists into items and go
 * through it, the latter reading the clicked id back as a number. The chosen ids belong to the
 * caller: a click is only returned, and the highlight moves when the caller passes new ids.
 * Sub-items belong to the nearest top-level item above them, so the order of the items carries the
 * grouping.
 */
#include "kavro_editor/editor/side_nav.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>

#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::side_nav {
namespace {

constexpr float ROW = 28;
constexpr float PITCH = 30;
constexpr float MARGIN = 6;

bool among(std::span<const std::string> ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A top-level item whose following sub-items include a chosen one shows as not chosen.
bool group_has_chosen_sub(std::span<const Item> items, std::size_t at, std::span<const std::string> selected) {
    // The scan stops at the next top-level item. With A, a1, a2, B, where a1 and a2 are sub-items
    // and a2 is chosen, A gives true and B false.
    for (std::size_t i = at + 1; i < items.size() && items[i].sub; ++i) {
        if (among(selected, items[i].id)) {
            return true;
        }
    }
    return false;
}

// A row's label: on one line when it fits, else on one line a little smaller, else over two lines at 11 points (a
// long name such as "Find and replace" is read whole rather than cut), cut with an ellipsis only when even that is
// too little room.
void label(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, ui::Color ink, float x,
           const ui::Rect& row, float width) {
    constexpr float SMALLEST = 10.5f;
    const float whole = widgets::text_width(ui, text, font);
    if (whole > width) {
        // Scaled to the room there is, with 1% spare as glyph widths need not shrink exactly with
        // the size. A 12 point label 120 wide in a width of 110 gives 12 * 110 / 120 * 0.99 =
        // 10.89; in 90 it would give 8.91 and is held at 10.5, hence the second measuring below.
        const fonts::FontId small{std::max(SMALLEST, font.size * width / whole * 0.99f), font.family};
        if (widgets::text_width(ui, text, small) <= width) {
            widgets::text(ui, widgets::LEFT_CENTER, text, small, ink, x, row.center_y(), width);
            return;
        }
        const fonts::FontId two{std::min(font.size, 11.0f), font.family};
        const auto [w, h] = widgets::wrapped_size(two, text, width);
        // One unbreakable word can be wider than the row, and many words can need more lines than
        // its height holds; both fall through to the cut line.
        if (w <= width && h <= row.height()) {
            widgets::paragraph(ui, text, two, ink, x, row.center_y() - h / 2, width);
            return;
        }
    }
    widgets::text(ui, widgets::LEFT_CENTER, text, font, ink, x, row.center_y(), width);
}

}  // namespace

Result<std::string> nav(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::span<const Item> items,
                        std::span<const std::string> selected, std::string_view salt) {
    Result<std::string> out;
    out.nav = {rect.min_x, rect.min_y, rect.min_x + WIDTH, rect.max_y};
    ui::fill_rect(ui, out.nav, ed.sidebar);
    ui::line(ui, rect.min_x + WIDTH, rect.min_y, rect.min_x + WIDTH, rect.max_y, ed.line, 1);

    // ImGui reads a child height of zero or less as relative to the space left over, so a very low
    // `rect` is held at 1.
    const float inner_h = std::max(rect.height() - 2 * MARGIN, 1.0f);
    ImGui::SetCursorScreenPos(ImVec2(rect.min_x, rect.min_y + MARGIN));
    ImGui::BeginChild(ui.id_of("ed-side-nav", salt), ImVec2(WIDTH, inner_h), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
    const ui::Ui inner(ui.gui(), ImGui::GetCurrentWindow()->ID, ui.layer());
    // Read inside the child, so it already includes the scroll offset and the rows move with it.
    const ImVec2 origin = ImGui::GetCursorScreenPos();

    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const float indent = item.sub ? 14.0f : 0.0f;
        const float top = origin.y + static_cast<float>(i) * PITCH;
        const ui::Rect row{rect.min_x + MARGIN + indent, top, rect.min_x + WIDTH - MARGIN, top + ROW};
        const auto r = widgets::hit(inner, row, inner.id_of(salt, item.id), item.label, widgets::Sense::Click);
        const bool chosen = among(selected, item.id) && (item.sub || !group_has_chosen_sub(items, i, selected));
        if (chosen) {
            ui::fill_rect(inner, row, tokens::selected(ed), 6);
        } else if (r.hovered) {
            ui::fill_rect(inner, row, tokens::selected(ed).times(0.45f), 6);
        }
        const ui::Color ink = chosen ? ed.accent_text : item.sub ? ed.text_muted : ed.text;
        float label_x = row.min_x + 8;
        if (item.icon) {
            icons::paint(inner, ui::Rect::xywh(row.min_x + 8, row.center_y() - 6, 12, 12), *item.icon, ink, 12);
            label_x += 17;
        }
        const float label_end = row.max_x - (item.chevron != Chevron::None ? 16.0f : 6.0f);
        const fonts::FontId font{item.sub ? 11.5f : 12.0f, chosen ? "sf590" : "sf510"};
        label(inner, item.label, font, ink, label_x, row, std::max(label_end - label_x, 1.0f));
        if (item.chevron != Chevron::None) {
            const float cx = row.max_x - 10;
            icons::paint(inner, ui::Rect::xywh(cx - 5, row.center_y() - 5, 10, 10),
                         item.chevron == Chevron::Down ? "chevron-down" : "chevron-up", ed.text_muted, 10);
        }
        if (r.clicked) {
            out.clicked = item.id;
        }
    }
    // Rows are placed by hand, so this one item gives ImGui the content height to scroll over: 5
    // rows make 5 * 30 + 4 = 154.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(WIDTH, static_cast<float>(items.size()) * PITCH + 4));
    ImGui::EndChild();
    return out;
}

Result<std::string> simple(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect,
                           std::span<const std::pair<std::string, std::string>> pairs, std::string_view selected,
                           std::string_view salt) {
    std::vector<Item> items;
    items.reserve(pairs.size());
    for (const auto& [id, label] : pairs) {
        items.push_back(Item::view(id, label));
    }
    const std::string chosen[] = {std::string(selected)};
    return nav(ui, ed, rect, items, chosen, salt);
}

// `nav` knows rows by text ids, so each position serves as one: a click on the fourth row comes
// back as "3" and is parsed to 3. A `selected` past the last label highlights no row.
Result<std::size_t> indexed(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect,
                            std::span<const std::string> labels, std::size_t selected, std::string_view salt) {
    std::vector<Item> items;
    items.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        items.push_back(Item::view(std::to_string(i), labels[i]));
    }
    const std::string chosen[] = {std::to_string(selected)};
    const auto got = nav(ui, ed, rect, items, chosen, salt);
    Result<std::size_t> out{std::nullopt, got.nav};
    if (got.clicked) {
        std::size_t n = 0;
        const char* end = got.clicked->data() + got.clicked->size();
        const auto [ptr, ec] = std::from_chars(got.clicked->data(), end, n);
        // A click is passed on only if the whole id reads as a number.
        if (ec == std::errc() && ptr == end) {
            out.clicked = n;
        }
    }
    return out;
}

}  // namespace kavro_editor::editor::side_nav
