#include "kavro_editor/editor/effects/tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/library_uses.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/effects/effects_ui.h"
#include "kavro_editor/editor/handles/pin.h"
#include "kavro_editor/editor/masks/edit.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "kavro_qm/library.h"
#include "kavro_render/lab/library.h"

namespace kavro_editor::editor::effects {
namespace {

constexpr float INSET = 10;
constexpr float GAP = 8;
// Keeps an engine section's side entry and tile scope distinct from a library group that has the
// same key.
constexpr std::string_view SECTION_PREFIX = "qm-";
// The engine sections whose tiles are listed inside the library group of the same key.
constexpr std::array<std::string_view, 5> MERGED = {"motion", "glitch", "basic", "light", "party"};

// Merged sections get no side entry or shelf of their own. Their keys must therefore also be in
// group_keys(), or their tiles would not appear on any shelf.
bool merged(std::string_view key) { return std::find(MERGED.begin(), MERGED.end(), key) != MERGED.end(); }

void search_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& box, EffectsUi& fui) {
    ui::fill_rect(ui, box, ed.field, 6);
    icons::paint(ui, {box.min_x + 7.5f, box.center_y() - 6.5f, box.min_x + 20.5f, box.center_y() + 6.5f}, "search",
                 ed.text_muted, 13);
    const ui::Rect field{box.min_x + 28, box.min_y, box.max_x - 8, box.max_y};
    const fonts::FontId font{12.5f, "sf400"};
    const auto edit =
        widgets::text_edit(ui, field, ui.id_of("ed-fx-search"), fui.search, font, ed.text, "Search effects", false);
    // The hint goes away as soon as the box has focus, before the first letter is typed.
    if (fui.search.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "Search effects", 0);
    }
}

// What the user asked of the tiles this frame; a later ask replaces an earlier one.
struct Todo {
    enum class Kind { None, Use, Demo, Favourite, Drag };
    Kind kind = Kind::None;
    // A copy, so the request does not depend on the list the tile was drawn from.
    EffectTile tile;
};

// The picture a tile shows and whether it is the rendered still (else the library's own picture). The pointer's
// tile plays its clip through: every picture of it is asked for at once, so the job draws them in a few batches; the
// still stands in until the picture due is drawn.
std::pair<std::optional<ui::Texture>, bool> fx_tile_texture(const ui::Ui& ui, EffectsUi& fui, const EffectTile& t,
                                                            const std::string& key, bool over) {
    std::optional<ui::Texture> texture;
    if (over && t.ready) {
        // The clock restarts when the pointer reaches another tile. The key includes the scope, so
        // one effect shown on two shelves counts as two tiles.
        if (!fui.hovered || fui.hovered->first != key) fui.hovered = std::pair{key, std::chrono::steady_clock::now()};
        const double e = std::chrono::duration<double>(std::chrono::steady_clock::now() - fui.hovered->second).count();
        const double length = effects::preview_seconds(t.id);
        const std::size_t due = effects::hover_frame(e, length);
        // Only the due picture is kept for display; the other calls are there to request the
        // pictures. If the due one is not drawn yet, texture stays empty and the fallbacks below
        // apply.
        for (std::size_t k = 0, n = effects::hover_pictures(length); k < n; ++k) {
            const auto shown = fui.previews->hover(t.id, k);
            if (k == due) texture = shown;
        }
        // Asks for the next frame when the following picture is due, since a resting pointer
        // causes no input to redraw for.
        ui.gui().window().repaint_after(std::chrono::milliseconds(static_cast<int>(1000 / effects::HOVER_FPS)));
    } else if (fui.hovered && fui.hovered->first == key) {
        // Forgetting the tile once the pointer has left makes the next hover start from the first
        // picture.
        fui.hovered.reset();
    }
    // An engine tile shows its rendered still; a library tile the library's own picture, else its rendered still.
    bool rendered = texture.has_value();
    // The order of these three steps sets the priority. An engine tile takes its still first, so
    // the library picture is reached for it only while that still is missing.
    if (!texture && t.ready && t.group == ENGINE_GROUP) texture = fui.previews->preview(t.id), rendered = true;
    if (!texture && t.picture) {
        if (const auto& read = fui.pictures->picture(t.id, *t.picture)) texture = read, rendered = false;
    }
    // Last resort for a ready tile; the flag is set even if no texture came back, so readers must
    // test the texture as well.
    if (!texture && t.ready) texture = fui.previews->preview(t.id), rendered = true;
    return {texture, rendered};
}

