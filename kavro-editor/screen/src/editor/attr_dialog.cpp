#include "kavro_editor/editor/attr_dialog.h"

#include <algorithm>
#include <array>
#include <string>

#include "detail/interact.h"
#include "kavro_core/attributes.h"
#include "kavro_editor/editor/colour/kit.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::attr_dialog {
namespace {

struct Item {
    std::string_view key;
    std::string_view label;
};
struct SubGroup {
    std::string_view title;
    std::array<Item, 4> items;  // unused places have an empty key
};
struct Group {
    std::string_view title;
    std::array<SubGroup, 3> subs;  // unused places have an empty title
};

// Every attribute the dialog can show, in its groups, in the order they are shown.
constexpr std::array<Group, 6> TREE = {{
    {"Video",
     {{{"Basic",
        {{{"position", "Position & size"}, {"opacity", "Opacity"}, {"blend", "Blend"}, {"cropFlip", "Crop & flip"}}}},
       {"Remove background", {{{"chroma", "Chroma key"}}}},
       {"Mask", {{{"mask", "Mask"}}}}}}},
    {"Animation", {{{"Animation", {{{"animation", "In \u00b7 Out \u00b7 Combo"}}}}}}},
    {"Speed", {{{"Speed", {{{"speed", "Speed"}}}}}}},
    {"Adjustment",
     {{{"Basic", {{{"adjust", "Adjust"}}}},
       {"Advanced",
        {{{"hsl", "HSL"}, {"curves", "Curves"}, {"wheels", "Colour wheel"}, {"adjustMask", "Adjust mask"}}}},
       {"Filter", {{{"filter", "Filter"}}}}}}},
    {"Audio",
     {{{"Basic",
        {{{"volume", "Volume"},
          {"fades", "Fade in/Fade out"},
          {"duck", "Lower under the voice"},
          {"fillChannel", "Fill channel"}}}},
       {"Enhance", {{{"denoise", "Reduce noise"}}}},
       {"Voice changer", {{{"voiceFx", "Voice changer"}}}}}}},
    {"Text", {{{"Basic", {{{"textStyle", "Style"}}}}, {"Animation", {{{"textMotion", "In \u00b7 Loop \u00b7 Out"}}}}}}},
}};

constexpr float WIDTH = 380;

bool has(const std::vector<std::string_view>& list, std::string_view key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

std::vector<Row> rows(std::span<const std::string_view> offered) {
    const auto is_offered = [&](std::string_view key) {
        return !key.empty() && std::find(offered.begin(), offered.end(), key) != offered.end();
    };
    std::vector<Row> out;
    for (const Group& g : TREE) {
        std::vector<Row> inner;
        std::vector<std::string_view> keys;
        for (const SubGroup& s : g.subs) {
            std::vector<Row> items;
            for (const Item& i : s.items) {
                if (!is_offered(i.key)) continue;
                items.push_back({2, i.label, {i.key}});
                keys.push_back(i.key);
            }
            if (items.empty()) continue;
            inner.push_back({1, s.title, {}});
            inner.insert(inner.end(), items.begin(), items.end());
        }
        if (keys.empty()) continue;
        out.push_back({0, g.title, std::move(keys)});
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

float height(const std::vector<Row>& rows, bool keys_held, float screen_height) {
    float h = 120 + (keys_held ? 64.0f : 0.0f);
    for (const Row& r : rows) h += r.level == 1 ? 22 : 26;
    return std::min(h, screen_height - 28);
}

bool tick(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label, bool ticked, std::string_view key, bool bold,
          float x, float y) {
    const ui::Rect area{x, y, x + 260, y + 24};
    const auto id = ui.id_of("ed-attr-tick", key);
    const auto r = widgets::detail::interact(ui, area, id, widgets::Sense::Click, widgets::detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::CheckBox, std::string(label), area, true, ticked});
    if (r.hovered) ui::pointing_hand();
    const ui::Rect box{x, y + 4, x + 16, y + 20};
    if (ticked) {
        ui::fill_rect(ui, box, ed.accent, 4);
        ui::stroke_rect(ui, box, ed.accent, 4, 1);
        icons::paint(ui, {box.min_x + 2, box.min_y + 2, box.max_x - 2, box.max_y - 2}, "check", ui::WHITE, 12);
    } else {
        ui::fill_rect(ui, box, ed.field, 4);
        ui::stroke_rect(ui, box, ed.line, 4, 1);
    }
    view::text(ui, widgets::LEFT_CENTER, label, bold ? 590 : 400, ed.text, x + 24, y + 12, 12);
    return r.clicked;
}

namespace {

// Draws the tree's rows, ticking or clearing a row's keys in the chosen list; returns where the rows end.
float attr_tick_rows(const ui::Ui& area, const tokens::Ed& ed, const std::vector<Row>& tree,
                     std::vector<std::string_view>& chosen, float x, float y) {
    for (const Row& row : tree) {
        if (row.level == 1) {
            view::text(area, widgets::LEFT_CENTER, row.title, 590, ed.text_muted, x + 24, y + 11, 11);
            y += 22;
            continue;
        }
        const bool all =
            std::all_of(row.keys.begin(), row.keys.end(), [&](std::string_view k) { return has(chosen, k); });
        const std::string_view key = row.level == 0 ? row.title : row.keys.front();
        if (tick(area, ed, row.title, all, key, row.level == 0, x + (row.level == 0 ? 0 : 24), y)) {
            if (all) {
                std::erase_if(chosen, [&](std::string_view k) { return has(row.keys, k); });
            } else {
                for (const std::string_view k : row.keys) {
                    if (!has(chosen, k)) chosen.push_back(k);
                }
            }
        }
        y += 26;
    }
    return y;
}

// The keyframe timing choice, shown when the copied attributes hold keyframes.
void attr_timing_choice(const ui::Ui& area, const tokens::Ed& ed, bool& stretch, float x, float y) {
    view::text(area, widgets::LEFT_CENTER, "Keyframe timing", 590, ed.text, x, y + 10, 12);
    constexpr std::array<std::string_view, 2> TIMING = {"Maintain", "Stretch to fit"};
    if (const auto picked = colour::seg(area, ed, TIMING, stretch ? 1 : 0, "ed-attr-timing", x, y + 24, WIDTH - 40)) {
        stretch = *picked == 1;
    }
}

struct AttrAnswer {
    bool cancelled = false;
    bool pasted = false;
};

AttrAnswer attr_buttons(const ui::Ui& area, const tokens::Ed& ed, const ui::Rect& card) {
    const float by = card.max_y - 46;
    AttrAnswer answer;
    answer.cancelled =
        view::btn(area, ed, {card.max_x - 194, by, card.max_x - 114, by + 30}, "Cancel", std::nullopt, "ed-attr-cancel")
            .clicked;
    answer.pasted =
        view::btn(area, ed, {card.max_x - 100, by, card.max_x - 20, by + 30}, "Paste", std::nullopt, "ed-attr-paste")
            .clicked;
    return answer;
}

// Closes the dialog, pastes the ticked keys, or keeps the choice for the next frame.
void attr_answer(const ui::Ui& ui, Session& state, const std::vector<std::string_view>& offered,
                 std::vector<std::string_view> chosen, bool stretch, const AttrAnswer& answer) {
    const auto keys = ui.gui().window().pressed_keys();
    const bool escape = std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; });
    if (escape || answer.cancelled) {
        state.attr_paste.reset();
        return;
    }
    if (answer.pasted) {
        // The ticked keys in the order they were offered.
        std::vector<std::string_view> ordered;
        for (const std::string_view k : offered) {
            if (has(chosen, k)) ordered.push_back(k);
        }
        state.paste_attributes(ordered, stretch);
        return;
    }
    *state.attr_paste = std::move(chosen);
    state.attr_fit_keys = stretch;
}

}  // namespace

void window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& state) {
    if (!state.attr_paste) return;
    const std::vector<std::string_view> offered = state.offered_attrs();
    std::vector<std::string_view> chosen = *state.attr_paste;
    bool stretch = state.attr_fit_keys;
    const bool keys_held = state.attr_copy && kavro_core::attributes::copy_has_keys(*state.attr_copy, chosen);
    const std::vector<Row> tree = rows(offered);
    const float h = height(tree, keys_held, screen.height());
    const ui::Rect card{screen.center_x() - WIDTH / 2, screen.center_y() - h / 2, screen.center_x() + WIDTH / 2,
                        screen.center_y() + h / 2};
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-attr-dialog", screen);
    (void)widgets::modal_card(
        area, screen, card,
        {"ed-attr-backdrop", "Close paste attributes", "ed-attr-card", "Paste attributes", ed.card});
    view::text(area, widgets::LEFT_CENTER, "Paste attributes", 590, ed.text_strong, card.min_x + 20, card.min_y + 26,
               15);
    const float y = attr_tick_rows(area, ed, tree, chosen, card.min_x + 20, card.min_y + 52);
    if (keys_held) attr_timing_choice(area, ed, stretch, card.min_x + 20, y + 8);
    const AttrAnswer answer = attr_buttons(area, ed, card);
    ui::end_floating();
    attr_answer(ui, state, offered, std::move(chosen), stretch, answer);
}

}  // namespace kavro_editor::editor::attr_dialog
