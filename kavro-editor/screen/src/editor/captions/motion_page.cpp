// The caption details panel's Motion page: the animations of the library for one of the four slots, as tiles
// with "None" first, found by name, and the chosen one's length (in, out) or speed (loop).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/details.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/captions/tiles.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/motion_tiles.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/captions/motion.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/captions/track_words.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::captions::details {
namespace {

// The panel's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart. They run once a frame, so the call costs nothing.

namespace cs = kavro_text::captions::settings;
using view::text;

// The four slots: key, label, and the length control (none for the words).
struct Slot {
    std::string_view key;
    std::string_view label;
    std::string_view control;  ///< empty: none
    std::string_view unit;
    double min, max;
    double still;  ///< seconds into the animation a tile's picture shows
};
constexpr std::array<Slot, 4> SLOTS = {{
    {"in", "In", "Duration", " s", 0.1, 2.0, 0.25},
    {"out", "Out", "Duration", " s", 0.1, 2.0, 1.2},
    {"loop", "Loop", "Speed", "\u00d7", 0.25, 3.0, 0.6},
    {"word", "Captions", "", "", 0, 0, 0.45},
}};

// The shown track's settings, or the default ones (captions off) when it has none.
cs::CaptionSettings settings_of(const Session& state, const CaptionsUi& cui) {
    return captions::settings_of(state, cui.track);
}

std::string label_lower(std::string_view label) {
    std::string out(label);
    if (!out.empty()) {
        out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
    }
    return out;
}

// The key a caption animation is kept under among the favourite and recent animations.
std::string anim_key(std::string_view id) { return fmt::format("caption:{}", id); }

// The animation id a track names for the library item of app id `app_id` ("anim:caption:" and the id).
std::string caption_anim_id(std::string_view app_id) {
    constexpr std::string_view PREFIX = "anim:caption:";
    return std::string(app_id.starts_with(PREFIX) ? app_id.substr(PREFIX.size()) : app_id);
}

std::optional<std::string>& member(cs::AnimChoice& choice, std::string_view key) {
    if (key == "in") {
        return choice.in;
    }
    if (key == "out") {
        return choice.out;
    }
    return key == "loop" ? choice.loop : choice.word;
}

// The slot's segments across the width; the index clicked.
[[gnu::noinline]] std::optional<std::size_t> segments(const ui::Ui& ui, const tokens::Ed& ed, float x, float y,
                                                      float width, std::size_t current) {
    std::optional<std::size_t> clicked;
    const float w = width / static_cast<float>(SLOTS.size());
    ui::fill_rect(ui, {x, y, x + width, y + 30}, ed.control, 8);
    for (std::size_t k = 0; k < SLOTS.size(); ++k) {
        const ui::Rect r{x + static_cast<float>(k) * w + 2, y + 2, x + static_cast<float>(k + 1) * w - 2, y + 28};
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-cap-anim-slot", k), SLOTS[k].label, widgets::Sense::Click);
        if (k == current) {
            ui::fill_rect(ui, r, ed.accent_soft, 6);
        }
        text(ui, widgets::CENTER, SLOTS[k].label, 510, k == current ? ed.accent_text : ed.text, r.center_x(),
             r.center_y(), 12);
        if (hit.clicked) {
            clicked = k;
        }
    }
    return clicked;
}

}  // namespace

bool set_caption_anim(Session& state, CaptionsUi& cui, std::string_view key, std::string_view label,
                      std::string_view id, std::string_view name) {
    cs::AnimChoice choice = settings_of(state, cui).anim.value_or(cs::AnimChoice{});
    member(choice, key) = std::string(id);
    std::optional<cs::AnimChoice> kept;
    if (!(choice == cs::AnimChoice{})) {
        kept = std::move(choice);
    }
    return set_anim_choice(state, cui.track, std::move(kept),
                           fmt::format("Caption {} animation: {}", label_lower(label), name));
}

