// Clip properties read and written through an edit target. Reads look the record up in the open document; writes
// build the new values map and commit it through the edit transaction (`edit`, merged by its key, with `key_put`), so
// every property edit is one undoable step and repeats of one control's gesture fold into it.
#include <fmt/format.h>
#include "detail/overloaded.h"
#include "kavro_core/keyframes.h"

#include <algorithm>
#include <cmath>

#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_render/keys.h"
#include "kavro_render/keys/edit.h"
#include "kavro_render/keys/values.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
namespace rkeys = kavro_render::keys;
using details::Cut;
using details::Effect;
using details::Layer;
using details::Target;
using keyframes::KeyItem;

using kavro_editor::detail::Overloaded;

// A cut is addressed by position, not by id, so a stored target can come to mean another cut once
// the list changes.
template <class L>
const kavro_core::model::Item* find(const L& items, const Cut& c) {
    return c.index < items.size() ? &items[c.index] : nullptr;
}
// The position of the record with this id, or none.
template <class L>
std::optional<std::size_t> index_of(const L& list, const std::string& id) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id) return i;
    }
    return std::nullopt;
}
// The pointer leads into the list itself and lasts only until the list is changed. With duplicate
// ids the first record wins.
template <class L>
auto find_id(const L& list, const std::string& id) -> decltype(&list[0]) {
    const auto i = index_of(list, id);
    return i ? &list[*i] : nullptr;
}

// The drawn text or shape graphic of a layer, whose values the keyed API edits like the layer's own.
const json::Value* drawn_graphic(const kavro_core::overlays::Overlay& o) {
    const auto k = kavro_core::model::graphic_kind(o.visual);
    if (!k) {
        return nullptr;
    }
    return *k == "glyphworks" || *k == "glyphworks-shape" ? kavro_core::model::graphic(o.visual) : nullptr;
}

// True if at least one of the named values has keyframes; the numbers in the pairs are not looked
// at.
bool any_keyed(const json::Object& values, std::span<const std::pair<std::string, double>> pairs) {
    return std::any_of(pairs.begin(), pairs.end(),
                       [&](const auto& p) { return !rkeys::keys_of(values, p.first).empty(); });
}

}  // namespace

// A text form of the target with its raw index or id; `key_what` has the wording for people.
std::string details::describe(const Target& target) {
    return std::visit(Overloaded{[](const Cut& c) { return fmt::format("Cut({})", c.index); },
                                 [](const Layer& l) { return fmt::format("Layer(\"{}\")", l.id); },
                                 [](const Effect& e) { return fmt::format("Effect(\"{}\")", e.id); }},
                      target);
}

// Places the playhead relative to a record's start and end, at the document's frame rate. The
// methods below use the result to tell whether it is on the record and which time to read or
// write.
keyframes::Moment SessionClips::moment_on(double start, double end) const {
    return keyframes::moment(playhead, start, end, doc.frame_rate());
}

// A copy of the stored values alone. Unlike `key_item`, it leaves out a layer's drawn graphic and
// the values an effect holds outside `extra`.
std::optional<json::Object> SessionClips::target_extra(const Target& target) const {
    return std::visit(Overloaded{[&](const Cut& c) -> std::optional<json::Object> {
                                     const auto* cut = find(doc.project.items, c);
                                     return cut ? std::optional(cut->extra) : std::nullopt;
                                 },
                                 [&](const Layer& l) -> std::optional<json::Object> {
                                     const auto* o = find_id(doc.overlays, l.id);
                                     return o ? std::optional(o->extra) : std::nullopt;
                                 },
                                 [&](const Effect& e) -> std::optional<json::Object> {
                                     const auto* fx = find_id(doc.effects, e.id);
                                     return fx ? std::optional(fx->extra) : std::nullopt;
                                 }},
                      target);
}

// Gathers everything about a target that can carry keys into one flat map, with the record's start
// and end. The readers and writers below start from this copy, and `key_put` splits the map up
// again when it is stored.
std::optional<KeyItem> SessionClips::key_item(const Target& target) const {
    return std::visit(Overloaded{[&](const Cut& c) -> std::optional<KeyItem> {
                                     const auto* cut = find(doc.project.items, c);
                                     if (cut == nullptr) return std::nullopt;
                                     return KeyItem{cut->extra, cut->start, cut->end};
                                 },
                                 [&](const Layer& l) -> std::optional<KeyItem> {
                                     const auto* o = find_id(doc.overlays, l.id);
                                     if (o == nullptr) return std::nullopt;
                                     KeyItem item{o->extra, o->start, o->end};
                                     // Text and shape values live in the visual, not in `extra`.
                                     // They are merged in here so that they can be read and keyed
                                     // like the rest; `key_put` takes them out again.
                                     if (const json::Value* g = drawn_graphic(*o)) {
                                         kavro_core::key_values::put_graphic(item.values, *g);
                                     }
                                     return item;
                                 },
                                 [&](const Effect& e) -> std::optional<KeyItem> {
                                     const auto* fx = find_id(doc.effects, e.id);
                                     if (fx == nullptr) return std::nullopt;
                                     return KeyItem{rkeys::effect_item(*fx), fx->start, fx->end};
                                 }},
                      target);
}

