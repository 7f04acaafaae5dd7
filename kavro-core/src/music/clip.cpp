// Music clips: strict reading (from a JSON value or text) and writing.
#include "detail/music_read.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kavro_core::music {

using json::Read;
using json::Value;
using tl::make_unexpected;

namespace {

using detail::From;

// Declared keys in write order; the first ten are required.
constexpr std::array<std::string_view, 17> CLIP_KEYS = {
    "id",   "lane", "start",      "end", "offset", "track", "volumeDb",  "fadeIn", "fadeOut",
    "duck", "role", "volumeKeys", "off", "sfx",    "beats", "beatEvery", "marks",
};
// Also the size of the seen array in read_clip, so a new required key has to go among the first
// entries of CLIP_KEYS and this count has to rise with it.
constexpr std::size_t REQUIRED_KEYS = 10;

// Stops at the first element that can't be read as a number and returns its error, so a caller
// gets the whole list or none of it. An empty array gives an empty list.
Read<std::vector<double>> read_times(const Value& v) {
    if (!v.is_array()) return make_unexpected(json::wrong_type(v, "a sequence"));
    std::vector<double> out;
    out.reserve(v.get_array().size());
    for (const Value& e : v.get_array()) {
        auto x = json::read_f64(e);
        if (!x) return make_unexpected(x.error());
        out.push_back(*x);
    }
    return out;
}

Read<std::vector<VolumeKey>> read_keys(const Value& v) {
    if (!v.is_array()) return make_unexpected(json::wrong_type(v, "a sequence"));
    std::vector<VolumeKey> out;
    out.reserve(v.get_array().size());
    for (const Value& e : v.get_array()) {
        auto k = read_volume_key(e);
        if (!k) return make_unexpected(k.error());
        out.push_back(*k);
    }
    return out;
}

// Passes a reader's error on unchanged, or moves its value into the slot; after an error the slot
// still holds what it held before.
template <class T, class Slot>
json::Read<void> put(Read<T>&& r, Slot& slot) {
    if (!r) return make_unexpected(r.error());
    slot = std::move(*r);
    return {};
}

// An optional member reads null as none.
template <class Reader, class T>
json::Read<void> put_optional(const Value& x, Reader read, std::optional<T>& slot) {
    if (x.is_null()) {
        slot.reset();
        return {};
    }
    return put(read(x), slot);
}

// Accepts 0 to 255. The range is checked before the cast, so 256 gives an error instead of
// wrapping to 0.
Read<std::uint8_t> read_u8(const Value& v) {
    return detail::read_unsigned(v, std::numeric_limits<std::uint8_t>::max(), "u8").map([](std::uint64_t n) {
        return static_cast<std::uint8_t>(n);
    });
}

// Reads one declared member into the clip.
json::Read<void> read_member(MusicClip& c, std::string_view key, Value&& x, From from) {
    if (key == "id") return put(json::read_string(x), c.id);
    if (key == "lane") return put(detail::read_unsigned(x, std::numeric_limits<std::uint64_t>::max(), "u64"), c.lane);
    if (key == "start") return put(json::read_f64(x), c.start);
    if (key == "end") return put(json::read_f64(x), c.end);
    if (key == "offset") return put(json::read_f64(x), c.offset);
    if (key == "track") return put(detail::read_track(std::move(x), from), c.track);
    if (key == "volumeDb") return put(json::read_f64(x), c.volume_db);
    if (key == "fadeIn") return put(json::read_f64(x), c.fade_in);
    if (key == "fadeOut") return put(json::read_f64(x), c.fade_out);
    if (key == "duck") return put(json::read_bool(x), c.duck);
    if (key == "off") return put(json::read_bool(x), c.off);
    if (key == "sfx") return put(json::read_bool(x), c.sfx);
    if (key == "role") return put_optional(x, json::read_string, c.role);
    if (key == "volumeKeys") return put_optional(x, read_keys, c.volume_keys);
    if (key == "beats") return put_optional(x, read_times, c.beats);
    if (key == "beatEvery") return put_optional(x, read_u8, c.beat_every);
    if (key == "marks") return put_optional(x, read_times, c.marks);
    // Reached only by a key that CLIP_KEYS lists but no line above handles. Its value would be
    // lost without an error, so a new key needs a line here as well as its place in the list.
    return {};
}

// Members are read in the order the object holds them, and the first bad one ends the read.
// Missing keys are looked for afterwards, so a wrong type is reported before a missing field.
// Values are moved out of v, which is spent even when the read fails.
Read<MusicClip> read_clip(Value&& v, From from) {
    if (!v.is_object()) return make_unexpected(json::wrong_type(v, "struct MusicClip"));
    MusicClip clip;
    std::array<bool, REQUIRED_KEYS> seen{};
    for (auto& kv : v.get_object()) {
        const std::string_view key = kv.key();
        const auto it = std::find(CLIP_KEYS.begin(), CLIP_KEYS.end(), key);
        if (it == CLIP_KEYS.end()) {
            // An undeclared key is no error: it is kept with its value, and write_music_clip puts
            // it back. Settings such as duckDb live here.
            clip.extra.emplace(key, std::move(kv.value()));
            continue;
        }
        const auto i = static_cast<std::size_t>(it - CLIP_KEYS.begin());
        if (auto r = read_member(clip, key, std::move(kv.value()), from); !r) return make_unexpected(r.error());
        // Optional keys have an index of 10 or more, which is past the end of seen.
        if (i < REQUIRED_KEYS) seen[i] = true;
    }
    for (std::size_t i = 0; i < REQUIRED_KEYS; ++i) {
        if (!seen[i]) return make_unexpected(json::missing_field(CLIP_KEYS[i]));
    }
    return clip;
}

// One unreadable clip fails the whole list, unlike sanitize_music_clips, which leaves that clip
// out and keeps the others.
Read<lists::List<MusicClip>> read_clips(Value&& v, From from) {
    if (!v.is_array()) return make_unexpected(json::wrong_type(v, "a sequence"));
    lists::List<MusicClip> out;
    out.reserve(v.get_array().size());
    for (Value& e : v.get_array()) {
        auto c = read_clip(std::move(e), from);
        if (!c) return make_unexpected(c.error());
        out.push_back(std::move(*c));
    }
    return out;
}

// Answers whether key is declared in the object at path, counted from the clip itself. An empty
// path is the clip; "track" passes the rest of the path to the track's rule, and "volumeKeys"
// followed by an index to the volume key's. Nothing is declared anywhere else, so the inside of an
// extra member has no declared keys.
bool clip_declares(json::detail::KeyPath path, std::string_view key) {
    if (path.empty()) return std::find(CLIP_KEYS.begin(), CLIP_KEYS.end(), key) != CLIP_KEYS.end();
    if (path[0].is_index) return false;
    if (path[0].key == "track") return detail::track_declares(path.subspan(1), key);
    if (path[0].key == "volumeKeys") {
        return path.size() >= 2 && path[1].is_index && detail::volume_key_declares(path.subspan(2), key);
    }
    return false;
}

// Takes the list index off and asks as for a single clip: the path 3, "track" becomes "track".
bool clips_declare(json::detail::KeyPath path, std::string_view key) {
    return !path.empty() && path[0].is_index && clip_declares(path.subspan(1), key);
}

json::Array float_array(const std::vector<double>& xs) {
    json::Array a;
    a.reserve(xs.size());
    for (double x : xs) a.emplace_back(x);  // plain floats: 2.0 stays 2.0
    return a;
}

// Stored as a signed integer whenever it fits; a larger number stays unsigned, since the cast
// would make it negative. read_unsigned takes both kinds back.
Value unsigned_value(std::uint64_t n) {
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return Value(static_cast<std::int64_t>(n));
    }
    return Value(n);
}

}  // namespace

