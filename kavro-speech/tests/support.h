// The stand-in models the build encodes for these tests.
#pragma once

#include <filesystem>
#include <string_view>

#include "kavro_test/paths.h"

namespace kavro_speech::testing {

inline std::filesystem::path test_model(std::string_view name) {
    return std::filesystem::path(kavro_test::paths::SPEECH_MODELS) / (std::string(name) + ".onnx");
}

}  // namespace kavro_speech::testing
