// The error of text and drawing surfaces: a font that cannot be read, a canvas that cannot be made.
#pragma once

#include <string>

namespace kavro_text {

/// One plain sentence for the user, or a font reader's short reason ("head: missing table").
struct TextError {
    std::string message;
    bool operator==(const TextError&) const = default;
};

}  // namespace kavro_text
