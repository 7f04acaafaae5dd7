#include "kavro_core/overlays.h"

#include "detail/object_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace kavro_core::overlays {

namespace {

constexpr double MAX_STORED_LANE = 100;  // stored lanes 0..99 are accepted before compaction
constexpr std::size_t MAX_ID_BYTES = 100;
constexpr double END_SLACK = 0.000001;         // a layer may end this far past the time limit
constexpr double OVERLAP_SLACK = 0.000000001;  // two layers overlapping by this much still share a lane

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

// Orders doubles as IEEE 754 totalOrder does: -0 before +0, NaNs at the ends by sign.
std::int64_t total_order_key(double x) {
    auto bits = std::bit_cast<std::int64_t>(x);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// Sorts an index by key and moves each layer once: layers are large, their keys are not.
void sort_by_lane_and_start(lists::List<Overlay>& list) {
    struct Key {
        std::uint64_t lane;
        std::int64_t start;
        std::size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) keys.push_back({list[i].lane, total_order_key(list[i].start), i});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.lane != b.lane ? a.lane < b.lane : a.start < b.start; });
    lists::List<Overlay> sorted;
    sorted.reserve(list.size());
    for (const Key& k : keys) sorted.push_back_from(list, k.at);
    list = std::move(sorted);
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

// ---- Strict reading, shared by the tree and the text readers ----------------------------------

struct OverlayReader {
    Overlay o;
    bool seen_id = false, seen_lane = false, seen_start = false, seen_end = false, seen_visual = false,
         seen_offset = false;

    static std::uint64_t lane_of(double x) { return json::to_count(x); }

    bool* seen_flag(std::string_view key) {
        if (key == "id") return &seen_id;
        if (key == "lane") return &seen_lane;
        if (key == "start") return &seen_start;
        if (key == "end") return &seen_end;
        if (key == "visual") return &seen_visual;
        if (key == "videoOffset") return &seen_offset;
        return nullptr;
    }

    // Reads one member other than "visual"; the visual is read by the caller, from a tree or from text.
    tl::expected<void, json::ReadError> member(std::string_view key, json::Value&& v) {
        if (key == "id") {
            auto s = json::read_string(v);
            if (!s) return tl::make_unexpected(s.error());
            o.id = std::move(*s);
        } else if (key == "lane" || key == "start" || key == "end" || key == "videoOffset") {
            auto x = json::read_f64(v);
            if (!x) return tl::make_unexpected(x.error());
            if (key == "lane") o.lane = lane_of(*x);
            if (key == "start") o.start = *x;
            if (key == "end") o.end = *x;
            if (key == "videoOffset") o.video_offset = *x;
        } else {
            json::set(o.extra, key, std::move(v));
            return {};
        }
        *seen_flag(key) = true;
        return {};
    }

    json::Read<Overlay> finish() && {
        const std::pair<bool, std::string_view> required[] = {
            {seen_id, "id"},   {seen_lane, "lane"},     {seen_start, "start"},
            {seen_end, "end"}, {seen_visual, "visual"}, {seen_offset, "videoOffset"},
        };
        for (const auto& [seen, key] : required) {
            if (!seen) return tl::make_unexpected(json::missing_field(key));
        }
        return std::move(o);
    }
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
    const json::Object* stored;
    std::string_view id;
    std::uint64_t lane;
    double start, end, video_offset;
};

std::optional<Vetted> vet(const json::Value& stored, double limit) {
    if (!stored.is_object()) return std::nullopt;
    const json::Object& o = stored.get_object();

    const auto id = is_id(member(o, "id"));
    if (!id) return std::nullopt;

    const auto lane = finite(member(o, "lane"));
    if (!lane || *lane >= MAX_STORED_LANE || *lane < 0 || std::trunc(*lane) != *lane) return std::nullopt;

    const auto start = finite(member(o, "start"));
    if (!start) return std::nullopt;
    const auto end = finite(member(o, "end"));
    if (!end) return std::nullopt;
    if (*end > limit + END_SLACK || *start < 0 || *end <= *start) return std::nullopt;

    const json::Value* visual = member(o, "visual");
    if (visual == nullptr || !visual->is_object() || !visual_acceptable(visual->get_object())) return std::nullopt;

    const auto offset = finite(member(o, "videoOffset"));
    if (!offset || *offset < 0) return std::nullopt;

    return Vetted{&o, *id, static_cast<std::uint64_t>(*lane), *start, *end, *offset};
}

std::optional<Overlay> build(const Vetted& v) {
    auto visual = model::read_visual(json::Object(v.stored->at("visual").get_object()));
    if (!visual) return std::nullopt;
    return Overlay{
        .id = std::string(v.id),
        .lane = v.lane,
        .start = v.start,
        .end = v.end,
        .visual = std::move(*visual),
        .video_offset = v.video_offset,
        .extra = cleaned_kept_keys(*v.stored),
    };
}

}  // namespace

std::optional<Overlay> clean_one(const json::Value& stored, double limit) {
    const auto vetted = vet(stored, limit);
    if (!vetted) return std::nullopt;
    return build(*vetted);
}

