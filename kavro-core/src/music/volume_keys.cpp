// Volume keys of a music clip, and the cleaning of its volume keys, beats and marks.
#include "detail/music_read.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::music {

using json::Read;
using json::Value;
using tl::make_unexpected;

namespace {

// sanitize_volume_keys stops keeping keys at this count; with_volume_key_db refuses to add one
// when this many others would stay.
constexpr std::size_t MAX_VOLUME_KEYS = 50;
constexpr double MIN_KEY_GAP = 1.0 / 60.0;  // keys closer than one frame at 60 fps cannot be told apart
constexpr double MIN_DB = -60;
constexpr double MAX_DB = 20;
constexpr std::size_t MAX_BEATS = 4000;

// A missing value, a non-number, an infinity and a NaN all give the same empty result, so callers
// need one test.
std::optional<double> finite_number(const Value* v) {
    if (v == nullptr) return std::nullopt;
    const auto x = json::as_number(*v);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

// Takes either an object with both keys or a two-element array in the order t, db. It sets no
// limits on the values itself: clamping, rounding and spacing belong to sanitize_volume_keys.
Read<VolumeKey> read_key(const Value& v) {
    if (v.is_object()) {
        VolumeKey key;
        bool seen_t = false;
        bool seen_db = false;
        for (const auto& kv : v.get_object()) {
            const std::string_view k = kv.key();
            if (k != "t" && k != "db") continue;  // a volume key keeps no other keys
            auto x = json::read_f64(kv.value());
            if (!x) return make_unexpected(x.error());
            (k == "t" ? key.t : key.db) = *x;
            (k == "t" ? seen_t : seen_db) = true;
        }
        // When both are missing, the error names t.
        if (!seen_t) return make_unexpected(json::missing_field("t"));
        if (!seen_db) return make_unexpected(json::missing_field("db"));
        return key;
    }
    if (v.is_array()) {
        const json::Array& a = v.get_array();
        if (a.size() != 2) return make_unexpected(json::invalid_length(a.size(), "struct VolumeKey with 2 elements"));
        auto t = json::read_f64(a[0]);
        if (!t) return make_unexpected(t.error());
        auto db = json::read_f64(a[1]);
        if (!db) return make_unexpected(db.error());
        return VolumeKey{*t, *db};
    }
    return make_unexpected(json::wrong_type(v, "struct VolumeKey"));
}

}  // namespace

// Names the same two keys that read_key takes, so the two lists must change together.
bool detail::volume_key_declares(json::detail::KeyPath path, std::string_view key) {
    return path.empty() && (key == "t" || key == "db");
}

Read<VolumeKey> read_volume_key(const Value& v) { return read_key(v); }

Read<VolumeKey> read_volume_key_text(std::string_view text) {
    auto v = json::detail::parse_record_text(text, detail::volume_key_declares);
    if (!v) return make_unexpected(v.error());
    return read_key(*v);
}

json::Object write_volume_key(const VolumeKey& key) {
    json::Object o;
    o.reserve(2);
    o.emplace("t", json::num(key.t));
    o.emplace("db", json::num(key.db));
    return o;
}

json::Array write_volume_keys(const std::vector<VolumeKey>& keys) {
    json::Array a;
    a.reserve(keys.size());
    for (const VolumeKey& k : keys) a.emplace_back(write_volume_key(k));
    return a;
}

// No list is written as null, while a list without keys is written as an empty array.
json::Value write_optional_volume_keys(const std::optional<std::vector<VolumeKey>>& keys) {
    if (!keys) return Value(nullptr);
    return write_volume_keys(*keys);
}

// Drops unusable entries instead of failing, and returns nothing rather than an empty list when
// none is left. Unlike read_key, it skips keys stored as two-element arrays.
std::optional<std::vector<VolumeKey>> sanitize_volume_keys(const Value* v) {
    if (v == nullptr || !v->is_array()) return std::nullopt;
    std::vector<VolumeKey> candidates;
    for (const Value& e : v->get_array()) {
        if (!e.is_object()) continue;
        const auto t = finite_number(detail::member(e.get_object(), "t"));
        const auto db = finite_number(detail::member(e.get_object(), "db"));
        if (!t || !(*t >= 0) || !db) continue;
        candidates.push_back(VolumeKey{*t, *db});
    }
    // The gap test below needs time order. A stable sort keeps keys of equal time in stored order,
    // so the one stored first wins.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const VolumeKey& a, const VolumeKey& b) { return a.t < b.t; });

    std::vector<VolumeKey> kept;
    for (const VolumeKey& c : candidates) {
        if (kept.size() == MAX_VOLUME_KEYS) break;
        // The gap is measured from the last kept key, not the last one looked at: of keys at 0,
        // 0.010 and 0.020 s, the second is dropped and the third stays, being 0.020 from the
        // first.
        if (!kept.empty() && c.t - kept.back().t < MIN_KEY_GAP) continue;
        const double db = std::clamp(c.db, MIN_DB, MAX_DB);
        // Rounds to a tenth of a dB with halves going up: 3.25 becomes 3.3 and -3.25 becomes -3.2.
        kept.push_back(VolumeKey{json::round_us(c.t), std::floor(db * 10 + 0.5) / 10});
    }
    if (kept.empty()) return std::nullopt;
    return kept;
}

// An array with no usable beat gives an empty list; only a missing value or a non-array gives
// nothing.
std::optional<std::vector<double>> sanitize_beats(const Value* v) {
    if (v == nullptr || !v->is_array()) return std::nullopt;
    std::vector<double> beats;
    for (const Value& e : v->get_array()) {
        const auto x = finite_number(&e);
        if (x && *x >= 0) beats.push_back(*x);
    }
    // Total order: -0 sorts before 0, and the two then count as one repeated time.
    std::sort(beats.begin(), beats.end(),
              [](double a, double b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); });
    beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
    // Cut after sorting and removing repeats, so what stays is the earliest distinct beats.
    if (beats.size() > MAX_BEATS) beats.resize(MAX_BEATS);
    return beats;
}

