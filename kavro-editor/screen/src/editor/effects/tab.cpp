#include "kavro_editor/editor/effects/tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::effects {
namespace {

constexpr float PAD = 12;
constexpr float HEADER = 44;
constexpr float TILE_GAP = 8;
constexpr std::string_view SECTION_PREFIX = "qm-";

std::vector<std::pair<std::string, std::string>> side_items(const std::vector<Section>& sections,
                                                            const std::vector<EffectTile>& library) {
    std::vector<std::pair<std::string, std::string>> out{
        {"all", "All"}, {"favourites", "Favourites"}, {"recent", "Recent"}};
    for (const std::string_view key : group_keys()) {
        if (std::any_of(library.begin(), library.end(), [&](const auto& t) { return t.group == key; })) {
            out.emplace_back(std::string(key), std::string(group_name(key)));
        }
    }
    for (const Section& s : sections) {
        out.emplace_back(std::string(SECTION_PREFIX) + s.key, s.label);
    }
    return out;
}

void search_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EffectsUi& fui) {
    const ui::Rect box{area.min_x + PAD, area.min_y + 8, area.max_x - PAD, area.min_y + 36};
    ui::fill_rect(ui, box, ed.field, 6);
    icons::paint(ui, {box.min_x + 7, box.center_y() - 6.5f, box.min_x + 20, box.center_y() + 6.5f}, "search",
                 ed.text_muted, 13);
    const ui::Rect field{box.min_x + 28, box.min_y, box.max_x - 8, box.max_y};
    const fonts::FontId font{12.5f, "sf400"};
    const auto edit =
        widgets::text_edit(ui, field, ui.id_of("ed-fx-search"), fui.search, font, ed.text, "Search effects", false);
    if (fui.search.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "Search effects", 0);
    }
}

// What the user asked of the tiles this frame; a later ask replaces an earlier one.
struct Todo {
    enum class Kind { None, Use, Demo, Favourite, Drag };
    Kind kind = Kind::None;
    EffectTile tile;
};

void placeholder(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r) {
    ui::fill_rect(ui, r, ed.control, 6);
    icons::paint(ui, {r.center_x() - 10, r.center_y() - 10, r.center_x() + 10, r.center_y() + 10}, "sparkles",
                 ed.text_muted, 20);
}

void tile(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const ui::Rect& square, const EffectTile& t,
          bool in_use, bool favourite, Todo& todo) {
    // The star and the "+" lie over the tile, so they claim the pointer before the tile does.
    const auto at = ui::pointer();
    const bool over = at && square.contains(at->first, at->second);
    bool own_click = false;
    std::optional<ui::Rect> star;
    std::optional<ui::Response> plus_hit;
    const ui::Rect plus{square.max_x - 24, square.max_y - 24, square.max_x - 4, square.max_y - 4};
    if (favourite || over) {
        star = ui::Rect{square.max_x - 20, square.min_y + 2, square.max_x - 2, square.min_y + 20};
        const std::string label = fmt::format("{} {}", favourite ? "Unfavourite" : "Favourite", t.name);
        if (widgets::hit(ui, *star, ui.id_of("ed-fx-star", t.id), label, widgets::Sense::Click).clicked) {
            todo = {Todo::Kind::Favourite, t};
            own_click = true;
        }
    }
    if (over) {
        plus_hit =
            widgets::hit(ui, plus, ui.id_of("ed-fx-use", t.id), fmt::format("Add {}", t.name), widgets::Sense::Click);
        if (plus_hit->clicked) {
            todo = {Todo::Kind::Use, t};
            own_click = true;
        }
    }
    const auto hit = widgets::hit(ui, square, ui.id_of("ed-fx-tile", t.id), t.name, widgets::Sense::Click);
    const auto texture = t.group == ENGINE_GROUP ? state.effects_ui.previews->preview(t.id) : std::nullopt;
    if (texture) {
        textures::paint_cover(ui, *texture, square, 6, 1);
    } else {
        placeholder(ui, ed, square);
    }
    const bool shown = state.effects_ui.demo && state.effects_ui.demo->id == t.id;
    if (in_use || shown || over) {
        ui::stroke_rect(ui, square, in_use || shown ? ed.accent : ed.text_muted, 6, in_use || shown ? 2.0f : 1.0f);
    }
    if (in_use) {
        const ui::Rect badge{square.min_x + 4, square.min_y + 4, square.min_x + 44, square.min_y + 18};
        ui::fill_rect(ui, badge, ed.accent, 4);
        view::text(ui, widgets::CENTER, "In use", 590, ui::WHITE, badge.center_x(), badge.center_y(), 9.5f);
    }
    if (star) {
        icons::paint(ui, {star->min_x + 3, star->min_y + 3, star->max_x - 3, star->max_y - 3}, "star",
                     favourite ? ed.accent : ed.text_muted, 12);
    }
    if (plus_hit) {
        ui::fill_rect(ui, plus, plus_hit->hovered ? widgets::lift(ed.accent) : ed.accent, 10);
        icons::paint(ui, {plus.min_x + 5, plus.min_y + 5, plus.max_x - 5, plus.max_y - 5}, "plus", ui::WHITE, 11);
    }
    if (hit.clicked && !own_click) {
        todo = {Todo::Kind::Demo, t};
    }
    if (hit.drag_started && t.ready) {
        todo = {Todo::Kind::Drag, t};
    }
    view::text(ui, widgets::LEFT_CENTER, view::short_text(t.name, 16), 510, ed.text, square.min_x, square.max_y + 9,
               10.5f);
}

