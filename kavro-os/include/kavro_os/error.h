// The error of a platform layer: a window, its OpenGL context or a sound output that cannot be opened.
#pragma once

#include <string>

namespace kavro_os {

/// One plain sentence for the user.
struct PlatformError {
    std::string message;
    bool operator==(const PlatformError&) const = default;
};

}  // namespace kavro_os
