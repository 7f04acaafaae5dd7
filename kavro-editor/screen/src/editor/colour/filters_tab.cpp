// The Filters tab: look tiles whose small previews are the look over the picked clip's picture (or a drawn scene),
// the project's imported LUTs, and the LUT import.
#include "kavro_editor/editor/colour/filters_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>

#include "kavro_core/edits/effects.h"
#include "kavro_core/filter.h"
#include "kavro_core/hash.h"
#include "kavro_core/library_uses.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/colour/look_tiles.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/effect_tiles.h"
#include "kavro_editor/editor/effects/previews.h"
#include "kavro_editor/editor/effects/tab.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/fs.h"
#include "kavro_qm/library.h"
#include "kavro_render/colour/cube.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/colour/looks.h"

namespace kavro_editor::editor::colour {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;
namespace cube = kavro_render::colour::cube;
namespace looks = kavro_render::colour::looks;

// The side entries before the engine's sections, the groups of built-in looks and the looks in their order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> FILTER_VIEWS = {
    {{"all", "All"}, {"colour", "Colour"}, {"film", "Film"}, {"mood", "Mood"}, {"bw", "B&W"}, {"mine", "Mine"}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> LOOK_GROUPS = {
    {{"colour", "Colour"}, {"film", "Film"}, {"mood", "Mood"}, {"bw", "B&W"}}};
struct BuiltIn {
    std::string_view name;
    std::string_view group;
};
constexpr std::array<BuiltIn, 13> BUILT_IN = {{{"warm", "colour"},
                                               {"cool", "colour"},
                                               {"golden", "colour"},
                                               {"vivid", "colour"},
                                               {"faded", "film"},
                                               {"vintage", "film"},
                                               {"matte", "film"},
                                               {"cinematic", "mood"},
                                               {"teal-orange", "mood"},
                                               {"night", "mood"},
                                               {"mono", "bw"},
                                               {"noir", "bw"},
                                               {"sepia", "bw"}}};
// The largest 3-D table kept: larger ones are resampled on import.
constexpr std::uint32_t LARGEST_KEPT = 65;

// The clips a look goes on: the picked layers (the single pick first, then the others by id), else the picked cuts
// that show a picture (the single pick first, then the others in order), else, with nothing picked at all, the cut
// under the playhead (`from_playhead`).
struct LookTargets {
    std::vector<details::Target> clips;
    bool from_playhead = false;
};
LookTargets look_targets(const Session& session) {
    const auto& pick = session.editing.pick;
    const auto& doc = session.doc;
    LookTargets out;
    std::vector<std::string> layers;
    if (pick.overlay) layers.push_back(*pick.overlay);
    layers.insert(layers.end(), pick.overlay_set.begin(), pick.overlay_set.end());
    for (const std::string& id : layers) {
        const bool there =
            std::any_of(doc.overlays.begin(), doc.overlays.end(), [&](const auto& o) { return o.id == id; });
        const bool twice = std::any_of(out.clips.begin(), out.clips.end(),
                                       [&](const details::Target& t) { return std::get<details::Layer>(t).id == id; });
        if (there && !twice) out.clips.emplace_back(details::Layer{id});
    }
    if (!out.clips.empty()) return out;
    const auto& items = doc.project.items;
    const auto shows = [&](std::uint64_t i) {
        return i < items.size() && items[i].shot().visual && !kavro_core::model::is_gap(items[i]);
    };
    std::vector<std::uint64_t> cuts;
    if (pick.cut) cuts.push_back(*pick.cut);
    cuts.insert(cuts.end(), pick.cut_set.begin(), pick.cut_set.end());
    for (const std::uint64_t i : cuts) {
        const bool twice = std::any_of(out.clips.begin(), out.clips.end(),
                                       [&](const details::Target& t) { return std::get<details::Cut>(t).index == i; });
        if (shows(i) && !twice) out.clips.emplace_back(details::Cut{i});
    }
    if (!out.clips.empty() || !pick.is_empty() || items.empty()) return out;
    // The last cut that starts at or before the playhead (the first when the playhead lies before them all).
    const auto after = std::upper_bound(items.begin(), items.end(), session.playhead,
                                        [](double t, const auto& item) { return t < item.start; });
    const auto at = static_cast<std::uint64_t>(after == items.begin() ? 0 : after - items.begin() - 1);
    if (shows(at)) out = {{details::Cut{at}}, true};
    return out;
}

// The undo label of a look put on (or taken off) `targets`.
std::string look_label(const Session& session, const std::vector<details::Target>& targets) {
    if (targets.size() > 1) {
        return std::holds_alternative<details::Cut>(targets.front())
                   ? fmt::format("Filter on {} cuts", targets.size())
                   : fmt::format("Filter on {} overlays", targets.size());
    }
    if (const auto* cut = std::get_if<details::Cut>(&targets.front()))
        return fmt::format("Filter on cut {}", cut->index + 1);
    const auto& id = std::get<details::Layer>(targets.front()).id;
    const auto layer = std::find_if(session.doc.overlays.begin(), session.doc.overlays.end(),
                                    [&](const auto& o) { return o.id == id; });
    return fmt::format("Filter of the overlay on Overlay {}",
                       layer == session.doc.overlays.end() ? 1 : layer->lane + 1);
}

// The picked effect clip when it is a filter layer of the project.
std::optional<std::string> picked_filter_layer(const Session& session) {
    const auto& id = session.editing.pick.effect;
    if (!id) return std::nullopt;
    for (const auto& e : session.doc.effects) {
        if (e.id == *id) return e.kind == kavro_core::effects::LayerKind::Filter ? std::optional(e.id) : std::nullopt;
    }
    return std::nullopt;
}

// The strength a look starts with: an engine preset's own default, 100 for every other look.
double own_strength(std::string_view id) {
    const bool engine =
        id.size() > 3 && id.size() <= 83 && id.starts_with("qm:") && std::all_of(id.begin() + 3, id.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
        });
    if (!engine) return 100;
    const auto library = kavro_qm::library::library();
    const auto preset = library ? library->filter(id) : nullptr;
    return preset ? preset->default_intensity : 100;
}

// The filter a look id is written as over `current`: a clip's strength survives a change of look, a skin
// protection does not.
kavro_core::filter::ClipFilter next_filter(kavro_core::filter::ClipFilter chosen,
                                           const std::optional<kavro_core::filter::ClipFilter>& current) {
    chosen.strength = current && current->strength > 0 ? current->strength : own_strength(chosen.id);
    chosen.skin = false;
    return chosen;
}

// The adjustment layer the selection picks, when it picks one.
const kavro_core::effects::EffectClip* picked_adjustment_layer(const Session& session) {
    const auto& id = session.editing.pick.effect;
    if (!id) return nullptr;
    for (const auto& e : session.doc.effects) {
        if (e.id == *id) return e.kind == kavro_core::effects::LayerKind::Adjust ? &e : nullptr;
    }
    return nullptr;
}

// An adjustment layer holds adjust values only: a look chosen for it goes on a new filter layer over the same
// span (its own lane where the layer's is taken) applying to what the adjustment layer applies to, as one step;
// the new layer is picked.
void filter_over_layer(Session& session, const kavro_core::effects::EffectClip& layer,
                       kavro_core::filter::ClipFilter filter) {
    namespace fx = kavro_core::effects;
    filter = next_filter(std::move(filter), std::nullopt);
    std::string id = "fx-" + kavro_core::names::short_id();
    const double start = layer.start;
    const double end = layer.end;
    const std::string apply_to = layer.apply_to;
    auto next = kavro_core::edits::effects::add_layer(
        session.doc.effects, fx::LayerKind::Filter,
        kavro_core::edits::effects::KeptEntry{"filter", json::Value(kavro_core::filter::filter_json(filter))}, id,
        std::nullopt, start, end);
    if (!next) {
        session.say("No room on the Effects track there");
        return;
    }
    // The new layer runs to the adjustment layer's end where its lane has room.
    const std::size_t added = next->size() - 1;
    fx::EffectClip made = (*next)[added];
    const bool room = std::none_of(next->begin(), next->end(), [&](const fx::EffectClip& e) {
        return e.id != made.id && e.lane == made.lane && e.start < end && e.end > start;
    });
    if (room) made.end = end;
    made.apply_to = apply_to;
    next->edit(added) = std::move(made);
    const std::string name =
        filter.name ? *filter.name : std::string(kavro_render::colour::looks::look_name(filter.id).value_or(filter.id));
    const std::string label = fmt::format("Added the {} filter layer", name);
    const bool done = session.edit({.label = label}, [list = std::move(*next)](Snapshot s) {
        s.effects = list;
        return s;
    });
    if (!done) return;
    edit::Pick pick;
    pick.effect = id;
    session.editing.pick = std::move(pick);
}

// Puts `filter` on the picked filter layer, else on the picked clips (or the cut under the playhead), or takes the
// look off when it is none ("None" on a picked filter layer deletes the layer).
void use_look(Session& session, const FiltersParts& parts, std::optional<kavro_core::filter::ClipFilter> filter) {
    if (filter) note_recent(parts.looks.filters, filter->id);
    if (const auto layer = picked_filter_layer(session)) {
        const details::Target target = details::Effect{*layer};
        if (!filter) {
            session.editing.pick = edit::Pick::of_effect(*layer);
            (void)session.delete_selection();
            return;
        }
        const auto values = session.target_extra(target);
        const auto written = next_filter(*filter, values ? kavro_core::filter::filter_of(*values) : std::nullopt);
        (void)session.change_extra(target, "Changed the filter layer", std::nullopt,
                                   [&](json::Object& o) { kavro_core::filter::set_filter(o, written); });
        return;
    }
    if (const auto* adjustment = picked_adjustment_layer(session); adjustment != nullptr && filter) {
        filter_over_layer(session, *adjustment, *filter);
        return;
    }
    const LookTargets found = look_targets(session);
    const std::vector<details::Target> targets = found.clips;
    if (targets.empty()) {
        session.say("Select a cut or an overlay with a picture first.");
        return;
    }
    if (filter) {
        const auto values = session.target_extra(targets.front());
        filter = next_filter(*filter, values ? kavro_core::filter::filter_of(*values) : std::nullopt);
    }
    const bool changed = session.edit({.label = look_label(session, targets)}, [targets, filter](Snapshot s) {
        for (const auto& t : targets) {
            if (const auto* cut = std::get_if<details::Cut>(&t); cut && cut->index < s.items.size()) {
                json::Object extra = s.items[cut->index].extra;
                kavro_core::filter::set_filter(extra, filter);
                s.items.edit(cut->index).extra = std::move(extra);
            } else if (const auto* layer = std::get_if<details::Layer>(&t)) {
                for (std::size_t i = 0; i < s.overlays.size(); ++i) {
                    if (s.overlays[i].id != layer->id) continue;
                    json::Object extra = s.overlays[i].extra;
                    kavro_core::filter::set_filter(extra, filter);
                    s.overlays.edit(i).extra = std::move(extra);
                }
            }
        }
        return s;
    });
    // The cut under the playhead becomes the pick, so that its page shows and the next look goes on it too.
    if (changed && found.from_playhead) {
        edit::Pick p;
        p.cut = std::get<details::Cut>(targets.front()).index;
        session.editing.pick = p;
    }
}

// A tile's picture square inside its cell.
ui::Rect picture_of(const ui::Rect& r) { return {r.min_x + 6, r.min_y + 6, r.max_x - 6, r.max_y - 24}; }

// One tile: the look's picture (the "None" tile has none, nor has a tile whose picture is not drawn yet), the label
// under it.
ui::Response tile(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view id,
                  std::string_view label, bool on, std::optional<ui::Texture> picture = std::nullopt) {
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-look", id), label, widgets::Sense::Click);
    ui::fill_rect(ui, r, hit.hovered || on ? ed.control_hover : ed.control, 8);
    const ui::Rect pic = picture_of(r);
    if (picture) {
        textures::paint_cover(ui, *picture, pic, 4, 1);
    } else {
        ui::fill_rect(ui, pic, ed.well, 4);
    }
    if (on) ui::stroke_rect(ui, r, ed.accent, 8, 1.5f);
    ui::push_clip(ui, r);
    view::text(ui, widgets::CENTER, label, on ? 590 : 400, on ? ed.accent_text : ed.text, r.center_x(), r.max_y - 12,
               11);
    ui::pop_clip(ui);
    return hit;
}

// A look dragged from its tile: a filter layer of that look at full strength, where it is dropped.
LayerDrag filter_drag(const kavro_core::filter::ClipFilter& filter, std::string_view label) {
    return LayerDrag{std::string(label),
                     {},
                     kavro_core::effects::LayerKind::Filter,
                     std::pair<std::string, json::Value>{"filter", kavro_core::filter::filter_json(filter)}};
}

// What a tile did this frame: a click puts the look on the clips, a drag starts a filter layer. A look that is not
// on this computer cannot be dragged, and a click says so (there is no library service here to fetch it).
void tile_action(Session& session, const FiltersParts& parts, const ui::Response& hit,
                 const kavro_core::filter::ClipFilter& filter, std::string_view label, bool ready = true) {
    if (hit.clicked) {
        if (ready) {
            use_look(session, parts, filter);
        } else {
            // Downloaded first, then put on the clips as a click on a kept tile does.
            library::tiles::download_then(parts.library, session, "filter", filter.id, label,
                                          [parts, filter](Session& s) { use_look(s, parts, filter); });
        }
    } else if (hit.drag_started && ready) {
        parts.drag = filter_drag(filter, label);
    }
}

std::optional<std::string> shown_filter(const Session& session) {
    if (const auto layer = picked_filter_layer(session)) {
        const auto values = session.target_extra(details::Effect{*layer});
        const auto f = values ? kavro_core::filter::filter_of(*values) : std::nullopt;
        return f ? std::optional<std::string>(f->id) : std::nullopt;
    }
    const auto targets = look_targets(session).clips;
    if (targets.empty()) return std::nullopt;
    const auto values = session.target_extra(targets.front());
    if (!values) return std::nullopt;
    const auto f = kavro_core::filter::filter_of(*values);
    return f ? std::optional<std::string>(f->id) : std::nullopt;
}

// One frame of the filters grid in its scroll area: the tile size, where the next row goes and the look shown. The
// steps below fill it in order.
struct FilterGrid {
    const tokens::Ed& ed;
    Session& session;
    const FiltersParts& parts;
    ColourUi& cu;
    const std::vector<effects::Section>& sections;
    const effects::Section* film = nullptr;
    const std::vector<const effects::Section*>& others;
    std::size_t shown_view = 0;
    ui::Rect area;
    ui::Scroll scroll;
    float width = 0;
    std::size_t n = 2;
    float t = 0;
    float x = 0;
    float y = 0;
    std::optional<std::string> current = std::nullopt;
    // The picture looks are previewed on this frame, and the same pixels shared with the engine's previews.
    LookTileCache& tiles;
    const BasePicture& base;
    std::shared_ptr<const std::vector<std::uint8_t>> engine_base = nullptr;