SanitizedOverlays sanitize_overlays(const json::Value* stored, double duration) {
    if (stored == nullptr) return {};
    if (!stored->is_array()) return {{}, 1};
    const json::Array& stored_list = stored->get_array();

    SanitizedOverlays out;
    std::vector<Vetted> candidates;
    candidates.reserve(stored_list.size());
    for (const json::Value& element : stored_list) {
        if (auto v = vet(element, duration)) {
            candidates.push_back(*v);
        } else {
            ++out.dropped;
        }
    }

    // Earlier layers win: a later one is dropped when it repeats a kept id or overlaps a kept layer on its
    // stored lane. Both tests are indexed so that large lists clean in n log n.
    std::array<LaneEnds, static_cast<std::size_t>(MAX_STORED_LANE)> lanes;
    for (const Vetted& c : candidates) lanes[c.lane].add_candidate(c.start);
    for (LaneEnds& lane : lanes) lane.seal();

    std::unordered_set<std::string_view> ids;  // views into the stored value
    ids.reserve(candidates.size());
    for (const Vetted& c : candidates) {
        LaneEnds& lane = lanes[c.lane];
        if (ids.contains(c.id) || lane.latest_end(c.end - OVERLAP_SLACK) > c.start + OVERLAP_SLACK) {
            ++out.dropped;
            continue;
        }
        ids.insert(c.id);
        lane.keep(c.start, c.end);
        if (out.overlays.size() == MAX_OVERLAYS) {
            ++out.dropped;
            continue;
        }
        // A vetted visual has a text "id" and "kind", so its read cannot fail; were it to, the layer is dropped.
        if (auto layer = build(c)) {
            out.overlays.push_back(std::move(*layer));
        } else {
            ++out.dropped;
        }
    }

    out.overlays = compact_lanes(std::move(out.overlays));
    out.dropped += out.overlays.erase_if([](const Overlay& o) { return o.lane >= MAX_LANES; });
    out.overlays = clean_groups(std::move(out.overlays));
    return out;
}

lists::List<Overlay> compact_lanes(lists::List<Overlay> list) {
    std::vector<std::uint64_t> used;
    used.reserve(list.size());
    for (const Overlay& o : list) used.push_back(o.lane);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto lane =
            static_cast<std::uint64_t>(std::lower_bound(used.begin(), used.end(), list[i].lane) - used.begin());
        if (lane != list[i].lane) list.edit(i).lane = lane;
    }
    sort_by_lane_and_start(list);
    return list;
}

lists::List<Overlay> move_lane(const lists::List<Overlay>& list, std::uint64_t from, std::uint64_t to) {
    lists::List<Overlay> out = lists::move_lane(list, from, to);
    sort_by_lane_and_start(out);
    return out;
}

lists::List<Overlay> clean_groups(lists::List<Overlay> list) {
    std::unordered_map<std::string_view, std::size_t> carriers;
    for (const Overlay& o : list) {
        if (auto g = o.group()) ++carriers[*g];
    }
    // Decide every layer before editing any: removing a key moves kept values, and the views above with them.
    std::vector<bool> lone(list.size(), false);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (auto g = list[i].group()) lone[i] = carriers[*g] < 2;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (lone[i]) json::remove(list.edit(i).extra, "group");
    }
    return list;
}

json::Read<Overlay> read_overlay(json::Object&& o) {
    OverlayReader r;
    for (auto& kv : o) {
        const std::string_view key = kv.key();
        if (key == "visual") {
            auto visual = model::read_visual(std::move(kv.value()));
            if (!visual) return tl::make_unexpected(visual.error());
            r.o.visual = std::move(*visual);
            r.seen_visual = true;
            continue;
        }
        if (auto ok = r.member(key, std::move(kv.value())); !ok) return tl::make_unexpected(ok.error());
    }
    return std::move(r).finish();
}

json::Read<Overlay> read_overlay(json::Value&& v) {
    if (!v.is_object()) return tl::make_unexpected(json::wrong_type(v, "struct Overlay"));
    return read_overlay(std::move(v.get_object()));
}

json::Read<Overlay> read_overlay_text(std::string_view text) {
    auto members = json::detail::object_members(text, "struct Overlay");
    if (!members) return tl::make_unexpected(members.error());
    OverlayReader r;
    for (const json::detail::MemberText& m : *members) {
        if (const bool* seen = r.seen_flag(m.key); seen != nullptr && *seen) {
            return tl::make_unexpected(json::duplicate_field(m.key));
        }
        if (m.key == "visual") {
            auto visual = model::read_visual_text(m.value);
            if (!visual) return tl::make_unexpected(visual.error());
            r.o.visual = std::move(*visual);
            r.seen_visual = true;
            continue;
        }
        auto value = json::parse(m.value);
        if (!value) return tl::make_unexpected(value.error());
        if (auto ok = r.member(m.key, std::move(*value)); !ok) return tl::make_unexpected(ok.error());
    }
    return std::move(r).finish();
}

json::Read<lists::List<Overlay>> read_overlays(json::Value&& v) {
    if (!v.is_array()) return tl::make_unexpected(json::wrong_type(v, "a sequence"));
    lists::List<Overlay> out;
    out.reserve(v.get_array().size());
    for (json::Value& element : v.get_array()) {
        auto o = read_overlay(std::move(element));
        if (!o) return tl::make_unexpected(o.error());
        out.push_back(std::move(*o));
    }
    return out;
}

json::Object write_overlay(const Overlay& o) {
    json::Object out;
    out.reserve(6 + o.extra.size());
    out.emplace("id", o.id);
    // Signed where it fits, as a parsed document holds it.
    if (o.lane <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        out.emplace("lane", static_cast<std::int64_t>(o.lane));
    } else {
        out.emplace("lane", o.lane);
    }
    out.emplace("start", json::num(o.start));
    out.emplace("end", json::num(o.end));
    out.emplace("visual", model::write_visual(o.visual));
    out.emplace("videoOffset", json::num(o.video_offset));
    for (const auto& kv : o.extra) out.emplace(kv.key(), kv.value());
    return out;
}

std::string write_overlay_text(const Overlay& o) { return json::to_pretty(json::Value(write_overlay(o))); }

json::Array write_overlays(const lists::List<Overlay>& list) {
    json::Array out;
    out.reserve(list.size());
    for (const Overlay& o : list) out.emplace_back(write_overlay(o));
    return out;
}

}  // namespace kavro_core::overlays
