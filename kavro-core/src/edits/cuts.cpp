/*
 * Splits cuts, swaps their content and rolls the edge between neighbours, while keeping source
 * offsets, zoom, curves and keyframes in line with the new times. A split builds two pieces from
 * the untouched cut, shares out footage or zoom, then looks and keys, and only then writes them to
 * the list and renumbers it. Swaps and rolls finish with fit_video_offset, because the new content
 * or length may need an earlier source start. Requests that cannot be met return the cuts
 * unchanged.
 */
#include "kavro_core/edits/cuts.h"

#include "kavro_core/edits/keys.h"
#include "kavro_core/edits/link.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/speed.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavro_core::edits::cuts {

namespace {

using model::Item;

// Quadratic ease in and out of a fraction 0..1.
double ease_in_out(double f) { return f < 0.5 ? 2 * f * f : 1 - (2 - 2 * f) * (2 - 2 * f) / 2; }

// A missing, null or false ease means linear; any other value, whatever it holds, turns easing on.
bool eases(const json::Object& motion) {
    const json::Value* ease = motion.if_contains("ease");
    return ease != nullptr && !ease->is_null() && !(ease->is_bool() && !ease->get_bool());
}

// A still picture zooms linearly over each piece and shows the same zoom on both sides of the split.
void split_zoom(const Item& cut, double f, Item& first, Item& second) {
    json::Object motion = cut.shot().motion.is_object() ? cut.shot().motion.get_object() : json::Object();
    const double from = json::num_of(motion, "zoomFrom").value_or(1);
    const double to = json::num_of(motion, "zoomTo").value_or(1);
    // The zoom reached at the split. From 1 to 2 at f = 0.25 it is 1.25 when linear, and 1.125
    // when eased, as 2 * 0.25 * 0.25 = 0.125.
    const double mid = from + (to - from) * (eases(motion) ? ease_in_out(f) : f);
    json::remove(motion, "ease");
    json::Object head = motion;
    json::set(head, "zoomTo", json::num_value(mid));
    json::set(motion, "zoomFrom", json::num_value(mid));
    first.edit_shot().motion = std::move(head);
    second.edit_shot().motion = std::move(motion);
}

void split_footage(const Item& cut, double w, double f, Item& first, Item& second) {
    const auto shown = model::shown(cut);
    // The second piece starts on the source moment reached after w seconds: with an offset of 5
    // and 4 source seconds played by then, it gets 9.
    second.edit_shot().video_offset = cut.shot().video_offset + speed::clip_offset_at(shown, w);
    if (auto curve = speed::curve_of(shown)) {
        auto [head, tail] = speed::split_curve(*curve, f);
        json::set(first.extra, "curve", speed::write_curve(head));
        json::set(second.extra, "curve", speed::write_curve(tail));
    }
}

double shortest(const Item& cut) {
    if (model::is_gap(cut)) return GAP_SHORTEST;
    return cut.extra.contains("item") ? ITEM_SHORTEST : CUT_SHORTEST;
}

// Two cuts without a visual count as the same.
bool same_visual(const Item& a, const Item& b) {
    if (a.shot().visual.has_value() != b.shot().visual.has_value()) return false;
    return !a.shot().visual || a.shot().visual->id == b.shot().visual->id;
}

}  // namespace

bool splittable(const Item& cut, double t, double fps) {
    return !model::is_gap(cut) && frame_grid::frame_each_side(cut.start, cut.end, t, fps);
}

lists::List<Item> split_at_frame(lists::List<Item> cuts, std::size_t index, double time, double fps) {
    if (index >= cuts.size() || model::is_gap(cuts[index])) return cuts;
    // Written as a negation so that a NaN rate is refused along with zero and negative ones.
    if (!(fps > 0) || !std::isfinite(fps)) return cuts;
    // A reference into the list, so the pieces must be finished before cuts.set and cuts.insert
    // change that list.
    const Item& cut = cuts[index];
    const double t = frame_grid::snap(time, fps);
    if (!splittable(cut, t, fps)) return cuts;
    const double w = t - cut.start;

    Item first = cut;
    Item second = cut;
    first.end = t;
    second.start = t;
    // The second piece begins inside the old cut, so only the first keeps the transition at its
    // start.
    json::remove(second.extra, "transitionIn");
    if (cut.shot().visual) {
        const double f = w / (cut.end - cut.start);
        if (cut.shot().visual->kind == "video") {
            split_footage(cut, w, f, first, second);
        } else {
            split_zoom(cut, f, first, second);
        }
    }
    lists::List<Item> pieces;
    pieces.reserve(2);
    pieces.push_back(std::move(first));
    pieces.push_back(std::move(second));
    pieces = split_looks(cut, std::move(pieces));
    link::move_tag(pieces.edit(1), w);

    cuts.set(index, pieces[0]);
    cuts.insert(index + 1, pieces[1]);
    // The cuts after the new piece keep their numbers relative to their places; a track not numbered yet is.
    model::renumber(cuts);
    return cuts;
}

