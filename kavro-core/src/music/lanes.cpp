// The four music lanes, the beats a clip shows on the timeline, and its ducking depth.
#include "detail/music_read.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::music {

namespace {

using detail::TOLERANCE;
constexpr double MIN_DUCK_DB = 3;
constexpr double MAX_DUCK_DB = 30;

// Two clips overlap when each starts before the other ends. The tolerance lets clips that merely
// touch share a lane, such as one ending at 5 and one starting at 5. The clip named by leave_out
// doesn't block, so a clip being moved can ignore its own old place.
bool blocks(const MusicClip& c, std::uint64_t lane, std::optional<std::string_view> leave_out, double start,
            double end) {
    return c.lane == lane && !(leave_out && c.id == *leave_out) && c.start < end - TOLERANCE &&
           start < c.end - TOLERANCE;
}

}  // namespace

std::optional<std::uint64_t> landing_lane(const lists::List<MusicClip>& clips, std::optional<std::uint64_t> wanted,
                                          std::optional<std::string_view> leave_out, double start, double end) {
    auto is_free = [&](std::uint64_t lane) {
        return std::none_of(clips.begin(), clips.end(),
                            [&](const MusicClip& c) { return blocks(c, lane, leave_out, start, end); });
    };
    // The wanted lane is a preference: when it is out of range or taken, the lowest free lane is
    // used. None means that every lane is taken somewhere in this span.
    if (wanted && *wanted < MUSIC_LANES && is_free(*wanted)) return wanted;
    for (std::uint64_t lane = 0; lane < MUSIC_LANES; ++lane) {
        if (is_free(lane)) return lane;
    }
    return std::nullopt;
}

// Closes gaps in the numbering and keeps the order of the lanes: 1, 3, 3 becomes 0, 1, 1. The new
// number is the old lane's position among the sorted distinct lanes.
lists::List<MusicClip> compact_lanes(lists::List<MusicClip> clips) {
    std::vector<std::uint64_t> used;
    for (const MusicClip& c : clips) used.push_back(c.lane);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const auto lane =
            static_cast<std::uint64_t>(std::lower_bound(used.begin(), used.end(), clips[i].lane) - used.begin());
        if (lane != clips[i].lane) clips.edit(i).lane = lane;
    }
    return clips;
}

lists::List<MusicClip> move_lane(const lists::List<MusicClip>& clips, std::uint64_t from, std::uint64_t to) {
    return lists::move_lane(clips, from, to);
}

std::vector<double> shown_beats(const MusicClip& clip) {
    std::vector<double> times;
    auto add = [&](double x) {
        // Beats and marks are times in the track, and offset is the track time heard at the clip's
        // start. With start 10 and offset 4, a beat at 6 shows at 12.
        const double t = clip.start + (x - clip.offset);
        if (clip.start - TOLERANCE <= t && t <= clip.end + TOLERANCE) times.push_back(json::round_us(t));
    };
    if (clip.beats) {
        // With a beat step of 2 the count runs over the whole list, also over beats outside the clip.
        const std::size_t step = clip.beat_every == 2 ? 2 : 1;
        for (std::size_t i = 0; i < clip.beats->size(); i += step) add((*clip.beats)[i]);
    }
    if (clip.marks) {
        for (double x : *clip.marks) add(x);
    }
    std::sort(times.begin(), times.end());
    // The times were already rounded by round_us, so a beat and a mark that round to the same time
    // show once.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

// 0 means no usable setting. A usable one is clamped to 3 to 30 and so can't be 0, which is what
// duck_depth relies on: 1 gives 3 and 45 gives 30.
double duck_db_of(const MusicClip& clip) {
    const auto db = json::num_of(clip.extra, "duckDb");
    if (!db || !std::isfinite(*db)) return 0;
    return std::round(std::clamp(*db, MIN_DUCK_DB, MAX_DUCK_DB));
}

double duck_depth(const MusicClip& clip) {
    const double db = duck_db_of(clip);
    return db == 0 ? DEFAULT_DUCK_DB : db;
}

// The default is stored as no key at all, which duck_depth reads back as the default. Another
// finite value is stored as given; its range and rounding are applied by duck_db_of on reading.
void set_duck_db(MusicClip& clip, double db) {
    if (db == DEFAULT_DUCK_DB) {
        json::remove(clip.extra, "duckDb");
    } else if (std::isfinite(db)) {
        json::set(clip.extra, "duckDb", db);
    } else {
        json::set(clip.extra, "duckDb", nullptr);
    }
}

// Erasing the entry moves those of higher lanes down by one: 0, -3, 5 without lane 1 becomes 0, 5.
// None is returned when no number other than 0 is left, so there is nothing to store.
std::optional<json::Value> lane_volume_without(const json::Value& lane_volume, std::uint64_t lane) {
    if (!lane_volume.is_array()) return lane_volume;
    json::Array list = lane_volume.get_array();
    if (lane < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(lane));
    const bool any = std::any_of(list.begin(), list.end(), [](const json::Value& v) {
        const auto n = json::as_number(v);
        return n && *n != 0;
    });
    if (!any) return std::nullopt;
    return json::Value(std::move(list));
}

double lane_volume_db(const json::Value* lane_volume, std::uint64_t lane) {
    if (lane_volume == nullptr || !lane_volume->is_array() || lane >= MUSIC_LANES) return 0;
    const json::Array& list = lane_volume->get_array();
    if (lane >= list.size()) return 0;
    const auto n = json::as_number(list[lane]);
    return n && std::isfinite(*n) ? std::clamp(*n, -60.0, 20.0) : 0;
}

std::optional<json::Value> with_lane_volume(const json::Value* lane_volume, std::uint64_t lane, double db) {
    if (lane >= MUSIC_LANES) return lane_volume != nullptr ? std::optional<json::Value>(*lane_volume) : std::nullopt;
    const json::Array* now = lane_volume != nullptr && lane_volume->is_array() ? &lane_volume->get_array() : nullptr;
    const std::uint64_t had = now != nullptr ? now->size() : 0;
    // The list grows just far enough to reach the lane, with 0 for the lanes between: one stored
    // entry and lane 2 give three entries. Entries past MUSIC_LANES are left out.
    const std::uint64_t n = std::min<std::uint64_t>(std::max(had, lane + 1), MUSIC_LANES);
    json::Array out;
    bool any = false;
    for (std::uint64_t i = 0; i < n; ++i) {
        double v = 0;
        if (i == lane) {
            v = db;
        } else if (i < had) {
            v = json::as_number((*now)[i]).value_or(0);
        }
        // Rounds to tenths, so -7.26 becomes -7.3, and adding 0.0 turns -0 into 0. Old entries are
        // bounded here too, not just the new one.
        v = std::isfinite(v) ? std::round(std::clamp(v, -60.0, 20.0) * 10) / 10 + 0.0 : 0;
        any |= v != 0;
        if (v == std::floor(v)) {
            out.emplace_back(static_cast<std::int64_t>(v));
        } else {
            out.emplace_back(v);
        }
    }
    if (!any) return std::nullopt;
    return json::Value(std::move(out));
}

}  // namespace kavro_core::music
