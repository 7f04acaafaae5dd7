#include "kavro_core/sound/clean.h"

#include <array>

namespace kavro_core::sound::clean {

namespace {

constexpr std::array<std::string_view, 12> KEYS = {"eq",    "graphicEq", "lowCut",  "highCut",    "denoise", "dehum",
                                                   "deess", "dereverb",  "declick", "compressor", "gate",    "limiter"};

}  // namespace

std::optional<CleanKind> CleanKind::of(std::string_view key) {
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (KEYS[i] == key) return CleanKind{static_cast<Value>(i)};
    }
    return std::nullopt;
}

}  // namespace kavro_core::sound::clean
