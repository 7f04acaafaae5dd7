#include "kavro_editor/editor/transitions_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/transitions.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor {
namespace {

namespace tiles = transitions;

constexpr float PAD = 12;
constexpr float HEADER = 44;
constexpr float TILE_GAP = 8;

constexpr std::array<std::string_view, 13> GROUPS = {"trending", "basic",      "camera", "overlay", "light",
                                                     "split",    "distortion", "glitch", "blur",    "social",
                                                     "slide",    "mg",         "mask"};

std::vector<std::pair<std::string, std::string>> side_items() {
    std::vector<std::pair<std::string, std::string>> out{{"all", "All"}};
    for (const std::string_view g : GROUPS) {
        out.emplace_back(std::string(g), std::string(kavro_core::transitions::group_name(g)));
    }
    return out;
}

void search_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, TransitionsUi& tui) {
    const ui::Rect box{area.min_x + PAD, area.min_y + 6, area.max_x - PAD, area.min_y + HEADER - 4};
    ui::fill_rect(ui, box, ed.field, 8);
    icons::paint(ui, {box.min_x + 8, box.center_y() - 7, box.min_x + 22, box.center_y() + 7}, "search", ed.text_muted,
                 14);
    const ui::Rect field{box.min_x + 28, box.min_y, box.max_x - 8, box.max_y};
    const fonts::FontId font{12, "sf400"};
    const auto edit =
        widgets::text_edit(ui, field, ui.id_of("ed-tr-search"), tui.search, font, ed.text, "Search transitions", false);
    if (tui.search.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "Search transitions", 0);
    }
}

// A tile's picture: the outgoing side and the incoming side in two tones, parted where the tile's still is taken,
// so a row of tiles reads as "from this to that".
void tile_picture(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r) {
    const float split = r.min_x + r.width() * static_cast<float>(kavro_core::transitions::CLASSIC_THUMB);
    ui::fill_rect(ui, r, ed.control, 8);
    ui::fill_rect(ui, {split, r.min_y, r.max_x, r.max_y}, ed.accent_soft, 8);
    icons::paint(ui, {r.center_x() - 10, r.center_y() - 10, r.center_x() + 10, r.center_y() + 10}, "blend",
                 ed.text_muted, 20);
}

struct Asked {
    std::optional<std::string> use;
    std::optional<std::string> drag;
};

float tile_grid(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<tiles::TransitionTile>& shown, float x,
                float y, float w, Asked& asked) {
    const int columns = std::max(1, static_cast<int>((w + TILE_GAP) / (96 + TILE_GAP)));
    const float side = (w - TILE_GAP * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float row_h = side + 22;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const auto& tile = shown[k];
        const float tx = x + static_cast<float>(k % static_cast<std::size_t>(columns)) * (side + TILE_GAP);
        const float ty = y + static_cast<float>(k / static_cast<std::size_t>(columns)) * (row_h + TILE_GAP);
        const ui::Rect picture{tx, ty, tx + side, ty + side};
        const std::string label = fmt::format("{}, {:.1f} s", tile.name, tile.length);
        const auto hit = widgets::hit(ui, picture, ui.id_of("ed-tr-tile", tile.id), label, widgets::Sense::Click);
        tile_picture(ui, ed, picture);
        if (hit.hovered) {
            ui::stroke_rect(ui, picture, ed.accent_text, 8, 1.5f);
        }
        view::text(ui, widgets::LEFT_CENTER, view::short_text(tile.name, 16), 510, ed.text, tx, ty + side + 11, 11.5f);
        if (hit.drag_started) {
            asked.drag = tile.id;
        } else if (hit.clicked) {
            asked.use = tile.id;
        }
    }
    const auto rows = (shown.size() + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
    return static_cast<float>(rows) * (row_h + TILE_GAP);
}

}  // namespace

void transitions_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state) {
    TransitionsUi& tui = state.transitions_ui;
    const auto groups = side_items();
    const auto nav = side_nav::simple(ui, ed, rect, groups, tui.group, "ed-tr-group");
    if (nav.clicked) {
        tui.group = *nav.clicked;
    }
    const ui::Rect area{nav.nav.max_x, rect.min_y, rect.max_x, rect.max_y};
    search_box(ui, ed, area, tui);

    std::vector<tiles::TransitionTile> shown = tiles::tiles();
    std::erase_if(shown, [&](const auto& t) { return !tiles::shows(t, tui.group, tui.search); });
    const ui::Rect list{area.min_x, area.min_y + HEADER, area.max_x, area.max_y};
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-transitions-{}", tui.group), list);
    Asked asked;
    const float x = scroll.left + PAD;
    const float w = list.width() - 2 * PAD - 8;
    float h = 0;
    if (shown.empty()) {
        view::text(scroll.ui, widgets::LEFT_CENTER, "No transition is called that.", 400, ed.text_muted, x,
                   scroll.top + 16, 12);
        h = 32;
    } else {
        h = tile_grid(scroll.ui, ed, shown, x, scroll.top + 4, w, asked);
    }
    ui::end_scroll(h + 12);

    // One action a frame, after the tab is drawn.
    if (asked.drag) {
        state.transition_drag = TransitionDrag{*asked.drag};
    } else if (asked.use) {
        if (const auto target = state.transition_target()) {
            (void)state.apply_transition_tile(*target, *asked.use);
        } else {
            state.say("Add a second clip to put a transition between them.");
        }
    }
}

}  // namespace kavro_editor::editor
