// Keyframes of one property or one group of properties of a clip: the state a row's keyframe controls show,
// toggling the keys at the playhead, seeking between keys, and moving, deleting and re-easing single keys. Every
// change is one step through `edit` (merged by its key) with `key_put`.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kavro_core/frame_grid.h"
#include "kavro_core/keyframes.h"
#include "kavro_core/looks.h"
#include "kavro_core/looks/mask.h"
#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/session.h"
#include "kavro_render/keys.h"
#include "kavro_render/keys/edit.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
namespace rkeys = kavro_render::keys;
using details::Target;

// The braces are filled in commit_keys with the name key_what gives the target, so a label passed
// there needs exactly this one slot.
constexpr std::string_view REMOVED = "Removed a keyframe from {}";
constexpr std::string_view ADDED = "Keyframe on {}";
constexpr std::string_view MOVED = "Moved a keyframe of {}";
constexpr std::string_view CURVE = "Changed a keyframe's curve on {}";

bool keyed(const json::Object& values, std::string_view name) { return !rkeys::keys_of(values, name).empty(); }

// One property with a key at `t` is enough; the others in `names` may have none there.
bool any_key_at(const json::Object& values, const std::vector<std::string>& names, double t) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return rkeys::key_index_at(rkeys::keys_of(values, n), t); });
}

// Rounds to three decimals with halves going away from zero, so mirrored values stay mirrored:
// 0.0625 gives 0.063 and -0.0625 gives -0.063, where a plain floor of v * 1000 + 0.5 would give
// -0.062.
double round3(double v) { return (v < 0 ? -std::floor(-v * 1000 + 0.5) : std::floor(v * 1000 + 0.5)) / 1000; }

}  // namespace

// Values with no stored keys, or with something other than an object in their place, count as
// having no keyed property.
std::vector<std::string> keyframes::keyed_names(const json::Object& values) {
    const json::Value* keys = kavro_core::keyframes::stored_keys(values);
    return keys != nullptr && keys->is_object() ? rkeys::keyed_props(keys->get_object()) : std::vector<std::string>{};
}

// Turns a row's group name into the properties it keys. The answer can depend on the clip's
// present values, so callers work it out anew for each action. A name that is no group stands for
// itself as a single property.
std::vector<std::string> keyframes::group_props(std::string_view group, const json::Object& values) {
    if (group == "scale") {
        // The vertical scale joins the group when the values hold it or when it has keys of its
        // own; otherwise the row keys `scale` alone.
        const bool has_y = kavro_core::looks::holds_scale_y(values) || keyed(values, "scaleY");
        return has_y ? std::vector<std::string>{"scale", "scaleY"} : std::vector<std::string>{"scale"};
    }
    if (group == "position") {
        return {"x", "y"};
    }
    if (group == "mask.position") {
        return {"mask.x", "mask.y"};
    }
    if (group == "mask.size") {
        // Hearts and stars are keyed by width alone and bands by height alone. Any other shape, or
        // no mask at all, gives both.
        const auto mask = kavro_core::looks::mask_of(values);
        if (mask && (mask->shape == "heart" || mask->shape == "star")) {
            return {"mask.w"};
        }
        if (mask && mask->shape == "band") {
            return {"mask.h"};
        }
        return {"mask.w", "mask.h"};
    }
    return {std::string(group)};
}

// State 2 means a key at the playhead on at least one of the names, state 1 means keys elsewhere.
// With the playhead outside the clip a keyed group still reports 1, because `local` is clamped
// into the clip there and could land on an edge key.
keyframes::GroupState SessionClips::key_group_state(const Target& target, std::string_view group) const {
    const auto item = key_item(target);
    if (!item) {
        return {};
    }
    const keyframes::Moment m = moment_on(item->start, item->end);
    const std::vector<std::string> names = keyframes::group_props(group, item->values);
    keyframes::GroupState out;
    out.on = m.on;
    out.times = rkeys::key_times_of(item->values, names, m.length).size();
    const bool any = std::any_of(names.begin(), names.end(), [&](const auto& n) { return keyed(item->values, n); });
    if (m.on && any_key_at(item->values, names, m.local)) {
        out.state = 2;
    } else if (any) {
        out.state = 1;
    }
    return out;
}

// The shared last step of the single-key edits below: names the step after the target and puts the
// whole new value map back. `key` is the merge key passed to `edit`.
bool SessionClips::commit_keys(const Target& target, std::string_view label, json::Object values,
                               std::optional<std::string_view> key) {
    // The label arrives as a parameter, so fmt cannot check it at compile time and it has to be
    // marked as a runtime format.
    return edit({.label = fmt::format(fmt::runtime(label), key_what(target)), .merge = key},
                key_put(target, std::move(values)));
}

