// The letter-recognising speech model that word timing runs on: one session on a CTC network for English letters
// (32 columns per 20 ms frame), fed normalised 16 kHz windows.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kavro_speech/error.h"

#include <tl/expected.hpp>

#include "kavro_speech/runtime.h"

namespace kavro_speech::wav2vec2 {

/// One session, owned by its host and used by one caller at a time.
class Wav2Vec2 {
  public:
    /// Opens the network file in the process's runtime environment, with one thread per core up to 8. The
    /// environment's or the runtime's error text.
    [[nodiscard]] static tl::expected<Wav2Vec2, SpeechError> load(const std::filesystem::path& path);

    /// The logits of one window (frames × 32 values in the network's order) and the frame count, or the runtime's
    /// text.
    [[nodiscard]] tl::expected<std::pair<std::vector<float>, std::size_t>, SpeechError> run(
        std::span<const float> window) const;

  private:
    explicit Wav2Vec2(Model model) : model_(std::move(model)) {}
    Model model_;
};

}  // namespace kavro_speech::wav2vec2
