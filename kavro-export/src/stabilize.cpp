/*
 * Measures how the camera moves through a clip, for stabilizing it. `analyze_clip` reads small
 * frames at an even rate, turns each to grey and estimates the motion from the one before, then
 * packs the motions into a path together with the rate, the start and the frame size. It runs on
 * the caller's thread, reports progress after each frame and looks at `cancel` before each one.
 */
#include "kavro_export/stabilize.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kavro_media/decode.h"

namespace kavro_export::stabilize {
namespace {

namespace motion = kavro_render::colour::motion;

// The frame as grey bytes, (77 R + 150 G + 29 B) / 256.
void grey_of(const kavro_media::decode::Frame& frame, std::vector<std::uint8_t>& out) {
    const std::size_t n = static_cast<std::size_t>(frame.width) * frame.height;
    out.resize(n);
    const std::uint8_t* p = frame.rgba.data();
    for (std::size_t i = 0; i < n && i * 4 + 3 < frame.rgba.size(); ++i, p += 4) {
        // The weights add up to 256, so white stays 255 after the shift.
        out[i] = static_cast<std::uint8_t>((77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8);
    }
}

}  // namespace

// Rounds to a whole rate between 24 and 60: 29.97 gives 30, 12 gives 24 and 120 gives 60. A rate
// that is zero, negative or not finite gives 30.
double sample_rate(double fps) {
    if (!std::isfinite(fps) || !std::isnormal(fps) || fps <= 0) return 30;
    return std::clamp(std::floor(fps + 0.5), 24.0, 60.0);
}

tl::expected<kavro_render::colour::stabilize::StabilizePath, job::ExportError> analyze_clip(
    const std::filesystem::path& path, double start, double length, const std::function<void(double)>& progress,
    const std::atomic<bool>& cancel) {
    auto reader = kavro_media::decode::VideoReader::open(path, 16384, 16384, kavro_media::decode::Decoding::Preferred);
    if (!reader) return tl::make_unexpected(job::ExportError::failed("This clip can’t be read here."));
    const bool tall = reader->display_height() > reader->display_width();
    const std::uint32_t w = tall ? 72 : 128;
    const std::uint32_t h = tall ? 128 : 72;
    reader->set_out_size(w, h);
    const double rate = sample_rate(reader->fps());
    const double duration = std::isnan(reader->duration()) ? 0 : std::max(reader->duration(), 0.0);
    const double from = std::clamp(std::isfinite(start) ? start : 0, 0.0, duration);
    const double want = std::isfinite(length) ? from + std::max(length, 0.0) : duration;
    // The range ends at the earliest of the wanted end, the clip's end and `MOST_SECONDS` after
    // the start, but not before the start.
    const double to = std::max(from, std::min({want, duration, from + MOST_SECONDS}));
    // Both ends are sampled, hence the + 1: 2 s at 30 gives 61 frames, and so 60 motions. At least
    // two are needed to make a pair.
    const auto count = std::max<std::size_t>(static_cast<std::size_t>(std::floor(rate * (to - from))) + 1, 2);
    std::vector<motion::Motion> motions;
    motions.reserve(count);
    std::vector<std::uint8_t> previous;
    std::vector<std::uint8_t> current;
    for (std::size_t i = 0; i < count; ++i) {
        if (cancel.load()) return tl::make_unexpected(job::ExportError::failed("Stabilize was stopped."));
        const auto* frame = reader->frame_at(from + static_cast<double>(i) / rate);
        if (frame != nullptr && frame->width == w && frame->height == h) {
            grey_of(*frame, current);
            if (!previous.empty()) motions.push_back(motion::estimate_motion(previous, current, w, h));
            // Swapping keeps both buffers allocated, and `current` is overwritten at the next
            // readable frame.
            previous.swap(current);
        } else if (!previous.empty()) {
            // An unreadable frame counts as the previous picture again: a still camera, no motion.
            motions.push_back(motion::Motion{});
        }
        if (progress) progress(std::min(static_cast<double>(i + 1) / static_cast<double>(count), 1.0));
    }
    return kavro_render::colour::stabilize::pack_path(motions, rate, from, w, h);
}

}  // namespace kavro_export::stabilize