// The tile's picture, with the part a rendered effect for part of the picture acts on; a placeholder until then.
void fx_tile_face(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& square, const EffectTile& t,
                  const std::optional<ui::Texture>& texture, bool rendered) {
    if (texture) {
        textures::paint_cover(ui, *texture, square, 6, 1);
    }
    // The outline is limited to rendered pictures because its position is worked out from the mask
    // those are drawn with.
    if (texture && rendered) {
        // The part of the picture an effect for part of it acts on, as a dashed line.
        if (const auto part = part_outline(t.group, static_cast<std::uint32_t>(texture->width),
                                           static_cast<std::uint32_t>(texture->height), square)) {
            // The dashes scale with the tile: a 96 point side gives measures of 2 and 1.5, while
            // the width of 0.5 is raised to 1 to stay visible.
            const float side = square.width();
            widgets::dashed_box(ui, *part, 0, std::max(side / 192, 1.0f), ui::Color{230, 230, 230, 230}, side / 48,
                                side / 64);
        }
    }
    if (!texture) {
        library::tiles::placeholder(ui, ed, square);
    }
}

// The tile's frame while in use, shown or under the pointer, its "In use" badge and its download badge.
void fx_tile_marks(const ui::Ui& ui, const tokens::Ed& ed, const EffectsUi& fui, const LibraryHub& hub,
                   const ui::Rect& square, const EffectTile& t, bool in_use, bool over) {
    // Matched by id alone, so an effect being demonstrated is framed wherever its tile appears.
    const bool shown = fui.demo && fui.demo->id == t.id;
    if (in_use || shown || over) {
        // In use or shown outranks hover: a thick accent frame instead of a thin one in the text
        // colour.
        ui::stroke_rect(ui, square, in_use || shown ? ed.accent : ed.text, 6, in_use || shown ? 2.0f : 1.0f);
    }
    if (in_use) {
        const ui::Rect badge{square.min_x + 4, square.min_y + 4, square.min_x + 44, square.min_y + 18};
        ui::fill_rect(ui, badge, ed.accent, 4);
        view::text(ui, widgets::CENTER, "In use", 590, ui::WHITE, badge.center_x(), badge.center_y(), 9.5f);
    }
    if (!t.ready) {
        // Not on this computer: the badge shows its download, a click asks for it.
        library::tiles::badge(ui, ed, hub, square, "effect", t.id, over);
    }
}

void tile(const ui::Ui& ui, const tokens::Ed& ed, EffectsUi& fui, const LibraryHub& hub, const ui::Rect& square,
          const EffectTile& t, std::string_view scope, bool in_use, bool favourite, Todo& todo) {
    // The star and the "+" lie over the tile, so they claim the pointer before the tile does.
    const std::string key = fmt::format("{}/{}", scope, t.id);
    const auto at = ui::pointer();
    const bool over = at && square.contains(at->first, at->second);
    // Remembers that the star or the plus took the click. Without it, the tile's own click test
    // could replace their request with a demo.
    bool own_click = false;
    std::optional<ui::Rect> star;
    std::optional<ui::Response> plus_hit;
    const ui::Rect plus{square.max_x - 24, square.max_y - 24, square.max_x - 4, square.max_y - 4};
    // A favourite keeps its star when the pointer is elsewhere; other tiles show one on hover
    // only.
    if (favourite || over) {
        star = ui::Rect{square.max_x - 20, square.min_y + 2, square.max_x - 2, square.min_y + 20};
        const std::string label = fmt::format("{} {}", favourite ? "Unfavourite" : "Favourite", t.name);
        if (widgets::hit(ui, *star, ui.id_of("ed-fx-star", key), label, widgets::Sense::Click).clicked) {
            todo = {Todo::Kind::Favourite, t};
            own_click = true;
        }
    }
    if (over) {
        plus_hit =
            widgets::hit(ui, plus, ui.id_of("ed-fx-use", key), fmt::format("Add {}", t.name), widgets::Sense::Click);
        if (plus_hit->clicked) {
            todo = {Todo::Kind::Use, t};
            own_click = true;
        }
    }
    // The widget id is built from scope and tile id, so the same effect on two shelves has two
    // separate hit areas.
    const auto hit = widgets::hit(ui, square, ui.id_of("ed-fx-tile", key), t.name, widgets::Sense::Click);
    const auto [texture, rendered] = fx_tile_texture(ui, fui, t, key, over);
    fx_tile_face(ui, ed, square, t, texture, rendered);
    fx_tile_marks(ui, ed, fui, hub, square, t, in_use, over);
    if (star) {
        icons::paint(ui, {star->min_x + 3, star->min_y + 3, star->max_x - 3, star->max_y - 3}, "star",
                     favourite ? ed.accent : ed.text_muted, 12);
    }
    if (plus_hit) {
        ui::fill_rect(ui, plus, plus_hit->hovered ? widgets::lift(ed.accent) : ed.accent, 10);
        icons::paint_plus_mark(ui, plus, ui::WHITE);
    }
    if (hit.clicked && !own_click) {
        todo = {Todo::Kind::Demo, t};
    }
    // A tile that is not downloaded cannot be dragged. Coming last, a drag replaces a request this
    // tile made earlier in the frame.
    if (hit.drag_started && t.ready) {
        todo = {Todo::Kind::Drag, t};
    }
    // About 5.5 points a letter at 10.5 points.
    const auto letters = static_cast<std::size_t>(std::max(square.width() / 5.5f, 4.0f));
    // A 110 point tile has room for 110 / 5.5 = 20 letters, and the limit never falls below 4.
    view::text(ui, widgets::CENTER, view::short_text(t.name, letters), 510, ed.text, square.center_x(),
               square.max_y + 9, 10.5f);
}