// From changes one thing further down: the error given for a licence stored as an array of more
// than three elements.
Read<MusicClip> read_music_clip(Value&& v) { return read_clip(std::move(v), From::Value); }

Read<lists::List<MusicClip>> read_music_clips(Value&& v) { return read_clips(std::move(v), From::Value); }

Read<MusicClip> read_music_clip_text(std::string_view text) {
    auto v = json::detail::parse_record_text(text, clip_declares);
    if (!v) return make_unexpected(v.error());
    return read_clip(std::move(*v), From::Text);
}

Read<lists::List<MusicClip>> read_music_clips_text(std::string_view text) {
    auto v = json::detail::parse_record_text(text, clips_declare);
    if (!v) return make_unexpected(v.error());
    return read_clips(std::move(*v), From::Text);
}

json::Object write_music_clip(const MusicClip& c) {
    json::Object o;
    o.reserve(CLIP_KEYS.size() + c.extra.size());
    o.emplace("id", c.id);
    o.emplace("lane", unsigned_value(c.lane));
    o.emplace("start", json::num(c.start));
    o.emplace("end", json::num(c.end));
    o.emplace("offset", json::num(c.offset));
    o.emplace("track", write_track(c.track));
    o.emplace("volumeDb", json::num(c.volume_db));
    o.emplace("fadeIn", json::num(c.fade_in));
    o.emplace("fadeOut", json::num(c.fade_out));
    o.emplace("duck", c.duck);
    // An empty optional is left out rather than written as null, though the reader takes null as
    // none.
    if (c.role) o.emplace("role", *c.role);
    if (c.volume_keys) o.emplace("volumeKeys", write_volume_keys(*c.volume_keys));
    // A false flag is left out as well, so a stored "off": false is gone after a read and a write.
    if (c.off) o.emplace("off", true);
    if (c.sfx) o.emplace("sfx", true);
    if (c.beats) o.emplace("beats", float_array(*c.beats));
    if (c.beat_every) o.emplace("beatEvery", static_cast<std::int64_t>(*c.beat_every));
    if (c.marks) o.emplace("marks", float_array(*c.marks));
    for (const auto& kv : c.extra) o.emplace(kv.key(), kv.value());
    return o;
}

json::Array write_music_clips(const lists::List<MusicClip>& clips) {
    json::Array a;
    a.reserve(clips.size());
    for (const MusicClip& c : clips) a.emplace_back(write_music_clip(c));
    return a;
}

}  // namespace kavro_core::music
