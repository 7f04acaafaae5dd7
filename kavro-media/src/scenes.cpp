#include "kavro_media/scenes.h"

#include "kavro_core/frame_grid.h"
#include "kavro_media/decode.h"

#include <algorithm>
#include <cmath>

namespace kavro_media::scenes {

std::optional<std::vector<kavro_core::scenes::SceneFrame>> scene_frames(const std::filesystem::path& path,
                                                                        const ProgressFn& progress,
                                                                        const std::atomic<bool>& cancel, double start,
                                                                        double end) {
    // Every frame of the span is decoded in order, so the decoder's frame threads pay off as in playback.
    auto reader = decode::VideoReader::open(path, 64, 64, decode::Decoding::Preferred);
    if (!reader) return std::nullopt;
    reader->set_out_size(32, 18);
    // Each picture is compared as a grid of a few colours: the smoothed block edges would not show in it.
    reader->skip_deblocking();
    const double fps = reader->fps();
    const double span = std::max(end - start, 0.000001);
    const auto n = static_cast<std::size_t>(kavro_core::frame_grid::last_frame(span, fps) + 1);
    std::vector<kavro_core::scenes::SceneFrame> frames;
    for (std::size_t i = 0; i < n; ++i) {
        if (cancel.load()) return std::nullopt;
        const decode::Frame* f = reader->frame_at(start + static_cast<double>(i) / fps);
        if (f == nullptr) return std::nullopt;
        const double t = std::round(f->time * 1'000'000) / 1'000'000;
        if (frames.empty() || frames.back().time != t) {
            frames.push_back({f->rgba, t, f->width});
        }
        if (progress) progress(std::min(static_cast<double>(i) / fps / span, 1.0));
    }
    return frames;
}

std::optional<std::vector<double>> detect(const std::filesystem::path& path, bool group, const ProgressFn& progress,
                                          const std::atomic<bool>& cancel, double start, double end) {
    auto frames = scene_frames(path, progress, cancel, start, end);
    if (!frames) return std::nullopt;
    auto cuts = kavro_core::scenes::scene_changes(*frames, 0.5);
    if (group) return kavro_core::scenes::scene_groups(*frames, cuts);
    return cuts;
}

}  // namespace kavro_media::scenes