// Positions are stored from zero and shown from one: index 0 reads "cut 1". A layer that isn't
// found is shown as Overlay 1, and a missing effect by its id.
std::string SessionClips::key_what(const Target& target) const {
    return std::visit(Overloaded{[](const Cut& c) { return fmt::format("cut {}", c.index + 1); },
                                 [&](const Layer& l) {
                                     const auto* o = find_id(doc.overlays, l.id);
                                     return fmt::format("the overlay on Overlay {}", o ? o->lane + 1 : 1);
                                 },
                                 [&](const Effect& e) {
                                     const auto* fx = find_id(doc.effects, e.id);
                                     return fmt::format("the effect {}", fx ? effects::effect_name(fx->effect) : e.id);
                                 }},
                      target);
}

// The picture behind a target, or null for an effect, a gap, a shot without a visual or a record
// that is gone. The pointer leads into the open document, so it must not outlive an edit.
const kavro_core::model::Visual* SessionClips::visual_of(const Target& target) const {
    if (const auto* cut = std::get_if<Cut>(&target)) {
        const auto& items = doc.project.items;
        // The order matters: the index is checked before the item is read, and gaps are ruled out
        // before `shot()` is asked for.
        if (cut->index >= items.size() || kavro_core::model::is_gap(items[cut->index]) ||
            !items[cut->index].shot().visual) {
            return nullptr;
        }
        return &*items[cut->index].shot().visual;
    }
    if (const auto* layer = std::get_if<Layer>(&target)) {
        const auto* o = find_id(doc.overlays, layer->id);
        return o ? &o->visual : nullptr;
    }
    return nullptr;
}

// Only layers use the noun; cuts and effects get the same words as in `key_what`.
std::string SessionClips::track_what(const Target& target, std::string_view noun) const {
    if (const auto* layer = std::get_if<Layer>(&target)) {
        const auto* o = find_id(doc.overlays, layer->id);
        return fmt::format("the {} on track {}", noun, o ? o->lane + 1 : 1);
    }
    return key_what(target);
}

// The values as they appear at the playhead. Without keys the map is handed back as it is; with
// keys it is worked out for the viewing moment.
std::optional<json::Object> SessionClips::shown_extra(const Target& target) const {
    auto item = key_item(target);
    if (!item) {
        return std::nullopt;
    }
    if (!kavro_core::keyframes::holds_keys(item->values)) {
        return std::move(item->values);
    }
    return rkeys::at_time(item->values, moment_on(item->start, item->end).viewing);
}

// Writes several values as one edit, or none of them: each goes into a local map, and a refusal on
// the way returns before anything is committed. False also when the target no longer exists.
bool SessionClips::write_values(const Target& target, std::span<const std::pair<std::string, double>> values,
                                std::string_view label, std::string_view key) {
    auto item = key_item(target);
    if (!item) {
        return false;
    }
    const keyframes::Moment m = moment_on(item->start, item->end);
    // Has to be found out before the map is moved out of `item` below.
    const bool keyed = any_keyed(item->values, values);
    // A keyed value needs a moment on the record to hold its key. Unkeyed values have no such
    // need, so they may be written from anywhere.
    if (keyed && !m.on) {
        say(keyframes::OFF_RECORD);
        return false;
    }
    // Off the record only unkeyed values get this far, and they are written with time 0.
    const double t = m.on ? m.local : 0;
    json::Object map = std::move(item->values);
    for (const auto& [name, value] : values) {
        // Each write builds on the result of the one before, so the final map holds them all. An
        // empty result means the value is out of room for keys.
        auto next = rkeys::write_at(map, name, rkeys::Trim::Yes, t, value, m.length);
        if (!next) {
            say(fmt::format("At most {} keyframes on one value.", rkeys::MAX_KEYS));
            return false;
        }
        map = std::move(*next);
    }
    return edit({.label = label, .merge = key}, key_put(target, std::move(map)));
}

