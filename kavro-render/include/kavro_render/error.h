// The error of drawing: a device that cannot be made or was lost, a frame that cannot be drawn, a shader that
// does not compile.
#pragma once

#include <string>

namespace kavro_render {

/// One plain sentence for the user (or, for a shader, the compiler's first lines).
struct RenderError {
    std::string message;
    bool operator==(const RenderError&) const = default;
};

}  // namespace kavro_render
