// The timeline's zoom and scroll rules and the time the preview shows; the frame itself is drawn by `Frame`
// (frame.cpp and its steps).
#include "kavro_editor/editor/timeline/widget.h"

#include <algorithm>
#include <cmath>

namespace kavro_editor::editor::timeline {

double auto_fit_scale(double duration, double width) {
    const double span = duration > 0 ? std::max(duration / 0.38, 5.0) : 50.0;
    return std::max(width - 36, 0.0) / span;
}

void zoom_about(const Parts& parts, double factor, double anchor) {
    const TimelineZoom next = zoomed_about({parts.zoom, parts.scroll}, factor, anchor);
    parts.zoom = next.zoom;
    parts.scroll = next.scroll;
}

int slider_value(double scale) {
    const double p = std::clamp(std::log(scale / MIN_ZOOM) / std::log(15000.0), 0.0, 1.0);
    return static_cast<int>(std::lround(100 * (std::isfinite(p) ? p : 0)));
}

double slider_scale(int value) {
    value = std::clamp(value, 0, 100);
    return std::clamp(std::exp(value / 100.0 * std::log(15000.0) - std::log(5.0)), MIN_ZOOM, MAX_ZOOM);
}

double preview_time(const Parts& parts) {
    if (const auto demo = parts.services.shown_demo()) return *demo;
    const auto& hover = parts.view.hover_time;
    return parts.session.editing.preview_axis && hover && !parts.playback.playing ? *hover : parts.session.playhead;
}

}  // namespace kavro_editor::editor::timeline
