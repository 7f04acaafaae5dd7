// The timeline's media: the editor's media cache read through the painters' interface.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/timeline/paint.h"

namespace kavro_editor::editor::timeline {

/// Thumbnails, filmstrip frames, average colours and waveform peaks from the editor's media cache, for the
/// painters of one frame. Every answer comes from memory at once; a miss asks the cache's workers once, and they
/// ask for a repaint when they have it. Lives for one frame on the UI thread.
class MediaSources final : public paint::PaintSources {
  public:
    MediaSources(ui::Gui& gui, media::EditorMedia& media) : gui_(gui), media_(media) {}

    std::optional<paint::Picture> thumb(std::string_view source) const override {
        return picture(media_.thumb(gui_, source));
    }
    std::optional<ui::Color> colour(std::string_view source) const override { return media_.colour(source); }
    std::shared_ptr<const kavro_media::peaks::Peaks> music_peaks(std::string_view url) const override {
        return media_.music_peaks(url);
    }
    std::shared_ptr<const kavro_media::peaks::Peaks> clip_peaks(std::string_view media, double from,
                                                                double to) const override {
        return media_.clip_peaks(media, from, to);
    }
    std::optional<paint::Picture> frame(std::string_view media, double at) const override {
        return picture(media_.frame(gui_, media, at));
    }

  private:
    static std::optional<paint::Picture> picture(const std::optional<ui::Texture>& t) {
        if (!t) {
            return std::nullopt;
        }
        return paint::Picture{*t, static_cast<float>(t->width), static_cast<float>(t->height)};
    }

    ui::Gui& gui_;
    media::EditorMedia& media_;
};

/// The level of the voiceover's peak pyramid the timeline reads at `zoom` pixels per second: the one whose peak
/// covers about one point. Shares the pyramid; none without one (or without levels).
[[nodiscard]] inline std::shared_ptr<const kavro_media::peaks::Peaks> voice_level(
    const std::shared_ptr<const kavro_media::peaks::PeakPyramid>& pyramid, double zoom) {
    if (!pyramid || pyramid->levels.empty()) {
        return nullptr;
    }
    const double per_point = static_cast<double>(pyramid->rate) / std::max(zoom, 0.000001) /
                             std::max(static_cast<double>(pyramid->samples_per_bucket), 1.0);
    const double k = std::max(std::round(std::log2(std::max(per_point, 1.0))), 0.0);
    const double last = std::min(static_cast<double>(pyramid->levels.size() - 1), 24.0);
    return {pyramid, &pyramid->levels[static_cast<std::size_t>(std::min(k, last))]};
}

}  // namespace kavro_editor::editor::timeline
