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

#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::player_row {

/// A picture of the current frame asked to be saved: PNG bytes and a suggested file name.
struct FramePicture {
    std::vector<unsigned char> png;
    std::string name;
};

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

/// Pixels of a drawn frame: width × height × 4 bytes of straight-alpha RGBA, rows from the top.
using Pixels = std::shared_ptr<const std::vector<std::uint8_t>>;

/// Drawn frames by frame key, least recently used first out, within a byte budget.
class DrawnFrames {
  public:
    /// The pixels of a key, marking them used; null on a miss.
    [[nodiscard]] Pixels get(std::uint64_t key);
    /// Keeps a frame; pixels kept under another key move to this one. A budget of 0, or a frame larger than the
    /// whole budget, empties the cache instead; otherwise the least recently used frames go until the cache fits
    /// the budget.
    void put(std::uint64_t key, Pixels pixels, std::size_t budget);
    [[nodiscard]] std::size_t bytes() const { return bytes_; }
    [[nodiscard]] std::size_t size() const { return frames_.size(); }
    [[nodiscard]] std::uint64_t hits() const { return hits_; }

  private:
    struct Entry {
        Pixels pixels;
        std::uint64_t tick = 0;
    };
    std::map<std::uint64_t, Entry> frames_;
    std::size_t bytes_ = 0;
    std::uint64_t tick_ = 0;
    std::uint64_t hits_ = 0;
};

/// The render size of the preview at a quality (0 full … 3 low) for a frame shape text: the short side 1080,
/// 540, 360 or 270 pixels, the long side even.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> preview_dims(std::string_view frame, std::uint8_t quality);

/// The size a picture of `w` × `h` points is drawn at, `ppp` pixels per point: its size on screen (at most 1920
/// pixels on the long side, at least 2 each way; the largest size of exactly the preview's shape inside it when
/// that is within 2 % of it) unless the preview size is smaller either way.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> render_size(float w, float h, float ppp,
                                                                  std::pair<std::uint32_t, std::uint32_t> preview);

/// How long edits of one gesture (a slider held, a box dragged) must pause before it counts as let go.
inline constexpr std::chrono::milliseconds DRAG_QUIET{250};

/// While a gesture of the editing record `editing` goes on at `now` (its edits merge into one step and the last
/// one came less than `DRAG_QUIET` ago), the time left until it counts as let go; none otherwise. The preview is
/// drawn at `drag_size` meanwhile, so that it follows the drag within a frame on a software GPU, and at its full
/// size once the gesture pauses.
[[nodiscard]] std::optional<std::chrono::milliseconds> drag_left(const edit::Editing& editing,
                                                                 std::chrono::steady_clock::time_point now);

/// The size the preview is drawn at during a gesture: half its size each way, at least 2 pixels.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> drag_size(std::pair<std::uint32_t, std::uint32_t> size);

/// The frame shown at `t` seconds at `fps` in a project of `duration` seconds: never before 0 nor past the last.
[[nodiscard]] std::int64_t frame_at(double t, double fps, double duration);

/// The file name of a saved frame: the project name with only letters, digits, spaces and "()-._" kept (other runs
/// become one "_"), trimmed, "Kavro" when empty, then the frame timecode with "-" between its fields, ".png".
[[nodiscard]] std::string snapshot_name(std::string_view project_name, unsigned fps, double seconds);

/// Straight-alpha RGBA as PNG bytes; empty when it cannot be encoded.
[[nodiscard]] std::vector<unsigned char> png_of(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                                std::uint32_t height);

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
    /// Whether the frame last asked for is on screen and no snapshot is waiting.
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

    struct Impl;
    [[nodiscard]] Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_editor::editor::player

namespace kavro_editor::editor {
using player::Player;
using player_row::FramePicture;
using player_row::PlayerUi;
}  // namespace kavro_editor::editor