// Needs a non-empty list in time order, since front() and back() are undefined on an empty vector.
// Before the first key and after the last the level is flat; between two keys it runs in a
// straight line.
double db_at(const std::vector<VolumeKey>& keys, double t) {
    if (t <= keys.front().t) return keys.front().db;
    if (t >= keys.back().t) return keys.back().db;
    for (std::size_t j = 1; j < keys.size(); ++j) {
        if (t < keys[j].t) {
            const VolumeKey& a = keys[j - 1];
            const VolumeKey& b = keys[j];
            const double span = b.t - a.t;
            if (!(span > 0)) return a.db;
            // With keys at 1 s, -10 dB and 3 s, 0 dB, a time of 1.5 gives -10 + 10 * 0.5 / 2 =
            // -7.5 dB.
            return a.db + (b.db - a.db) * (t - a.t) / span;
        }
    }
    return keys.back().db;
}

namespace {
// The track time of timeline time `at` on the clip, rounded to the microsecond.
double track_time(const MusicClip& clip, double at) { return json::round_us(clip.offset + (at - clip.start)); }
}  // namespace

// Both ends count as on the clip.
bool on_clip(const MusicClip& clip, double at) { return at >= clip.start && at <= clip.end; }

double volume_at(const MusicClip& clip, double at) {
    if (!clip.volume_keys || clip.volume_keys->empty()) return clip.volume_db;
    // A time off the clip gets the level at the nearer edge. std::clamp needs its low bound no
    // higher than its high one, so the max covers a clip whose end lies before its start.
    return db_at(*clip.volume_keys, track_time(clip, std::clamp(at, clip.start, std::max(clip.start, clip.end))));
}

// The new key takes the level already in force there, so the curve bends only through the
// rounding, clamping and replacing of near keys in with_volume_key_db.
std::optional<MusicClip> with_volume_key(const MusicClip& clip, double at) {
    return with_volume_key_db(clip, at, volume_at(clip, at));
}

// Gives nothing when the time is off the clip, the level isn't finite or the clip is full. The
// clip passed in stays as it was; the result is a changed copy.
std::optional<MusicClip> with_volume_key_db(const MusicClip& clip, double at, double db) {
    if (!on_clip(clip, at) || !std::isfinite(db)) return std::nullopt;
    std::vector<VolumeKey> keys = clip.volume_keys.value_or(std::vector<VolumeKey>{});
    const double t = track_time(clip, at);
    // Near keys go before the count is checked, so a full clip can still have a key replaced: 50
    // keys with one inside the gap leave 49.
    std::erase_if(keys, [t](const VolumeKey& k) { return std::abs(k.t - t) < MIN_KEY_GAP; });
    if (keys.size() >= MAX_VOLUME_KEYS) return std::nullopt;
    keys.push_back(VolumeKey{t, db});
    std::sort(keys.begin(), keys.end(), [](const VolumeKey& a, const VolumeKey& b) { return a.t < b.t; });
    // Writing the keys out and sanitizing them puts the new key under the same rules as a stored
    // one: a level of 25 dB ends up as 20.
    const Value written = write_volume_keys(keys);
    MusicClip out = clip;
    out.volume_keys = sanitize_volume_keys(&written);
    return out;
}

// Uses the same gap as with_volume_key_db, so a key found here is one that adding at this time
// would replace. The index fits without_volume_key for as long as the key list is unchanged.
std::optional<std::size_t> volume_key_at(const MusicClip& clip, double at) {
    if (!on_clip(clip, at) || !clip.volume_keys) return std::nullopt;
    const double t = track_time(clip, at);
    const auto& keys = *clip.volume_keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (std::abs(keys[i].t - t) < MIN_KEY_GAP) return i;
    }
    return std::nullopt;
}

// An index past the end gives back an unchanged copy.
MusicClip without_volume_key(const MusicClip& clip, std::size_t index) {
    MusicClip out = clip;
    if (!out.volume_keys || index >= out.volume_keys->size()) return out;
    out.volume_keys->erase(out.volume_keys->begin() + static_cast<std::ptrdiff_t>(index));
    // Removing the last key clears the list itself, so it is written as null and not as an empty
    // array.
    if (out.volume_keys->empty()) out.volume_keys.reset();
    return out;
}

}  // namespace kavro_core::music
