/*
 * Draws the cards, rows and small controls of the settings pages afresh in each frame, from
 * positions and current values the caller passes in. Drawing and input happen in the same call: a
 * function returns the height it took, what was clicked, or both, and the caller moves its own y
 * and changes its own setting. Cards call back into the caller's content to learn their height,
 * and a choice row measures its selector before deciding where it goes. One helper draws nothing
 * and turns a file path into readable text.
 */
#include "kavro_editor/account/prefs_widgets.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "detail/draw.h"
#include "detail/interact.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::prefs_pages {
namespace {

using ui::Color;
using ui::Rect;

// The hairlines and card edges are a fixed grey at night; the light look uses its line colour.
Color edge(const theme::Palette& p) { return p.night ? Color{48, 48, 48, 255} : p.line; }

// Halves all four channels, alpha included, rounding up: 255 gives 128 and 1 stays 1. The sum is
// computed as an int, so 255 + 1 does not wrap.
Color halved(Color c) {
    const auto h = [](std::uint8_t v) { return static_cast<std::uint8_t>((v + 1) / 2); };
    return {h(c.r), h(c.g), h(c.b), h(c.a)};
}

// Predicts the width of the selector before it is drawn, so that `choice_row_tip` can line up its
// right edge; the font and paddings here have to agree with what `widgets::pills` draws. Three
// labels 40 points wide give 3 × 64 + 2 × 4 + 6 = 206. The check for no choices keeps the unsigned
// `size() - 1` from wrapping.
float pills_width(const ui::Ui& ui, std::span<const std::string_view> choices) {
    float total = 0;
    for (const auto c : choices) {
        total += widgets::text_width(ui, c, fonts::jk(600, 12.5f)) + 24;
    }
    return total + 4.0f * static_cast<float>(choices.empty() ? 0 : choices.size() - 1) + 6;
}

// Returns whether the action was clicked and how far the caller moves down, which includes a
// 14-point gap under the box. With a title and content 100 high the box ends at y + 48 + 100 + 16
// = y + 164, and 178 is returned.
std::pair<bool, float> card(const ui::Ui& ui, const theme::Palette& p, std::string_view icon, std::string_view title,
                            std::optional<std::pair<std::string_view, std::string_view>> action, const Content& content,
                            float x, float y, float width) {
    // The card's fill goes under what the content draws: the content is drawn on a second channel first.
    ImDrawList* dl = ui::detail::draw_list(ui);
    // ImGui does not allow a draw list to be split twice, so `content` must not draw another card
    // into this same list.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    const float inner_x = x + 16;
    const float inner_w = width - 32;
    float inner_y = y + 14;
    bool clicked = false;
    if (!title.empty()) {
        float title_x = x + 16;
        if (!icon.empty()) {
            icons::paint(ui, {x + 16, y + 16, x + 32, y + 32}, icon, p.text, 15);
            title_x = x + 42;
        }
        // The title, its icon and the action button are all centred on y + 24.
        widgets::text(ui, widgets::LEFT_CENTER, title, fonts::sf(590, 13.5f), p.text, title_x, y + 24, 0);
        inner_y = y + 48;
    }
    if (action) {
        const auto [a_icon, a_label] = *action;
        // An icon adds 24 points to the label's width and its padding: a 60-point label takes 84
        // without one and 108 with one.
        const float w = widgets::text_width(ui, a_label, fonts::jk(700, 12)) + 24 + (a_icon.empty() ? 0.0f : 24.0f);
        const Rect r{inner_x + inner_w - w, y + 9, inner_x + inner_w, y + 39};
        clicked =
            widgets::button(ui, p, r, a_label, a_icon.empty() ? std::nullopt : std::optional<std::string_view>(a_icon),
                            widgets::ButtonKind::Plain, true, true)
                .clicked;
    }
    // The content has to run before the box is painted, since its returned height is what fixes
    // the bottom edge. Without content the height counts as 0.
    const float hc = content ? content(ui, inner_x, inner_y, inner_w) : 0;
    const float bottom = inner_y + hc + 16;
    // Channel 0 is merged beneath channel 1, so the fill painted now still ends up behind the
    // content; the merge must follow on every path, or the list stays split.
    dl->ChannelsSetCurrent(0);
    const Rect box{x, y, x + width, bottom};
    ui::fill_rect(ui, box, p.night ? Color{36, 36, 36, 255} : Color{246, 246, 246, 255}, 12);
    ui::stroke_rect(ui, box, edge(p), 12, 1);
    dl->ChannelsMerge();
    return {clicked, bottom - y + 14};
}

}  // namespace

