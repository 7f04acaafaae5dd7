/*
 * Ties layers into groups through a "group" name kept in each layer's extra data, and moves or
 * copies a group as one block. Moving and copying share one placement routine, which limits the
 * offset for the whole block and then finds a lane for each member. If one member finds no lane,
 * the whole operation returns nothing, so a group is never left half moved. Grouping and
 * ungrouping return the list unchanged when there is nothing they can do.
 */
#include "kavro_core/edits/groups.h"

#include "kavro_core/edits/layers.h"
#include "kavro_core/names.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kavro_core::edits::groups {

using kavro_core::overlays::Overlay;

namespace {

bool picked(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Says whether a shift of practically zero returns the layers as they are or still gives each
// member a new lane.
enum class Shift { SkipWhenStill, Always };

// Places the members at their shifted times one at a time (lowest lane, then earliest start first), each checked
// against every other layer and the members placed before it.
std::optional<lists::List<Overlay>> shifted(const lists::List<Overlay>& layers, const std::vector<std::string>& ids,
                                            double offset, double limit, Shift shift) {
    std::vector<std::size_t> members;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        if (picked(ids, layers[k].id)) members.push_back(k);
    }
    if (members.empty() || !std::isfinite(offset)) return layers;
    // The earliest start and latest end of all members bound the offset, so the distances between
    // members survive.
    double first = layers[members[0]].start;
    double last = layers[members[0]].end;
    for (std::size_t k : members) {
        first = std::min(first, layers[k].start);
        last = std::max(last, layers[k].end);
    }
    // For members spanning 2 to 7 with a limit of 10, an offset of 5 becomes 3 and one of -4
    // becomes -2. When the block is longer than the limit, the outer max makes both bounds -first,
    // so it starts at 0.
    const double d = json::round_us(std::min(std::max(offset, -first), std::max(-first, limit - last)));
    if (shift == Shift::SkipWhenStill && !(std::abs(d) >= 1e-9)) return layers;

    // The sort changes only the order of placing. Each result goes back to its own position `k`,
    // so the list order stays.
    std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
        if (layers[a].lane != layers[b].lane) return layers[a].lane < layers[b].lane;
        return layers[a].start < layers[b].start;
    });
    // Members not placed yet must not block: the check runs on a list without them.
    lists::List<Overlay> others;
    for (const Overlay& o : layers) {
        if (!picked(ids, o.id)) others.push_back(o);
    }
    lists::List<Overlay> out = layers;
    for (std::size_t k : members) {
        Overlay m = layers[k];
        m.start = json::round_us(m.start + d);
        m.end = json::round_us(m.end + d);
        auto lane = layers::landing_lane(others, m.lane, std::nullopt, m.start, m.end);
        if (!lane) return std::nullopt;
        m.lane = *lane;
        // From here on this member blocks the ones placed after it, so two members can't land on
        // each other.
        others.push_back(m);
        out.set(k, std::move(m));
    }
    return overlays::compact_lanes(std::move(out));
}

}  // namespace

// Makes a hex digit from the low four bits of each character: 'k' (0x6B) gives 'b' and '3' (0x33)
// gives '3'. A short id with fewer than eight characters is padded with zeros.
std::string new_group_id() {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string digits;
    for (char c : names::short_id()) {
        if (digits.size() == 8) break;
        digits += HEX[static_cast<unsigned char>(c) & 0xF];
    }
    digits.resize(8, '0');
    return "group-" + digits;
}

// An unknown id gives an empty list and an ungrouped layer gives just itself. Members come in list
// order, which copy_group relies on when it numbers the copies.
std::vector<std::string> group_members(const lists::List<Overlay>& layers, std::string_view id) {
    const auto it = std::find_if(layers.begin(), layers.end(), [&](const Overlay& o) { return o.id == id; });
    if (it == layers.end()) return {};
    const auto group = it->group();
    if (!group) return {std::string(id)};
    std::vector<std::string> out;
    for (const Overlay& o : layers) {
        if (o.group() == group) out.push_back(o.id);
    }
    return out;
}

// One picked layer with "lyricText" refuses the whole grouping. The count is of layers found, so
// unknown or repeated ids don't help to reach two.
lists::List<Overlay> group_overlays(const lists::List<Overlay>& layers, const std::vector<std::string>& ids,
                                    std::string_view group_id) {
    std::size_t count = 0;
    for (const Overlay& o : layers) {
        if (!picked(ids, o.id)) continue;
        if (o.extra.contains("lyricText")) return layers;
        ++count;
    }
    if (count < 2) return layers;
    lists::List<Overlay> out = layers;
    out.edit_if([&](const Overlay& o) { return picked(ids, o.id); },
                [&](Overlay& o) { json::set(o.extra, "group", json::Value(group_id)); });
    // Picked layers may have been taken out of other groups by the overwrite above, so the groups
    // are cleaned over the whole list.
    return overlays::clean_groups(std::move(out));
}

// One picked member is enough to dissolve its whole group, including members that are not in
// `ids`.
lists::List<Overlay> ungroup_overlays(const lists::List<Overlay>& layers, const std::vector<std::string>& ids) {
    std::set<std::string, std::less<>> dissolved;
    for (const Overlay& o : layers) {
        if (auto g = o.group(); g && picked(ids, o.id)) dissolved.emplace(*g);
    }
    if (dissolved.empty()) return layers;
    lists::List<Overlay> out = layers;
    out.edit_if(
        [&](const Overlay& o) {
            auto g = o.group();
            return g && dissolved.contains(*g);
        },
        [](Overlay& o) { json::remove(o.extra, "group"); });
    return out;
}

std::optional<lists::List<Overlay>> move_group(const lists::List<Overlay>& layers, const std::vector<std::string>& ids,
                                               double offset, double limit) {
    return shifted(layers, ids, offset, limit, Shift::SkipWhenStill);
}

// Needs a real group of at least two, and room for all copies under MAX_OVERLAYS, before anything
// is copied.
std::optional<lists::List<Overlay>> copy_group(const lists::List<Overlay>& layers, std::string_view id,
                                               const CopyIds& copy_id, std::string_view group_id, double offset,
                                               double limit) {
    const std::vector<std::string> members = group_members(layers, id);
    if (members.size() < 2 || layers.size() + members.size() > overlays::MAX_OVERLAYS) return std::nullopt;
    lists::List<Overlay> with = layers;
    std::vector<std::string> copies;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto it =
            std::find_if(layers.begin(), layers.end(), [&](const Overlay& o) { return o.id == members[i]; });
        // The search can't fail, because the member ids were read from this same list.
        Overlay copy = *it;
        copy.id = copy_id(i);
        json::set(copy.extra, "group", json::Value(group_id));
        copies.push_back(copy.id);
        with.push_back(std::move(copy));
    }
    // A copy that stays where it was copied from must still leave the originals' lanes.
    return shifted(with, copies, offset, limit, Shift::Always);
}

}  // namespace kavro_core::edits::groups