// The id of the effect of the picked plain effect clip, if any: its tile is drawn as in use.
std::optional<std::string> in_use(const Session& session) {
    const auto& pick = session.editing.pick;
    if (!pick.effect) return std::nullopt;
    for (const auto& e : session.doc.effects) {
        // Clips with a kind are passed over: they are not plain effects, and use_tile does not
        // replace them either.
        if (e.id == *pick.effect && !e.kind) return e.effect;
    }
    return std::nullopt;
}

// Draws the tiles of a grid from `top` whose squares meet the scroll area's visible part; the grid's height.
float tile_grid(const ui::Scroll& scroll, const tokens::Ed& ed, const Session& session, EffectsUi& fui,
                const LibraryHub& hub, const Grid& grid, const std::vector<EffectTile>& shown, std::string_view scope,
                float left, float top, Todo& todo) {
    // Both lookups are done once for the grid rather than once per tile.
    const auto used = in_use(session);
    const auto favs = favourites(fui.prefs);
    for (std::size_t n = 0; n < shown.size(); ++n) {
        const ui::Rect square = grid.square(n, left, top);
        // The 26 points make room for the name under the square, so a tile whose label is still in
        // view is drawn. Skipped tiles request no pictures.
        if (square.max_y + 26 < scroll.visible.min_y || square.min_y > scroll.visible.max_y) continue;
        const bool favourite = std::find(favs.begin(), favs.end(), shown[n].id) != favs.end();
        // With no plain clip picked, used is empty and compares unequal to every id.
        tile(scroll.ui, ed, fui, hub, square, shown[n], scope, used == shown[n].id, favourite, todo);
    }
    // Counts the skipped tiles too, so the scroll length does not change with the scroll position.
    return grid.height(shown.size());
}

// A list of the library tabs from the library's index and the installed libraries, built again only when the
// index is read again or another library is installed.
template <class T, class Build>
const T& from_libraries(LibraryHub& library, Cached<T>& cache, Build build) {
    const auto index = library::chips::index_of(library);
    // This is the cache key: the index's read count plus both installed libraries. A new input to
    // a build function must be added here, or the cached list will not follow its changes.
    const ListsSource now{index.reads, kavro_render::lab::library(), kavro_qm::library::library()};
    // The reference returned points into the cache, so it should not be held across a later call
    // that may rebuild the list.
    return cache.get(now, [&] { return build(LibraryIndex{index.index, index.folder}); });
}

const EffectsUi::Lists& tile_lists(EffectsUi& fui, LibraryHub& library) {
    return from_libraries(library, fui.lists, [](const LibraryIndex& from) {
        return EffectsUi::Lists{engine_sections(from), library_tiles(from)};
    });
}

// A notice over the list, wrapped at the list's width `w`.
void line(const ui::Scroll& scroll, const tokens::Ed& ed, std::string_view text, float x, float& y, float w) {
    const float h = widgets::paragraph(scroll.ui, text, fonts::sf(400, 12), ed.text_muted, x, y + 4, w);
    // Advances the caller's y by the wrapped text's height plus 8, and by no less than 24.
    y += std::max(24.0f, h + 8);
}

}  // namespace

