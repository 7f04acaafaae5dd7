// Pictures of real frames for the smoke tests: an app's frames counted to take one screenshot, and the screenshot
// kept as a PNG and read back by colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>

#include "kavro_os/window.h"

namespace shots {

/// The window a screenshot is taken in: "Kavro", `width` × `height` and no smaller than `min_width` ×
/// `min_height`; by default the editor's 1280 × 800, no smaller than 640 × 400.
inline kavro_os::window::Options shot_window(int width = 1280, int height = 800, int min_width = 640,
                                             int min_height = 400) {
    kavro_os::window::Options options;
    options.title = "Kavro";
    options.width = width;
    options.height = height;
    options.min_width = min_width;
    options.min_height = min_height;
    return options;
}

/// Counts an app's frames: asks for a screenshot of the third into `shot` and closes the window after the fourth.
class Camera {
  public:
    explicit Camera(kavro_os::window::Image& shot) : shot_(shot) {}
    /// Called at the end of each frame.
    void after_frame(kavro_os::window::Context& ctx);

  private:
    kavro_os::window::Image& shot_;
    int frames_ = 0;
};

/// The shot written to `png` and read back, its pixels counted by colour (0xRRGGBB); empty when either fails.
[[nodiscard]] std::map<std::uint32_t, std::size_t> colours_through_png(const kavro_os::window::Image& shot,
                                                                       const std::filesystem::path& png);

}  // namespace shots
