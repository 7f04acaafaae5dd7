// Adjustment layers on the Effects track: adding one, applying and saving look presets, and the page of a picked layer
// with the same filter card and adjust sliders as a clip's Colour tab, written to the layer's own kept values.
#include "kavro_editor/editor/colour/adjustment_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <tuple>
#include <vector>

#include "kavro_core/adjust.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/filter.h"
#include "kavro_core/looks/presets.h"
#include "kavro_core/model.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/colour/filters_tab.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::colour {
namespace {

namespace json = kavro_core::json;
namespace fx = kavro_core::effects;

// Handed to add_layer as the bound for an is_own project that has no duration yet, so that its
// first layer still has a span to lie in.
constexpr double OWN_EMPTY_END = 3;

// Finds an effect clip by id, but only one whose kind is set, so callers may compare layer->kind
// without testing it first. The pointer leads into session.doc.effects: read what you need from it
// before an edit replaces that list. An unknown id gives nullptr.
const fx::EffectClip* layer_of(const Session& session, std::string_view id) {
    for (const auto& e : session.doc.effects) {
        if (e.id == id && e.kind) return &e;
    }
    return nullptr;
}

}  // namespace

// Places the layer in a new copy of the effects list, puts that copy into the document as one
// edit, then picks the new layer. The id comes back only when the edit went through; a lyric
// project, a full lane or a refused edit gives nullopt and leaves the pick as it was.
std::optional<std::string> add_layer_with(Session& session, fx::LayerKind kind,
                                          std::optional<std::pair<std::string, json::Value>> entry,
                                          std::string_view name, std::optional<std::uint64_t> lane, double time) {
    if (session.doc.project.kind == kavro_core::model::Kind::Lyric) return std::nullopt;
    std::string id = "fx-" + kavro_core::names::short_id();
    double bound = session.doc.project.duration;
    // Written as !(bound > 0) so that a NaN duration is caught along with zero and negative ones.
    // A duration of 0 becomes 3 here, while 12 stays 12; other kinds of project keep their value
    // even when it is 0.
    if (kavro_core::model::is_own(session.doc.project) && !(bound > 0)) bound = OWN_EMPTY_END;
    std::optional<kavro_core::edits::effects::KeptEntry> kept;
    if (entry) kept = kavro_core::edits::effects::KeptEntry{entry->first, entry->second};
    auto next = kavro_core::edits::effects::add_layer(session.doc.effects, kind, kept, id, lane, time, bound);
    if (!next) {
        session.say("No room on the Effects track there");
        return std::nullopt;
    }
    // Only a filter layer's label uses the name, which is why callers adding an adjustment layer
    // pass an empty one.
    const std::string label = kind == fx::LayerKind::Filter ? fmt::format("Added the {} filter layer", name)
                                                            : std::string("Added an adjustment layer");
    const bool done = session.edit({.label = label}, [list = std::move(*next)](Snapshot s) {
        s.effects = list;
        return s;
    });
    if (!done) return std::nullopt;
    // A fresh Pick replaces the whole selection, so cuts or overlays picked before do not stay
    // picked beside the new layer.
    edit::Pick pick;
    pick.effect = id;
    session.editing.pick = std::move(pick);
    return id;
}

// Chooses one place for the preset, in this order: the picked adjustment layer, the picked
// overlay, the picked cut, else a new adjustment layer at the playhead. A picked filter layer
// fails the kind test and falls through to the later choices.
void apply_preset(Session& session, const json::Object& adjust) {
    const edit::Pick& pick = session.editing.pick;
    if (pick.effect) {
        const fx::EffectClip* layer = layer_of(session, *pick.effect);
        if (layer != nullptr && layer->kind == fx::LayerKind::Adjust) {
            const details::Target target = details::Effect{*pick.effect};
            if (auto values = session.target_extra(target)) {
                (*values)[kavro_core::adjust::ADJUST] = adjust;
                session.edit({.label = "Changed the adjustment layer"}, Session::key_put(target, std::move(*values)));
            }
            // Returns even when the layer's values could not be read, so a preset meant for a
            // picked layer does not end up on a clip or on a new layer.
            return;
        }
    }
    std::optional<details::Target> target;
    if (pick.overlay) {
        target = details::Layer{*pick.overlay};
    } else if (const auto& items = session.doc.project.items; pick.cut && *pick.cut < items.size() &&
                                                              items[*pick.cut].shot().visual &&
                                                              !kavro_core::model::is_gap(items[*pick.cut])) {
        target = details::Cut{*pick.cut};
    }
    // A picked cut that is out of range, shows no picture or is a gap leaves the target empty too,
    // so the preset then becomes a layer of its own.
    if (!target) {
        add_layer_with(session, fx::LayerKind::Adjust, std::pair<std::string, json::Value>{"adjust", adjust}, "",
                       std::nullopt, session.playhead_frame_start());
        return;
    }
    auto values = session.target_extra(*target);
    if (!values) return;
    kavro_core::adjust::put_adjust(*values, kavro_core::adjust::read_adjust(adjust));
    session.edit({.label = adjust_label(session, *target)}, Session::key_put(*target, std::move(*values)));
}

