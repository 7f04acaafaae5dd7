// The speed edits of one clip: constant speed, preset curve, pitch, a cut's start and the velocity ramp, each one
// step of the session's edit transaction over the core's pure changes.
#include "kavro_editor/editor/speed_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>

#include "kavro_core/edits/clip_speed.h"
#include "kavro_core/edits/velocity.h"
#include "kavro_core/music.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/freeze_work.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::speed_tab {
namespace {

namespace clip_speed = kavro_core::edits::clip_speed;
using details::Cut;
using details::Layer;
using details::Target;
using kavro_core::model::Kind;

bool is_own(const Session& s) { return s.doc.project.kind == Kind::Own; }

// The project's kind decides how a change is timed: this choice goes with a cut, the one in end_of
// with a layer. set_clip_speed and set_clip_curve work out both before the step and pass on the
// one that fits the target.
clip_speed::Timing timing_of(const Session& s) {
    return is_own(s) ? clip_speed::Timing::OwnTrack : clip_speed::Timing::Fixed;
}

clip_speed::End end_of(const Session& s) { return is_own(s) ? clip_speed::End::Free : clip_speed::End::Bounded; }

}  // namespace

// Looks an id up among the preset curves only; the velocity ramps have a table of their own. An
// empty result is how set_clip_curve tells an unknown id from a known one.
std::optional<std::string_view> curve_shown(std::string_view id) {
    for (const CurveName& c : CURVES) {
        if (c.id == id) {
            return c.shown;
        }
    }
    return std::nullopt;
}

// Maps a speed to a place on a slider whose sections each run linearly between two neighbouring
// knots, so the whole part of the result is the section and the fraction is the way through it. A
// speed halfway between knots 2 and 3 gives 2.5. Infinity and NaN count as speed 1, and speeds
// beyond the outer knots are held at them.
double slider_position(double speed) {
    const double s = std::clamp(std::isfinite(speed) ? speed : 1.0, SPEED_KNOTS[0], SPEED_KNOTS[5]);
    std::size_t k = 0;
    // The search stops at section 4 because the formula below reads knot k + 1, and the last knot
    // used is 5. A speed exactly on a knot stays in the section below it with a fraction of 1,
    // which gives the same position as a fraction of 0 in the section above.
    while (k < 4 && SPEED_KNOTS[k + 1] < s) {
        ++k;
    }
    return static_cast<double>(k) + (s - SPEED_KNOTS[k]) / (SPEED_KNOTS[k + 1] - SPEED_KNOTS[k]);
}

// The way back from slider_position, except that the position is first rounded to hundredths and
// the speed goes through stored_speed, so a round trip need not return the exact speed. Position
// 2.346 becomes 2.35: section 2, 35 hundredths of the way from knot 2 to knot 3. A position that
// isn't finite counts as 0, the lowest knot.
double speed_at_position(double p) {
    const double at = std::clamp(std::floor((std::isfinite(p) ? p : 0) * 100 + 0.5) / 100, 0.0, SLIDER_SECTIONS);
    // Position 5 has no section of its own: it is read as section 4 with a fraction of 1, which
    // lands on knot 5 and keeps the k + 1 index in range.
    const auto k = static_cast<std::size_t>(std::min(std::floor(at), 4.0));
    const double f = std::clamp(at - static_cast<double>(k), 0.0, 1.0);
    return clip_speed::stored_speed(SPEED_KNOTS[k] + f * (SPEED_KNOTS[k + 1] - SPEED_KNOTS[k]));
}

// A picked overlay wins over a picked cut when both are set. With neither there is no target.
std::optional<Target> speed_target(const SessionCore& s) {
    if (s.editing.pick.overlay) {
        return Layer{*s.editing.pick.overlay};
    }
    if (s.editing.pick.cut) {
        return Cut{*s.editing.pick.cut};
    }
    return std::nullopt;
}