// Shares the animation and keys of cut among its pieces, which must be in time order. A combo goes
// to every piece and shuts out the rest; otherwise the first gets in, the last gets out and all
// get loop.
lists::List<Item> split_looks(const Item& cut, lists::List<Item> pieces) {
    const json::Value* animation = cut.extra.if_contains("animation");
    const json::Object* looks = animation != nullptr ? animation->if_object() : nullptr;
    const json::Value* keys = cut.extra.if_contains("keys");
    const std::size_t n = pieces.size();
    for (std::size_t i = 0; i < n; ++i) {
        Item& piece = pieces.edit(i);
        json::Object a;
        if (looks != nullptr) {
            if (const json::Value* combo = looks->if_contains("combo")) {
                a.emplace("combo", *combo);
            } else {
                const json::Value* in = looks->if_contains("in");
                const json::Value* out = looks->if_contains("out");
                const json::Value* loop = looks->if_contains("loop");
                if (i == 0 && in != nullptr) a.emplace("in", *in);
                if (i + 1 == n && out != nullptr) a.emplace("out", *out);
                if (loop != nullptr) a.emplace("loop", *loop);
            }
        }
        if (a.empty()) {
            json::remove(piece.extra, "animation");
        } else {
            json::set(piece.extra, "animation", std::move(a));
        }
        if (!piece.shot().visual) {
            json::remove(piece.extra, "adjust");
            json::remove(piece.extra, "filter");
        }
        // Key times count from the piece's start. For a cut at 10 and a piece at 13 the shift is
        // 3, always taken from the keys of the whole cut.
        set_keys(piece.extra, shift_keys(keys, piece.start - cut.start));
    }
    return pieces;
}

CutContent cut_content(const Item& cut) {
    CutContent c;
    for (std::string_view key : CONTENT_KEYS) {
        if (const json::Value* v = cut.extra.if_contains(key)) c.keys.emplace(key, *v);
    }
    c.visual = cut.shot().visual;
    c.motion = cut.shot().motion;
    c.video_offset = cut.shot().video_offset;
    return c;
}

// Puts content into a cut that keeps its own start and end. The content keys are removed first, or
// ones the new content lacks would linger from the old. The offset is fitted last, since this cut
// may be longer than the one the content came from.
Item with_content(Item cut, const CutContent& content) {
    for (std::string_view key : CONTENT_KEYS) json::remove(cut.extra, key);
    json::remove(cut.extra, "weakReason");
    json::remove(cut.extra, "replaced");
    auto& shot = cut.edit_shot();
    shot.visual = content.visual;
    shot.video_offset = content.video_offset;
    shot.motion = content.motion;
    for (const auto& kv : content.keys) json::set(cut.extra, kv.key(), kv.value());
    return fit_video_offset(std::move(cut));
}

lists::List<Item> swap_cut_content(lists::List<Item> cuts, std::size_t a, std::size_t b) {
    if (a >= cuts.size() || b >= cuts.size() || a == b) return cuts;
    if (model::is_gap(cuts[a]) || model::is_gap(cuts[b]) || same_visual(cuts[a], cuts[b])) return cuts;
    // Both contents are copied before either cut is written; otherwise the second write would read
    // back what the first had just placed.
    CutContent of_a = cut_content(cuts[a]);
    CutContent of_b = cut_content(cuts[b]);
    cuts.set(a, with_content(cuts[a], of_b));
    cuts.set(b, with_content(cuts[b], of_a));
    json::set(cuts.edit(a).extra, "chosen", true);
    json::set(cuts.edit(b).extra, "chosen", true);
    return cuts;
}

// Limits for the edge shared by a cut and the next one, leaving each its shortest length. If that
// were 1 s for both, cuts 0 to 4 and 4 to 9 would allow 1 to 8. None means no next cut or too
// little room.
std::optional<RollRange> roll_range(const lists::List<Item>& cuts, std::size_t index) {
    if (index >= cuts.size() || index + 1 >= cuts.size()) return std::nullopt;
    const double lowest = cuts[index].start + shortest(cuts[index]);
    const double highest = cuts[index + 1].end - shortest(cuts[index + 1]);
    if (!(lowest <= highest + 0.000000001)) return std::nullopt;
    return RollRange{lowest, std::max(lowest, highest)};
}

// Moves the shared edge and leaves the outer ends in place. The right cut keeps its video_offset,
// so it still opens on the same frame unless fit_video_offset has to lower it.
lists::List<Item> roll_cut(lists::List<Item> cuts, std::size_t index, double time) {
    const std::optional<RollRange> range = roll_range(cuts, index);
    if (!range || std::isnan(time)) return cuts;
    const double t = std::min(std::max(time, range->lowest), range->highest);
    if (std::abs(t - cuts[index].end) < 0.000000001) return cuts;
    Item left = cuts[index];
    Item right = cuts[index + 1];
    left.end = t;
    right.start = t;
    cuts.set(index, fit_video_offset(std::move(left)));
    cuts.set(index + 1, fit_video_offset(std::move(right)));
    return cuts;
}

// Only ever lowers the offset. An absent or zero duration counts as unknown and changes nothing,
// while a negative one forces 0. Start and end must be final before the call, because start_room
// is worked out from the cut.
Item fit_video_offset(Item cut) {
    if (!cut.shot().visual || cut.shot().visual->kind != "video") return cut;
    const std::optional<double> duration = json::num_of(cut.shot().visual->extra, "durationSeconds");
    if (!duration || *duration == 0) return cut;
    // The same room the speed module gives a cut's start on its media (0.6 s spare at the end).
    const double ceiling = *duration > 0 ? speed::start_room(cut) : 0;
    if (cut.shot().video_offset > ceiling) cut.edit_shot().video_offset = ceiling;
    return cut;
}

}  // namespace kavro_core::edits::cuts