// The paragraph starts at y + 30, so its height plus 48 leaves 18 points below it.
float lead(const ui::Ui& ui, const theme::Palette& p, std::string_view title, std::string_view paragraph, float x,
           float y, float width) {
    widgets::text(ui, widgets::LEFT_CENTER, title, fonts::jk(700, 18), p.text, x, y + 10, 0);
    if (paragraph.empty()) {
        return 38;
    }
    return widgets::paragraph(ui, paragraph, fonts::sf(400, 12.5f), p.muted, x, y + 30, width) + 48;
}

// Returns the direction of the click, -1 or +1, and nothing when neither half was clicked. The
// step size and the limits belong to the caller, which passes the value as ready text and says
// which directions are open.
std::optional<float> stepper(const ui::Ui& ui, const theme::Palette& p, std::string_view name, std::string_view value,
                             bool can_go_down, bool can_go_up, float right, float y) {
    const Rect box{right - 128, y - 3, right, y + 27};
    ui::fill_rect(ui, box, p.field, 9);
    ui::stroke_rect(ui, box, p.line, 9, 1);
    widgets::text(ui, widgets::CENTER, value, fonts::sf(510, 13), p.text, box.center_x(), box.center_y(), 0);
    std::optional<float> out;
    const auto half = [&](const Rect& r, std::string_view side, std::string_view icon, bool enabled, float dir) {
        // A half that is switched off is still registered, sensing hover only, so it keeps its
        // place in the accessibility tree. The id comes from `name` and the side, so two steppers
        // in one area need different names.
        const auto hit = widgets::hit(ui, r, ui.id_of("prefs-step", name, side),
                                      fmt::format("{}: {}", name, side == "minus" ? "less" : "more"),
                                      enabled ? widgets::Sense::Click : widgets::Sense::Hover);
        if (enabled && hit.hovered) {
            ui::fill_rect(ui, {r.min_x + 3, r.min_y + 3, r.max_x - 3, r.max_y - 3}, p.control, 6);
        }
        icons::paint(ui, {r.center_x() - 6, r.center_y() - 6, r.center_x() + 6, r.center_y() + 6}, icon,
                     enabled ? p.text : halved(p.muted), 12);
        if (enabled && hit.clicked) {
            out = dir;
        }
    };
    // Each half takes 32 of the 128 points, leaving 64 in the middle for the value.
    half({box.min_x, box.min_y, box.min_x + 32, box.max_y}, "minus", "minus", can_go_down, -1.0f);
    half({box.max_x - 32, box.min_y, box.max_x, box.max_y}, "plus", "plus", can_go_up, 1.0f);
    return out;
}

std::optional<PageAct> buttons(const ui::Ui& ui, const theme::Palette& p, std::span<const ButtonItem> items,
                               float right, float y) {
    std::optional<PageAct> out;
    float edge_x = right;
    // Goes from the last item to the first because the row is anchored at its right edge, while
    // the items still read left to right in their given order. Testing before the decrement ends
    // the unsigned count at 0 and skips an empty list.
    for (std::size_t k = items.size(); k-- > 0;) {
        const ButtonItem& item = items[k];
        const float w = widgets::text_width(ui, item.label, fonts::jk(700, 12)) + 24;
        const Rect r{edge_x - w, y - 2, edge_x, y + 28};
        if (widgets::button(ui, p, r, item.label, std::nullopt, widgets::ButtonKind::Plain, true, item.enabled)
                .clicked &&
            item.enabled) {
            out = item.act;
        }
        // Leaves 8 points between neighbours. With `right` at 500 and a last label 30 wide, that
        // button spans 446 to 500 and the one before it ends at 438.
        edge_x = r.min_x - 8;
    }
    return out;
}