float tile_grid(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const std::vector<EffectTile>& shown,
                float x, float y, float w, Todo& todo) {
    const int columns = std::max(1, static_cast<int>((w + TILE_GAP) / (96 + TILE_GAP)));
    const float side = (w - TILE_GAP * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float square_h = side * 9 / 16;
    const float row_h = square_h + 22;
    const auto& pick = state.editing.pick;
    std::optional<std::string> used;
    if (pick.effect) {
        for (const auto& e : state.doc.effects) {
            if (e.id == *pick.effect && !e.kind) {
                used = e.effect;
            }
        }
    }
    const auto favs = favourites(state.effects_ui.prefs);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const float tx = x + static_cast<float>(k % static_cast<std::size_t>(columns)) * (side + TILE_GAP);
        const float ty = y + static_cast<float>(k / static_cast<std::size_t>(columns)) * (row_h + TILE_GAP);
        const bool favourite = std::find(favs.begin(), favs.end(), shown[k].id) != favs.end();
        tile(ui, ed, state, {tx, ty, tx + side, ty + square_h}, shown[k], used == shown[k].id, favourite, todo);
    }
    const auto rows = (shown.size() + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
    return static_cast<float>(rows) * (row_h + TILE_GAP);
}

// The line an empty list shows: with no effect on this computer at all, where they come from; else why this list
// is empty.
std::string_view empty_line(std::string_view group, bool searching, bool any) {
    if (!any) {
        return "The library's effects show here once it is on this computer.";
    }
    if (searching) {
        return "Nothing matches";
    }
    if (group == "favourites") {
        return "Star a tile (☆) to keep it here.";
    }
    if (group == "recent") {
        return "What you use shows here.";
    }
    return "Nothing matches";
}

}  // namespace

std::vector<EffectTile> shown_tiles(const std::vector<Section>& sections, const std::vector<EffectTile>& library,
                                    std::string_view group, std::string_view search,
                                    const std::vector<std::string>& favourites,
                                    const std::vector<std::string>& recent) {
    std::vector<EffectTile> every;
    for (const Section& s : sections) {
        if (group == "all" || group == "favourites" || group == "recent" ||
            (group.starts_with(SECTION_PREFIX) && group.substr(SECTION_PREFIX.size()) == s.key)) {
            every.insert(every.end(), s.tiles.begin(), s.tiles.end());
        }
    }
    for (const EffectTile& t : library) {
        if (group == "all" || group == "favourites" || group == "recent" || group == t.group) {
            every.push_back(t);
        }
    }
    std::vector<EffectTile> out;
    std::set<std::string, std::less<>> seen;
    auto take = [&](const EffectTile& t) {
        if (matches(t, search) && seen.insert(t.id).second) {
            out.push_back(t);
        }
    };
    if (group == "favourites" || group == "recent") {
        for (const std::string& id : group == "favourites" ? favourites : recent) {
            const auto it = std::find_if(every.begin(), every.end(), [&](const auto& t) { return t.id == id; });
            if (it != every.end()) {
                take(*it);
            }
        }
        return out;
    }
    for (const EffectTile& t : every) {
        take(t);
    }
    return out;
}