// Builds the side list as key and label pairs: "all", the library groups, then the engine sections
// that are not merged. The keys are the values group_shelves accepts as its group.
std::vector<std::pair<std::string, std::string>> side_items(const std::vector<Section>& sections) {
    std::vector<std::pair<std::string, std::string>> out{{"all", "All"}};
    for (const std::string_view key : group_keys()) out.emplace_back(std::string(key), std::string(group_name(key)));
    for (const Section& s : sections) {
        if (!merged(s.key)) out.emplace_back(fmt::format("{}{}", SECTION_PREFIX, s.key), s.label);
    }
    return out;
}

// Builds the shelves for one side entry, or for the whole list under "all". Library groups come
// first, with the tiles of a merged section after the group's own, followed by the remaining
// engine sections under their prefixed scope.
std::vector<Shelf> group_shelves(const std::vector<Section>& sections, const std::vector<EffectTile>& library,
                                 std::string_view group, std::string_view search) {
    std::vector<Shelf> out;
    const bool all = group == "all";
    const auto take_section = [&](Shelf& shelf, const Section& s) {
        for (const EffectTile& t : s.tiles) {
            if (matches(t, s.label, search)) shelf.tiles.push_back(t);
        }
    };
    for (const std::string_view key : group_keys()) {
        if (!all && group != key) continue;
        Shelf shelf{std::string(group_name(key)), std::string(key), {}};
        for (const EffectTile& t : library) {
            if (t.group == key && matches(t, shelf.heading, search)) shelf.tiles.push_back(t);
        }
        if (merged(key)) {
            for (const Section& s : sections) {
                // Under the "glitch" group, for example, library tiles are followed by those of
                // the engine section keyed "glitch".
                if (s.key == key) take_section(shelf, s);
            }
        }
        // Shelves emptied by the search are dropped, so an empty result is what makes the caller
        // say that nothing matches.
        if (!shelf.tiles.empty()) out.push_back(std::move(shelf));
    }
    for (const Section& s : sections) {
        const std::string scope = fmt::format("{}{}", SECTION_PREFIX, s.key);
        // A section keyed "x" is chosen by the group "qm-x", not by "x".
        if (merged(s.key) || (!all && group != scope)) continue;
        Shelf shelf{s.label, scope, {}};
        take_section(shelf, s);
        if (!shelf.tiles.empty()) out.push_back(std::move(shelf));
    }
    return out;
}

// Lists engine ids before library ids. An id present in both appears twice.
std::vector<std::string> chip_candidates(const std::vector<Section>& sections, const std::vector<EffectTile>& library) {
    std::vector<std::string> out;
    for (const Section& s : sections) {
        for (const EffectTile& t : s.tiles) out.push_back(t.id);
    }
    for (const EffectTile& t : library) out.push_back(t.id);
    return out;
}

// Turns the chip's ordered ids back into tiles and keeps that order. Ids that match no tile are
// skipped.
std::vector<EffectTile> chip_tiles(const std::vector<Section>& sections, const std::vector<EffectTile>& library,
                                   const std::vector<std::string>& order, std::string_view search) {
    std::vector<EffectTile> out;
    const auto find = [](const std::vector<EffectTile>& list, std::string_view id) -> const EffectTile* {
        const auto it = std::find_if(list.begin(), list.end(), [&](const EffectTile& t) { return t.id == id; });
        return it == list.end() ? nullptr : &*it;
    };
    for (const std::string& id : order) {
        const EffectTile* t = find(library, id);
        // The loop does not run if the library had the id, so a library tile wins over an engine
        // tile with the same id.
        for (auto s = sections.begin(); t == nullptr && s != sections.end(); ++s) t = find(s->tiles, id);
        if (t != nullptr && matches(*t, "", search)) out.push_back(*t);
    }
    return out;
}

// Fills rows from the left: with 3 columns, tile 7 falls in column 7 % 3 = 1 of row 7 / 3 = 2,
// counted from zero.
ui::Rect Grid::square(std::size_t n, float left, float top) const {
    const float x = left + (side + GAP) * static_cast<float>(n % columns);
    const float y = top + row_step() * static_cast<float>(n / columns);
    return {x, y, x + side, y + side};
}

// Rounds up to whole rows: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, and no tiles give a
// height of 0.
float Grid::height(std::size_t count) const { return row_step() * static_cast<float>((count + columns - 1) / columns); }

