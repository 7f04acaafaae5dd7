#pragma once
// Structure checks of model files the owner placed by hand, run before a file is handed to the runtime: an ONNX
// model must be a well-formed model message to its last byte, with a graph whose inputs and outputs include the
// ones the caller feeds and reads and whose weights all lie inside the file; a tokenizer file must read as one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavro_speech::model_check {

/// The input an ONNX model is fed and the output that is read from it.
struct OnnxShape {
    std::string_view input;
    std::string_view output;
};

/// None when `bytes` is such a model, else why not (a short phrase).
[[nodiscard]] std::optional<std::string> onnx(std::span<const std::uint8_t> bytes, const OnnxShape& shape);
/// `onnx` of a regular file (mapped, so only the messages' headers are read from disk).
[[nodiscard]] std::optional<std::string> onnx_file(const std::filesystem::path& file, const OnnxShape& shape);
/// None when the file (at most `max_bytes`) reads as a tokenizer, else why not.
[[nodiscard]] std::optional<std::string> tokenizer_file(const std::filesystem::path& file, std::uint64_t max_bytes);

}  // namespace kavro_speech::model_check
