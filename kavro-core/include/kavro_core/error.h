// The error of the model's own operations outside the project store: a document refused, a preset folder or
// brand kit that cannot be written.
#pragma once

#include <string>

namespace kavro_core {

/// One plain sentence for the user.
struct CoreError {
    std::string message;
    bool operator==(const CoreError&) const = default;
};

}  // namespace kavro_core