    [[nodiscard]] ui::Rect cell(std::size_t i) const {
        const float left = x + (t + 8) * static_cast<float>(i % n);
        const float top = y + (t + 26) * static_cast<float>(i / n);
        return ui::Rect{left, top, left + t, top + t + 20};
    }
    void grid_done(std::size_t k) {
        if (k > 0) y += static_cast<float>((k + n - 1) / n) * (t + 26) + 4;
    }
    void message(std::string_view text, float size) const {
        view::text(scroll.ui, widgets::LEFT_CENTER, text, 400, ed.text_muted, x, y + 8, size);
        widgets::readable(scroll.ui, {x, y, x + width - 28, y + 16}, text);
    }
    void heading(std::string_view text) {
        view::text(scroll.ui, widgets::LEFT_CENTER, text, 590, ed.text_strong, x, y + 8, 12);
        widgets::readable(scroll.ui, {x, y, x + width - 28, y + 16}, text);
        y += 24;
    }

    // An engine preset's tile: its preset drawn over the demo picture, off the UI thread and only while in view.
    void engine_tile(std::size_t i, const effects::Section& section, const effects::EffectTile& item) {
        const ui::Rect r = cell(i);
        const bool seen = r.max_y >= area.min_y && r.min_y <= area.max_y;
        // A preset on this computer shows its drawn preview, else the library's own picture of it.
        auto picture = seen && item.ready && engine_base
                           ? parts.effects.previews->filter_over(item.id, base.key, engine_base)
                           : std::nullopt;
        if (!picture && seen && item.picture) {
            picture =
                parts.effects.pictures->picture(fmt::format("{}{}", effects::FILTER_PREVIEW, item.id), *item.picture);
        }
        const std::string tile_id = fmt::format("{}|{}", section.key, item.id);
        const auto hit = tile(scroll.ui, ed, r, tile_id, item.name, current == item.id, picture);
        if (!item.ready && seen) {
            // Not on this computer: the badge shows its download, a click asks for it.
            library::tiles::badge(scroll.ui, ed, parts.library, picture_of(r), "filter", item.id, hit.hovered);
        }
        tile_action(session, parts, hit, {item.id, item.name, 100, false}, item.name, item.ready);
    }
    void builtin_tile(std::size_t i, const BuiltIn& look) {
        const std::string id = fmt::format("kavro:{}", look.name);
        const std::string_view name = looks::look_name(id).value_or(look.name);
        const ui::Rect r = cell(i);
        const bool seen = r.max_y >= area.min_y && r.min_y <= area.max_y;
        const auto picture =
            seen ? tiles.look_tile(scroll.ui.gui(), base, id, looks::builtin_lut(id).get()) : std::nullopt;
        tile_action(session, parts, tile(scroll.ui, ed, r, id, name, current == id, picture),
                    {id, std::nullopt, 100, false}, name);
    }