void added(EditorState& state, const std::string& effect) {
    const bool part = effect == "part-blur" || effect == "part-mosaic";
    state.effects_ui.page = part ? 1 : 0;
    // An effect for part of the picture is placed on the picture at once: its mask is edited there.
    if (part && state.editing.pick.effect) {
        state.pin_ui.pin_editing.reset();
        state.pin_ui.pin_drag.reset();
        state.mask_ui.start(details::Effect{*state.editing.pick.effect});
    }
}

void use_tile(EditorState& state, const EffectTile& tile) {
    if (state.doc.project.kind == kavro_core::model::Kind::Lyric) {
        return;
    }
    bool used = false;
    const auto& pick = state.editing.pick;
    const auto picked = pick.effect ? std::find_if(state.doc.effects.begin(), state.doc.effects.end(),
                                                   [&](const auto& e) { return e.id == *pick.effect; })
                                    : state.doc.effects.end();
    if (picked != state.doc.effects.end() && !picked->kind) {
        used = replace_effect(state, picked->id, tile.id);
    } else {
        used = add_effect_at(state, tile.id, std::nullopt, state.playhead).has_value();
        if (used) {
            added(state, tile.id);
        }
    }
    if (used) {
        note_recent(state.effects_ui.prefs, tile.id);
    }
}

void effects_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state) {
    EffectsUi& fui = state.effects_ui;
    fui.previews->pump(ui.gui());
    const auto sections = engine_sections();
    const auto library = library_tiles();
    const auto groups = side_items(sections, library);
    const auto nav = side_nav::simple(ui, ed, rect, groups, fui.group, "ed-fx-group");
    if (nav.clicked) {
        fui.group = *nav.clicked;
    }
    const ui::Rect area{nav.nav.max_x, rect.min_y, rect.max_x, rect.max_y};
    search_box(ui, ed, area, fui);

    const auto shown = shown_tiles(sections, library, fui.group, fui.search, favourites(fui.prefs), recent(fui.prefs));
    const ui::Rect list{area.min_x, area.min_y + HEADER, area.max_x, area.max_y};
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-effects-{}", fui.group), list);
    Todo todo;
    const float x = scroll.left + PAD;
    const float w = list.width() - 2 * PAD - 8;
    float h = 0;
    if (shown.empty()) {
        view::text(scroll.ui, widgets::LEFT_CENTER,
                   empty_line(fui.group, !fui.search.empty(), !sections.empty() || !library.empty()), 400,
                   ed.text_muted, x, scroll.top + 16, 12);
        h = 32;
    } else {
        h = tile_grid(scroll.ui, ed, state, shown, x, scroll.top + 4, w, todo);
    }
    ui::end_scroll(h + 12);

    // One action a frame, after the tab is drawn.
    switch (todo.kind) {
        case Todo::Kind::None:
            break;
        case Todo::Kind::Use:
            fui.demo.reset();
            use_tile(state, todo.tile);
            break;
        case Todo::Kind::Demo:
            demo_tile(state, todo.tile);
            break;
        case Todo::Kind::Favourite:
            toggle_favourite(fui.prefs, todo.tile.id);
            break;
        case Todo::Kind::Drag:
            state.layer_drag = LayerDrag{todo.tile.name, todo.tile.id, std::nullopt, std::nullopt};
            break;
    }
}

}  // namespace kavro_editor::editor::effects
