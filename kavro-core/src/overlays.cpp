#include "kavro_core/overlays.h"

#include "kavro_core/clip_bounds.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/kept_clips.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace kavro_core::overlays {

namespace {

constexpr std::uint64_t MAX_STORED_LANE = 100;  // stored lanes 0..99 are accepted before compaction
constexpr std::size_t MAX_ID_BYTES = 100;
constexpr double END_SLACK = 0.000001;  // a layer may end this far past the time limit
// Two layers overlapping by no more than a stored time's rounding still share a lane: one may end on a frame time
// where the next starts on the microsecond it was stored at.
constexpr double OVERLAP_SLACK = frame_grid::TIME_TOLERANCE;

// Undeclared keys a cleaned layer keeps whatever they hold, in the order they are written back. The last seven are
// the layer's style and its screen-recording and camera looks: without them a recording placed as a layer, a camera
// bubble's settings, border and shadow, and any layer's rounded corners, shadow and corner pin were lost on reopening.
constexpr std::array<std::string_view, 28> COPIED_KEYS = {
    "transform",  "adjust",         "animation", "motionBlur", "speed",      "pitch",      "curve",
    "frameBlend", "pictureDenoise", "opacity",   "blend",      "crop",       "flip",       "filter",
    "chroma",     "mask",           "grade",     "stabilize",  "lyricText",  "keys",       "multicam",
    "camera",     "screen",         "corners",   "shadow",     "maskStroke", "maskShadow", "cornerPin",
};

const json::Value* member(const json::Object& o, std::string_view key) { return o.if_contains(key); }

bool is_string(const json::Value* v) { return v != nullptr && v->is_string(); }

std::string_view view(const boost::json::string& s) { return {s.data(), s.size()}; }

// A sound treatment is kept only when its volume is a number within -60..20 dB, as the clip-sound reader
// accepts it.
bool sound_accepted(const json::Value* v) {
    if (v == nullptr || !v->is_object()) return false;
    const json::Value* db = member(v->get_object(), "volumeDb");
    if (db == nullptr) return false;
    const auto x = json::as_number(*db);
    return x && *x >= -60.0 && *x <= 20.0;
}

bool visual_acceptable(const json::Object& visual) {
    if (!is_string(member(visual, "id"))) return false;
    const json::Value* kind = member(visual, "kind");
    if (!is_string(kind)) return false;
    const std::string_view k = view(kind->get_string());
    if (k != "image" && k != "video") return false;
    return finite(member(visual, "pexelsId")) && is_string(member(visual, "sourceUrl")) &&
           is_string(member(visual, "thumbnailUrl"));
}

json::Kept cleaned_kept_keys(const json::Object& o) {
    json::Kept kept;
    for (std::string_view key : COPIED_KEYS) {
        if (const json::Value* v = member(o, key)) kept.emplace(key, *v);
    }
    if (const json::Value* sound = member(o, "sound"); sound_accepted(sound)) {
        kept.emplace("sound", *sound);
    } else if (const json::Value* off = member(o, "soundOff"); sound_accepted(off)) {
        kept.emplace("soundOff", *off);
    }
    if (auto group = is_id(member(o, "group"))) kept.emplace("group", *group);
    if (const json::Value* off = member(o, "off"); off != nullptr && off->is_bool() && off->get_bool()) {
        kept.emplace("off", true);
    }
    if (auto made_by = json::str_of(o, "madeBy"); made_by && (*made_by == "place" || *made_by == "word")) {
        kept.emplace("madeBy", *made_by);
    }
    return kept;
}

// Prefix maximum of the ends of the layers kept on one lane, indexed by the rank of their start among all
// candidate starts of that lane: answers "does a kept layer starting before t end after u" in log time.
class LaneEnds {
  public:
    void add_candidate(double start) { starts_.push_back(start); }

    void seal() {
        std::sort(starts_.begin(), starts_.end());
        starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
        tree_.assign(starts_.size(), -std::numeric_limits<double>::infinity());
    }

    void keep(double start, double end) {
        auto i = static_cast<std::size_t>(std::lower_bound(starts_.begin(), starts_.end(), start) - starts_.begin());
        for (++i; i <= tree_.size(); i += i & (~i + 1)) tree_[i - 1] = std::max(tree_[i - 1], end);
    }

    // The latest end among kept layers whose start is below `before`.
    double latest_end(double before) const {
        auto n = static_cast<std::size_t>(std::lower_bound(starts_.begin(), starts_.end(), before) - starts_.begin());
        double best = -std::numeric_limits<double>::infinity();
        for (; n > 0; n -= n & (~n + 1)) best = std::max(best, tree_[n - 1]);
        return best;
    }

