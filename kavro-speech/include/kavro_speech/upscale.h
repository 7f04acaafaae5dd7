// Super-resolution: single RGBA frames made four times larger in each direction by the on-device upscaling
// network, in overlapping tiles. The network is kept as "real_esrgan_general_x4v3.onnx" in the "esrgan" folder of
// the data folder's models folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_speech/error.h"
#include "kavro_speech/runtime.h"

namespace kavro_speech::upscale {

/// Source pixels a tile covers on each side, the margin the network also sees around it, and the network's input and
/// output sides.
inline constexpr std::uint32_t TILE = 112;
inline constexpr std::uint32_t MARGIN = 8;
inline constexpr std::uint32_t IN_SIDE = TILE + 2 * MARGIN;  // 128
inline constexpr std::uint32_t OUT_SIDE = 4 * IN_SIDE;       // 512

inline constexpr std::string_view MODEL_FOLDER = "esrgan";
inline constexpr std::string_view MODEL_FILE = "real_esrgan_general_x4v3.onnx";

/// Where the network is kept under `data_folder`.
[[nodiscard]] std::filesystem::path model_path(const std::filesystem::path& data_folder);

/// One session on the upscaling network; used by one thread at a time, kept for the length of one job.
class Upscaler {
  public:
    /// Opens the network kept under `data_folder` (its folder is made when missing; a leftover
    /// "real_esrgan_general_x4v3.data" beside it is removed), at maximum performance, and once more preferring the
    /// processor when that fails. The I/O error's or the runtime's text, or the sentence naming where the file goes
    /// when it is not there.
    [[nodiscard]] static tl::expected<Upscaler, SpeechError> load(const std::filesystem::path& data_folder);

    /// Wraps a network opened elsewhere (tests and the self check).
    explicit Upscaler(Model model) : model_(std::move(model)) {}

    /// The frame `rgba` of `width` × `height` pixels at four times each side, fully opaque; "an empty frame" for
    /// zero sides or a short buffer, or the runtime's text.
    [[nodiscard]] tl::expected<std::vector<std::uint8_t>, SpeechError> frame(std::span<const std::uint8_t> rgba,
                                                                             std::uint32_t width,
                                                                             std::uint32_t height) const;

  private:
    Model model_;
};

}  // namespace kavro_speech::upscale