Grid grid_of(float width) {
    // A column takes at least 76 points plus the 8 point gap. For a width of 260, 268 / 84 gives 3
    // columns, and the side becomes (260 - 16) / 3, about 81.3.
    const auto fit = std::floor((width + GAP) / 84);
    // There are never fewer than two columns, so the modulo in square() is sound; a narrow list
    // gets smaller tiles instead, with a side of 0 at worst.
    const std::size_t columns = fit > 2 ? static_cast<std::size_t>(fit) : 2;
    return {columns, std::max((width - GAP * static_cast<float>(columns - 1)) / static_cast<float>(columns), 0.0f)};
}

// Follow-up after an effect clip was added, by drop or by click. It must run after the edit,
// because it takes the clip from the session's current pick.
void added(const Session& session, const AddedParts& parts, const std::string& effect) {
    const bool part = effect == "part-blur" || effect == "part-mosaic";
    parts.tab.page = part ? 1 : 0;
    // An effect for part of the picture is placed on the picture at once: its mask is edited there.
    if (part && session.editing.pick.effect) {
        // Pin editing and a running pin drag are ended before mask editing starts, so the two do
        // not both stay active.
        parts.pin.pin_editing.reset();
        parts.pin.pin_drag.reset();
        parts.mask.start(details::Effect{*session.editing.pick.effect});
    }
}

// Puts the tile's effect into the project. A picked plain effect clip has its effect replaced;
// otherwise a new clip is added at the playhead. Lyric projects are left unchanged.
void use_tile(Session& session, const TabParts& parts, const EffectTile& tile) {
    if (session.doc.project.kind == kavro_core::model::Kind::Lyric) {
        return;
    }
    // The callback copies the id because the tile is a reference that may be gone when the
    // download ends. It also reads the playhead at that time, not at the click.
    if (!tile.ready) {
        // Downloaded first, then put at the playhead as a new effect clip.
        library::tiles::download_then(parts.library, session, "effect", tile.id, tile.name, [id = tile.id](Session& s) {
            (void)add_effect_at(s, id, std::nullopt, s.playhead_frame_start());
        });
        return;
    }
    // Becomes true once an edit succeeds, so a refused replace or add does not enter the recent
    // list.
    bool used = false;
    const auto& pick = session.editing.pick;
    const auto picked = pick.effect ? std::find_if(session.doc.effects.begin(), session.doc.effects.end(),
                                                   [&](const auto& e) { return e.id == *pick.effect; })
                                    : session.doc.effects.end();
    // The end iterator stands for both "nothing picked" and "picked clip not found", and both lead
    // to adding.
    if (picked != session.doc.effects.end() && !picked->kind) {
        used = replace_effect(session, picked->id, tile.id);
    } else {
        used = add_effect_at(session, tile.id, std::nullopt, session.playhead_frame_start()).has_value();
        if (used) {
            // Called for a new clip only; replacing the effect of an existing one leaves the page
            // and the mask editing as they are.
            added(session, parts.added, tile.id);
        }
    }
    // The edit itself counts the effect's use.
    if (used) note_recent(parts.added.tab.prefs, tile.id);
}

// Flattens the cached lists into one, with an id listed once when both sources have it; the
// library's tile is the one kept.
std::vector<EffectTile> offered(EffectsUi& tab, LibraryHub& library) {
    const auto& lists = tile_lists(tab, library);
    std::vector<EffectTile> out = lists.tiles;
    for (const Section& section : lists.sections) {
        for (const EffectTile& t : section.tiles) {
            const bool twice = std::any_of(out.begin(), out.end(), [&](const EffectTile& o) { return o.id == t.id; });
            if (!twice) out.push_back(t);
        }
    }
    return out;
}

// True means the id was found, not that the project changed: use_tile may still do nothing or wait
// for a download.
bool use_tile_id(Session& session, const TabParts& parts, std::string_view id) {
    const auto all = offered(parts.added.tab, parts.library);
    const auto it = std::find_if(all.begin(), all.end(), [&](const EffectTile& t) { return t.id == id; });
    if (it == all.end()) return false;
    use_tile(session, parts, *it);
    return true;
}

const std::vector<Section>& filter_lists(EffectsUi& tab, LibraryHub& library) {
    // Uses its own cache slot, so building the filter lists does not disturb the effect lists.
    return from_libraries(library, tab.filter_sections, [](const LibraryIndex& from) { return filter_sections(from); });
}