bool SessionClips::toggle_props(const Target& target, keyframes::KeyItem item, const std::vector<std::string>& names) {
    const keyframes::Moment m = moment_on(item.start, item.end);
    if (!m.on) {
        say(keyframes::OFF_RECORD);
        return false;
    }
    // Read before the toggle, while the old keys are still there to tell a removal from an
    // addition. If `x` has a key here and `y` has none, the step is labelled a removal.
    const bool removing = any_key_at(item.values, names, m.local);
    // A property without a known default falls back to 0.
    const rkeys::ParamDefault fallback = [this](std::string_view name) { return param_default(name).value_or(0); };
    auto next = rkeys::toggle_keys_at(item.values, names, fallback, m.local, m.length);
    // An empty result means a value would pass the key limit; the user is told and nothing is
    // committed.
    if (!next) {
        say(fmt::format("At most {} keyframes on one value.", rkeys::MAX_KEYS));
        return false;
    }
    return commit_keys(target, removing ? REMOVED : ADDED, std::move(*next));
}

bool SessionClips::toggle_prop_key(const Target& target, std::string_view name) {
    auto item = key_item(target);
    return item && toggle_props(target, std::move(*item), {std::string(name)});
}

bool SessionClips::toggle_key_group(const Target& target, std::string_view group) {
    auto item = key_item(target);
    if (!item) {
        return false;
    }
    // The names have to be taken from the values before the item is moved away on the next line.
    auto names = keyframes::group_props(group, item->values);
    return toggle_props(target, std::move(*item), names);
}

// Seeks to the nearest key before or after the playhead; a direction below 1 goes back, 1 or more
// goes forward. The comparison is in frames, so a key on the playhead's own frame is passed over:
// with keys on frames 10, 20 and 30 and the playhead on 20, back finds 10 and forward finds 30.
bool SessionClips::go_among(const Target& target, const std::vector<std::string>& names, int direction) {
    const auto item = key_item(target);
    if (!item) {
        return false;
    }
    const double fps = kavro_core::frame_grid::usable_rate(doc.frame_rate());
    const double length = std::max(item->end - item->start, 0.0);
    const double p = kavro_core::frame_grid::shown(playhead, fps);
    std::optional<double> found;
    for (const double t : rkeys::key_times_of(item->values, names, length)) {
        const double f = kavro_core::frame_grid::frames(item->start + t, fps);
        if (direction < 1 && f < p) {
            found = f;  // the last one below
        } else if (direction >= 1 && f > p && !found) {
            // The times are taken as ascending, so the first hit above the playhead is the nearest
            // and later ones must not replace it.
            found = f;
        }
    }
    if (!found) {
        return false;
    }
    // `found` is a frame number on the timeline; dividing by the rate turns it back into seconds.
    seek(*found / fps);
    return true;
}

// Without a group the search covers every keyed property of the target.
bool SessionClips::go_to_key(const Target& target, std::optional<std::string_view> group, int direction) {
    const auto item = key_item(target);
    if (!item) {
        return false;
    }
    return go_among(target, group ? keyframes::group_props(*group, item->values) : keyframes::keyed_names(item->values),
                    direction);
}

bool SessionClips::go_to_prop_key(const Target& target, std::string_view name, int direction) {
    return go_among(target, {std::string(name)}, direction);
}

// Puts a clip-local time on the project's frame grid and keeps it between the clip's first and
// last frames. For a clip from 1 s to 3 s at 25 fps, `a` is 25 and `last` is 74, so the range is 0
// to 1.96 and a request for 5 s comes back as 1.96.
double SessionClips::snap_key_time(double start, double end, double t) const {
    const double fps = kavro_core::frame_grid::usable_rate(doc.frame_rate());
    const double a = kavro_core::frame_grid::frames(start, fps);
    // The grid frame can lie a little before the real start, which would make a negative local
    // time; that is held at 0.
    const double lowest = std::max(keyframes::micro(a / fps - start), 0.0);
    // The end frame is exclusive, hence the minus one. A clip shorter than a frame still counts as
    // one frame long.
    const double last = std::max(a + 1, kavro_core::frame_grid::frames(end, fps)) - 1;
    // Including `lowest` keeps the bounds in order, which std::clamp requires.
    const double highest = std::max({keyframes::micro(last / fps - start), 0.0, lowest});
    const double snapped = keyframes::micro(kavro_core::frame_grid::snap(start + t, fps) - start);
    return std::clamp(snapped, lowest, highest);
}

