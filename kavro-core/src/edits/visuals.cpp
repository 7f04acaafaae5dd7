/*
 * Decides how a visual plays in its cut, by an offset into a video or a zoom and pan over an
 * image, and swaps one visual for another. replace_visual seeds a 32-bit state from the cut's
 * index and the variation, then place_visual passes it by reference to the functions that draw
 * from it. The result is repeatable for the same input, so adding, dropping or reordering a draw
 * changes the motions and offsets chosen.
 */
#include "kavro_core/edits/visuals.h"

#include "kavro_core/edits/cuts.h"
#include "kavro_core/mulberry.h"
#include "kavro_core/own_track.h"

#include "detail/member.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::edits::visuals {

using json::detail::object_at;
using model::Item;

namespace {

constexpr double MEDIA_END_MARGIN = 0.6;

// Falls back to 1, a zoom that does nothing, when the motion is no object or lacks the number.
double number_or_one(const json::Value& motion, std::string_view key) {
    const json::Object* o = motion.if_object();
    return o != nullptr ? json::num_of(*o, key).value_or(1) : 1;
}

// The motion aimed at a picture's focus box; a previous picture's zoom carries on when there is one.
json::Object focus_motion(const json::Object& focus, const std::optional<json::Value>& previous, std::uint32_t& state) {
    // Drawn even when a previous zoom replaces the choice, so the state advances equally in both
    // cases.
    const bool zoom_in = mulberry::next(state) < 0.6;
    double from = zoom_in ? 1 : ZOOM;
    double to = zoom_in ? ZOOM : 1;
    if (previous) {
        from = number_or_one(*previous, "zoomFrom");
        to = number_or_one(*previous, "zoomTo");
    }
    const auto n = [&](std::string_view key) { return json::num_of(focus, key).value_or(0); };
    // Maps the box's centre from 0..1 to a pan of 1..-1: x 0.6 with w 0.2 has its centre at 0.7
    // and pans by -0.4.
    const double pan_x = std::clamp(1 - 2 * (n("x") + n("w") / 2), -1.0, 1.0);
    const double pan_y = std::clamp(1 - 2 * (n("y") + n("h") / 2), -1.0, 1.0);
    return json::Object{{"zoomFrom", json::num(from)}, {"zoomTo", json::num(to)}, {"panX", json::num(pan_x)},
                        {"panY", json::num(pan_y)},    {"centred", true},         {"ease", true}};
}

}  // namespace

std::optional<double> best_time_of(const json::Value& times, double frame) {
    const json::Array* list = times.if_array();
    // Frames count from 1, and the negated test also turns NaN away. The size check stays in
    // doubles, so a huge frame is rejected before the cast: frame 2.7 reads the second entry.
    if (list == nullptr || !(frame >= 1)) return std::nullopt;
    const double n = std::trunc(frame);
    if (n > static_cast<double>(list->size())) return std::nullopt;
    return json::as_number((*list)[static_cast<std::size_t>(n) - 1]);
}

double clip_offset_for(const model::Visual& visual, std::uint32_t& state, double length) {
    const double d = json::num_of(visual.extra, "durationSeconds").value_or(0);
    if (const json::Object* vision = object_at(visual.extra, "vision")) {
        const auto frame = json::num_of(*vision, "frame");
        const json::Value* times = visual.extra.if_contains("checkFrameTimes");
        if (frame && *frame >= 1 && times != nullptr) {
            if (auto t = best_time_of(*times, *frame)) {
                // Centres the cut on the best time, but stops early enough to leave the margin at
                // the media's end. With duration 10, length 2 and time 9 the centred offset 8
                // becomes 7.4; time 5 gives 4. This path takes no draw.
                return std::min(std::max(d - length - MEDIA_END_MARGIN, 0.0), std::max(*t - length / 2, 0.0));
            }
        }
    }
    // Drawn before the room is known, so a clip too short for any offset still advances the state.
    const double draw = mulberry::next(state);
    const double m = std::min(d - length - MEDIA_END_MARGIN, MAX_RANDOM_OFFSET);
    return m > 0 ? m * draw : 0;
}

json::Object pick_image_motion(std::uint32_t& state) {
    const double r1 = mulberry::next(state);
    const double r2 = mulberry::next(state);
    const double r3 = mulberry::next(state);
    const bool zoom_in = r1 < 0.6;
    return json::Object{{"zoomFrom", json::num(zoom_in ? 1 : ZOOM)},
                        {"zoomTo", json::num(zoom_in ? ZOOM : 1)},
                        {"panX", json::num((2 * r2 - 1) * 0.6)},
                        {"panY", json::num((2 * r3 - 1) * 0.4)}};
}

Item place_visual(Item cut, std::optional<model::Visual> visual, std::uint32_t& state) {
    if (!visual) {
        auto& shot = cut.edit_shot();
        shot.video_offset = 0;
        shot.motion = own_track::neutral_motion();
    } else if (visual->kind == "video") {
        auto& shot = cut.edit_shot();
        shot.video_offset = clip_offset_for(*visual, state, cut.end - cut.start);
        shot.motion = own_track::neutral_motion();
    } else {
        cut.edit_shot().video_offset = 0;
        std::optional<json::Value> previous;
        // Only an image hands its motion on, and not one marked "close-up".
        if (cut.shot().visual && cut.shot().visual->kind == "image" &&
            json::str_of(cut.extra, "weakReason") != "close-up") {
            previous = cut.shot().motion;
        }
        const json::Object* vision = object_at(visual->extra, "vision");
        const json::Object* focus = vision != nullptr ? object_at(*vision, "focus") : nullptr;
        if (focus != nullptr) {
            cut.edit_shot().motion = focus_motion(*focus, previous, state);
        } else if (!previous || (previous->is_object() && json::flag_of(previous->get_object(), "centred"))) {
            cut.edit_shot().motion = pick_image_motion(state);
        }
    }
    // Has to come last: the code above reads the old visual from the shot and holds pointers into
    // the new one.
    cut.edit_shot().visual = std::move(visual);
    return cut;
}

lists::List<Item> replace_visual(const lists::List<Item>& cuts, std::size_t index, std::optional<model::Visual> visual,
                                 double variation) {
    if (index >= cuts.size()) return cuts;
    const Item& old = cuts[index];
    // Same id, or none before and after, returns the list as it is, without marking the cut as
    // chosen.
    if ((!visual && !old.shot().visual) || (visual && old.shot().visual && visual->id == old.shot().visual->id))
        return cuts;
    // The seed is taken modulo 2^32, as the arithmetic of a 32-bit state does.
    const double whole = std::isfinite(variation) ? std::trunc(variation) : 0;
    // fmod keeps the sign, so a negative remainder is lifted by 2^32: -1 becomes 4294967295. The
    // seed below wraps the same way; index 2 with variation 3 gives 15841.
    const double wrapped = std::fmod(whole, 4294967296.0);
    const auto v =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
    std::uint32_t state = static_cast<std::uint32_t>(index) * 7919u + v;
    Item cut = cuts::fit_video_offset(place_visual(old, std::move(visual), state));
    // Removed only after place_visual, which still reads "weakReason" to decide whether the old
    // motion carries on.
    json::remove(cut.extra, "weakReason");
    json::remove(cut.extra, "replaced");
    json::remove(cut.extra, "gap");
    json::set(cut.extra, "chosen", true);
    lists::List<Item> out = cuts;
    out.set(index, std::move(cut));
    return out;
}

}  // namespace kavro_core::edits::visuals
