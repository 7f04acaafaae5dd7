// `--media-check`: the media back end's own checks, then the on-device upscale and the neural noise removal, each
// a line; the process ends with 1 when any check failed.
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "kavro_core/sound/denoise/ai.h"
#include "kavro_editor/launch.h"
#include "kavro_media/self_check.h"
#include "kavro_net/models.h"
#include "kavro_os/process.h"
#include "kavro_speech/upscale.h"

namespace kavro_editor::launch {
namespace {

using Clock = std::chrono::steady_clock;
using kavro_media::self_check::Line;

constexpr std::size_t ENCODER_LOG_BYTES = std::size_t{64} * 1024;

long whole_ms(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

}  // namespace

// The upscaler's network is taken as the app takes it before an upscale: a file at its place that is not the
// network is set aside, never handed to the runtime. Then one grey 240 × 136 frame goes through it.
Line upscale_line(const std::filesystem::path& data) {
    namespace models = kavro_net::models;
    const auto start = Clock::now();
    const auto why = [&]() -> std::optional<std::string> {
        auto found = models::check_kept(data, models::ESRGAN);
        if (!found) return found.error().words();
        if (found->set_aside) {
            return fmt::format(
                "the file in the model's place was not the model, so it was set aside as \u201c{}\u201d; "
                "the model is downloaded the first time a clip is upscaled",
                found->set_aside->filename().string());
        }
        // Kept, or nothing there: the loader then says where the file goes.
        auto up = kavro_speech::upscale::Upscaler::load(data);
        if (!up) return up.error().message;
        const std::vector<std::uint8_t> grey(std::size_t{240} * 136 * 4, 128);
        if (auto out = up->frame(grey, 240, 136); !out) return out.error().message;
        return std::nullopt;
    }();
    return {fmt::format("ONNX Runtime (AI upscale, a 240 \u00d7 136 frame: {} ms with loading)", whole_ms(start)), why};
}

// A second of hiss must come out of the neural noise removal with less than half its energy. When the removal
// could not run at all, its reason is the failure: the energies would only say that nothing was done.
Line noise_line(const kavro_core::sound::denoise::ai::RunnerHost* host) {
    const auto start = Clock::now();
    kavro_core::sound::Channels channels(1, std::vector<float>(48'000));
    for (std::uint64_t i = 0; i < 48'000; ++i) {
        const std::uint64_t hashed = (i * 2'654'435'761ULL) % (1ULL << 32);
        channels[0][i] = static_cast<float>((static_cast<double>(hashed >> 16) / 65'536.0 - 0.5) * 0.2);
    }
    const auto energy = [&] {
        double e = 0;
        for (const float v : channels[0]) e += static_cast<double>(v) * v;
        return e;
    };
    const double before = energy();
    std::string why;
    const bool removed = kavro_core::sound::denoise::ai::remove_noise(host, channels, 48'000, 100, &why);
    const double after = energy();
    Line line{fmt::format("Reduce noise (a second of hiss: {} ms)", whole_ms(start)), std::nullopt};
    if (!removed) {
        line.error = why.empty() ? std::string("the noise removal did not run") : why;
    } else if (!(after < before / 2)) {
        line.error = fmt::format("not quieter ({:.1f} \u2192 {:.1f})", before, after);
    }
    return line;
}

MediaCheck media_check(const std::filesystem::path& data) {
    std::error_code ec;
    const auto scratch = std::filesystem::temp_directory_path(ec) / fmt::format("kavro-media-check-{}", ::getpid());
    std::filesystem::create_directories(scratch, ec);
    // The encoders print their own log on standard error while they write: it is said only when one of their
    // checks failed, where it can tell why.
    kavro_os::process::StderrAside aside;
    std::vector<Line> checks = kavro_media::self_check::run(scratch);
    std::string encoder_log = aside.end(ENCODER_LOG_BYTES);
    const bool media_failed = std::any_of(checks.begin(), checks.end(), [](const Line& c) { return c.error; });
    checks.push_back(upscale_line(data));
    checks.push_back(noise_line(kavro_core::sound::denoise::ai::runner_host().get()));
    std::filesystem::remove_all(scratch, ec);

    MediaCheck out;
    out.lines.push_back(fmt::format("FFmpeg: {}", kavro_media::self_check::ffmpeg_licence()));
    for (const Line& c : checks) {
        out.lines.push_back(c.error ? fmt::format("FAIL  {}: {}", c.name, *c.error) : fmt::format("ok    {}", c.name));
        if (c.error) out.exit_code = 1;
    }
    if (media_failed) out.encoder_log = std::move(encoder_log);
    return out;
}

}  // namespace kavro_editor::launch
