/*
 * Holds tables of export choices, checks values against them and works out bit rates. refusal is
 * the shared check: it finds the key in taken() and either accepts the value or words a sentence
 * listing what can be taken. from_json uses it to skip bad stored values, then ends in with_codec
 * so that the container fits the codec. rate_table gives the suggested rates, and defaults takes
 * its custom rate from there.
 */
#include "kavro_core/export_settings.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "kavro_core/utf8.h"

namespace kavro_core::export_settings {

// The ids in the first column are what settings store and compare. codecs_of, home_container,
// prores_base and rate_table test some of them as literal text, so an id changed here must change
// there too. Row order is also the order in which a refusal lists them.
const std::array<Choice, 8> CODECS = {{
    {"avc", "H.264", "The most common; plays everywhere"},
    {"hevc", "HEVC", "Smaller files at the same quality"},
    {"hevc10", "HEVC 10-bit", "Smoother gradients; newer players"},
    {"av1", "AV1", "Smallest files; slow to make"},
    {"vp9", "VP9", "For WebM"},
    {"prores", "Apple ProRes 422", "For editing further; big files"},
    {"prores_hq", "Apple ProRes 422 HQ", "For editing further; bigger files"},
    {"prores_4444", "Apple ProRes 4444", "Keeps transparency; the biggest files"},
}};

const std::array<Choice, 4> SOUND_FILES = {{
    {"wav", "WAV", ""},
    {"m4a", "M4A (AAC)", ""},
    {"mp3", "MP3", ""},
    {"flac", "FLAC", ""},
}};

const std::array<Choice, 7> CAPTION_FORMATS = {{
    {"srt", "SRT", "With times — for players and YouTube"},
    {"vtt", "WebVTT", "For the web, YouTube and Vimeo"},
    {"ttml", "TTML (IMSC1)", "For Netflix, Amazon and broadcast"},
    {"scc", "SCC (CEA-608)", "US TV closed captions, 29.97 fps"},
    {"stl", "EBU STL", "European TV subtitles"},
    {"dfxp", "DFXP", "Older TTML, for Flash-era and some broadcasters"},
    {"txt", "TXT", "Just the words, a caption a line"},
}};

namespace {

template <class Table>
bool has_id(const Table& table, std::string_view id) {
    return row_of(table, id) != nullptr;
}

template <class Range, class T>
bool contains(const Range& range, const T& x) {
    return std::find(range.begin(), range.end(), x) != range.end();
}

// JSON has no form for infinity or NaN, so they are written as null. from_json skips a null and
// leaves the base value standing.
json::Value number(double x) { return std::isfinite(x) ? json::Value(x) : json::Value(nullptr); }

std::optional<double> number_of(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    if (v == nullptr) return std::nullopt;
    if (v->is_double()) return v->get_double();
    if (v->is_int64()) return static_cast<double>(v->get_int64());
    if (v->is_uint64()) return static_cast<double>(v->get_uint64());
    return std::nullopt;
}

// Leaves `out` alone when the key is absent or not a true boolean, so 0, 1 or "true" keep the
// earlier value.
void read_flag(const json::Object& o, std::string_view key, bool& out) {
    if (const json::Value* v = o.if_contains(key); v != nullptr && v->is_bool()) out = v->get_bool();
}

// Rows of the bit-rate table: lower, recommended for H.264, recommended for the others, higher.
struct Row {
    double lower, avc, other, higher;
};
// The first index is the size group and the second the frame rate class, both chosen in
// rate_table. A short side of 1080 at 30 fps is group 2, class 1: 8, 12, 9.6 and 15.
constexpr std::array<std::array<Row, 4>, 5> RATE_ROWS = {{
    {{{1.2, 2.0, 1.6, 4.0}, {1.6, 3.0, 2.4, 6.0}, {2.8, 4.0, 3.2, 8.0}, {3.2, 5.0, 4.0, 9.0}}},
    {{{4.0, 9.0, 7.2, 12.0}, {4.8, 9.0, 7.2, 12.0}, {6.4, 12.0, 9.6, 15.0}, {8.0, 14.0, 11.2, 16.0}}},
    {{{6.4, 11.0, 8.8, 12.0}, {8.0, 12.0, 9.6, 15.0}, {9.6, 16.0, 12.8, 20.0}, {11.2, 19.0, 15.2, 22.0}}},
    {{{10.4, 18.0, 14.4, 23.0}, {12.0, 18.0, 14.4, 25.0}, {14.4, 25.0, 20.0, 32.0}, {16.8, 29.0, 23.2, 35.0}}},
    {{{14.4, 24.0, 19.2, 28.0}, {20.0, 26.0, 20.8, 35.0}, {36.0, 48.0, 38.4, 55.0}, {40.0, 50.0, 40.0, 60.0}}},
}};

// A rate given as a number or as its decimal text ("29.97"); none for anything else.
std::optional<double> rate_of(const json::Value& v) {
    if (v.is_number()) return v.to_number<double>();
    if (!v.is_string()) return std::nullopt;
    const std::string_view text = v.get_string();
    double x = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
    // The whole text must be consumed, so "30fps" and " 30" are refused and not read as 30.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return x;
}

// A value as a sentence repeats it: a number as itself, a text in quotes (short and escaped, it is the caller's).
std::string shown(const json::Value& v) {
    if (v.is_number()) return fmt::format("{}", v.to_number<double>());
    if (v.is_string()) return fmt::format("\u201c{}\u201d", utf8::quotable(v.get_string()));
    return utf8::quotable(json::to_text(v));
}

// "a, b or c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += i == 0 ? "" : i + 1 == items.size() ? " or " : ", ";
        out += items[i];
    }
    return out;
}

