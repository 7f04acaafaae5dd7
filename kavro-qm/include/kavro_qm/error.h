#pragma once
// The error of the effect engine's steps that can fail: one plain sentence naming what could not be used.

#include <string>

namespace kavro_qm {

struct QmError {
    std::string message;
    bool operator==(const QmError&) const = default;
};

}  // namespace kavro_qm