    // A chip's list: every look once, built-in looks first, then the engine's presets section by section.
    void chip_shelf() {
        kavro_core::library_uses::ChipInput shelf;
        for (const BuiltIn& look : BUILT_IN) shelf.ids.push_back(fmt::format("kavro:{}", look.name));
        for (const effects::Section& section : sections) {
            for (const effects::EffectTile& item : section.tiles) shelf.ids.push_back(item.id);
        }
        shelf.favourites = favourites(parts.looks.filters);
        shelf.recent = recent(parts.looks.filters);
        const auto shown = library::chips::order(parts.library, "filter", cu.filter_chip, std::move(shelf.ids),
                                                 std::move(shelf.favourites), std::move(shelf.recent));
        if (!shown || shown->empty()) {
            message(kavro_core::library_uses::empty_line(cu.filter_chip), 12);
            y += 24;
        } else {
            for (std::size_t i = 0; i < shown->size(); ++i) {
                const std::string& id = (*shown)[i];
                const auto look = std::find_if(BUILT_IN.begin(), BUILT_IN.end(),
                                               [&](const BuiltIn& b) { return id == fmt::format("kavro:{}", b.name); });
                if (look != BUILT_IN.end()) {
                    builtin_tile(i, *look);
                    continue;
                }
                for (const effects::Section& section : sections) {
                    const auto item = std::find_if(section.tiles.begin(), section.tiles.end(),
                                                   [&](const effects::EffectTile& e) { return e.id == id; });
                    if (item != section.tiles.end()) {
                        engine_tile(i, section, *item);
                        break;
                    }
                }
            }
            grid_done(shown->size());
        }
    }

