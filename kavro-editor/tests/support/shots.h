// Pictures of real frames for the smoke tests: an app's frames counted to take one screenshot, and the screenshot
// kept as a PNG and read back by colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>

#include "kavro_os/window.h"

namespace shots {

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