// Returns the height used: 22 for the label alone, otherwise the wrapped second text plus 24. The
// tip mark is placed from the measured label width, so it follows labels of any length.
float label_tip(const ui::Ui& ui, const theme::Palette& p, std::string_view label, std::string_view second,
                std::string_view tip, float x, float y, float width) {
    const auto size = widgets::text(ui, widgets::LEFT_CENTER, label, fonts::sf(590, 13), p.text, x, y + 10, 0);
    if (!tip.empty()) {
        const float cx = x + size.width + 12;
        const Rect r{cx - 8, y + 2, cx + 8, y + 18};
        const auto hit =
            widgets::hit(ui, r, ui.id_of("prefs-tip", label), fmt::format("About {}", label), widgets::Sense::Hover);
        icons::paint(ui, {r.min_x + 1.5f, r.min_y + 1.5f, r.max_x - 1.5f, r.max_y - 1.5f}, "info",
                     hit.hovered ? p.text : p.faint, 13);
        if (hit.hovered) {
            ui::tooltip(ui, tip);
        }
    }
    if (second.empty()) {
        return 22;
    }
    // Wraps at 60% of the row, keeping the text to the left part, as the selector may stand at the
    // right.
    return widgets::paragraph(ui, second, fonts::sf(400, 12), p.muted, x, y + 22, 0.6f * width) + 24;
}

std::pair<float, std::optional<std::size_t>> choice_row_tip(const ui::Ui& ui, const theme::Palette& p,
                                                            std::string_view label, std::string_view second,
                                                            std::string_view tip, float x, float y, float width,
                                                            std::span<const std::string_view> choices,
                                                            std::size_t selected, std::string_view key) {
    const float row_w = pills_width(ui, choices);
    const float h = label_tip(ui, p, label, second, tip, x, y, width);
    // A selector wider than 42% of the row moves below the label. In a row 500 wide the limit is
    // 210: one of 206 stays beside the label, starting at x + 294, and one of 300 goes underneath.
    if (row_w > 0.42f * width) {
        const auto picked = widgets::pills(ui, p, choices, selected, key, x, y + h + 4).clicked;
        return {h + 38, picked};
    }
    const auto picked = widgets::pills(ui, p, choices, selected, key, x + width - row_w, y - 2).clicked;
    // A bare label is only 22 high, so the row is raised to 30 to make room for the selector
    // beside it.
    return {std::max(h, 30.0f), picked};
}

// Shows a path as its parts joined by " › ", leaving out the home folder at its start. With HOME
// set to /home/me, /home/me/Videos/Trip reads "Videos › Trip", and the home folder itself gives an
// empty string. Without HOME, or outside it, all the named parts are shown.
std::string friendly(const std::filesystem::path& path) {
    std::filesystem::path rest = path;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        const std::filesystem::path h(home);
        auto p_it = path.begin();
        bool inside = true;
        for (auto h_it = h.begin(); h_it != h.end(); ++h_it, ++p_it) {
            if (h_it->empty()) {
                continue;  // a trailing separator of $HOME
            }
            // Whole parts are compared rather than characters, so /home/me2 is not taken to lie
            // inside /home/me.
            if (p_it == path.end() || *p_it != *h_it) {
                inside = false;
                break;
            }
        }
        if (inside) {
            rest.clear();
            for (; p_it != path.end(); ++p_it) {
                rest /= *p_it;
            }
        }
    }
    std::string out;
    for (const auto& part : rest) {
        const std::string name = part.string();
        // The root and the empty part after a trailing separator have no name to show and would
        // leave stray " › " marks.
        if (name.empty() || name == "/" || name == "\\") {
            continue;
        }
        if (!out.empty()) {
            out += " \u203A ";
        }
        out += name;
    }
    return out;
}

float group(const ui::Ui& ui, const theme::Palette& p, std::string_view icon, std::string_view title,
            const Content& content, float x, float y, float width) {
    return card(ui, p, icon, title, std::nullopt, content, x, y, width).second;
}

std::pair<bool, float> group_act(const ui::Ui& ui, const theme::Palette& p, std::string_view icon,
                                 std::string_view title,
                                 std::optional<std::pair<std::string_view, std::string_view>> action,
                                 const Content& content, float x, float y, float width) {
    return card(ui, p, icon, title, action, content, x, y, width);
}

float Rows::next() {
    if (!first_) {
        ui::line(ui_, x_, y_ - 7, x_ + width_, y_ - 7, edge(p_), 1);
    }
    first_ = false;
    return y_;
}

}  // namespace kavro_editor::account::prefs_pages