    // The built-in looks by group, the engine's film presets with the film looks.
    void look_groups() {
        for (std::size_t g = 0; g < LOOK_GROUPS.size(); ++g) {
            if (shown_view != 0 && shown_view != g + 1) continue;
            heading(LOOK_GROUPS[g].second);
            std::size_t k = 0;
            for (const BuiltIn& look : BUILT_IN) {
                if (look.group == LOOK_GROUPS[g].first) builtin_tile(k++, look);
            }
            if (LOOK_GROUPS[g].first == "film" && film != nullptr) {
                for (const effects::EffectTile& item : film->tiles) engine_tile(k++, *film, item);
            }
            grid_done(k);
        }
    }

    // The user's own LUTs with the import button.
    void own_lut_tiles() {
        heading("Mine");
        if (view::btn(scroll.ui, ed, {x, y, x + 160, y + 28}, "Import .cube / .3dl", "plus", "ed-filter-import")
                .clicked) {
            cu.lut_import_asked = true;
        }
        y += 36;
        if (cu.own_luts->empty()) {
            message("LUTs you import show here.", 11.5f);
            y += 26;
        }
        // A copy of the list: a removal shows from the next frame.
        const std::vector<OwnLut> mine = *cu.own_luts;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            const OwnLut& own = mine[i];
            const std::string id = fmt::format("own:{}", own.key);
            const ui::Rect r = cell(i);
            const bool seen = r.max_y >= area.min_y && r.min_y <= area.max_y;
            // A kept file that is gone or does not read leaves the picture as it is.
            std::optional<ui::Texture> picture;
            if (seen) {
                const auto lut = kavro_render::colour::filter::lut_at(kept_lut(parts.looks, own.key));
                picture = tiles.look_tile(scroll.ui.gui(), base, id, lut.get());
            }
            // The remove button lies over the tile, so it claims the pointer before the tile does.
            const ui::Rect x_box{r.max_x - 20, r.min_y + 2, r.max_x - 2, r.min_y + 20};
            const std::string remove_tip =
                fmt::format("Remove \u201c{}\u201d from Kavro (projects keep their copy)", own.name);
            const auto remove = widgets::hit(scroll.ui, x_box, scroll.ui.id_of("ed-lut-remove", own.key), remove_tip,
                                             widgets::Sense::Click);
            const auto hit = tile(scroll.ui, ed, r, id, own.name, current == id, picture);
            icons::paint(scroll.ui, {x_box.min_x + 3.5f, x_box.min_y + 3.5f, x_box.max_x - 3.5f, x_box.max_y - 3.5f},
                         "x", ed.text_strong, 11);
            if (remove.hovered) ui::tooltip(scroll.ui, remove_tip);
            if (remove.clicked) {
                remove_lut(parts.looks, own.key);
                cu.own_luts.reset();
                continue;
            }
            // The project keeps its own copy of a LUT before anything of it refers to the file.
            if (hit.clicked || hit.drag_started) ensure_in_project(session.doc.folder, parts.looks, id);
            tile_action(session, parts, hit, {id, own.name, 100, false}, own.name);
        }
        grid_done(mine.size());
    }

