// The stand-in models the build encodes for these tests.
#pragma once

#include <filesystem>
#include <string_view>

namespace kavro_speech::testing {

inline std::filesystem::path test_model(std::string_view name) {
    return std::filesystem::path(KAVRO_SPEECH_TEST_MODELS) / (std::string(name) + ".onnx");
}

}  // namespace kavro_speech::testing
