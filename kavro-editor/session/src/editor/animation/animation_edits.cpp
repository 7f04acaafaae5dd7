// The animation edits of one clip: reading it, where it is on screen, the room of a part, and the steps that write
// it through the session's edit transaction.
#include "kavro_editor/editor/animation_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "kavro_core/transitions.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::animation_tab {
namespace {

namespace anim = kavro_core::animation;
namespace json = kavro_core::json;
using details::Cut;
using details::Effect;
using details::Layer;
using details::Target;

// Cuts are named by position and overlays by lane, both counted from one. The lane starts at 0, so
// a layer whose id isn't found reads "track 1".
std::string label_of(const Session& s, const Target& target) {
    if (const auto* cut = std::get_if<Cut>(&target)) return fmt::format("Animation of cut {}", cut->index + 1);
    if (const auto* layer = std::get_if<Layer>(&target)) {
        std::uint64_t lane = 0;
        for (const auto& o : s.doc.overlays) {
            if (o.id == layer->id) lane = o.lane;
        }
        return fmt::format("Animation of picture on track {}", lane + 1);
    }
    return "Animation";
}

// The part of `side` (In, Out, else Combo).
const std::optional<anim::AnimPart>& side_part(const ClipAnimation& a, AnimSide side) {
    return side == AnimSide::In ? a.in : side == AnimSide::Out ? a.out : a.combo;
}

}  // namespace

// An empty result has two meanings: the target has no kept values, or those values hold no
// animation that can be read. Callers that need to tell them apart must ask `target_extra`
// themselves.
std::optional<ClipAnimation> animation_of_target(const Session& s, const Target& target) {
    const auto extra = s.target_extra(target);
    if (!extra) return std::nullopt;
    return anim::clip_animation(*extra);
}

// Times are in seconds. A cut's span comes in frames and is divided by the frame rate, so frames
// 30 to 90 at 30 per second give 1 to 3. Effects have no span here, which makes `choose_animation`
// stop early for them.
std::optional<std::pair<double, double>> on_screen(const Session& s, const Target& target) {
    if (const auto* cut = std::get_if<Cut>(&target)) {
        const auto& items = s.doc.project.items;
        if (cut->index >= items.size()) return std::nullopt;
        const double fps = s.doc.frame_rate();
        const auto span = kavro_core::transitions::cut_span(items, cut->index, fps, s.length());
        return std::pair{static_cast<double>(span.first) / fps, static_cast<double>(span.end) / fps};
    }
    if (const auto* layer = std::get_if<Layer>(&target)) {
        for (const auto& o : s.doc.overlays) {
            if (o.id == layer->id) return std::pair{o.start, o.end};
        }
    }
    return std::nullopt;
}

// In and Out share the clip, so each gives way to the other's length, while any other side gets
// the whole clip. A target without a span counts as length 0 and ends up with the minimum.
double animation_room(const Session& s, const Target& target, AnimSide side) {
    const auto span = on_screen(s, target);
    const double length = span ? span->second - span->first : 0;
    double other = 0;
    if (const auto a = animation_of_target(s, target)) {
        if (side == AnimSide::In && a->out) other = a->out->length;
        if (side == AnimSide::Out && a->in) other = a->in->length;
    }
    // Rounds down to tenths: a 3 second clip with a 0.75 second Out leaves 2.25, so In gets 2.2.
    // The tiny addend guards against binary fractions: 1.0 - 0.9 comes out just under 0.1 and
    // would otherwise floor to 0.
    const double room = std::floor((length - other) * 10 + 0.000001) / 10;
    return std::isfinite(room) ? std::max(room, anim::MIN_PART_LENGTH) : anim::MIN_PART_LENGTH;
}

bool set_animation(Session& s, const Target& target, const std::optional<ClipAnimation>& animation,
                   std::optional<std::string_view> merge_key) {
    // Writing what is already there makes no step, so undo isn't filled with empty ones.
    if (animation_of_target(s, target) == animation) return false;
    return s.edit({.label = label_of(s, target), .merge = merge_key}, [&target, &animation](Snapshot next) {
        if (const auto* cut = std::get_if<Cut>(&target)) {
            if (cut->index < next.items.size()) anim::set_clip_animation(next.items.edit(cut->index).extra, animation);
        } else if (const auto* layer = std::get_if<Layer>(&target)) {
            // The loop doesn't stop at a match, so every overlay with this id is written.
            // `edit(i)` is called for matching entries only; the others are just read.
            for (std::size_t i = 0; i < next.overlays.size(); ++i) {
                if (next.overlays[i].id == layer->id) anim::set_clip_animation(next.overlays.edit(i).extra, animation);
            }
        } else {
            const auto& id = std::get<Effect>(target).id;
            for (std::size_t i = 0; i < next.effects.size(); ++i) {
                if (next.effects[i].id == id) anim::set_clip_animation(next.effects.edit(i).extra, animation);
            }
        }
        return next;
    });
}

