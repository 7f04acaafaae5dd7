/*
 * Turns decoded sound into a 16-bit PCM WAV held in memory, with helpers for the file names and
 * messages around it. `take` checks the length, keeps at most two channels, brings rates above 48
 * kHz down to it and has `wav16` write the bytes; a refusal comes back as a `Why`, which `words`
 * turns into a sentence. The functions share no state.
 */
#include "kavro_media/sound_extract.h"

#include "detail/text.h"

#include <kavro_core/names.h>
#include <kavro_core/text.h>

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace kavro_media::sound_extract {

std::string words(Why why) {
    switch (why) {
        case Why::NotVideo:
            return "Choose a video file";
        case Why::NoSound:
            return "This video has no sound";
        case Why::Unreadable:
            return "This video can\u2019t be read here";
        case Why::TooShort:
            return "Its sound is under a second";
        case Why::TooLong:
            // The 15 is written out here while `take` tests MAX_SECONDS, so the two have to be
            // changed together.
            return fmt::format("Too long \u2014 at most {} minutes of sound", 15);
    }
    return {};
}

// Goes by the text after the last dot, in any case: "clip.MP4" passes, "clip." and "clip" do not.
// The file itself is not looked at.
bool is_video_name(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
    std::string ext = detail::ascii_lower(name.substr(dot + 1));
    return ext == "mp4" || ext == "m4v" || ext == "mov" || ext == "mkv" || ext == "avi" || ext == "webm";
}

namespace {

// Reads the input at every multiple of `r` and blends the two samples around that point. Five
// samples with `r` = 2 give floor(4 / 2) + 1 = 3, taken at 0, 2 and 4. `r` must be above 0.
std::vector<float> resample_linear(const std::vector<float>& s, double r) {
    if (s.empty()) return {};
    auto n = static_cast<std::size_t>(std::floor(static_cast<double>(s.size() - 1) / r)) + 1;
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        double x = r * static_cast<double>(i);
        auto k = static_cast<std::size_t>(std::floor(x));
        double f = x - static_cast<double>(k);
        float a = s[std::min(k, s.size() - 1)];
        // The last sample has no right neighbour and stands in for it.
        float b = k + 1 < s.size() ? s[k + 1] : a;
        out[i] = static_cast<float>((1 - f) * a + f * b);
    }
    return out;
}

// Low byte first, as WAV wants: 0x1234 is written as 34 12. `put32` relies on the same order for
// its halves.
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

tl::expected<TakenSound, Why> take(std::vector<std::vector<float>> channels, std::uint32_t rate,
                                   std::optional<double> known_duration) {
    // A length known beforehand spares the resampling; the measured length is still tested below.
    if (known_duration && *known_duration > MAX_SECONDS) return tl::make_unexpected(Why::TooLong);
    if (channels.empty() || channels[0].empty()) return tl::make_unexpected(Why::NoSound);
    // Further channels are dropped, not mixed in.
    if (channels.size() > 2) channels.resize(2);
    if (rate > 48'000) {
        double r = static_cast<double>(rate) / 48'000.0;
        for (auto& ch : channels) ch = resample_linear(ch, r);
        // The length below and the WAV header both use `rate`, so it has to change with the
        // samples. 96,000 samples at 96 kHz become 48,000 at 48 kHz, still exactly one second,
        // which is accepted.
        rate = 48'000;
    }
    double seconds = static_cast<double>(channels[0].size()) / rate;
    if (seconds < 1) return tl::make_unexpected(Why::TooShort);
    if (seconds > MAX_SECONDS) return tl::make_unexpected(Why::TooLong);
    TakenSound t;
    t.wav = wav16(channels, rate);
    t.seconds = seconds;
    t.channels = static_cast<std::uint16_t>(channels.size());
    t.rate = rate;
    return t;
}

// The first channel sets the number of frames: a shorter channel is filled up with silence, a
// longer one is cut.
std::string wav16(const std::vector<std::vector<float>>& channels, std::uint32_t rate) {
    auto count = static_cast<std::uint32_t>(channels.size());
    std::size_t frames = channels.empty() ? 0 : channels[0].size();
    auto data = static_cast<std::uint32_t>(frames * count * 2);
    std::string out;
    out.reserve(44 + frames * count * 2);
    out += "RIFF";
    // The size leaves out its own four bytes and the "RIFF" before them: a 44-byte header less 8
    // is 36.
    put32(out, 36 + data);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(count));
    put32(out, rate);
    put32(out, rate * count * 2);
    put16(out, static_cast<std::uint16_t>(count * 2));
    put16(out, 16);
    out += "data";
    put32(out, data);
    for (std::size_t j = 0; j < frames; ++j) {
        for (const auto& ch : channels) {
            double x = j < ch.size() ? ch[j] : 0.0;
            long q = 0;
            // NaN would pass through the clamp, and converting it to an integer is undefined, so
            // it becomes silence.
            if (!std::isnan(x)) {
                double v = std::clamp(x, -1.0, 1.0);
                // The two scales reach both ends of the 16-bit range: -1 gives -32768, 1 gives
                // 32767, and 0.5 gives 16384.
                q = static_cast<long>(std::floor(v * (v < 0 ? 32768.0 : 32767.0) + 0.5));
                q = std::clamp(q, -32768L, 32767L);
            }
            put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
        }
    }
    return out;
}

// "clip.mp4" becomes "clip (audio)". A dot followed later by a slash belongs to a folder and cuts
// nothing off.
std::string title_of(std::string_view name) {
    std::size_t dot = name.rfind('.');
    std::string_view stem = name;
    if (dot != std::string_view::npos && dot + 1 < name.size() &&
        name.find_first_of("/\\", dot + 1) == std::string_view::npos) {
        stem = name.substr(0, dot);
    }
    std::string t = kavro_core::text::utf16_prefix(stem, 180);
    // A name such as ".mp4" has nothing before its dot, so the whole name is used.
    if (t.empty()) t = kavro_core::text::utf16_prefix(name, 180);
    return fmt::format("{} (audio)", t);
}

}  // namespace kavro_media::sound_extract