// One setting that takes the ids of a table, or the rates of a list.
struct Taken {
    std::string_view key;
    std::string_view noun;
    // An entry fills either `ids` or `rates`, never both: takes() treats any entry with rates as
    // numeric and would not look at its ids.
    std::vector<std::string_view> ids;
    std::vector<double> rates;
};

template <class Table>
std::vector<std::string_view> ids_of(const Table& table) {
    std::vector<std::string_view> out;
    for (const auto& row : table) out.emplace_back(row.id);
    return out;
}

const std::vector<Taken>& taken() {
    // Built once, at the first call. The ids are views, which stay good because the tables live as
    // long as the program.
    static const std::vector<Taken> all = {
        {"fps", "frame rate", {}, {FRAME_RATES.begin(), FRAME_RATES.end()}},
        {"resolution", "resolution", ids_of(RESOLUTIONS), {}},
        {"codec", "codec", ids_of(CODECS), {}},
        {"format", "format", {FORMATS.begin(), FORMATS.end()}, {}},
        {"bitrate", "bit rate", {BITRATES.begin(), BITRATES.end()}, {}},
        {"rateMode", "rate mode", {RATE_MODES.begin(), RATE_MODES.end()}, {}},
        {"audioFormat", "sound file format", ids_of(SOUND_FILES), {}},
        {"stillAt", "still time", {STILL_TIMES.begin(), STILL_TIMES.end()}, {}},
        {"gifSize", "GIF size", {GIF_SIZES.begin(), GIF_SIZES.end()}, {}},
        {"gifFps", "GIF frame rate", {}, {GIF_RATES.begin(), GIF_RATES.end()}},
        {"captionsFormat", "captions format", ids_of(CAPTION_FORMATS), {}},
    };
    return all;
}

bool takes(const Taken& t, const json::Value& v) {
    if (!t.rates.empty()) {
        const auto rate = rate_of(v);
        // The match is exact, with no tolerance: 29.970001 does not pass for a listed 29.97.
        return rate && contains(t.rates, *rate);
    }
    return v.is_string() && contains(t.ids, std::string_view(v.get_string()));
}

}  // namespace

std::optional<std::string> refusal(std::string_view key, const json::Value& value) {
    const auto& all = taken();
    const auto t = std::find_if(all.begin(), all.end(), [&](const Taken& x) { return x.key == key; });
    // None means "no objection", and an unknown key gets it too. Keys such as "customMbps" or the
    // flags are not in the list, so their values are not checked here.
    if (t == all.end() || takes(*t, value)) return std::nullopt;
    std::vector<std::string> names;
    for (const auto id : t->ids) names.emplace_back(id);
    for (const double r : t->rates) names.push_back(fmt::format("{}", r));
    // For "codec" with the text h265 this reads: There is no codec “h265”: take avc, hevc, and so
    // on to "or prores_4444".
    return fmt::format("There is no {} {}: take {}.", t->noun, shown(value), listed(names));
}

ExportSettings ExportSettings::defaults(std::string_view quality, double frame_rate) {
    ExportSettings s;
    s.resolution = has_id(RESOLUTIONS, quality) ? std::string(quality) : "1080p";
    s.fps = contains(FRAME_RATES, frame_rate) ? frame_rate : 30;
    // Needs the resolution and frame rate set above. The H.264 column is used whatever the codec;
    // a short side of 1080 at 30 fps gives 12.
    s.custom_mbps = rate_table(s.resolution, "avc", s.fps).recommended;
    return s;
}

// The key names must match those in from_json and taken(); a key renamed on one side only would
// silently read back as the base value.
json::Object ExportSettings::to_json() const {
    json::Object o;
    o["video"] = video;
    o["resolution"] = resolution;
    o["bitrate"] = bitrate;
    o["customMbps"] = number(custom_mbps);
    o["rateMode"] = rate_mode;
    o["codec"] = codec;
    o["format"] = format;
    o["fps"] = number(fps);
    o["audio"] = audio;
    o["audioFormat"] = audio_format;
    o["still"] = still;
    o["stillAt"] = still_at;
    o["doneSound"] = done_sound;
    o["transparent"] = transparent;
    o["gif"] = gif;
    o["gifSize"] = gif_size;
    o["gifFps"] = number(gif_fps);
    o["gifLoop"] = gif_loop;
    o["soundTracks"] = sound_tracks;
    o["captions"] = captions;
    o["captionsFormat"] = captions_format;
    return o;
}