// The box at the viewing moment, worked out from keys and plain values alike; none if the target
// is gone.
std::optional<kavro_core::looks::Transform> SessionClips::box_now(const Target& target) const {
    const auto item = key_item(target);
    if (!item) {
        return std::nullopt;
    }
    return rkeys::box_at(item->values, moment_on(item->start, item->end).viewing);
}

bool SessionClips::write_box(const Target& target, const kavro_core::looks::Transform& box, std::string_view label,
                             std::string_view key) {
    auto item = key_item(target);
    if (!item) {
        return false;
    }
    const keyframes::Moment m = moment_on(item->start, item->end);
    // Off the record the time is held to the nearer end. For a record of length 4 it is 0 when the
    // playhead is before it and 4 when it is after.
    const double t = m.on ? m.local : m.before ? 0 : m.length;
    // Gives a new map and leaves `item->values` as it was, which the comparison below depends on.
    auto next = rkeys::write_transform_at(item->values, box, rkeys::Trim::Yes, t, m.length);
    if (!m.on) {
        // Off the record only plain values may change: a write that would key the box is refused whole.
        const json::Value* was = kavro_core::keyframes::stored_keys(item->values);
        const json::Value* now = next ? kavro_core::keyframes::stored_keys(*next) : nullptr;
        // The write passes if neither map has stored keys or if both hold equal ones. A box
        // without keys can thus be moved from off the record, while one that would gain or change
        // a key can't.
        const bool same = next && ((was == nullptr && now == nullptr) || (was && now && *was == *now));
        if (!same) {
            say(keyframes::OFF_RECORD);
            return false;
        }
    }
    // Only reached with the playhead on the record, since off it an empty result was already
    // turned away above.
    if (!next) {
        say(fmt::format("At most {} keyframes on one value.", rkeys::MAX_KEYS));
        return false;
    }
    return edit({.label = label, .merge = key}, key_put(target, std::move(*next)));
}

// Builds the change but does not run it; the caller passes it to `edit`. The target is looked up
// again in the snapshot, and if it is missing the snapshot comes back unchanged. The lambda is
// mutable because it moves its values out, so one Change is good for one run.
Change SessionClips::key_put(Target target, json::Object values) {
    return [target = std::move(target), values = std::move(values)](Snapshot s) mutable {
        std::visit(Overloaded{[&](const Cut& c) {
                                  if (c.index < s.items.size()) {
                                      s.items.edit(c.index).extra = std::move(values);
                                  }
                              },
                              [&](const Layer& l) {
                                  const auto i = index_of(s.overlays, l.id);
                                  if (!i) return;
                                  auto& o = s.overlays.edit(*i);
                                  // The graphic's values must leave the map before the rest
                                  // becomes `extra`, or they would be stored in both places. This
                                  // undoes the merge made in `key_item`.
                                  if (auto graphic = kavro_core::key_values::take_graphic(values)) {
                                      o.visual.extra["graphic"] = std::move(*graphic);
                                  }
                                  o.extra = std::move(values);
                              },
                              [&](const Effect& e) {
                                  const auto i = index_of(s.effects, e.id);
                                  if (!i) return;
                                  auto& fx = s.effects.edit(*i);
                                  // An effect is rebuilt from its present record and the new
                                  // values, because `effect_item` spread more than `extra` into
                                  // the map.
                                  fx = rkeys::effect_from_item(fx, values);
                              }},
                   target);
        return s;
    };
}

// Lets the caller alter the stored values in place, without the keyframe handling of
// `write_values`. A layer's drawn graphic is not part of what `change` sees. Lyric projects are
// refused before an edit begins.
bool SessionClips::change_extra(const Target& target, std::string_view label, std::optional<std::string_view> key,
                                const std::function<void(json::Object&)>& change) {
    if (doc.project.kind == kavro_core::model::Kind::Lyric) {
        return false;
    }
    // Target and `change` are captured by reference, so this relies on `edit` running the callback
    // before it returns.
    return edit({.label = label, .merge = key}, [&](Snapshot s) {
        std::visit(Overloaded{[&](const Cut& c) {
                                  // A target that is gone is passed over: `change` isn't called
                                  // and the snapshot goes back as it came.
                                  if (c.index < s.items.size()) {
                                      change(s.items.edit(c.index).extra.edit());
                                  }
                              },
                              [&](const Layer& l) {
                                  if (const auto i = index_of(s.overlays, l.id)) {
                                      change(s.overlays.edit(*i).extra.edit());
                                  }
                              },
                              [&](const Effect& e) {
                                  if (const auto i = index_of(s.effects, e.id)) {
                                      change(s.effects.edit(*i).extra.edit());
                                  }
                              }},
                   target);
        return s;
    });
}

}  // namespace kavro_editor::editor
