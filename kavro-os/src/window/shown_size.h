#pragma once
// The size a window really has on the screen. SDL takes a full-screen request as granted and reports the
// screen's size from then on, even where the window manager refused it or there is none (the window keeps its
// size): laying a frame out by that size would clip it and move every pointer hit away from what is shown.

#include <optional>
#include <utility>

struct SDL_Window;

namespace kavro_os::window {

/// The pixels of `window`'s drawing surface as the window system holds them: the X window's own size, or the
/// offscreen driver's surface (which `window`'s OpenGL context must be current on); none where neither says.
[[nodiscard]] std::optional<std::pair<int, int>> shown_size(SDL_Window* window);

}  // namespace kavro_os::window
