#include "kavro_core/edits/room.h"

#include "kavro_core/own_track.h"

#include <cmath>

namespace kavro_core::edits::room {

using model::Item;

std::optional<std::vector<Item>> with_layer_room(const std::vector<Item>& cuts, double end) {
    std::size_t kept = cuts.size();
    while (kept > 0 && model::is_gap(cuts[kept - 1])) --kept;
    const double track_end = kept > 0 ? cuts[kept - 1].end : 0;
    const bool room = end > track_end + 0.000001;
    const double room_end = json::round_us(end);

    // The first `kept` cuts stay as they are, so only what follows them can differ: decide before copying.
    if (kept + (room ? 1 : 0) == cuts.size()) {
        if (!room) return std::nullopt;
        const Item& last = cuts.back();
        if (std::abs(last.start - track_end) <= 0.000001 && std::abs(last.end - room_end) <= 0.000001) {
            return std::nullopt;
        }
    }
    std::vector<Item> out(cuts.begin(), cuts.begin() + static_cast<std::ptrdiff_t>(kept));
    if (room) {
        Item gap;
        gap.index = out.size();
        gap.start = track_end;
        gap.end = room_end;
        gap.motion = own_track::neutral_motion();
        gap.extra["gap"] = true;
        out.push_back(std::move(gap));
    }
    return out;
}

}  // namespace kavro_core::edits::room
