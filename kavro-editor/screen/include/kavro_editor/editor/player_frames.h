#pragma once
// The player's drawn-frame cache and its frame arithmetic: the preview's and the drawing's sizes, the frame shown at
// a time, and the name and PNG a snapshot of the picture is written with. Values only: nothing here draws.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/edit/editing.h"

namespace kavro_editor::editor::player_row {

/// A picture of the current frame asked to be saved: PNG bytes and a suggested file name.
struct FramePicture {
    std::vector<unsigned char> png;
    std::string name;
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

/// The file name of a saved frame: the project name with only letters, digits, spaces and "()-._" kept (other runs
/// become one "_"), trimmed, "Kavro" when empty, then the frame timecode with "-" between its fields, ".png".
[[nodiscard]] std::string snapshot_name(std::string_view project_name, unsigned fps, double seconds);

/// Straight-alpha RGBA as PNG bytes; empty when it cannot be encoded.
[[nodiscard]] std::vector<unsigned char> png_of(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                                std::uint32_t height);

}  // namespace kavro_editor::editor::player

namespace kavro_editor::editor {
using player_row::FramePicture;
}  // namespace kavro_editor::editor
