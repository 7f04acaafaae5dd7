// The voiceover take: the microphone opened on the sound server, the take cleaned and kept as a sound file of
// the project.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>

#include "kavro_core/names.h"
#include "kavro_core/sound/denoise/reduce.h"
#include "kavro_core/sound/loudness.h"
#include "kavro_editor/editor/record.h"
#include "kavro_media/own_music.h"
#include "kavro_media/sound_extract.h"
#include "kavro_os/system_words.h"

namespace kavro_editor::editor::record {
namespace {

namespace sound = kavro_capture::sound;

constexpr std::uint32_t MIC_RATE = 48'000;

// One second-order high-pass section of the cookbook form at `hz`, run once over the samples from the start in
// transposed direct form II.
void high_pass(std::vector<float>& x, double rate, double hz, double q) {
    const double w = 2 * std::numbers::pi * hz / rate;
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    const double b0 = (1 + std::cos(w)) / 2 / a0;
    const double b1 = -(1 + std::cos(w)) / a0;
    const double b2 = b0;
    const double a1 = -2 * std::cos(w) / a0;
    const double a2 = (1 - alpha) / a0;
    double z1 = 0;
    double z2 = 0;
    for (float& s : x) {
        const double in = s;
        const double out = b0 * in + z1;
        z1 = b1 * in - a1 * out + z2;
        z2 = b2 * in - a2 * out;
        s = static_cast<float>(out);
    }
}

bool all_finite(const std::vector<float>& x) {
    return std::all_of(x.begin(), x.end(), [](float s) { return std::isfinite(s); });
}

}  // namespace

tl::expected<Mic, MicError> open_mic(const std::optional<std::string>& name) {
    auto clock = std::make_shared<kavro_capture::clock::SharedClock>();
    const auto open = [&](std::string source) {
        sound::Spec spec;
        spec.source = std::move(source);
        spec.rate = MIC_RATE;
        spec.channels = 1;
        spec.title = "Voiceover";
        return sound::start(std::move(spec), clock);
    };
    // A saved microphone that is no longer there: the server's default.
    auto opened = name && !name->empty() ? open(*name) : open(std::string());
    if (!opened && name && !name->empty()) opened = open(std::string());
    if (!opened) return tl::unexpected(MicError{MicError::Code::NoMicrophone, std::string(NO_MICROPHONE)});
    const std::uint32_t rate = opened->rate();
    return Mic{std::move(*opened), std::move(clock), rate};
}

std::vector<std::string> mic_names() { return sound::microphones(); }

std::string system_choice(const std::optional<std::string>& device) {
    if (!device || device->empty()) return std::string(kavro_os::words::SYSTEM_INPUT);
    return fmt::format("{} ({})", kavro_os::words::SYSTEM_INPUT, *device);
}

void reduce_tails(std::vector<float>& samples, std::uint32_t rate) {
    const std::size_t n = std::max<std::size_t>(rate / 100, 1);
    const std::size_t blocks = (samples.size() + n - 1) / n;
    std::vector<double> level(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t from = b * n;
        const std::size_t to = std::min(from + n, samples.size());
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
        level[b] = std::sqrt(sum / double(std::max<std::size_t>(to - from, 1)));
    }
    double g = 1.0;
    // Three blocks' worth of glide per block; with blocks of one or two samples (rates under 300) a step that
    // large would overshoot and swing ever wider, so the gain then reaches its target in one sample.
    const double glide = std::min(3.0 / double(n), 1.0);
    for (std::size_t b = 0; b < blocks; ++b) {
        double loudest = 0;
        for (std::size_t k = b >= 100 ? b - 100 : 0; k <= b; ++k) loudest = std::max(loudest, level[k]);
        const double gain = loudest > 0 && level[b] < loudest * 0.0316 ? 0.25 : 1.0;
        const std::size_t to = std::min((b + 1) * n, samples.size());
        for (std::size_t i = b * n; i < to; ++i) {
            g += (gain - g) * glide;
            samples[i] = static_cast<float>(samples[i] * g);
        }
    }
}

std::vector<float> finish_take(std::vector<float> samples, std::uint32_t rate, bool echo, bool enhance) {
    if (enhance && rate > 160) {
        high_pass(samples, rate, 80, 0.5411961);
        high_pass(samples, rate, 80, 1.3065630);
    }
    // A step that breaks the sound (at very low rates the cleaning's filters lie past the Nyquist frequency and
    // run away) is left out rather than writing a take of noise.
    if (enhance && !samples.empty()) {
        kavro_core::sound::Channels one{samples};
        kavro_core::sound::denoise::reduce::reduce_noise(one, std::nullopt, rate, 50);
        if (all_finite(one.front())) samples = std::move(one.front());
    }
    if (echo) reduce_tails(samples, rate);
    if (enhance && !samples.empty()) {
        auto loud = kavro_core::sound::loudness::normalize_loudness({samples}, rate, -16, -1);
        if (!loud.channels.empty() && all_finite(loud.channels.front())) samples = std::move(loud.channels.front());
    }
    return samples;
}

std::uint64_t next_voiceover_number(const std::vector<std::string>& titles) {
    constexpr std::string_view HEAD = "Voiceover ";
    std::optional<std::uint64_t> highest;
    for (const std::string_view title : titles) {
        if (title.size() < 10 || !title.starts_with(HEAD)) continue;
        std::string_view rest = title.substr(HEAD.size());
        const auto first = rest.find_first_not_of(" \t\r\n\f\v");
        if (first == std::string_view::npos) continue;
        rest = rest.substr(first, rest.find_last_not_of(" \t\r\n\f\v") - first + 1);
        if (rest.starts_with('+')) rest.remove_prefix(1);
        if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        if (ec != std::errc() || end != rest.data() + rest.size()) continue;
        highest = std::max(highest.value_or(0), n);
    }
    // The largest number there is leaves none above it: it is given again rather than wrapping to 0.
    if (!highest) return 1;
    return *highest == UINT64_MAX ? *highest : *highest + 1;
}

Kept keep_take(Take take) {
    auto samples = finish_take(std::move(take.samples), take.rate, take.echo, take.enhance);
    const std::string bytes = kavro_media::sound_extract::wav16({samples}, take.rate);
    const auto file = take.temp_folder / fmt::format("kavro-take-{}.wav", kavro_core::names::short_id());
    Kept kept = std::string("The take couldn\u2019t be kept.");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
            return fmt::format("The take couldn\u2019t be written to {}.", take.temp_folder.string());
        }
    }
    if (auto imported = kavro_media::own_music::import_music_to(take.project, file, "wav"); !imported) {
        kept = imported.error().text;
    } else if (auto track = kavro_core::music::track_of(kavro_core::json::Value(imported->first))) {
        track->title = fmt::format("Voiceover {}", take.number);
        kept = std::pair{std::move(*track), take.start};
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return kept;
}

}  // namespace kavro_editor::editor::record
