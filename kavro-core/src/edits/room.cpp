#include "kavro_core/edits/room.h"

#include "kavro_core/own_track.h"

#include <cmath>
#include <utility>

namespace kavro_core::edits::room {

using model::Item;

namespace {

// What `with_layer_room` does to a track: keep its first `kept` cuts, then add a gap up to `room_end` when
// `room` is set.
struct Plan {
    std::size_t kept = 0;
    bool room = false;
    double track_end = 0;
    double room_end = 0;
};

// None when the track already has exactly the room it needs. Only what follows the kept cuts can differ, so the
// answer comes without looking at the rest of the track or copying anything.
std::optional<Plan> plan(const lists::List<Item>& cuts, double end) {
    Plan p;
    p.kept = cuts.size();
    while (p.kept > 0 && model::is_gap(cuts[p.kept - 1])) --p.kept;
    p.track_end = p.kept > 0 ? cuts[p.kept - 1].end : 0;
    // Clips never reach past the latest end a clip may have: nor does the room made for them.
    p.room_end = json::round_us(std::min(end, std::max(model::LATEST_END, p.track_end)));
    p.room = p.room_end > p.track_end + 0.000001;
    if (p.kept + (p.room ? 1 : 0) == cuts.size()) {
        if (!p.room) return std::nullopt;
        const Item& last = cuts.back();
        if (std::abs(last.start - p.track_end) <= 0.000001 && std::abs(last.end - p.room_end) <= 0.000001) {
            return std::nullopt;
        }
    }
    return p;
}

void add_room(lists::List<Item>& out, const Plan& p) {
    if (!p.room) return;
    Item gap;
    gap.start = p.track_end;
    gap.end = p.room_end;
    gap.edit_shot().motion = own_track::neutral_motion();
    gap.extra["gap"] = true;
    out.push_back(std::move(gap));
}

}  // namespace

std::optional<lists::List<Item>> with_layer_room(const lists::List<Item>& cuts, double end) {
    const auto p = plan(cuts, end);
    if (!p) return std::nullopt;
    lists::List<Item> out = cuts;
    out.truncate(p->kept);
    add_room(out, *p);
    return out;
}

std::optional<lists::List<Item>> with_layer_room(lists::List<Item>&& cuts, double end) {
    const auto p = plan(cuts, end);
    if (!p) return std::nullopt;
    cuts.truncate(p->kept);
    add_room(cuts, *p);
    return std::move(cuts);
}

}  // namespace kavro_core::edits::room
