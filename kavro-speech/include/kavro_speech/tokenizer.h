// A reader of model-hub tokenizer files ("tokenizer.json") for byte-pair-encoding models: the file's normaliser,
// pre-tokeniser, merges (with byte fallback) and special-token template, enough to give a text model the ids it
// was trained on. Padding and truncation in the file are not applied: the caller pads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_speech/error.h"

#include <tl/expected.hpp>

namespace kavro_speech::tokenizer {

class Tokenizer {
  public:
    /// Reads the file's text. Fails with one sentence for JSON that does not read or for a normaliser,
    /// pre-tokeniser, model or template of a kind this reader does not know.
    [[nodiscard]] static tl::expected<Tokenizer, SpeechError> from_json(std::string_view text);

    Tokenizer(Tokenizer&&) noexcept;
    Tokenizer& operator=(Tokenizer&&) noexcept;
    ~Tokenizer();

    /// The ids of `text`, with the template's special tokens around them.
    [[nodiscard]] tl::expected<std::vector<std::int64_t>, SpeechError> encode(std::string_view text) const;

    struct Impl;

  private:
    explicit Tokenizer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_speech::tokenizer