namespace {

namespace mt = ::kavro_editor::editor::motion_tiles;

// The page's head: the In / Out / Loop / Captions segments, the search box and the library chips; the height used.
[[gnu::noinline]] float motion_head(const ui::Ui& ui, const tokens::Ed& ed, CaptionsUi& cui, std::size_t slot_index,
                                    std::size_t chip, float x, float y, float width) {
    auto& dui = cui.details;
    const float top = y;
    if (const auto clicked = segments(ui, ed, x, y, width, slot_index)) {
        dui.slot = static_cast<std::uint8_t>(*clicked);
    }
    y += 40;
    const ui::Rect box{x, y, x + width, y + 28};
    ui::fill_rect(ui, box, ed.field, 6);
    icons::paint(ui, {box.min_x + 7.5F, box.center_y() - 6.5F, box.min_x + 20.5F, box.center_y() + 6.5F}, "search",
                 ed.text_muted, 13);
    const fonts::FontId font{12, "sf400"};
    const ui::Rect inner{box.min_x + 26, box.min_y + 4, box.max_x - 8, box.max_y - 4};
    const auto typed = widgets::text_edit(ui, inner, ui.id_of("ed-cap-anim-search"), dui.anim_search, font, ed.text,
                                          "Search animations", false);
    if (dui.anim_search.empty() && !typed.focused) {
        widgets::paint_wrapped(ui, font, inner.min_x, inner.center_y() - 7, ed.text_muted, "Search", 0);
    }
    y += 38;
    if (const auto picked =
            inspector::pill_row(ui, editor::details::kit_colours(ed), {x, y, x + width, y + 24}, mt::CHIP_PILLS,
                                mt::CHIP_PILLS[chip].key, ed.card, "ed-cap-anim-chip")) {
        dui.anim_chip = static_cast<std::uint8_t>(std::clamp((*picked)[0] - '0', 0, 5));
    }
    y += 32;
    return y - top;
}

// The slot's offered animations whose names hold every word, in the chip's order; "None" first on the first
// chip while nothing is searched for. Each entry is an id and a name.
std::vector<std::pair<std::string, std::string>> anim_entries(const kavro_text::live::TextWorld& world,
                                                              const Slot& slot, std::string_view search,
                                                              std::size_t chip, const LibraryPrefs& anim_prefs) {
    std::vector<std::pair<std::string, std::string>> found;
    const auto& defs = world.captions->animations();
    for (const auto& item : world.captions->anims_by_type(slot.key)) {
        // An id the library holds twice is offered once, as the definition that won it.
        const auto won = defs.find(item->id);
        const bool listed = std::any_of(found.begin(), found.end(), [&](const auto& e) { return e.first == item->id; });
        if (won == defs.end() || listed || won->second.type != slot.key) {
            continue;
        }
        const auto& def = won->second;
        if (def.offered() && holds_every_term(def.name, search)) {
            found.emplace_back(def.id, def.name);
        }
    }
    std::vector<std::string> keys;
    keys.reserve(found.size());
    for (const auto& e : found) {
        keys.push_back(anim_key(e.first));
    }
    const std::vector<std::string> favs = favourites(anim_prefs);
    const std::vector<std::string> used = recent(anim_prefs);
    const bool searching = search.find_first_not_of(' ') != std::string::npos;
    std::vector<std::pair<std::string, std::string>> entries;
    if (!searching && chip == mt::CHIP_ALL) {
        entries.emplace_back("none", "None");
    }
    if (const auto order = mt::chip_order(chip, keys, &favs, &used)) {
        for (const std::size_t k : *order) {
            entries.push_back(found[k]);
        }
    } else {
        entries.insert(entries.end(), found.begin(), found.end());
    }
    return entries;
}

// The library's caption animations of the slot not on this computer whose name holds every search word.
std::vector<const kavro_text::live::Waiting*> waiting_anims(const kavro_text::live::TextWorld& world, const Slot& slot,
                                                            std::string_view search) {
    std::vector<const kavro_text::live::Waiting*> out;
    if (!world.catalogue) return out;
    for (const auto* w : kavro_text::live::waiting_of(world.catalogue->waiting_caption_motions, slot.key, {}, {})) {
        if (holds_every_term(w->name, search)) out.push_back(w);
    }
    return out;
}

// The star of an animation tile, in its top right corner: there while the tile is a favourite or under the
// pointer `at`. It is registered before the tile under it, so it claims the pointer first.
struct TileStar {
    ui::Rect rect;
    bool clicked = false;
};
std::optional<TileStar> star_over(const ui::Ui& ui, const ui::Rect& tile, std::string_view id, std::string_view name,
                                  bool favourite, const std::optional<std::pair<float, float>>& at) {
    const bool over = at && tile.contains(at->first, at->second);
    if (!favourite && !over) return std::nullopt;
    const ui::Rect r{tile.max_x - 20, tile.min_y + 2, tile.max_x - 2, tile.min_y + 20};
    const bool clicked =
        widgets::hit(ui, r, ui.id_of("ed-cap-anim-star", id),
                     fmt::format("{} {}", favourite ? "Unfavourite" : "Favourite", name), widgets::Sense::Click)
            .clicked;
    return TileStar{r, clicked};
}
void paint_star(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, bool favourite) {
    icons::paint(ui, {r.min_x + 3, r.min_y + 3, r.max_x - 3, r.max_y - 3}, "star",
                 favourite ? ed.accent : ed.text_muted, 12);
}

// What every animation tile of one frame shares: the page's state, the slot they fill, the favourites and the pointer.
struct AnimTileScene {
    Session& state;
    CaptionsUi& cui;
    LibraryPrefs& anim_prefs;
    const Slot& slot;
    const std::vector<std::string>& favs;
    const std::optional<std::pair<float, float>>& at;
};

// An animation's tile picture: the track's look with only that animation, at the slot's still time ("none" a ban
// sign, "Aa" until the picture is made).
void anim_tile_picture(const ui::Ui& ui, const tokens::Ed& ed, CaptionTiles& shelf, const cs::CaptionSettings& settings,
                       const Slot& slot, const std::string& id, const ui::Rect& tile) {
    const ui::Rect picture{tile.min_x + 4, tile.min_y + 4, tile.max_x - 4, tile.max_y - 22};
    if (id == "none") {
        icons::paint(
            ui, {picture.center_x() - 11, picture.center_y() - 11, picture.center_x() + 11, picture.center_y() + 11},
            "ban", ed.text_muted, 22);
        return;
    }
    cs::AnimChoice only{"none", "none", "none", "none", std::nullopt, std::nullopt, std::nullopt};
    member(only, slot.key) = id;
    if (!paint_tile(ui,
                    shelf.tile(fmt::format("anim:{}:{}", settings.template_id, id),
                               TileOf{settings.template_id, only, slot.still}),
                    picture)) {
        text(ui, widgets::CENTER, "Aa", 700, ed.text_strong, tile.center_x(), tile.min_y + (tile.height() - 20) / 2,
             15);
    }
}

// A kept animation's tile with its star; a click tries and sets the slot's animation.
void anim_entry_tile(const ui::Ui& ui, const tokens::Ed& ed, const AnimTileScene& scene, CaptionTiles& shelf,
                     const cs::CaptionSettings& settings, const std::optional<std::string>& current,
                     const std::string& id, const std::string& name, const ui::Rect& tile) {
    const Slot& slot = scene.slot;
    const bool none = id == "none";
    const std::string key = anim_key(id);
    // The star lies over the tile, so it claims the pointer before the tile does.
    const bool favourite = !none && std::find(scene.favs.begin(), scene.favs.end(), key) != scene.favs.end();
    const auto star = none ? std::nullopt : star_over(ui, tile, id, name, favourite, scene.at);
    const bool starred = star && star->clicked;
    const auto r = widgets::hit(ui, tile, ui.id_of("ed-cap-anim", id), name, widgets::Sense::Click);
    const bool chosen = none ? !current : current == id;
    ui::fill_rect(ui, tile, r.hovered ? ed.control_hover : ed.control, 8);
    if (chosen) {
        ui::stroke_rect(ui, tile, ed.accent, 8, 2);
    }
    anim_tile_picture(ui, ed, shelf, settings, slot, id, tile);
    if (star) paint_star(ui, ed, star->rect, favourite);
    text(ui, widgets::CENTER, view::short_text(name, 14), 400, ed.text_muted, tile.center_x(), tile.max_y - 11, 10.5F);
    if (r.hovered) {
        ui::tooltip(ui, fmt::format("{}: {}", slot.label, name));
    }
    if (starred) {
        toggle_favourite(scene.anim_prefs, key);
    } else if (r.clicked) {
        if (!none) {
            note_recent(scene.anim_prefs, key);
        }
        (void)set_caption_anim(scene.state, scene.cui, slot.key, slot.label, id, name);
    }
}

// A waiting animation's tile, starred like the kept ones under its library key; a click fetches it, then sets it on
// the slot as a click on a kept tile sets it.
void anim_waiting_tile(const ui::Ui& ui, const tokens::Ed& ed, const AnimTileScene& scene,
                       const kavro_text::live::Waiting& item, const ui::Rect& tile) {
    CaptionsUi& cui = scene.cui;
    const std::string key = anim_key(item.id);
    const bool favourite = std::find(scene.favs.begin(), scene.favs.end(), key) != scene.favs.end();
    const auto star = star_over(ui, tile, item.id, item.name, favourite, scene.at);
    const bool clicked = waiting_tile(ui, ed, *cui.waiting_pictures, tile, fmt::format("capanim:{}", item.id), item,
                                      cui.library, "animation");
    if (star) paint_star(ui, ed, star->rect, favourite);
    if (star && star->clicked) {
        toggle_favourite(scene.anim_prefs, key);
    } else if (clicked) {
        fetch_waiting(cui.library, scene.state, "animation", item,
                      [ui_state = &cui, key = std::string(scene.slot.key), label = std::string(scene.slot.label),
                       id = caption_anim_id(item.id),
                       name = item.name](Session& s) { (void)set_caption_anim(s, *ui_state, key, label, id, name); });
    }
}

// The tiles of `entries` from `y` down, each with its star, then those of `waiting`; a click on an entry tries and
// sets the slot's animation, one on a waiting animation says it cannot be fetched here. The bottom of the last tile.
[[gnu::noinline]] float anim_tiles(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
                                   LibraryPrefs& anim_prefs, const cs::CaptionSettings& settings, const Slot& slot,
                                   const std::optional<std::string>& current,
                                   const std::vector<std::pair<std::string, std::string>>& entries,
                                   const std::vector<const kavro_text::live::Waiting*>& waiting, float x, float y,
                                   float width) {
    const std::vector<std::string> favs = favourites(anim_prefs);
    CaptionTiles& shelf = tiles_of(ui, cui.tiles);
    const std::size_t columns = std::max<std::size_t>(static_cast<std::size_t>((width + 8) / 84), 2);
    const float w = (width - static_cast<float>(columns - 1) * 8) / static_cast<float>(columns);
    const auto at = ui::pointer();
    const AnimTileScene scene{state, cui, anim_prefs, slot, favs, at};
    const auto cell = [&](std::size_t i) {
        const float tx = x + (w + 8) * static_cast<float>(i % columns);
        const float ty = y + (w + 26) * static_cast<float>(i / columns);
        return ui::Rect{tx, ty, tx + w, ty + w + 20};
    };
    float bottom = y;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ui::Rect tile = cell(i);
        bottom = tile.max_y;
        anim_entry_tile(ui, ed, scene, shelf, settings, current, entries[i].first, entries[i].second, tile);
    }
    cui.waiting_pictures->pump(ui.gui());
    for (std::size_t k = 0; k < waiting.size(); ++k) {
        const ui::Rect tile = cell(entries.size() + k);
        bottom = tile.max_y;
        anim_waiting_tile(ui, ed, scene, *waiting[k], tile);
    }
    return bottom;
}

}  // namespace

