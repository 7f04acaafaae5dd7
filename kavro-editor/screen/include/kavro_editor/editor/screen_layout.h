#pragma once
// The editor screen's layout values: the layout in use with its panel sizes and saved layouts, the timeline's row and
// waveform sizes, the editor settings kept in the preferences, and the timeline's zoom limits.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/edit_rules.h"
#include "kavro_core/guides.h"
#include "kavro_core/linkage.h"
#include "kavro_editor/editor/layouts.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {

/// The panel edge being dragged, with the size and pointer coordinate at the drag's start.
struct EdgeDrag {
    enum class Edge : std::int8_t { None = -1, Timeline = 1, Left = 2, Right = 3 };
    Edge edge = Edge::None;
    float start_size = 0;
    float start_at = 0;
};

/// The layout in use, the three panel sizes (none: the screen's default) and the saved layout slots.
struct PanelSizes {
    std::string layout;
    std::optional<float> left;
    std::optional<float> right;
    std::optional<float> timeline;
    std::vector<std::optional<layouts::SavedLayout>> slots;
    bool operator==(const PanelSizes&) const = default;
};

/// The layout in use on the editor screen, its panel sizes (none: the layout's default), the saved layout slots and
/// the layout menu while it is open. Part of the editor state; the layout functions take only this.
struct ScreenLayout {
    std::string layout = "studio";
    std::vector<std::optional<layouts::SavedLayout>> saved_layouts =
        std::vector<std::optional<layouts::SavedLayout>>(layouts::SLOTS);
    std::optional<float> left_width;
    std::optional<float> right_width;
    std::optional<float> timeline_height;
    std::optional<ui::Rect> layout_menu_at;  ///< under this rectangle while the layout menu is open

    /// The layout and panel sizes now.
    [[nodiscard]] PanelSizes panel_sizes() const {
        return {layout, left_width, right_width, timeline_height, saved_layouts};
    }
};

/// Sizes of the timeline rows and waveforms.
enum class TrackSize : std::uint8_t { Short, Default, Tall };
enum class WaveSize : std::uint8_t { Small, Middle, Large };

/// The editor settings the timeline's switches and row popups change, as the preferences keep them.
namespace player_tools {
enum class ScopeKind : std::uint8_t;
}

struct EditorFlags {
    bool snapping = kavro_core::edit_rules::SNAPPING.fallback;
    bool magnet = kavro_core::edit_rules::MAGNET.fallback;
    bool linkage = kavro_core::edit_rules::LINKAGE.fallback;
    bool preview_axis = false;
    bool axis_audio = false;
    kavro_core::linkage::LinkKinds link_kinds;
    TrackSize track_size = TrackSize::Default;
    WaveSize wave_size = WaveSize::Middle;
    std::map<std::string, std::string> lane_sizes;  ///< the open project's row sizes, by lane key
    /// The player's tools: framing guides and their kind, rulers, ruler guides, the scope shown, sound meters.
    bool guides = false;
    kavro_core::guides::GuideKind guide_kind = kavro_core::guides::GuideKind::Margins;
    bool rulers = false;
    bool ruler_guides = false;
    std::optional<player_tools::ScopeKind> scope;
    bool meters = false;
    bool operator==(const EditorFlags&) const = default;
};
enum class PreviewQuality : std::uint8_t { Full, High, Medium, Low };

/// Left margin of the timeline content in points: time t is drawn at 16 + t × zoom − scroll.
inline constexpr double TIMELINE_LEFT = 16;
inline constexpr double MIN_ZOOM = 0.2;
inline constexpr double MAX_ZOOM = 3000;

/// The timeline's scale (points a second) and scroll (points).
struct TimelineZoom {
    double zoom = 0;
    double scroll = 0;
};
/// `now` zoomed by `factor` keeping the time under `anchor` (points from the lanes' left edge) in place: the scale
/// within MIN_ZOOM … MAX_ZOOM, the scroll never below 0 (0 while not fitted yet).
[[nodiscard]] inline TimelineZoom zoomed_about(TimelineZoom now, double factor, double anchor) {
    const double next = std::clamp(now.zoom * factor, MIN_ZOOM, MAX_ZOOM);
    const double scroll =
        now.zoom > 0 ? std::max(next * ((now.scroll + anchor - TIMELINE_LEFT) / now.zoom) + TIMELINE_LEFT - anchor, 0.0)
                     : 0.0;
    return {next, scroll};
}

}  // namespace kavro_editor::editor