    // The engine's other sections, each under its heading.
    void engine_sections() {
        for (std::size_t k = 0; k < others.size(); ++k) {
            if (shown_view != 0 && shown_view != 6 + k) continue;
            heading(others[k]->label);
            for (std::size_t i = 0; i < others[k]->tiles.size(); ++i) engine_tile(i, *others[k], others[k]->tiles[i]);
            grid_done(others[k]->tiles.size());
        }
    }
};

}  // namespace

std::vector<LookItem> look_items(const FiltersParts& parts) {
    std::vector<LookItem> out;
    for (const BuiltIn& look : BUILT_IN) {
        const std::string id = fmt::format("kavro:{}", look.name);
        out.push_back({id, std::string(looks::look_name(id).value_or(look.name)), std::string(look.group), true});
    }
    for (const effects::Section& section : effects::filter_lists(parts.effects, parts.library)) {
        for (const effects::EffectTile& item : section.tiles) {
            const bool twice = std::any_of(out.begin(), out.end(), [&](const LookItem& l) { return l.id == item.id; });
            if (!twice) out.push_back({item.id, item.name, section.key, item.ready});
        }
    }
    for (const OwnLut& own : own_luts(parts.looks)) {
        out.push_back({fmt::format("own:{}", own.key), own.name, "yours", true});
    }
    return out;
}

