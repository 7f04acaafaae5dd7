#pragma once
// Cuts a window to the camera bubble's shape on X11 (the shape extension); elsewhere the window stays square.

#include <utility>
#include <vector>

struct SDL_Window;

namespace kavro_os::window {

/// Sets `window`'s outline to the rows given (one [first, second) column span per row, in pixels); false when
/// the window isn't an X11 one or the server has no shape extension.
bool shape_window(SDL_Window* window, const std::vector<std::pair<int, int>>& rows);

}  // namespace kavro_os::window
