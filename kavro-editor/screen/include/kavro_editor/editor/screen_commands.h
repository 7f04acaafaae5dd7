#pragma once
// The commands of the editor screen: play and the shuttle, the timeline's zoom and rows, the player's zoom and
// rulers, the side tabs, the context menu and Escape. They join the session's editing commands in the editor's
// one command table, as closures over the parts of the screen they act on.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "kavro_editor/editor/clip_tools.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/timelines.h"

namespace kavro_editor::editor {
class Playback;
struct LayerDrag;
struct MediaDrag;
struct SoundDrag;
struct TransitionDrag;
struct BinUi;
struct StickersUi;
struct ToolsUi;
namespace timeline {
struct View;
namespace drag {
struct TlDrag;
}
}  // namespace timeline
namespace details {
struct DetailsUi;
}
namespace captions {
struct CaptionsUi;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::screen_commands {

/// What the commands ask of the editor screen itself.
struct Services {
    std::function<void()> play_pause;       ///< the play button: pauses while playing, else plays
    std::function<void()> shuttle_forward;  ///< the forward shuttle: plays at 1×, or steps up while playing
    std::function<void(double)> zoom_to;    ///< sets the timeline zoom (points a second), the playhead kept in view
    std::function<double()> fit;            ///< zooms the whole video into the timeline's width
    /// Opens the context menu of the pick at (x, y), ignoring presses older than `now` (the toolkit's seconds).
    std::function<void(float x, float y, double now)> open_menu;
    std::function<void(std::string)> open_link;  ///< opens the "Clip from a link" card with a link text
};

/// What the screen's commands act on: the session and playback, the timeline view, the player's tools, the side
/// tabs and the panels they open. Every reference outlives the command table.
struct Parts {
    Session& session;
    Playback& playback;
    Services services;
    double& shuttle;                              ///< the shuttle speed: below 0 backwards, 0 none
    std::optional<edit::Instant>& reverse_clock;  ///< backwards play's clock, while it runs
    const std::uint32_t& many_frames;             ///< frames of one many-frames step (edit settings)
    bool& looping;
    bool& key_lanes;     ///< the keyframe lanes shown in the timeline
    const double& zoom;  ///< the timeline zoom (points a second)
    std::uint8_t& left_tab;
    timeline::View& timeline_view;
    std::optional<timeline::drag::TlDrag>& timeline_drag;
    std::optional<LayerDrag>& layer_drag;
    std::optional<MediaDrag>& media_drag;  ///< a picture or clip carried from the bin or a tab
    std::optional<SoundDrag>& sound_drag;  ///< a sound carried towards the music lanes
    std::optional<TransitionDrag>& transition_drag;
    BinUi& bin;      ///< the bin's own drag of an item or folder
    ToolsUi& tools;  ///< the player's zoom, pan and rulers
    StickersUi& stickers;
    details::DetailsUi& details;
    captions::CaptionsUi& captions;
    std::optional<std::filesystem::path>& reveal_request;  ///< a file to show in the system's file manager
    demos::Demos demos;
    timelines::Parts timelines;
    clip_tools::Parts clip_tools;
};

/// Adds the screen's commands to `table`; they act on `parts`, whose references must outlive the table.
void add(commands::Table& table, const Parts& parts);

}  // namespace kavro_editor::editor::screen_commands
