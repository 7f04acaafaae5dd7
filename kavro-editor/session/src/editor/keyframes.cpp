// Where the playhead stands in a clip, in the clip's own time on the project's frame grid.
#include "kavro_editor/editor/keyframes.h"

#include <algorithm>
#include <cmath>

#include "kavro_core/frame_grid.h"

namespace kavro_editor::editor {

double keyframes::micro(double x) { return std::floor(x * 1'000'000 + 0.5) / 1'000'000; }

keyframes::Moment keyframes::moment(double playhead, double start, double end, double fps) {
    fps = kavro_core::frame_grid::usable_rate(fps);
    Moment m;
    m.length = std::max(end - start, 0.0);
    const double p = kavro_core::frame_grid::shown(playhead, fps);
    const double a = kavro_core::frame_grid::frames(start, fps);
    const double b = std::max(a + 1, kavro_core::frame_grid::frames(end, fps));
    m.on = a <= p && p < b;
    m.local = std::clamp(micro(p / fps - start), 0.0, m.length);
    m.before = playhead < start;
    m.viewing = m.on ? m.local : m.before ? 0 : m.length;
    return m;
}

}  // namespace kavro_editor::editor
