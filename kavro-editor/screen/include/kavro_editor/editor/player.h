#pragma once
// The preview player: the project's picture at the playhead. The UI thread asks for a frame (the newest request
// replaces one not yet taken), a render thread of the player's own plans and draws it through the compositor's frame
// drawer (one decoder per clip file, GPU or CPU drawing), and the next UI frame uploads the result into one
// texture, replaced in place. Drawn frames are kept in a memory-bounded cache, so scrubbing back over frames
// already seen draws nothing, and after an edit only the frames it changed are drawn again. A seek while not playing
// first shows a stand-in, drawn from the nearest pictures ready at once (the key frame before the time, decoded
// alone), until the exact frame is drawn; a newer frame wanted ends the drawing of an older seek's. Nothing here
// decodes or draws on the UI thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/player_frames.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::player_row {

/// The player's own view state: menus, the snapshot request and the full-screen handshake with the window. The
/// clock mode and the preview quality are the editor's (`frames_clock`, `preview_quality`).
struct PlayerUi {
    std::optional<FramePicture> pending_snapshot;  ///< a saved frame waiting to be written out
    bool ratio_menu_open = false;
    ui::Rect ratio_menu_anchor;
    bool quality_menu_open = false;
    ui::Rect quality_menu_anchor;
    bool player_menu_open = false;
    ui::Rect player_menu_anchor;
    bool full_screen_wanted = false;  ///< the user asked for the full-screen view
    bool full_screen_active = false;  ///< the window was told to go full screen
    bool full_screen_seen = false;    ///< since then the window reported being full screen
    bool snapshot_requested = false;  ///< "Snapshot" was pressed; the player saves the frame and clears it
};

}  // namespace kavro_editor::editor::player_row

namespace kavro_editor::editor::player {

namespace detail {
struct PlayerImpl;
}

class Player {
  public:
    Player();
    /// Stops the render thread (a draw in progress is cancelled).
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /// The function the render thread calls when a frame is ready (wakes the UI thread).
    void set_waker(std::function<void()> waker);

    /// The texture holding the last picture; none before the first.
    [[nodiscard]] std::optional<ui::Texture> texture() const;
    /// The pixels now in the texture (straight RGBA) and their size; null before the first picture.
    [[nodiscard]] Pixels shown() const;
    [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> shown_size() const;
    /// The media files the shown frame wanted and could not find.
    [[nodiscard]] const std::vector<std::string>& missing() const;
    /// Frames the render thread drew, and frames shown (uploaded), since the player was made.
    [[nodiscard]] std::uint64_t drawn_count() const;
    [[nodiscard]] std::uint64_t shown_count() const;
    /// Whether the frame last asked for is on screen, no snapshot is waiting and no caption layout is being made
    /// (the frame on screen shows the captions as they were before the last edit until it is done).
    [[nodiscard]] bool settled() const;
    /// Whether the picture on screen stands in for the frame asked (its clips show the nearest pictures that were
    /// ready, the key frame before a seek's time for one) until that frame is drawn.
    [[nodiscard]] bool standing_in() const;
    [[nodiscard]] DrawnFrames& cache();
    /// The scope sample of the last picture drawn while a scope is shown (none while none is), and how many
    /// samples have been kept so far.
    [[nodiscard]] const std::optional<player_tools::ScopeSample>& scope_sample() const;
    [[nodiscard]] std::uint64_t scope_serial() const;
    /// The picture of scope `kind` made from the scope sample on the render thread, when the sample was made while
    /// that scope was shown; null otherwise (the caller works it out from the sample).
    [[nodiscard]] const std::vector<std::uint8_t>* scope_picture(player_tools::ScopeKind kind) const;
    /// The texture holding the scopes panel's picture; none before the first.
    [[nodiscard]] std::optional<ui::Texture> scope_texture() const;
    /// Puts a scope picture (256 × 150 RGBA) into the scope texture, made on first use and then updated in place.
    void show_scope(ui::Gui& gui, const std::vector<std::uint8_t>& picture);
    /// The shown sizes of the layers and cuts in the frames drawn so far, the newest drawing of each winning; the
    /// on-picture handles outline them.
    [[nodiscard]] const handles::DrawnSizes& drawn_sizes() const;

    using Impl = detail::PlayerImpl;
    [[nodiscard]] Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_editor::editor::player

namespace kavro_editor::editor {
using player::Player;
using player_row::PlayerUi;
}  // namespace kavro_editor::editor