float motion_page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, LibraryPrefs& anim_prefs,
                  std::uint32_t shift_step, float x, float y, float width) {
    auto& dui = cui.details;
    const std::size_t slot_index = std::min<std::size_t>(dui.slot, 3);
    const Slot& slot = SLOTS[slot_index];
    const float top = y;
    const std::size_t chip = std::min<std::size_t>(dui.anim_chip, mt::CHIP_PILLS.size() - 1);
    y += motion_head(ui, ed, cui, slot_index, chip, x, y, width);
    // Without the text world nothing can be chosen: the animations and the resolved motion come from it.
    const auto world = kavro_text::live::world();
    if (!world) {
        return y - top;
    }
    const cs::CaptionSettings settings = settings_of(state, cui);
    const auto look = cs::resolve_template(settings, *world->captions);
    const auto motion =
        kavro_text::captions::motion::caption_motion(look, settings.anim, world->captions->animations());
    std::optional<std::string> current;
    if (motion) {
        current = motion->ids.slot(slot.key);
    }
    if (current == "none") {
        current.reset();
    }
    const auto entries = anim_entries(*world, slot, dui.anim_search, chip, anim_prefs);
    // The library's animations not on this computer follow on the first chip only.
    const auto waiting = chip == mt::CHIP_ALL ? waiting_anims(*world, slot, dui.anim_search)
                                              : std::vector<const kavro_text::live::Waiting*>{};
    const bool searching = dui.anim_search.find_first_not_of(' ') != std::string::npos;
    if (entries.empty() && waiting.empty()) {
        text(ui, widgets::LEFT_CENTER, mt::empty_line(chip, searching), 400, ed.text, x, y + 14, 12);
        return y + 32 - top;
    }
    const float bottom =
        anim_tiles(ui, ed, state, cui, anim_prefs, settings, slot, current, entries, waiting, x, y, width);
    y = bottom + 6;
    if (motion && current && !slot.control.empty()) {
        const double value =
            slot.key == "in" ? motion->in_length : (slot.key == "out" ? motion->out_length : motion->loop_speed);
        const auto spec =
            editor::details::slider_spec(shift_step, slot.control, slot.unit, 2, slot.min, slot.max, 0.05);
        if (const auto v = inspector::slider_with(ui, editor::details::kit_colours(ed), spec, x, y, width, value)) {
            cs::AnimChoice choice = settings.anim.value_or(cs::AnimChoice{});
            (slot.key == "in" ? choice.in_length : (slot.key == "out" ? choice.out_length : choice.loop_speed)) = *v;
            (void)set_anim_choice(state, cui.track, std::move(choice), "Caption animation length",
                                  fmt::format("anim-{}", slot.key));
        }
        y += 34;
    }
    return y - top;
}

}  // namespace kavro_editor::editor::captions::details