bool use_look_id(Session& session, const FiltersParts& parts, std::string_view id) {
    const auto all = look_items(parts);
    const auto it = std::find_if(all.begin(), all.end(), [&](const LookItem& l) { return l.id == id; });
    if (it == all.end()) return false;
    if (!it->ready) {
        // Downloaded first, then put on what is picked now. (The parts are the open editor's, as is the list of
        // waiting actions: they go together.)
        library::tiles::download_then(
            parts.library, session, "filter", it->id, it->name,
            [parts, pick = session.editing.pick, id = it->id](Session& s) {
                s.editing.pick = pick;
                use_look(s, parts, kavro_core::filter::ClipFilter{id, std::nullopt, 100, false});
            });
        return true;
    }
    const bool own = it->id.starts_with("own:");
    if (own) ensure_in_project(session.doc.folder, parts.looks, it->id);
    use_look(session, parts,
             kavro_core::filter::ClipFilter{it->id, own ? std::optional(it->name) : std::nullopt, 100, false});
    return true;
}

void filters_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session,
                 const FiltersParts& parts) {
    ColourUi& cu = parts.tab;
    if (!cu.own_luts) cu.own_luts = own_luts(parts.looks);
    // The engine's filter presets by section: its film presets join the built-in film looks, the other sections
    // get side entries of their own.
    // A copy: a tile's click may install another library this frame.
    const std::vector<effects::Section> sections = effects::filter_lists(parts.effects, parts.library);
    const effects::Section* film = nullptr;
    std::vector<const effects::Section*> others;
    for (const effects::Section& section : sections) {
        if (film == nullptr && section.key == "film") {
            film = &section;
        } else {
            others.push_back(&section);
        }
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, label] : FILTER_VIEWS) entries.emplace_back(key, label);
    for (const effects::Section* section : others) entries.emplace_back(section->key, section->label);
    cu.filter_view = std::min(cu.filter_view, entries.size() - 1);
    const auto nav = side_nav::simple(ui, ed, rect, entries, entries[cu.filter_view].first, "ed-filter-view");
    if (nav.clicked) {
        const auto at =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == *nav.clicked; });
        if (at != entries.end()) cu.filter_view = static_cast<std::size_t>(at - entries.begin());
    }
    const std::size_t view = cu.filter_view;
    const ui::Rect area{nav.nav.max_x, rect.min_y, rect.max_x, rect.max_y};
    if (!cu.tiles) cu.tiles = std::make_shared<LookTileCache>();
    const BasePicture base = cu.tiles->tile_base(ui.gui(), session);
    FilterGrid g{.ed = ed,
                 .session = session,
                 .parts = parts,
                 .cu = cu,
                 .sections = sections,
                 .film = film,
                 .others = others,
                 .shown_view = view,
                 .area = area,
                 .scroll = ui::begin_scroll(ui, fmt::format("ed-filters-{}", view), area),
                 .tiles = *cu.tiles,
                 .base = base};
    // The scroll bar takes its share of the area: tiles fit into what stays visible.
    g.width = std::min(area.width(), g.scroll.visible.max_x - g.scroll.left);
    g.n = static_cast<std::size_t>(std::max(2.0f, std::floor((g.width - 20 + 8) / 84)));
    g.t = (g.width - 20 - static_cast<float>(g.n - 1) * 8) / static_cast<float>(g.n);
    g.x = g.scroll.left + 10;
    g.y = g.scroll.top + 10;
    g.current = shown_filter(session);
    if (film != nullptr || !others.empty()) {
        g.engine_base = std::make_shared<const std::vector<std::uint8_t>>(base.pixels);
        parts.effects.previews->pump(ui.gui());
        parts.effects.pictures->pump(ui.gui());
    }

    library::chips::row(g.scroll.ui, ed, cu.filter_chip, "ed-filter-chip", g.x, g.y, g.width - 28);
    g.y += library::chips::ROW_HEIGHT + 10;
    if (cu.filter_chip == 0 && view != 5) {
        if (tile(g.scroll.ui, ed, g.cell(0), "none", "None", !g.current).clicked) {
            use_look(session, parts, std::nullopt);
        }
        g.y += g.t + 30;
    }
    if (cu.filter_chip != 0) {
        g.chip_shelf();
    } else {
        g.look_groups();
        if (view == 0 || view == 5) g.own_lut_tiles();
        g.engine_sections();
    }
    ui::end_scroll(g.y - g.scroll.top + 12);
}