// Removes the keys at `t` from every keyed property in one step. `t` is in the clip's own time and
// need not be where the playhead is.
bool SessionClips::delete_keys_at(const Target& target, double t) {
    auto item = key_item(target);
    if (!item) {
        return false;
    }
    const rkeys::ParamDefault fallback = [this](std::string_view name) { return param_default(name).value_or(0); };
    const double length = std::max(item->end - item->start, 0.0);
    auto next = rkeys::remove_keys_at(item->values, keyframes::keyed_names(item->values), fallback, t, length);
    return commit_keys(target, REMOVED, std::move(next));
}

bool SessionClips::delete_prop_key(const Target& target, std::string_view name, double t) {
    auto item = key_item(target);
    return item && commit_keys(target, REMOVED, rkeys::delete_key_of(item->values, name, t));
}

bool SessionClips::move_prop_key(const Target& target, std::string_view name, double from, double to) {
    auto item = key_item(target);
    if (!item) {
        return false;
    }
    const double dest = snap_key_time(item->start, item->end, to);
    // A drag that ends on the key's old place returns false here and makes no step. `from` is
    // compared as given; only the destination is snapped.
    if (std::abs(dest - from) < rkeys::KEY_TOLERANCE) {
        return false;
    }
    return commit_keys(target, MOVED, rkeys::move_key_of(item->values, name, from, dest));
}

// Like move_prop_key, but moves the keys at `from` without naming a property, so they travel
// together.
bool SessionClips::move_keys(const Target& target, double from, double to) {
    auto item = key_item(target);
    if (!item) {
        return false;
    }
    const double dest = snap_key_time(item->start, item->end, to);
    if (std::abs(dest - from) < rkeys::KEY_TOLERANCE) {
        return false;
    }
    return commit_keys(target, MOVED, rkeys::move_keys_at(item->values, from, dest));
}

bool SessionClips::set_keys_ease(const Target& target, const std::optional<rkeys::Ease>& ease, double t) {
    auto item = key_item(target);
    return item && commit_keys(target, CURVE, rkeys::set_ease_at(item->values, ease, t));
}

bool SessionClips::set_prop_ease(const Target& target, std::string_view name, const std::optional<rkeys::Ease>& ease,
                                 double t) {
    auto item = key_item(target);
    return item && commit_keys(target, CURVE, rkeys::set_ease_of(item->values, name, ease, t));
}

bool SessionClips::set_prop_curve(const Target& target, std::string_view name, double x1, double y1, double x2,
                                  double y2, double t) {
    auto item = key_item(target);
    if (!item) {
        return false;
    }
    // The handles' x values stay within 0 to 1, while y may overshoot by half on either side: a
    // handle at (1.2, 1.8) is stored as (1, 1.5). Rounding comes after clamping and cannot leave
    // these bounds.
    const rkeys::Ease ease = rkeys::Ease::custom(round3(std::clamp(x1, 0.0, 1.0)), round3(std::clamp(y1, -0.5, 1.5)),
                                                 round3(std::clamp(x2, 0.0, 1.0)), round3(std::clamp(y2, -0.5, 1.5)));
    // The merge key lets a run of curve changes, as from dragging a handle, join into one step.
    return commit_keys(target, CURVE, rkeys::set_ease_of(item->values, name, ease, t), "key-curve");
}

bool SessionClips::set_prop_span(const Target& target, std::string_view name, std::size_t span, double t) {
    auto item = key_item(target);
    return item &&
           commit_keys(target, "Changed a keyframe graph on {}", rkeys::set_span_of(item->values, name, span, t));
}

// Changes one music clip as a step. The label is used as it stands, with no slot to fill, and an
// id that matches no clip leaves the snapshot as it was.
bool SessionClips::change_music(std::string_view id, std::string_view label, std::string_view key,
                                const std::function<void(kavro_core::music::MusicClip&)>& change) {
    return edit({.label = label, .merge = key}, [&](Snapshot s) {
        for (std::size_t i = 0; i < s.music.size(); ++i) {
            if (s.music[i].id == id) {
                // Only the matching clip is opened for writing through `edit(i)`; the others are
                // just read.
                change(s.music.edit(i));
                break;
            }
        }
        return s;
    });
}

}  // namespace kavro_editor::editor