// Writes to the look library only: the project is not edited, so saving a preset adds no undo
// step.
void save_preset(Session& session, LookLibrary& looks, const details::Target& target) {
    const auto shown = session.shown_extra(target);
    const auto adjust = shown ? kavro_core::adjust::cleaned_adjust(*shown) : std::nullopt;
    if (!adjust) {
        session.say("Move an Adjust slider first: there is nothing to save yet.");
        return;
    }
    // The empty name leaves the naming to the preset list; the message below uses the name that
    // comes back.
    const std::string name = save_look_preset(looks, "", *adjust);
    session.say(fmt::format("Saved “{}” under Yours in the Adjustment tab", name));
}

std::string save_look_preset(LookLibrary& looks, std::string_view name, const kavro_core::json::Object& adjust) {
    namespace pr = kavro_core::looks::presets;
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The counter goes up before each save, so two presets saved within the same millisecond are
    // still handed different numbers. The name is then read from the front of the list, where the
    // new preset is expected.
    auto list = pr::saved(pr::presets_of(looks.adjust_presets), name, adjust, now, ++looks.counter);
    std::string given = list.front().name;
    looks.adjust_presets = pr::presets_json(list);
    // Has to be set with each change of the list, as it marks the library as having something to
    // store.
    looks.changed = true;
    return given;
}

// Both early returns come before begin_scroll, so a false result means that nothing was drawn and
// no scroll area was left open.
bool layer_page(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts,
                std::string_view id) {
    const fx::EffectClip* layer = layer_of(session, id);
    if (layer == nullptr) return false;
    const details::Target target = details::Effect{std::string(id)};
    const auto values = session.target_extra(target);
    if (!values) return false;
    const inspector::Colours c = details::kit_colours(ed);
    const bool filter_layer = layer->kind == fx::LayerKind::Filter;
    const auto scroll = ui::begin_scroll(ui, "ed-layer-page", rect);
    const float x = scroll.left + 14;
    const float w = rect.width() - 36;
    const float top = scroll.top + 8;
    const float first = inspector::cards::begin(scroll.ui, x, top, w);
    float y = first;
    view::text(scroll.ui, widgets::LEFT_CENTER, filter_layer ? "Filter layer" : "Adjustment layer", 590, ed.text_strong,
               x + 14, y + 8, 13.5f);
    y += 30;
    // What the layer changes: everything under it, or the main track only.
    constexpr std::array<std::string_view, 2> APPLY = {"Everything under it", "Main track only"};
    // Any value other than "main" shows as the first choice. This is also the last read through
    // the layer pointer, before the edit below can replace the list it points into.
    const std::size_t applied = layer->apply_to == "main" ? 1 : 0;
    // Clicking the choice that is already set makes no edit, and so no empty undo step.
    if (const auto picked = seg(scroll.ui, ed, APPLY, applied, "ed-layer-apply", x + 14, y, w - 28);
        picked && *picked != applied) {
        const std::string to = *picked == 1 ? "main" : "all";
        // The closure gets its own string, as id is only a view of text owned by the caller.
        const std::string layer_id(id);
        session.edit({.label = fmt::format("Applies to {}", *picked == 1 ? "the main track" : "everything")},
                     [to, layer_id](Snapshot s) {
                         for (std::size_t i = 0; i < s.effects.size(); ++i) {
                             if (s.effects[i].id == layer_id) s.effects.edit(i).apply_to = to;
                         }
                         return s;
                     });
    }
    y += 40;
    // Both sections are drawn whatever the layer's kind; each returns the height it took, which
    // moves y on for the next part.
    y += filter_section(scroll.ui, ed, session, parts, target, *values, x + 14, y, w - 28) + 4;
    y = inspector::cards::split(scroll.ui, c, x + 14, w - 28, y);
    y += adjust_section(scroll.ui, ed, session, parts, target, *values, x + 14, y, w - 28);
    const float bottom = inspector::cards::end(scroll.ui, c, y);
    // The height is measured from top, which lies 8 below the scroll area's start, so the 24
    // leaves 16 free under the card.
    ui::end_scroll(bottom - top + 24);
    return true;
}

}  // namespace kavro_editor::editor::colour
