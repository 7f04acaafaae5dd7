// The timeline's zoom and scroll rules and the time the preview shows; the frame itself is drawn by `Frame`
// (frame.cpp and its steps).
#include "kavro_editor/editor/timeline/widget.h"

#include <algorithm>
#include <cmath>

#include "kavro_editor/editor/demos.h"

namespace kavro_editor::editor::timeline {

double auto_fit_scale(double duration, double width) {
    const double span = duration > 0 ? std::max(duration / 0.38, 5.0) : 50.0;
    return std::max(width - 36, 0.0) / span;
}

void zoom_about(EditorState& state, double factor, double anchor) {
    const TimelineZoom next = zoomed_about({state.zoom, state.scroll}, factor, anchor);
    state.zoom = next.zoom;
    state.scroll = next.scroll;
}

int slider_value(double scale) {
    const double p = std::clamp(std::log(scale / MIN_ZOOM) / std::log(15000.0), 0.0, 1.0);
    return static_cast<int>(std::lround(100 * (std::isfinite(p) ? p : 0)));
}

double slider_scale(int value) {
    value = std::clamp(value, 0, 100);
    return std::clamp(std::exp(value / 100.0 * std::log(15000.0) - std::log(5.0)), MIN_ZOOM, MAX_ZOOM);
}

double preview_time(const EditorState& state) {
    if (const auto demo = demos::shown_time(state)) return *demo;
    const auto& hover = state.timeline_view.hover_time;
    return state.editing.preview_axis && hover && !state.playing ? *hover : state.playhead;
}

}  // namespace kavro_editor::editor::timeline