namespace {

// A LUT file checked and normalised for the library, not kept yet.
struct CheckedLut {
    OwnLut lut;
    std::string text;                           // the normalised .cube text
    std::optional<std::uint32_t> resized_from;  // the points a side of a larger table made smaller
};

// The file's name without its extension ("LUT" when it has none that is text).
std::string stem_of(const fs::path& file) {
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    stem = kavro_core::filter::clean_name(stem);
    return stem.empty() ? std::string("LUT") : stem;
}

tl::expected<CheckedLut, std::string> check_lut(const fs::path& file) {
    const auto refuse = [](std::string_view why) {
        return tl::make_unexpected(fmt::format("This LUT can\u2019t be used: {}", why));
    };
    std::error_code ec;
    if (const auto size = fs::file_size(file, ec); !ec && size > cube::MAX_CUBE_BYTES) {
        return refuse(cube::reason(cube::TooBig{}));
    }
    if (!fs::is_regular_file(file, ec)) return refuse("the file could not be read");
    const auto text = kavro_os::read_all(file, cube::MAX_CUBE_BYTES);
    if (!text) return refuse("the file could not be read");
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string stem = stem_of(file);
    CheckedLut out;
    std::optional<std::string> title;
    if (ext == ".3dl") {
        auto lut = cube::parse_three_dl(*text);
        if (!lut) return refuse(cube::reason(lut.error()));
        if (lut->table3 && lut->table3->size > LARGEST_KEPT) out.resized_from = lut->table3->size;
        *lut = kavro_render::colour::lut::resample_lut(*lut, LARGEST_KEPT);
        out.text = cube::serialize_cube(*lut, stem);
    } else if (ext == ".cube") {
        auto prepared = cube::prepare_cube(*text, LARGEST_KEPT);
        if (!prepared) return refuse(cube::reason(prepared.error()));
        title = std::move(prepared->title);
        out.resized_from = prepared->resized_from;
        out.text = std::move(prepared->text);
    } else {
        return tl::make_unexpected(std::string("Only .cube and .3dl files can be imported as LUTs."));
    }
    out.lut.key = fmt::format("{:016x}", kavro_core::hash::text_key(out.text)).substr(0, 12);
    out.lut.name = kavro_core::filter::clean_name(title.value_or(stem));
    if (out.lut.name.empty()) out.lut.name = "LUT";
    return out;
}

// Stores `list` as the library's LUTs ([{"id": "own:…", "name": …}, …]) to be written into the preferences.
void put_luts(LookLibrary& library, const std::vector<OwnLut>& list) {
    json::Array out;
    for (const OwnLut& own : list)
        out.push_back(json::Object{{"id", fmt::format("own:{}", own.key)}, {"name", own.name}});
    library.luts = std::move(out);
    library.changed = true;
}

// Keeps a checked LUT in the library's folder and puts it first in its list (once); the error's text when the
// folder or the file cannot be written, the list left alone then.
tl::expected<void, std::string> keep_lut(LookLibrary& library, const CheckedLut& checked) {
    std::error_code ec;
    fs::create_directories(library.lut_folder, ec);
    if (ec) return tl::make_unexpected(ec.message());
    const fs::path file = kept_lut(library, checked.lut.key);
    if (!kavro_os::atomic_write(file, checked.text))
        return tl::make_unexpected(std::string("the file was not written"));
    kavro_render::colour::filter::forget_lut(file);
    std::vector<OwnLut> list = own_luts(library);
    std::erase_if(list, [&](const OwnLut& own) { return own.key == checked.lut.key; });
    list.insert(list.begin(), checked.lut);
    put_luts(library, list);
    return {};
}

}  // namespace

