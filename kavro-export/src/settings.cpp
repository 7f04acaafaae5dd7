// Export settings: defaults, the JSON form, option tables, presets, bit rates and the size estimate.
#include "kavro_export/settings.h"

#include "kavro_text/captions/files.h"

#include "kavro_core/export_settings.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/frames.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavro_export::settings {

namespace json = kavro_core::json;

namespace {

using kavro_core::export_settings::one_decimal;

bool one_of(std::initializer_list<std::string_view> list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

// Keeps the codec when the new format allows it, without asking `can` about it. Otherwise it takes
// the first allowed codec that `can` accepts. With no test given, or none accepted, the first in
// the list is used, so the list must not be empty.
ExportSettings with_format(const ExportSettings& s, std::string_view format, const EncoderTest& can) {
    ExportSettings out = s;
    out.format = std::string(format);
    const auto allowed = codecs_of(format);
    if (std::find(allowed.begin(), allowed.end(), std::string_view(out.codec)) != allowed.end()) return out;
    const auto usable = std::find_if(allowed.begin(), allowed.end(), [&](std::string_view c) { return can && can(c); });
    out.codec = std::string(usable != allowed.end() ? *usable : allowed.front());
    return out;
}

// Lays the preset's keys over the JSON form of `s`, so settings the preset doesn't name keep their
// values. A value that isn't an object lays nothing over.
ExportSettings with_preset(const ExportSettings& s, const json::Value& values) {
    json::Object o = s.to_json();
    if (const json::Object* v = values.if_object())
        for (const auto& kv : *v) o[kv.key()] = kv.value();
    return ExportSettings::from_json(json::Value(std::move(o)), s);
}

// A preset counts as chosen when applying it changes nothing, so settings it doesn't name can't
// make it differ.
bool is_preset(const ExportSettings& s, const json::Value& values) { return with_preset(s, values) == s; }

std::vector<Preset> ready_presets() {
    // The other outputs are switched off explicitly: a key left out would keep whatever was chosen
    // before.
    auto video = [](std::string_view resolution, std::string_view bitrate, std::string_view codec) {
        json::Object o;
        o["video"] = true;
        o["resolution"] = resolution;
        o["bitrate"] = bitrate;
        o["codec"] = codec;
        o["format"] = "mp4";
        o["fps"] = 30;
        o["audio"] = false;
        o["gif"] = false;
        o["transparent"] = false;
        return o;
    };
    // No resolution, codec or frame rate here, so this preset matches whatever the video settings
    // are.
    json::Object sound;
    sound["video"] = false;
    sound["audio"] = true;
    sound["audioFormat"] = "m4a";
    sound["gif"] = false;
    return {
        {"youtube-1080", "YouTube 1080p", video("1080p", "recommended", "avc")},
        {"youtube-4k", "YouTube 4K", video("4k", "higher", "avc")},
        {std::string(VERTICAL_PRESET), "Shorts · Reels · TikTok", video("1080p", "higher", "avc")},
        {"small", "Small file (720p)", video("720p", "lower", "hevc")},
        {"sound", "Sound only (M4A)", std::move(sound)},
    };
}

// Bits a second, from a rate in megabits.
std::uint64_t video_bitrate(const ExportSettings& s) {
    double rate = 0;
    if (auto base = prores_base(s.codec)) {
        const double side = short_side(s.resolution);
        // The base rate is scaled by picture area against 1920 × 1080 and by frame rate against
        // 29.97. A short side of 1080 gives a factor of 1, and 2160 gives 4. The `bitrate` setting
        // plays no part in this branch.
        rate = one_decimal(s.fps * (*base * (side * side * 16 / 9 / 2'073'600)) / 29.97);
    } else if (s.bitrate == "custom") {
        rate = s.custom_mbps;
    } else {
        const Rates r = rate_table(s.resolution, s.codec, s.fps);
        // Any word other than "higher" and "lower" gets the recommended rate.
        rate = s.bitrate == "higher" ? r.higher : s.bitrate == "lower" ? r.lower : r.recommended;
    }
    const double bits = std::round(rate * 1'000'000);
    // NaN fails the first test and infinity the second; converting either to an integer would be
    // undefined.
    return bits > 0 && std::isfinite(bits) ? static_cast<std::uint64_t>(bits) : 0;
}

std::uint64_t estimate_bytes(const ExportSettings& s, std::uint32_t rate, std::uint32_t channels, double seconds) {
    const double t = std::isnan(seconds) || seconds < 0 ? 0 : seconds;
    double bytes = 0;
    if (s.video) {
        const double sound = s.format == "webm" ? 128'000 : 192'000;
        // Bits to bytes, plus one percent. Ten seconds of WebM at 8,000,000 bits a second: 10 ×
        // 8,128,000 × 1.01 / 8 = 10,261,600 bytes.
        bytes += t * (sound + static_cast<double>(video_bitrate(s))) * 1.01 / 8;
    }
    if (s.audio) {
        // Two bytes a sample plus the 44-byte WAV header. `t` comes first, so the product is a
        // double and can't wrap at 32 bits.
        const double pcm = t * rate * channels * 2 + 44;
        bytes += s.audio_format == "wav" ? pcm : s.audio_format == "flac" ? 0.6 * pcm : t * 192'000 / 8;
    }
    const double r = std::round(bytes);
    // The limit lies just under 2^64, about 1.845e19, so the cast always fits; anything larger or
    // not finite becomes the maximum.
    return std::isfinite(r) && r < 1.8e19 ? static_cast<std::uint64_t>(r) : UINT64_MAX;
}

std::pair<std::uint32_t, std::uint32_t> gif_dimensions(std::string_view frame, std::string_view gif_size) {
    std::uint32_t g = 320;
    // Only listed sizes are parsed, without their last character; others keep 320.
    if (std::find(GIF_SIZES.begin(), GIF_SIZES.end(), gif_size) != GIF_SIZES.end())
        g = static_cast<std::uint32_t>(std::stoul(std::string(gif_size.substr(0, gif_size.size() - 1))));
    const auto [w, h] = kavro_core::frames::ratio(frame);
    // Rounds to the nearest even number. For 16:9 and 320, 568.9 halves to 284.4, rounds to 284
    // and doubles to 568.
    const auto long_side = static_cast<std::uint32_t>(2 * std::floor(g * std::max(w, h) / std::min(w, h) * 0.5 + 0.5));
    if (w < h) return {g, long_side};
    return {long_side, g};
}

std::string_view codec_label(std::string_view codec) {
    const auto* c = row_of(CODECS, codec);
    return c != nullptr ? c->label : "H.264";
}

std::string still_label(std::int64_t frame, double fps) {
    // The frame's time on a clock of whole frames a second, so that 29.97 counts 0 … 29 in each second.
    namespace grid = kavro_core::frame_grid;
    const double r = grid::whole_rate(fps);
    // Negative frames are held at 0.
    const grid::Clock c =
        grid::clock_of(std::max<std::int64_t>(grid::shown_index(static_cast<double>(frame) / fps, r), 0), r);
    const std::int64_t t = c.seconds;
    // 3725 seconds and frame 7 give "01-02-05-07".
    return fmt::format("{:02}-{:02}-{:02}-{:02}", t / 3600, t % 3600 / 60, t % 60, c.frame);
}

std::string format_duration(double seconds) {
    // Rounding comes before the split, so 59.6 reads "1m 0s", not "60s". The cap below lets
    // infinity be converted.
    const double r = std::isnan(seconds) || seconds < 0 ? 0 : std::round(seconds);
    const auto t = static_cast<std::uint64_t>(std::min(r, 1e15));
    const std::uint64_t h = t / 3600, m = t % 3600 / 60, s = t % 60;
    if (t >= 3600) return fmt::format("{}h {}m {}s", h, m, s);
    if (m > 0) return fmt::format("{}m {}s", m, s);
    return fmt::format("{}s", s);
}

// Empty means the format and codec can carry transparency; otherwise the text is the reason to
// show.
std::optional<std::string> transparent_blocked(const ExportSettings& s) {
    if ((s.format == "mov" && (s.codec == "hevc" || s.codec == "prores_4444")) ||
        (s.format == "webm" && s.codec == "vp9"))
        return std::nullopt;
    // WebM with VP9 has already returned, so the bare WebM test catches its other codecs.
    if ((s.format == "mov" && one_of({"hevc10", "prores", "prores_hq"}, s.codec)) || s.format == "webm")
        return fmt::format("This computer can\u2019t keep the transparency with {}.", codec_label(s.codec));
    return "A transparent video is a WebM (VP9) or a MOV (HEVC or ProRes 4444).";
}

std::optional<std::string> caption_format_problem(std::string_view id) {
    if (kavro_text::captions::files::can_write(id)) return std::nullopt;
    const auto* c = row_of(CAPTION_FORMATS, id);
    // An id missing from the table is shown as it stands.
    const std::string_view label = c != nullptr ? c->label : id;
    return fmt::format("{} caption files can\u2019t be written in this version yet: choose another captions format.",
                       label);
}

}  // namespace kavro_export::settings