// Layers and effects share the "layer-" prefix, so the two are told apart by their ids alone. Cuts
// are keyed by their zero-based index, so the key of a cut changes when it moves along the track.
std::string speed_key(const Target& target) {
    if (const auto* cut = std::get_if<Cut>(&target)) {
        return fmt::format("cut-{}", cut->index);
    }
    if (const auto* layer = std::get_if<Layer>(&target)) {
        return fmt::format("layer-{}", layer->id);
    }
    return fmt::format("layer-{}", std::get<details::Effect>(target).id);
}

// Gives twelve lower-case hex digits mixed from the clock and a counter that goes up with each
// call, so calls that read the same clock value still feed different numbers into the mix. The
// atomic counter lets threads call this together.
std::string hex12() {
    static std::atomic<std::uint64_t> counter{0};
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = static_cast<std::uint64_t>(
        std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count(), 0));
    const std::uint64_t n = counter.fetch_add(1);
    // The unsigned products wrap at 64 bits by design of the type. Shifting right by 16 leaves 48
    // bits, which is exactly twelve hex digits; the format pads smaller values with zeros.
    const std::uint64_t mixed = ((ns ^ (n * 0x9e3779b97f4a7c15ULL)) * 0xbf58476d1ce4e5b9ULL) >> 16U;
    return fmt::format("{:012x}", mixed & 0xffffffffffffULL);
}

// Effects have no speed here, and a speed that isn't finite is refused before a step is begun. The
// merge key is handed to the step as it came, so the caller decides which calls share one.
bool set_clip_speed(Session& s, const Target& target, std::optional<std::string_view> merge_key, double speed) {
    if (!std::isfinite(speed) || std::holds_alternative<details::Effect>(target)) {
        return false;
    }
    const std::string label = fmt::format("Speed of {}", s.track_what(target));
    const auto timing = timing_of(s);
    const auto end = end_of(s);
    const double latest = s.rules().latest_end();
    const bool cut = std::holds_alternative<Cut>(target);
    auto lay = s.one_cut_layout();
    // The change holds the target and the layout by reference, so it has to run before this
    // function returns.
    auto change = [&target, timing, end, latest, speed, &lay](Snapshot next) {
        if (const auto* cut = std::get_if<Cut>(&target)) {
            next.items = clip_speed::set_speed(next.items, cut->index, timing, speed, lay);
        } else if (const auto* layer = std::get_if<Layer>(&target)) {
            next.overlays = clip_speed::set_overlay_speed(next.overlays, layer->id, end, speed, latest);
        }
        return next;
    };
    // Only a cut's change declares the track as laid out; a layer's change touches the overlays
    // and leaves the items alone.
    return s.edit(
        {.label = label, .merge = merge_key, .track = cut ? edit::TrackChange::LaidOut : edit::TrackChange::Any},
        change);
}

// An absent preset means taking the curve off. An id that curve_shown doesn't know is treated the
// same way, in the label as well as in the change, so the two agree.
bool set_clip_curve(Session& s, const Target& target, std::optional<std::string_view> preset) {
    if (std::holds_alternative<details::Effect>(target)) {
        return false;
    }
    const auto shown = preset ? curve_shown(*preset) : std::nullopt;
    const std::string label = shown ? fmt::format("{} curve on {}", *shown, s.track_what(target))
                                    : fmt::format("Took the curve off {}", s.track_what(target));
    const auto timing = timing_of(s);
    const auto end = end_of(s);
    const double latest = s.rules().latest_end();
    // Built from the lookup and not from the preset itself, so the core gets either a listed id or
    // none.
    const std::optional<std::string_view> name = shown ? preset : std::nullopt;
    const bool cut = std::holds_alternative<Cut>(target);
    auto lay = s.one_cut_layout();
    return s.edit({.label = label, .track = cut ? edit::TrackChange::LaidOut : edit::TrackChange::Any},
                  [&target, timing, end, latest, name, &lay](Snapshot next) {
                      if (const auto* cut = std::get_if<Cut>(&target)) {
                          next.items = clip_speed::set_curve(next.items, cut->index, name, timing, lay);
                      } else if (const auto* layer = std::get_if<Layer>(&target)) {
                          next.overlays = clip_speed::set_overlay_curve(next.overlays, layer->id, name, end, latest);
                      }
                      return next;
                  });
}