  private:
    std::vector<double> starts_;
    std::vector<double> tree_;
};

}  // namespace

std::optional<std::string_view> Overlay::group() const { return json::str_of(extra, "group"); }

bool Overlay::is_lyric_line() const { return extra.contains("lyricText"); }

bool Overlay::lyric_hidden() const {
    const json::Value* lyric = extra.if_contains("lyricText");
    return lyric != nullptr && lyric->is_object() && json::flag_of(lyric->get_object(), "hidden");
}

std::optional<std::string_view> is_id(const json::Value* v) {
    if (!is_string(v)) return std::nullopt;
    const std::string_view s = view(v->get_string());
    if (s.empty() || s.size() > MAX_ID_BYTES) return std::nullopt;
    for (char c : s) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return std::nullopt;
    }
    return s;
}

std::optional<double> finite(const json::Value* v) {
    if (v == nullptr) return std::nullopt;
    const auto x = json::as_number(*v);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

namespace {

// The declared values of a stored layer that passed every test, viewed in the stored value. Vetting is cheap;
// building the layer copies its visual and kept keys, so a large list builds only the layers it keeps.
struct Vetted {
    const json::Value* element;
    const json::Object* stored;
    std::string_view id;
    std::optional<std::uint64_t> lane;  ///< none when the stored lane isn't one a layer can take
    double start, end, video_offset;
    bool bounded = false;       ///< a stored time past the time limit or before the video's start was taken within it
    bool before_start = false;  ///< of those, a start before the video's start
};

// The stored lane when it is one lanes are numbered by: a whole number from 0 to below `MAX_STORED_LANE`.
std::optional<std::uint64_t> usable_lane(const json::Value* stored) {
    const auto lane = finite(stored);
    if (!lane || *lane < 0 || *lane >= static_cast<double>(MAX_STORED_LANE) || std::trunc(*lane) != *lane) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(*lane);
}

std::optional<Vetted> vet(const json::Value& stored, double limit, bool bound) {
    if (!stored.is_object()) return std::nullopt;
    const json::Object& o = stored.get_object();

    const auto id = is_id(member(o, "id"));
    if (!id) return std::nullopt;

    auto start = finite(member(o, "start"));
    if (!start) return std::nullopt;
    auto end = finite(member(o, "end"));
    if (!end) return std::nullopt;
    // A stored time past the limit is one no tool gives a layer: an end there is taken at the limit, and a start there
    // (which leaves the layer no time before its end) at the video's start, so that the layer keeps its words and
    // its look and only the damaged time changes.
    bool bounded = false;
    if (bound && *end > limit + END_SLACK && limit > 0) {
        end = json::round_us(limit);
        bounded = true;
    }
    if (bound && *start > limit + END_SLACK && *start >= *end) {
        start = 0.0;
        bounded = true;
    }
    // A start before the video's start is one no tool gives either: the layer starts with the video, and keeps the
    // part of it that lies within the video.
    const bool before_start = bound && *start < 0 && *end > 0;
    if (before_start) {
        start = 0.0;
        bounded = true;
    }
    if (*end > limit + END_SLACK || *start < 0 || *end <= *start) return std::nullopt;

    const json::Value* visual = member(o, "visual");
    if (visual == nullptr || !visual->is_object() || !visual_acceptable(visual->get_object())) return std::nullopt;

    const auto offset = finite(member(o, "videoOffset"));
    if (!offset || *offset < 0) return std::nullopt;

    return Vetted{&stored, &o, *id, usable_lane(member(o, "lane")), *start, *end, *offset, bounded, before_start};
}

// The layer of a vetted stored value. With `parts`, its kept values are bounded as a file's are, and what changed
// is added there.
std::optional<Overlay> build(const Vetted& v, std::uint64_t lane, clip_bounds::Parts* parts = nullptr) {
    auto visual = model::read_visual(json::Object(v.stored->at("visual").get_object()));
    if (!visual) return std::nullopt;
    Overlay layer{
        .id = std::string(v.id),
        .lane = lane,
        .start = v.start,
        .end = v.end,
        .visual = std::move(*visual),
        .video_offset = v.video_offset,
        .extra = cleaned_kept_keys(*v.stored),
    };
    if (parts != nullptr) {
        clip_bounds::Parts found;
        if (!layer.extra.empty()) clip_bounds::bound_clip(layer.extra.edit(), found);
        if (!layer.visual.extra.empty()) clip_bounds::bound_visual(layer.visual.extra.edit(), found);
        parts->insert(parts->end(), found.begin(), found.end());
    }
    return layer;
}

}  // namespace

std::optional<Overlay> clean_one(const json::Value& stored, double limit) {
    const auto vetted = vet(stored, limit, false);
    if (!vetted || !vetted->lane) return std::nullopt;
    return build(*vetted, *vetted->lane);
}

SanitizedOverlays sanitize_overlays(const json::Value* stored, double duration) {
    if (stored == nullptr) return {};
    if (!stored->is_array()) return {{}, 1, {}};
    const json::Array& stored_list = stored->get_array();

    SanitizedOverlays out;
    const auto leave_out = [&](const json::Value& element) {
        ++out.dropped;
        out.said.leave_out(kept_clips::layer_name(element));
    };
    std::vector<Vetted> candidates;
    candidates.reserve(stored_list.size());
    for (const json::Value& element : stored_list) {
        if (auto v = vet(element, duration, true)) {
            candidates.push_back(*v);
        } else {
            leave_out(element);
        }
    }

    // Earlier layers win: a later one is dropped when it repeats a kept id or overlaps a kept layer on its
    // stored lane. A layer whose stored lane can't be read goes, after every other, to the lowest lane where it
    // fits. Both tests are indexed so that large lists clean in n log n.
    std::array<LaneEnds, static_cast<std::size_t>(MAX_STORED_LANE)> lanes;
    for (const Vetted& c : candidates) {
        if (c.lane && !c.bounded) {
            lanes[*c.lane].add_candidate(c.start);
        } else {
            for (LaneEnds& lane : lanes) lane.add_candidate(c.start);
        }
    }
    for (LaneEnds& lane : lanes) lane.seal();
    const auto free_on = [&](std::uint64_t lane, const Vetted& c) {
        return !(lanes[lane].latest_end(c.end - OVERLAP_SLACK) > c.start + OVERLAP_SLACK);
    };

    std::unordered_set<std::string_view> ids;  // views into the stored value
    ids.reserve(candidates.size());
    const auto place = [&](const Vetted& c, std::uint64_t lane) {
        ids.insert(c.id);
        lanes[lane].keep(c.start, c.end);
        // A vetted visual has a text "id" and "kind", so its read cannot fail; were it to, the layer is dropped.
        clip_bounds::Parts parts;
        auto layer = out.overlays.size() < MAX_OVERLAYS ? build(c, lane, &parts) : std::nullopt;
        if (!layer) return false;
        if (!parts.empty()) {
            out.said.changes.push_back(
                fmt::format("{} was saved with {} past what the editor allows, so each is now within it.",
                            kept_clips::capital(kept_clips::layer_name(*c.element)), clip_bounds::joined(parts)));
        }
        out.overlays.push_back(std::move(*layer));
        return true;
    };
    const auto say_bounds = [&](const Vetted& c) {
        if (!c.bounded) return;
        out.said.changes.push_back(
            fmt::format("{} was saved {}, so it now lies within it ({}\u2013{}).",
                        kept_clips::capital(kept_clips::layer_name(*c.element)),
                        c.before_start ? "starting before the video\u2019s start" : "past the video\u2019s end",
                        format::format_timecode(c.start), format::format_timecode(c.end)));
    };
    for (const Vetted& c : candidates) {
        if (!c.lane || c.bounded) continue;
        if (ids.contains(c.id) || !free_on(*c.lane, c) || !place(c, *c.lane)) leave_out(*c.element);
    }
    // A layer whose times were bounded may now reach over a layer saved beside it: it goes after every layer kept
    // as saved, on its own lane when that is free there, else on the lowest lane where it fits, so that bounding it
    // costs no other layer.
    for (const Vetted& c : candidates) {
        if (c.lane && !c.bounded) continue;
        std::optional<std::uint64_t> lane;
        if (c.lane && !ids.contains(c.id) && free_on(*c.lane, c)) lane = c.lane;
        for (std::uint64_t l = 0; l < MAX_STORED_LANE && !lane && !ids.contains(c.id); ++l) {
            if (free_on(l, c)) lane = l;
        }
        if (!lane || !place(c, *lane)) {
            leave_out(*c.element);
            continue;
        }
        say_bounds(c);
        if (c.lane) continue;
        out.said.changes.push_back(
            fmt::format("{} was saved on a lane that can\u2019t be used, so it is on the lowest lane where it fits.",
                        kept_clips::capital(kept_clips::layer_name(*c.element))));
    }

    out.overlays = compact_lanes(std::move(out.overlays));
    out.dropped += out.overlays.erase_if([](const Overlay& o) { return o.lane >= MAX_LANES; });
    out.overlays = clean_groups(std::move(out.overlays));
    return out;
}

}  // namespace kavro_core::overlays
