// Music tracks and licences: strict reading and writing, and the acceptance rules of `track_of`.
#include "detail/music_read.h"
#include "kavro_core/weburl.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_core::music {

using json::Read;
using json::ReadError;
using json::Value;
using tl::make_unexpected;

namespace {

// 10 hours, a figure that say_bounds in sanitize.cpp also states in its message, so the two have
// to change together.
constexpr double MAX_TRACK_SECONDS = 36000;
// This limit and those below count characters as char_count does, not bytes, and a text of exactly
// the limit passes.
constexpr std::size_t MAX_URL_CHARS = 500;
constexpr std::size_t MAX_TITLE_CHARS = 200;
constexpr std::size_t MAX_AUTHOR_CHARS = 120;
constexpr std::size_t MAX_PAGE_CHARS = 300;
constexpr std::size_t MAX_FROM_CHARS = 60;
constexpr std::size_t MAX_LICENSE_NAME_CHARS = 40;
constexpr std::size_t MAX_LICENSE_URL_CHARS = 200;

// One outside service: a URL stored with this source must have exactly this host and a path that
// begins with this prefix.
struct ServiceRule {
    std::string_view source;
    std::string_view host;
    std::string_view path_prefix;
};

// Each outside service serves its audio from one host; anything else is not trusted as that service's audio.
constexpr std::array<ServiceRule, 3> SERVICES = {{
    {"freesound", "cdn.freesound.org", "/previews/"},
    {"wikimedia", "upload.wikimedia.org", "/wikipedia/commons/"},
    {"jamendo", "prod-1.storage.jamendo.com", "/"},
}};

// The first four are the required texts, and detail::read_track pairs them by index with its own
// list of pointers, so their order has to match there.
constexpr std::array<std::string_view, 7> TRACK_KEYS = {"source", "url",     "title",   "author",
                                                        "page",   "license", "duration"};
// Paired by index with the slots in detail::read_license. A licence stored as an array is read by
// these positions too, so a new order would change what such an array means.
constexpr std::array<std::string_view, 3> LICENSE_KEYS = {"code", "name", "url"};

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "media/music-" + 12 lower-case hex digits + "." + mp3, m4a or wav.
bool file_url_ok(std::string_view url) {
    constexpr std::string_view PREFIX = "media/music-";
    if (!url.starts_with(PREFIX)) return false;
    const std::string_view rest = url.substr(PREFIX.size());
    // The first dot ends the name, so a second one falls into the extension and the URL is
    // refused: "0123456789ab.x.mp3" has the extension "x.mp3".
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view name = rest.substr(0, dot);
    const std::string_view ext = rest.substr(dot + 1);
    return name.size() == 12 && std::all_of(name.begin(), name.end(), is_lower_hex) &&
           (ext == "mp3" || ext == "m4a" || ext == "wav");
}

bool license_ok(const Value& v, std::string_view source) {
    // A null licence is accepted for source "file" alone; a track from an outside service has to
    // name its licence. The array form that read_license can read is refused below.
    if (v.is_null()) return source == "file";
    if (!v.is_object()) return false;
    const json::Object& l = v.get_object();
    const auto code = json::str_of(l, "code");
    return code && (*code == "by" || *code == "cc0") && text(detail::member(l, "name"), MAX_LICENSE_NAME_CHARS) &&
           text(detail::member(l, "url"), MAX_LICENSE_URL_CHARS);
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

namespace detail {

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10: "é" takes two
// bytes and counts once.
std::size_t char_count(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A JSON value may hold the same number as signed or unsigned, so both kinds are tried. The sign
// is tested before the cast, which would turn -1 into a huge number. An integer out of range gives
// an "invalid value" error, while any other kind, 2.0 included, gives the wrong-type error.
Read<std::uint64_t> read_unsigned(const Value& v, std::uint64_t max, std::string_view expected) {
    if (v.is_int64() && v.get_int64() >= 0 && static_cast<std::uint64_t>(v.get_int64()) <= max) {
        return static_cast<std::uint64_t>(v.get_int64());
    }
    if (v.is_uint64() && v.get_uint64() <= max) return v.get_uint64();
    if (v.is_int64()) {
        return make_unexpected(
            ReadError{fmt::format("invalid value: integer `{}`, expected {}", v.get_int64(), expected)});
    }
    if (v.is_uint64()) {
        return make_unexpected(
            ReadError{fmt::format("invalid value: integer `{}`, expected {}", v.get_uint64(), expected)});
    }
    return make_unexpected(json::wrong_type(v, expected));
}

// The path is counted from the track. Keys are declared in the track itself and in its license
// object; a "url" inside some extra member is not a declared key.
bool track_declares(json::detail::KeyPath path, std::string_view key) {
    if (path.empty()) return contains(TRACK_KEYS, key);
    return path.size() == 1 && !path[0].is_index && path[0].key == "license" && contains(LICENSE_KEYS, key);
}

// Takes an object, or an array giving code, name and url by position. Undeclared keys are dropped
// here, whereas a track or a clip keeps them in extra.
Read<MusicLicense> read_license(const Value& v, From from) {
    MusicLicense license;
    std::array<std::string*, 3> slots = {&license.code, &license.name, &license.url};
    if (v.is_object()) {
        std::array<bool, 3> seen{};
        for (const auto& kv : v.get_object()) {
            const auto it = std::find(LICENSE_KEYS.begin(), LICENSE_KEYS.end(), std::string_view(kv.key()));
            if (it == LICENSE_KEYS.end()) continue;  // a licence keeps no other keys
            const auto i = static_cast<std::size_t>(it - LICENSE_KEYS.begin());
            auto s = json::read_string(kv.value());
            if (!s) return make_unexpected(s.error());
            *slots[i] = std::move(*s);
            seen[i] = true;
        }
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (!seen[i]) return make_unexpected(json::missing_field(LICENSE_KEYS[i]));
        }
        return license;
    }
    if (v.is_array()) {
        const json::Array& a = v.get_array();
        // The elements are read before the length is checked, so an array holding just the number
        // 1 is reported for its type and not for being too short.
        for (std::size_t i = 0; i < std::min<std::size_t>(a.size(), 3); ++i) {
            auto s = json::read_string(a[i]);
            if (!s) return make_unexpected(s.error());
            *slots[i] = std::move(*s);
        }
        if (a.size() < 3) return make_unexpected(json::invalid_length(a.size(), "struct MusicLicense with 3 elements"));
        if (a.size() > 3) {
            // The surplus is worded by where the licence came from: as text left over, or as an
            // array of the wrong length.
            if (from == From::Text) return make_unexpected(ReadError{"trailing characters"});
            return make_unexpected(json::invalid_length(a.size(), "fewer elements in array"));
        }
        return license;
    }
    return make_unexpected(json::wrong_type(v, "struct MusicLicense"));
}

// Checks types and required keys, but not the URL, text lengths or ranges; those rules are in
// track_of. Undeclared members are moved out of v, so v is spent afterwards.
Read<MusicTrack> read_track(Value&& v, From from) {
    if (!v.is_object()) return make_unexpected(json::wrong_type(v, "struct MusicTrack"));
    MusicTrack track;
    std::array<std::string*, 4> texts = {&track.source, &track.url, &track.title, &track.author};
    std::array<bool, 4> seen_text{};
    bool seen_duration = false;
    for (auto& kv : v.get_object()) {
        const std::string_view key = kv.key();
        Value& x = kv.value();
        // The search covers just the four texts, so the index stays within texts and seen_text.
        const auto it = std::find(TRACK_KEYS.begin(), TRACK_KEYS.begin() + 4, key);
        if (it != TRACK_KEYS.begin() + 4) {
            const auto i = static_cast<std::size_t>(it - TRACK_KEYS.begin());
            auto s = json::read_string(x);
            if (!s) return make_unexpected(s.error());
            *texts[i] = std::move(*s);
            seen_text[i] = true;
        } else if (key == "page") {
            // Null and an absent key both leave no page, and license works the same way. track_of
            // is stricter: there both keys have to be present, though page may be null.
            if (x.is_null()) {
                track.page.reset();
                continue;
            }
            auto s = json::read_string(x);
            if (!s) return make_unexpected(s.error());
            track.page = std::move(*s);
        } else if (key == "license") {
            if (x.is_null()) {
                track.license.reset();
                continue;
            }
            auto l = read_license(x, from);
            if (!l) return make_unexpected(l.error());
            track.license = std::move(*l);
        } else if (key == "duration") {
            auto d = json::read_f64(x);
            if (!d) return make_unexpected(d.error());
            track.duration = *d;
            seen_duration = true;
        } else {
            track.extra.emplace(key, std::move(x));
        }
    }
    // The texts are checked before the duration, so a track lacking both author and duration is
    // reported for its author.
    for (std::size_t i = 0; i < seen_text.size(); ++i) {
        if (!seen_text[i]) return make_unexpected(json::missing_field(TRACK_KEYS[i]));
    }
    if (!seen_duration) return make_unexpected(json::missing_field("duration"));
    return track;
}

}  // namespace detail

Read<MusicLicense> read_license(const Value& v) { return detail::read_license(v, detail::From::Value); }

Read<MusicLicense> read_license_text(std::string_view text) {
    auto v = json::detail::parse_record_text(text, [](json::detail::KeyPath path, std::string_view key) {
        return path.empty() && contains(LICENSE_KEYS, key);
    });
    if (!v) return make_unexpected(v.error());
    return detail::read_license(*v, detail::From::Text);
}

json::Object write_license(const MusicLicense& license) {
    json::Object o;
    o.reserve(3);
    o.emplace("code", license.code);
    o.emplace("name", license.name);
    o.emplace("url", license.url);
    return o;
}

Read<MusicTrack> read_track(Value&& v) { return detail::read_track(std::move(v), detail::From::Value); }

Read<MusicTrack> read_track_text(std::string_view text) {
    auto v = json::detail::parse_record_text(text, detail::track_declares);
    if (!v) return make_unexpected(v.error());
    return detail::read_track(std::move(*v), detail::From::Text);
}

json::Object write_track(const MusicTrack& track) {
    json::Object o;
    o.reserve(TRACK_KEYS.size() + track.extra.size());
    o.emplace("source", track.source);
    o.emplace("url", track.url);
    o.emplace("title", track.title);
    o.emplace("author", track.author);
    // page and license are written as null when empty, unlike a clip's optional keys, because
    // track_of refuses a track without either key.
    o.emplace("page", track.page ? Value(*track.page) : Value(nullptr));
    o.emplace("license", track.license ? Value(write_license(*track.license)) : Value(nullptr));
    o.emplace("duration", json::num(track.duration));
    for (const auto& kv : track.extra) o.emplace(kv.key(), kv.value());
    return o;
}

// The acceptance rules for a stored track. Any broken rule gives none, and clip_of then drops the
// whole clip; the one value repaired instead is a duration that is too long.
std::optional<MusicTrack> track_of(const Value& v) {
    if (!v.is_object()) return std::nullopt;
    const json::Object& o = v.get_object();
    const auto source = json::str_of(o, "source");
    const auto url = json::str_of(o, "url");
    if (!source || !url || !music_url_ok(*source, *url)) return std::nullopt;

    const Value* license = detail::member(o, "license");
    if (license == nullptr || !license_ok(*license, *source)) return std::nullopt;

    const Value* page = detail::member(o, "page");
    if (page == nullptr || (!page->is_null() && !text(page, MAX_PAGE_CHARS))) return std::nullopt;

    // "from" is not a declared key, so an accepted one ends up in the track's extra. It may be
    // absent, but when present it must be a text that is not empty. text() has to run first, since
    // it makes sure there is a string to get.
    if (const Value* from = detail::member(o, "from")) {
        if (!text(from, MAX_FROM_CHARS) || from->get_string().empty()) return std::nullopt;
    }

    // A length past the longest track a project holds is one no file has: it is taken at that longest, which costs
    // nothing of what the track's clips play, rather than the whole track.
    const auto duration = json::num_of(o, "duration");
    if (!duration || !std::isfinite(*duration) || !(*duration > 0)) return std::nullopt;
    const bool bounded = *duration > MAX_TRACK_SECONDS;

    if (!text(detail::member(o, "title"), MAX_TITLE_CHARS) || !text(detail::member(o, "author"), MAX_AUTHOR_CHARS)) {
        return std::nullopt;
    }

    // Every declared key has an accepted type by now, so this read succeeds.
    auto track = detail::read_track(Value(v), detail::From::Value);
    if (!track) return std::nullopt;
    // Set after the read, which takes the duration from v as it was stored: 40000 becomes 36000.
    if (bounded) track->duration = MAX_TRACK_SECONDS;
    return std::move(*track);
}

bool music_url_ok(std::string_view source, std::string_view url) {
    // This test and the next come before the source is looked at, so they hold for files and
    // services alike. Two dots in a row refuse the URL wherever they stand, even inside a name
    // such as "a..b".
    if (detail::char_count(url) > MAX_URL_CHARS) return false;
    if (url.find("..") != std::string_view::npos) return false;
    if (source == "file") return file_url_ok(url);
    const auto rule =
        std::find_if(SERVICES.begin(), SERVICES.end(), [&](const ServiceRule& r) { return r.source == source; });
    // A source that is neither "file" nor listed in SERVICES has no accepted URL, so a new service
    // needs an entry there.
    if (rule == SERVICES.end()) return false;
    const auto parsed = weburl::WebUrl::parse(url);
    // Works on the parsed parts, not the raw text, and the host must be equal as a whole: a longer
    // host that merely begins or ends with the expected one fails.
    return parsed && parsed->scheme == "https" && parsed->host == rule->host &&
           std::string_view(parsed->path).starts_with(rule->path_prefix);
}

// An empty string passes, so a caller that needs some text has to test for that itself, as
// track_of does for "from". A missing value, null or another type fails.
bool text(const Value* v, std::size_t max_chars) {
    return v != nullptr && v->is_string() && detail::char_count(v->get_string()) <= max_chars;
}

// Both ends of the range are included. NaN has to be caught by the isfinite test, as it would slip
// through both comparisons.
std::optional<double> num_in(const Value* v, double lo, double hi) {
    if (v == nullptr) return std::nullopt;
    const auto x = json::as_number(*v);
    if (!x || !std::isfinite(*x) || *x < lo || *x > hi) return std::nullopt;
    return x;
}

// A "recording" key settles it whatever its value. Without one, both the URL and the title decide,
// so a track retitled to no longer begin with "Voiceover " stops counting as a recording.
bool is_voice_recording(const MusicTrack& track) {
    return track.extra.contains("recording") ||
           (track.url.starts_with("media/music-") && track.title.starts_with("Voiceover "));
}

// Wider than is_voice_recording: a track that is no recording still counts when its extra holds
// the speech flag.
bool is_voice(const MusicTrack& track) { return is_voice_recording(track) || json::flag_of(track.extra, SPEECH_KEY); }

std::optional<std::string> audio_id_of(const json::Object& track) {
    auto url = json::str_of(track, "url");
    constexpr std::string_view prefix = "media/music-";
    if (!url || url->substr(0, prefix.size()) != prefix) return std::nullopt;
    // Cuts the extension off at the first dot: "media/music-0123456789ab.mp3" gives
    // "aud-0123456789ab". With no dot, find returns npos and the whole rest is kept. The name
    // isn't checked here as file_url_ok checks it.
    std::string_view rest = url->substr(prefix.size());
    return "aud-" + std::string(rest.substr(0, rest.find('.')));
}

}  // namespace kavro_core::music