void import_luts(Session& session, const FiltersParts& parts, const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        auto checked = check_lut(file);
        if (!checked) {
            session.say(checked.error());
            continue;
        }
        if (auto kept = keep_lut(parts.looks, *checked); !kept) {
            session.say(fmt::format("This LUT can\u2019t be used: it could not be kept ({})", kept.error()));
        } else if (checked->resized_from) {
            session.say(
                fmt::format("Imported \u201c{}\u201d \u2014 its table was made smaller ({} \u2192 65 points a side)",
                            checked->lut.name, *checked->resized_from));
        } else {
            session.say(fmt::format("Imported \u201c{}\u201d", checked->lut.name));
        }
    }
    parts.tab.own_luts.reset();
}

std::vector<OwnLut> own_luts(const LookLibrary& library) {
    std::vector<OwnLut> out;
    if (!library.luts.is_array()) return out;
    for (const json::Value& v : library.luts.get_array()) {
        const auto* o = v.if_object();
        const auto* id = o ? o->if_contains("id") : nullptr;
        const auto* name = o ? o->if_contains("name") : nullptr;
        if (!id || !id->is_string() || !name || !name->is_string()) continue;
        const std::string_view text = id->get_string();
        if (!text.starts_with("own:") || !kavro_core::filter::filter_id_ok(text)) continue;
        const std::string key(text.substr(4));
        if (std::any_of(out.begin(), out.end(), [&](const OwnLut& l) { return l.key == key; })) continue;
        std::string shown = kavro_core::filter::clean_name(std::string_view(name->get_string()));
        out.push_back({key, shown.empty() ? std::string("LUT") : std::move(shown)});
    }
    return out;
}

fs::path kept_lut(const LookLibrary& library, std::string_view key) {
    return library.lut_folder / fmt::format("{}.cube", key);
}

void remove_lut(LookLibrary& library, std::string_view key) {
    std::error_code ec;
    fs::remove(kept_lut(library, key), ec);
    std::vector<OwnLut> list = own_luts(library);
    std::erase_if(list, [&](const OwnLut& own) { return own.key == key; });
    put_luts(library, list);
}

void ensure_in_project(const fs::path& project, const LookLibrary& library, std::string_view id) {
    if (!id.starts_with("own:") || !kavro_core::filter::filter_id_ok(id)) return;
    const auto copy = kavro_render::colour::filter::lut_path(project, id);
    std::error_code ec;
    if (!copy || fs::exists(*copy, ec)) return;
    const auto text = kavro_os::read_all(kept_lut(library, id.substr(4)), cube::MAX_CUBE_BYTES);
    if (!text) return;
    fs::create_directories(copy->parent_path(), ec);
    if (kavro_os::atomic_write(*copy, *text)) kavro_render::colour::filter::forget_lut(*copy);
}

void serve_look_work(const Services& host, Session& session, ColourUi& tab) {
    auto& looks = tab.looks;
    if (!looks) return;
    if (!looks->wake) looks->wake = host.gui.window().waker();
    if (looks->poll(session)) host.gui.window().repaint_after(std::chrono::milliseconds(0));
}

void serve_lut_import(const Services& host, Session& session, const FiltersParts& parts) {
    ColourUi& cu = parts.tab;
    if (!std::exchange(cu.lut_import_asked, false)) return;
    const auto picked =
        host.dialogs.ask({kavro_os::dialogs::Kind::OpenMany, "Choose LUT files", {{"LUT files", {"cube", "3dl"}}}, ""});
    if (auto problem = host.dialogs.take_problem()) {
        session.say(*problem);
        return;
    }
    import_luts(session, parts, picked);
}

}  // namespace kavro_editor::editor::colour
