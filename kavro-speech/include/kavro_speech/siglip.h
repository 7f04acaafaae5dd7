// Picture–text matching on this computer: a picture and a text each become a unit vector (a vision and a text
// network from one model folder, with the folder's tokenizer), their dot product says how well the picture shows
// the text, and the picture's likeness to kinds of junk picture (bokeh, flares, lettering, renders …) against
// ordinary photographs says whether it is junk. Used by one thread at a time: the caller holds a mutex.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_speech/error.h"

#include <tl/expected.hpp>

namespace kavro_speech::siglip {

/// A picture for the check is this many pixels wide and tall, RGBA.
inline constexpr std::size_t SIDE = 224;
inline constexpr std::size_t PICTURE_BYTES = SIDE * SIDE * 4;
/// The text network's input length in tokens.
inline constexpr std::size_t TOKENS = 64;
/// Texts whose vectors are kept; a new text beyond this empties the cache.
inline constexpr std::size_t TEXT_CACHE = 500;

/// The junk pictures the check knows: (label, prompt).
extern const std::array<std::pair<std::string_view, std::string_view>, 8> JUNK_PROMPTS;
/// Ordinary photographs the junk is measured against.
extern const std::array<std::string_view, 6> SUBJECT_PROMPTS;

struct Score {
    float similarity = 0;   ///< the dot product of the picture's and the text's vectors, −1 to 1
    float junk_margin = 0;  ///< best junk likeness minus best ordinary likeness
    std::string junk_label;
};

/// folder/name when that is a regular file, else folder/"onnx"/name.
[[nodiscard]] std::filesystem::path file_in(const std::filesystem::path& folder, std::string_view name);
/// The three planes (red, green, blue) of a 224 × 224 RGBA picture, each byte / 127.5 − 1.
[[nodiscard]] std::vector<float> pixel_planes(std::span<const std::uint8_t> rgba);
/// The first 64 ids, padded with `pad` to 64.
[[nodiscard]] std::vector<std::int64_t> pad_with(std::span<const std::int64_t> ids, std::int64_t pad);

class Siglip {
  public:
    /// Loads the tokenizer and both networks from `folder` and embeds the junk and subject prompts. The newer
    /// generation ("vision_model_fp16.onnx") is used when present, else "vision_model_quantized.onnx".
    [[nodiscard]] static tl::expected<Siglip, SpeechError> load(const std::filesystem::path& folder);

    Siglip(Siglip&&) noexcept;
    Siglip& operator=(Siglip&&) noexcept;
    ~Siglip();

    /// Whether this is the newer model generation (texts lowercased, padded with 0).
    [[nodiscard]] bool second_generation() const;
    /// The match of a 224 × 224 RGBA picture (200,704 bytes) and a text.
    [[nodiscard]] tl::expected<Score, SpeechError> score(std::span<const std::uint8_t> rgba, const std::string& text);
    /// The text's vector, kept for the next 500 distinct texts.
    [[nodiscard]] tl::expected<std::vector<float>, SpeechError> text_vector(const std::string& text);
    [[nodiscard]] tl::expected<std::vector<float>, SpeechError> picture_vector(std::span<const std::uint8_t> rgba);
    /// The text's vector, not kept.
    [[nodiscard]] tl::expected<std::vector<float>, SpeechError> embed_text(const std::string& text);
    /// (junk margin, junk label) of a picture vector.
    [[nodiscard]] std::pair<float, std::string> junk_of(std::span<const float> picture) const;
    [[nodiscard]] tl::expected<std::vector<std::int64_t>, SpeechError> token_ids(const std::string& text) const;
    /// The number of texts kept.
    [[nodiscard]] std::size_t cached_texts() const;

    struct Impl;

  private:
    explicit Siglip(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_speech::siglip
