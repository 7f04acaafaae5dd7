#pragma once
// What the timeline keeps between frames beside the editor's zoom, scroll and playhead: what lies under the pointer
// (`Target`), the drag under way (`TlDrag`) with its live preview snapshot, the view (`View`) and the hover card's
// values. The operations on them (hit test, click, marquee, update, finish) are in
// "kavro_editor/editor/timeline/widget.h" and the hover card's in "kavro_editor/editor/timeline/hover_card.h"; this
// header only holds the values, so that the panels' and the editor's state can keep them without reaching either.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/timeline/geometry.h"
#include "kavro_core/timeline/track_marks.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/screen_tab/zoom_blocks.h"
#include "kavro_editor/editor/timeline/heads.h"
#include "kavro_editor/editor/timeline/keyframes.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::timeline::drag {

/// Which edge of a clip; none means its body.
enum class Edge : std::uint8_t { Start, End };

/// What lies under the pointer.
struct Target {
    enum class Kind : std::uint8_t {
        Cut,
        CutEnd,
        CutStart,
        Layer,
        Music,
        Effect,
        Marker,
        Caption,
        Transition,
        TransitionEdge,
        Voiceover
    };
    Kind kind = Kind::Cut;
    std::size_t index = 0;     ///< cut or caption page
    std::string id;            ///< layer, music clip, effect clip or marker
    std::optional<Edge> edge;  ///< layers, music and effect clips

    [[nodiscard]] bool is_edge() const {
        return kind == Kind::CutEnd || kind == Kind::CutStart || kind == Kind::TransitionEdge ||
               ((kind == Kind::Layer || kind == Kind::Music || kind == Kind::Effect) && edge.has_value());
    }
    bool operator==(const Target&) const = default;
};

/// A main-track position a cut would move to, with the pointer time it was worked out for.
struct Landing {
    std::size_t cut = 0;
    double time = 0;
};

/// The drag under way. The project is not touched until the drop; `preview` is what it would become.
struct TlDrag {
    std::optional<std::uint64_t> lane;
    std::optional<double> snap;
    std::optional<Landing> landing;
    std::optional<std::uint64_t> new_lane;
    std::optional<edit::Snapshot> preview;
    Target target;
    double grab = 0;   ///< pointer time at the press minus the target's start
    double shown = 0;  ///< the dragged edge's or start's new time
    double start = 0;  ///< the target's start when the drag began
    bool moved = false;
    bool lifted = false;
    bool copy = false;
};

/// A press under way on the lanes: where (screen points) and what it pressed.
struct Press {
    float x = 0;
    float y = 0;
    std::optional<Target> target;
};

/// A marquee under way: its corners in content coordinates and the pick to add to.
struct Marquee {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    std::optional<edit::Pick> base;
};

}  // namespace kavro_editor::editor::timeline::drag

namespace kavro_editor::editor::timeline::hover_card {

/// Seconds of rest before the card shows, and after its hiding within which the next cut shows it at once.
inline constexpr double REST = 0.15;
inline constexpr double AGAIN = 0.3;

/// What the pointer rests on: a cut of the main track or a page of the caption row, by index.
struct Hovered {
    enum class Kind : std::uint8_t { Cut, Caption };
    Kind kind = Kind::Cut;
    std::size_t index = 0;
    bool operator==(const Hovered&) const = default;
};

/// What the card keeps between frames; times are the toolkit's input clock, seconds.
struct HoverCard {
    std::optional<Hovered> target;  ///< what the pointer rests on
    double since = 0;
    std::optional<double> hidden_at;
    bool shown = false;
};

}  // namespace kavro_editor::editor::timeline::hover_card

namespace kavro_editor::editor::timeline {

/// The timeline view state kept between frames beside the editor's zoom, scroll and playhead.
struct View {
    double scroll_y = 0;
    std::optional<double> fitted_scale;
    double fitted_duration = 0;
    double fitted_width = 0;  ///< the lanes' width in points when the fit was made
    double previous_playhead_x = 0;
    bool jumped = false;  ///< play started at a new place; the view may jump to it
    std::optional<std::size_t> hover_join;
    std::optional<drag::Press> press;
    double playhead_at_press = 0;
    std::optional<drag::Marquee> marquee;
    std::optional<std::string> open_compound;  ///< the compound clip whose inside the timeline shows
    /// Where the toolbar's voiceover button was last drawn: the voiceover recorder's panel opens above it.
    std::optional<ui::Rect> recorder_button;
    /// The frame time under the pointer while the preview axis is on; the player shows that frame instead of the
    /// playhead's. None while the pointer is off the lanes, a button is held, a drag runs or the player plays.
    std::optional<double> hover_time;
    /// The open preview-axis menu's anchor, screen points.
    std::optional<std::pair<float, float>> axis_menu;
    /// The open linkage menu's anchor, screen points.
    std::optional<std::pair<float, float>> link_menu;
    bool link_window = false;  ///< the linkage settings window is open
    /// The lanes rectangle, origin and lane geometry of the last frame (the next frame's hover reads them).
    struct Last {
        ui::Rect lanes;
        std::pair<float, float> origin{0, 0};
        kavro_core::timeline::geometry::LaneLayout layout;
    };
    std::optional<Last> last;
    /// What the lanes were drawn from and the scene built from it in an earlier frame, taken again while nothing
    /// it was built from changed (an idle frame walks no list of the project). Kept by the timeline's frame.
    struct Drawn;
    std::shared_ptr<Drawn> drawn;
    /// What the lanes read of the cuts' kept keys (gaps, transitions, compound clips), for the last few lists of
    /// cuts drawn, newest first: a list drawn again, or one an edit made from the newest, reads no cut or only those
    /// the edit touched. The opening's job hands in those of the project it opened. Kept by the timeline's frame.
    std::vector<kavro_core::timeline::scene::ListMarks> marks;
    /// The keyframe diamonds, key lanes, ease menu and curve editor.
    keyframes::KeysUi keys;
    /// The zoom blocks of the screen recordings: their drag and menu.
    screen_tab::ZoomBlocksUi zoom_blocks;
    /// The track heads' drag and options popup.
    heads::HeadsUi heads;
    /// The card of the cut the pointer rests on.
    hover_card::HoverCard hover_card;
};

}  // namespace kavro_editor::editor::timeline
