/*
 * Draws the layout menu and carries out the row picked in it. The rows are pushed in a fixed order
 * (layouts, slots, saves, reset), and the picked index is turned back into an action by the
 * FIRST_SLOT, FIRST_SAVE and RESET bounds, so both must change together. Picks end in choose,
 * use_slot, save_slot or reset, which all work on the same ScreenLayout. A size left unset there
 * stands for the default.
 */
#include "kavro_editor/editor/layout_menu.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "kavro_editor/editor/screen_layout.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/menu_panel.h"

namespace kavro_editor::editor::layouts {
namespace {

struct Named {
    std::string_view name;
    std::string_view label;
};
// The order is the order of the menu's first rows, and a picked index goes straight into this
// array. A name must also pass is_layout, or choose ignores it.
constexpr std::array<Named, 5> LAYOUTS = {{
    {"studio", "Default"},
    {"mediafirst", "Media first"},
    {"player", "Player first"},
    {"timeline", "Timeline first"},
    {"adjust", "Adjustment first"},
}};

// Layouts not named here keep the sizes they find, and "timeline" sets only the height. For that
// one an area 900 high gives 588, while 500 would give 188 and is raised to 220.
void apply_sizes(ScreenLayout& state, float area_height) {
    if (state.layout == "studio") {
        // Default differs from "Player first" and "Timeline first" only by its sizes, so choosing it puts the
        // default sizes back; otherwise it would change nothing that can be seen.
        state.left_width.reset();
        state.right_width.reset();
        state.timeline_height.reset();
    } else if (state.layout == "player") {
        state.left_width = 300;
        state.right_width = 300;
        state.timeline_height = 220;
    } else if (state.layout == "timeline") {
        state.timeline_height = std::max(area_height - 312, 220.0f);
    }
}

// Rows of the menu after the five layouts: slots, saving into a slot, and the reset.
constexpr std::size_t FIRST_SLOT = LAYOUTS.size();
// If SLOTS were 3, rows 5 to 7 would use a slot, 8 to 10 save into one, and 11 would be the reset.
constexpr std::size_t FIRST_SAVE = FIRST_SLOT + SLOTS;
constexpr std::size_t RESET = FIRST_SAVE + SLOTS;

}  // namespace

std::string_view label_of(std::string_view name) {
    for (const auto& l : LAYOUTS) {
        if (l.name == name) {
            return l.label;
        }
    }
    return {};
}

void choose(ScreenLayout& state, std::string_view name, float area_height) {
    if (!is_layout(name)) {
        return;
    }
    state.layout = std::string(name);
    apply_sizes(state, area_height);
}

// Clears all three sizes first, so that a layout without sizes of its own returns to the defaults
// too; the layout itself stays.
void reset(ScreenLayout& state, float area_height) {
    state.left_width.reset();
    state.right_width.reset();
    state.timeline_height.reset();
    apply_sizes(state, area_height);
}

// Puts back the sizes exactly as saved, unset ones included, without going through apply_sizes. An
// empty slot or an unknown layout name changes nothing and gives false.
bool use_slot(ScreenLayout& state, std::size_t slot) {
    if (slot >= state.saved_layouts.size() || !state.saved_layouts[slot] ||
        !is_layout(state.saved_layouts[slot]->layout)) {
        return false;
    }
    const SavedLayout& saved = *state.saved_layouts[slot];
    state.layout = saved.layout;
    state.left_width = saved.left;
    state.right_width = saved.right;
    state.timeline_height = saved.timeline_height;
    return true;
}

void save_slot(ScreenLayout& state, std::size_t slot) {
    if (slot >= SLOTS) {
        return;
    }
    // The list may be shorter than SLOTS until the first save; the slots added here are empty.
    state.saved_layouts.resize(SLOTS);
    state.saved_layouts[slot] = SavedLayout{state.layout, state.left_width, state.right_width, state.timeline_height};
}

void layout_menu(const ui::Ui& ui, bool night, ScreenLayout& state, Session& session, float area_height) {
    // The optional is both the open flag and the rectangle the menu hangs from.
    if (!state.layout_menu_at) {
        return;
    }
    std::vector<menu_panel::Item> rows;
    for (const auto& l : LAYOUTS) {
        menu_panel::Item row;
        row.label = std::string(l.label);
        row.checked = state.layout == l.name;
        rows.push_back(std::move(row));
    }
    for (std::size_t n = 0; n < SLOTS; ++n) {
        menu_panel::Item row;
        row.label = fmt::format("Layout {}", n + 1);
        row.separator = n == 0;
        const bool filled = n < state.saved_layouts.size() && state.saved_layouts[n].has_value();
        row.hint = filled ? "" : "Not saved";
        rows.push_back(std::move(row));
    }
    for (std::size_t n = 0; n < SLOTS; ++n) {
        menu_panel::Item row;
        row.label = fmt::format("Save layout as {}", n + 1);
        row.separator = n == 0;
        rows.push_back(std::move(row));
    }
    menu_panel::Item reset_row;
    reset_row.label = "Reset current layout";
    reset_row.icon = "rotate-ccw";
    reset_row.separator = true;
    rows.push_back(std::move(reset_row));

    // The menu's right edge lines up with the rectangle's, 6 below it.
    const ui::Rect at = *state.layout_menu_at;
    const auto choice = menu_panel::draw(night, ui.gui(), "ed-layout-menu", std::nullopt, rows,
                                         at.max_x - menu_panel::WIDTH, at.max_y + 6);
    if (choice.picked) {
        const std::size_t i = *choice.picked;
        if (i < FIRST_SLOT) {
            choose(state, LAYOUTS[i].name, area_height);
        } else if (i < FIRST_SAVE) {
            use_slot(state, i - FIRST_SLOT);
        } else if (i < RESET) {
            save_slot(state, i - FIRST_SAVE);
            session.say(fmt::format("Saved as Layout {}", i - FIRST_SAVE + 1));
        } else {
            reset(state, area_height);
        }
        // Any pick closes the menu, that of an empty slot too, where use_slot did nothing.
        state.layout_menu_at.reset();
    } else if (choice.close) {
        // A press beside the menu closes it, a press on the Layout button too: the menu's area covers the button,
        // which then sees no click that could open the menu again.
        state.layout_menu_at.reset();
    }
}

}  // namespace kavro_editor::editor::layouts