// The result is the stretch of the timeline to play as a preview, while `changed` tells whether a
// step was made. They can differ: removing an animation may change the clip yet gives no stretch,
// and choosing the present one again gives a stretch without a step.
std::optional<Stretch> choose_animation(Session& s, const Target& target, AnimSide side,
                                        std::optional<std::string_view> id, bool* changed) {
    if (changed != nullptr) *changed = false;
    const auto span = on_screen(s, target);
    if (!span) return std::nullopt;
    const auto now = animation_of_target(s, target);
    std::optional<ClipAnimation> next;
    double length = 0;
    double speed = 1;
    bool same = false;
    if (side == AnimSide::Loop) {
        // Swapping one loop for another keeps the speed already set; a first loop starts at 1.
        speed = now && now->loop ? now->loop->speed : 1.0;
        same = id && now && now->loop && now->loop->id == *id;
        next = anim::with_loop(now, id ? std::optional(anim::LoopPart{std::string(*id), speed}) : std::nullopt);
    } else {
        const double room = animation_room(s, target, side);
        const std::optional<anim::AnimPart> present = now ? side_part(*now, side) : std::nullopt;
        // A part that is replaced passes on its length, cut to the room: 3 seconds in a room of
        // 2.2 become 2.2. A new Combo takes the whole room, a new In or Out the standard length.
        length = std::min(room, present ? present->length : side == AnimSide::Combo ? room : NEW_PART_SECONDS);
        same = id && present && present->id == *id;
        next = anim::with_part(now, side, id ? std::optional(anim::AnimPart{std::string(*id), length}) : std::nullopt);
        if (next) {
            // The preview must match what is stored, so the length is read back from the part
            // `with_part` returned.
            if (const auto& part = side_part(*next, side)) length = part->length;
        }
    }
    const bool done = set_animation(s, target, next, std::nullopt);
    if (changed != nullptr) *changed = done;
    if (!id || !(done || same)) return std::nullopt;
    const double total = s.length();
    const auto [start, end] = *span;
    if (side == AnimSide::Loop) {
        const double in = now && now->in ? now->in->length : 0;
        // The loop preview starts once the In part is over. An In longer than the clip is cut to
        // the clip's length, which puts the start at the clip's end.
        const double from = start + std::min(in, std::max(end - start, 0.0));
        // A faster loop gets a shorter preview: on a clip from 1 to 6 with an In of 0.5, speed 2
        // plays 1.5 to 3.5. The clip's end limits it too, with at least 0.1 seconds kept before
        // the cap at the total length.
        return Stretch{from, std::min(from + std::min(4 / speed, std::max(end - from, 0.1)), total)};
    }
    // Out is previewed at the clip's tail: 0.75 seconds on a clip from 1 to 6 play from 5.25. The
    // other parts start with the clip.
    const double from = side == AnimSide::Out ? end - length : start;
    return Stretch{from, std::min(from + length, total)};
}

bool set_animation_length(Session& s, const Target& target, AnimSide side, double seconds) {
    const auto now = animation_of_target(s, target);
    // Any side but In and Out, Loop included, is taken as Combo.
    const AnimSide part = side == AnimSide::In || side == AnimSide::Out ? side : AnimSide::Combo;
    if (!now || !side_part(*now, part)) return false;
    const double room = animation_room(s, target, part);
    // NaN has to be caught first, since `std::min` can't order it; it stands for the longest
    // length that fits.
    const double length = std::isnan(seconds) ? room : std::min(seconds, room);
    const auto next = anim::with_part(now, part, anim::AnimPart{side_part(*now, part)->id, length});
    return set_animation(s, target, next, "anim-length");
}

bool set_loop_speed(Session& s, const Target& target, double speed) {
    const auto now = animation_of_target(s, target);
    if (!now || !now->loop || !std::isfinite(speed)) return false;
    const auto next = anim::with_loop(now, anim::LoopPart{now->loop->id, speed});
    return set_animation(s, target, next, "anim-loop-speed");
}

bool apply_animation_to_all(Session& s, std::size_t index) {
    if (index >= s.doc.project.items.size()) return false;
    // The source may be empty, and then the step clears the animation of the other cuts.
    const auto source = animation_of_target(s, Cut{index});
    return s.edit({.label = "Animation on every cut"}, [&source](Snapshot next) {
        for (std::size_t i = 0; i < next.items.size(); ++i) {
            if (!next.items[i].shot().visual) continue;
            const auto present = anim::clip_animation(next.items[i].extra);
            // Cuts that already match are left alone, the source cut among them. An empty source
            // needs the second test: values can hold an animation that reads as none, and those
            // must still be cleared.
            if (present == source && (source || !anim::holds_animation(next.items[i].extra))) continue;
            anim::set_clip_animation(next.items.edit(i).extra, source);
        }
        return next;
    });
}

}  // namespace kavro_editor::editor::animation_tab