// Starts from a copy of `base` and overwrites it field by field, so one bad or missing value costs
// only that field.
ExportSettings ExportSettings::from_json(const json::Value& value, const ExportSettings& base) {
    ExportSettings s = base;
    const json::Object* o = value.if_object();
    if (o == nullptr) return with_codec(s, s.codec);
    // Each choice is read through the one check of what the settings take.
    const auto choice = [o](std::string_view key, std::string& out) {
        const json::Value* v = o->if_contains(key);
        if (v != nullptr && v->is_string() && !refusal(key, *v)) out = std::string(v->get_string());
    };
    const auto rate = [o](std::string_view key, double& out) {
        const json::Value* v = o->if_contains(key);
        // refusal also accepts a rate given as text, but only real numbers get through here: a
        // stored "29.97" in quotes leaves the base rate.
        if (v != nullptr && v->is_number() && !refusal(key, *v)) out = v->to_number<double>();
    };
    rate("fps", s.fps);
    choice("resolution", s.resolution);
    choice("bitrate", s.bitrate);
    choice("rateMode", s.rate_mode);
    choice("codec", s.codec);
    choice("format", s.format);
    choice("audioFormat", s.audio_format);
    choice("stillAt", s.still_at);
    choice("gifSize", s.gif_size);
    rate("gifFps", s.gif_fps);
    choice("captionsFormat", s.captions_format);
    // Infinity is clamped to 150, but a NaN would pass through clamp unchanged, so it is turned
    // away first.
    if (auto x = number_of(*o, "customMbps"); x && !std::isnan(*x))
        s.custom_mbps = one_decimal(std::clamp(*x, 1.0, 150.0));
    read_flag(*o, "video", s.video);
    read_flag(*o, "audio", s.audio);
    read_flag(*o, "still", s.still);
    read_flag(*o, "doneSound", s.done_sound);
    read_flag(*o, "transparent", s.transparent);
    read_flag(*o, "gif", s.gif);
    read_flag(*o, "gifLoop", s.gif_loop);
    read_flag(*o, "soundTracks", s.sound_tracks);
    read_flag(*o, "captions", s.captions);
    // Codec and format were read separately and may disagree. The codec wins: "vp9" with "mp4"
    // ends up as webm.
    return with_codec(s, s.codec);
}

std::vector<std::string_view> codecs_of(std::string_view format) {
    if (format == "mov") return {"avc", "hevc", "hevc10", "prores", "prores_hq", "prores_4444"};
    if (format == "webm") return {"vp9", "av1"};
    // Any format other than mov and webm gets this list.
    return {"avc", "hevc", "hevc10", "av1"};
}

// For each id in CODECS, the container named here must list that codec in codecs_of, or with_codec
// would move a file into a container that cannot take it.
std::string_view home_container(std::string_view codec) {
    if (codec == "vp9") return "webm";
    if (prores_base(codec)) return "mov";
    return "mp4";
}

ExportSettings with_codec(const ExportSettings& s, std::string_view codec) {
    // `codec` may be a view of s.codec, as from_json passes it. Changing a copy keeps that view
    // valid while it is still being read.
    ExportSettings out = s;
    out.codec = std::string(codec);
    // A container that can hold the codec is left alone: av1 stays in webm, but in mov it moves to
    // mp4.
    if (!contains(codecs_of(out.format), codec)) out.format = std::string(home_container(codec));
    return out;
}

// Having a value also serves as the test for a ProRes codec, which home_container relies on.
std::optional<double> prores_base(std::string_view codec) {
    if (codec == "prores") return 147;
    if (codec == "prores_hq") return 220;
    if (codec == "prores_4444") return 330;
    return std::nullopt;
}

std::uint32_t short_side(std::string_view resolution) {
    const auto* r = row_of(RESOLUTIONS, resolution);
    // An unknown resolution is treated as 1080, so rate_table always has a size to work with.
    return r != nullptr ? r->short_side : 1080;
}

Rates rate_table(std::string_view resolution, std::string_view codec, double fps) {
    const std::uint32_t s = short_side(resolution);
    // Each limit is the top of its group, so a size in between goes up: 1000 uses the 1080 rows.
    const std::size_t group = s <= 480 ? 0 : s <= 720 ? 1 : s <= 1080 ? 2 : s <= 1440 ? 3 : 4;
    // The limits fall between common rates: 24 and 25 share class 0, 29.97 and 30 class 1, 50 is
    // class 2, and 59.94 and above class 3.
    const std::size_t cls = fps < 27 ? 0 : fps < 40 ? 1 : fps < 55 ? 2 : 3;
    const Row& row = RATE_ROWS[group][cls];
    // The factors multiply. A short side of 4320 at 120 fps in av1 gives 3 × 1.6 × 0.85 = 4.08, so
    // the recommended 40 becomes 163.2.
    double m = s > 2160 ? 3 : 1;
    if (fps > 60) m *= 1.6;
    if (codec == "av1") m *= 0.85;
    return {one_decimal(row.lower * m), one_decimal((codec == "avc" ? row.avc : row.other) * m),
            one_decimal(row.higher * m)};
}

// Halves go away from zero: 0.25 becomes 0.3.
double one_decimal(double x) { return std::round(x * 10) / 10; }

}  // namespace kavro_core::export_settings