namespace {

// The tiles under the search and the chips: the chip's tiles when a chip is on, else the group's shelves; the y below.
float fx_tiles_body(const ui::Scroll& scroll, const tokens::Ed& ed, Session& session, const TabParts& parts,
                    const EffectsUi::Lists& lists, float x, float y, float w, Todo& todo) {
    EffectsUi& fui = parts.added.tab;
    const auto& sections = lists.sections;
    const auto& library = lists.tiles;
    const Grid grid = grid_of(w);
    // Tested first, so having no library at all is told apart from a search or chip that finds
    // nothing.
    if (library.empty() && sections.empty()) {
        line(scroll, ed, "The library's effects show here once it is on this computer.", x, y, w);
    } else if (const auto order =
                   library::chips::order(parts.library, "effect", fui.chip, chip_candidates(sections, library),
                                         favourites(fui.prefs), recent(fui.prefs))) {
        // An order, even an empty one, means a chip is on; the side group is then ignored while
        // the search still applies.
        const auto shown = chip_tiles(sections, library, *order, fui.search);
        if (shown.empty()) {
            line(scroll, ed, kavro_core::library_uses::empty_line(fui.chip), x, y, w);
        }
        // When shown is empty the grid has no height, so y moves by the notice alone.
        y += tile_grid(scroll, ed, session, fui, parts.library, grid, shown, "tile", x, y, todo);
    } else {
        const auto shelves = group_shelves(sections, library, fui.group, fui.search);
        for (const Shelf& shelf : shelves) {
            view::text(scroll.ui, widgets::LEFT_CENTER, shelf.heading, 700, ed.text, x, y + 16, 12.5f);
            y += 24;
            // The shelf's scope goes into the tile keys, which keeps hover state and widget ids
            // apart between shelves.
            y += tile_grid(scroll, ed, session, fui, parts.library, grid, shelf.tiles, shelf.scope, x, y, todo) + 6;
        }
        if (shelves.empty()) {
            line(scroll, ed, "Nothing matches", x, y, w);
        }
    }
    return y;
}

// Does what the user asked of the tiles this frame.
void run_fx_todo(Session& session, const TabParts& parts, const Todo& todo) {
    EffectsUi& fui = parts.added.tab;
    switch (todo.kind) {
        case Todo::Kind::None:
            break;
        case Todo::Kind::Use:
            // Ends a running demo before the edit, so the preview is not left standing beside the
            // real clip.
            fui.demo.reset();
            use_tile(session, parts, todo.tile);
            break;
        case Todo::Kind::Demo:
            demo_tile(session, parts.demos, todo.tile);
            break;
        case Todo::Kind::Favourite:
            toggle_favourite(fui.prefs, todo.tile.id);
            break;
        case Todo::Kind::Drag:
            // The empty layer marks this as an effect drag, so drag_name labels it from the effect
            // id. From here effect_drag follows the pointer and clears the slot on release.
            parts.drag = LayerDrag{todo.tile.name, todo.tile.id, std::nullopt, std::nullopt};
            break;
    }
}

}  // namespace

// Draws one frame of the tab. Each part passes down the y where the next one starts, and the final
// y gives the scroll area its length.
void effects_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session,
                 const TabParts& parts) {
    EffectsUi& fui = parts.added.tab;
    // Both shelves are pumped before the tiles ask them for textures in this frame.
    fui.previews->pump(ui.gui());
    fui.pictures->pump(ui.gui());
    // auto without a reference makes a copy, so the lists stay valid for the whole frame even if
    // the cache is rebuilt.
    const auto lists = tile_lists(fui, parts.library);
    const auto nav = side_nav::simple(ui, ed, rect, side_items(lists.sections), fui.group, "ed-fx-group");
    if (nav.clicked) {
        // Stored before the scroll area opens, so a click on the side list shows its group in the
        // same frame.
        fui.group = *nav.clicked;
    }
    const ui::Rect list{nav.nav.max_x, rect.min_y, rect.max_x, rect.max_y};
    // The group is part of the id, which gives each group a scroll position of its own.
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-effects{}", fui.group), list);
    Todo todo;
    const float x = scroll.left + INSET;
    // Takes off both insets and another 8 points at the right.
    const float w = list.width() - 2 * INSET - 8;
    float y = scroll.top + INSET;
    search_box(scroll.ui, ed, {x, y, x + w, y + 28}, fui);
    y += 36;
    y += library::chips::row(scroll.ui, ed, fui.chip, "ed-fx-chip", x, y, w) + 10;
    y = fx_tiles_body(scroll, ed, session, parts, lists, x, y, w, todo);
    ui::end_scroll(y - scroll.top + 16);

    // One action a frame, after the tab is drawn.
    run_fx_todo(session, parts, todo);
}

}  // namespace kavro_editor::editor::effects
