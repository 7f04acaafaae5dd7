// The Multi-camera section of a multi-camera layer's page: a button per angle, the one shown marked; picking
// another shows it from the playhead on.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "kavro_core/edits/multicam.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/tool_job.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::clip_tools {

// Returns the height it used, or 0 without drawing when the layer is gone or carries no
// multi-camera mark, so the page leaves no room for it.
float multicam_section(const ui::Ui& ui, const tokens::Ed& ed, SessionCore& session, std::string_view id, float x,
                       float y, float width) {
    const auto& layers = session.doc.overlays;
    const auto it = std::find_if(layers.begin(), layers.end(), [&](const auto& o) { return o.id == id; });
    if (it == layers.end()) {
        return 0;
    }
    const auto mark = kavro_core::edits::multicam::multicam_of(it->extra);
    if (!mark) {
        return 0;
    }
    widgets::text(ui, widgets::LEFT_CENTER, "Multi-camera", fonts::FontId{13, "sf590"}, ed.text_strong, x, y + 10, 0);
    const ui::Rect title{x, y, x + width, y + 22};
    widgets::readable(ui, title, "Multi-camera");
    if (const auto at = ui::pointer(); at && title.contains(at->first, at->second)) {
        ui::tooltip(ui, "An angle picked shows from the playhead on");
    }
    const std::size_t n = mark->angles.size();
    // Up to four angles share one row; from five on there are three to a row. Five angles take two
    // rows and seven take three, the division rounding up.
    const std::size_t columns = n < 5 ? n : 3;
    const std::size_t rows = (n + columns - 1) / columns;
    // The gaps of 8 come off before the width is shared: 300 wide with three columns gives (300 -
    // 16) / 3, about 94.7, and wider buttons stop at 96.
    const float bw = std::min((width - static_cast<float>(columns - 1) * 8) / static_cast<float>(columns), 96.0f);
    std::optional<std::uint64_t> clicked;
    for (std::size_t k = 0; k < n; ++k) {
        const float bx = x + static_cast<float>(k % columns) * (bw + 8);
        const float by = y + 28 + static_cast<float>(k / columns) * 38;
        const ui::Rect r{bx, by, bx + bw, by + 30};
        const std::string label = fmt::format("Angle {}", k + 1);
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-mc-angle", k, label), label, widgets::Sense::Click);
        const bool shown = k == mark->angle;
        ui::fill_rect(ui, r, shown ? ed.accent : (hit.hovered ? ed.control_hover : ed.control), 6);
        widgets::text(ui, widgets::CENTER, label, fonts::FontId{12, "sf590"}, shown ? ui::WHITE : ed.text, r.center_x(),
                      r.center_y(), 0);
        // The angle already shown takes no click, so pressing it makes no undo step. `k` counts
        // from zero, while the label counts from one.
        if (hit.clicked && !shown) {
            clicked = k;
        }
    }
    // Acted on after the loop, because the switch replaces the layer list from which `mark` was
    // read.
    if (clicked) {
        (void)switch_angle_here(session, id, *clicked);
    }
    // Heading, rows and a margin: five angles give 28 + 2 * 38 + 6 = 110.
    return 28 + static_cast<float>(rows) * 38 + 6;
}

}  // namespace kavro_editor::editor::clip_tools
