#pragma once
// The editor's preview side: the media cache (thumbnails, peaks, web pictures) and the preview player. Until the
// player is built these hold their state only: no decoder and no worker is started, and nothing is drawn.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/timeline/scene.h"

namespace kavro_editor::editor {

/// The editor's media cache. Thumbnails are not made yet.
class EditorMedia {
  public:
    /// Whether a thumbnail texture for the source is ready; never in this build.
    [[nodiscard]] bool has_thumb(std::string_view) const { return false; }
};

/// A picture of the current frame asked to be saved: PNG bytes and a suggested file name.
struct FramePicture {
    std::vector<unsigned char> png;
    std::string name;
};

/// The preview player. No renderer yet: it keeps only the frame-picture request.
struct Player {
    std::optional<FramePicture> frame_picture;
};

/// The player's own view state: the full-screen handshake with the window.
struct PlayerUi {
    bool full_screen_wanted = false;  ///< the user asked for the full-screen view
    bool full_screen_active = false;  ///< the window was told to go full screen
    bool full_screen_seen = false;    ///< since then the window reported being full screen
};

}  // namespace kavro_editor::editor