// Pitch needs neither timing, end nor layout: the core gets the clip and the switch and nothing
// else. Effects are refused as in the other edits.
bool set_clip_pitch(Session& s, const Target& target, bool on) {
    if (std::holds_alternative<details::Effect>(target)) {
        return false;
    }
    const std::string label = fmt::format("Change audio pitch {}{}", on ? "on " : "off on ", s.track_what(target));
    return s.edit({.label = label}, [&target, on](Snapshot next) {
        if (const auto* cut = std::get_if<Cut>(&target)) {
            next.items = clip_speed::set_pitch(next.items, cut->index, on);
        } else if (const auto* layer = std::get_if<Layer>(&target)) {
            next.overlays = clip_speed::set_overlay_pitch(next.overlays, layer->id, on);
        }
        return next;
    });
}

bool set_cut_start(Session& s, std::size_t index, double start) {
    if (!std::isfinite(start)) {
        return false;
    }
    // The label counts cuts from 1 and the merge key from 0: for index 2 they are "Clip start of
    // cut 3" and "clip-start-2". Having the index in the key keeps the starts of different cuts
    // under different keys.
    return s.edit(
        {.label = fmt::format("Clip start of cut {}", index + 1), .merge = fmt::format("clip-start-{}", index)},
        [index, start](Snapshot next) {
            next.items = clip_speed::set_clip_start(next.items, index, start);
            return next;
        });
}

// Lays a velocity ramp on one cut, which changes the cuts and the effects together in a single
// step. An unknown ramp or an index past the last cut returns false without a message; a lack of
// room is said to the user.
bool start_velocity(Session& s, std::size_t index, std::string_view preset) {
    const auto ramp =
        std::find_if(std::begin(RAMPS), std::end(RAMPS), [&](const CurveName& r) { return r.id == preset; });
    if (ramp == std::end(RAMPS) || index >= s.doc.project.items.size()) {
        return false;
    }
    // Clips that are switched off give no beats. The others are added clip after clip, so the
    // joined list is not sorted by time here.
    std::vector<double> beats;
    for (const auto& clip : s.doc.music) {
        if (!clip.off) {
            const auto shown = kavro_core::music::shown_beats(clip);
            beats.insert(beats.end(), shown.begin(), shown.end());
        }
    }
    // The timeline's end: the project's duration or the last cut's end, whichever is later.
    const auto& items = s.doc.project.items;
    const double latest = std::max(s.length(), items.empty() ? 0.0 : items[items.size() - 1].end);
    const auto timing = timing_of(s);
    const std::string effect_id = fmt::format("fx-{}", kavro_core::names::short_id());
    // Built inside the step, from its marked track, so that the clips linked to the later cuts follow them.
    bool no_room = false;
    const bool done =
        s.edit({.label = fmt::format("Velocity {} on cut {}", ramp->shown, index + 1)}, [&](Snapshot next) {
            auto ramped = kavro_core::edits::velocity::apply_velocity(next.items, next.effects, beats, index, preset,
                                                                      timing, effect_id, latest);
            // The change can't stop the step from inside, so it hands the snapshot back as it got
            // it and leaves a flag for the message after the step.
            if (!ramped) {
                no_room = true;
                return next;
            }
            next.items = std::move(ramped->first);
            next.effects = std::move(ramped->second);
            return next;
        });
    if (no_room) {
        s.say(kavro_core::edits::velocity::NO_ROOM);
    }
    return done;
}

}  // namespace kavro_editor::editor::speed_tab
