// Person cut-out: each pixel's alpha multiplied by how much it belongs to a person, in place (no pixel is removed).
// The fast segmenter works on a fixed 256 × 144 grid; the better matter runs the downloaded matting network with the
// short side at most 512, gated by the segmenter's mask. Both are opened once per process and shared behind locks;
// any thread that composes frames may cut out at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_speech/error.h"
#include "kavro_speech/runtime.h"

namespace kavro_speech::segment {

/// The segmenter's grid: 144 rows of 256 values.
inline constexpr std::uint32_t MASK_W = 256;
inline constexpr std::uint32_t MASK_H = 144;
inline constexpr std::size_t MASK_CELLS = std::size_t{MASK_W} * MASK_H;

/// Where the fast segmenter's network is kept under the data folder's models folder. This build carries no copy of
/// it: the file is the one put there.
inline constexpr std::string_view SEGMENT_FOLDER = "segment";
inline constexpr std::string_view SEGMENT_FILE = "person_segmentation.onnx";
/// Where the better matting network is kept once downloaded.
inline constexpr std::string_view MATTE_FOLDER = "modnet";
inline constexpr std::string_view MATTE_FILE = "modnet.onnx";

[[nodiscard]] std::filesystem::path segment_model_path(const std::filesystem::path& data_folder);
[[nodiscard]] std::filesystem::path matte_model_path(const std::filesystem::path& data_folder);

/// A grid of `MASK_CELLS` values from 0 to 1, row by row.
using Mask = std::vector<float>;

/// The bilinear value of a `grid_w` × `grid_h` grid at the centre of pixel (x, y) of a `width` × `height` picture.
[[nodiscard]] float sample(std::span<const float> grid, std::uint32_t grid_w, std::uint32_t grid_h, std::uint32_t x,
                           std::uint32_t y, std::uint32_t width, std::uint32_t height);

/// The gate of a mask: the largest value within `radius` cells, eased from 0 at 0.15 to 1 at 0.5.
[[nodiscard]] Mask gate_of(std::span<const float> mask, int radius);

/// The fast person segmenter: input "input_1" [1, 144, 256, 3] (red, green, blue from 0 to 1), output
/// "segment_back" [1, 144, 256, 1].
class Segmenter {
  public:
    /// Opens the network at `path` (2 threads); the runtime's text, or where the file goes when it is missing.
    [[nodiscard]] static tl::expected<Segmenter, SpeechError> load(const std::filesystem::path& path);
    explicit Segmenter(Model model) : model_(std::move(model)) {}

    /// The mask of an RGBA picture: "an empty picture" for zero sides or a short buffer.
    [[nodiscard]] tl::expected<Mask, SpeechError> small_mask(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                             std::uint32_t height) const;
    /// The mask of the 256 × 144 picture in the network's input layout: "a picture of the wrong size" unless it has
    /// exactly 110,592 values.
    [[nodiscard]] tl::expected<Mask, SpeechError> mask(std::span<const float> planes) const;
    /// Cuts the picture out in place by its mask.
    [[nodiscard]] tl::expected<void, SpeechError> cut_out(std::span<std::uint8_t> rgba, std::uint32_t width,
                                                          std::uint32_t height) const;

  private:
    Model model_;
};

/// The better matter: the matting network's first input [1, 3, th, tw] (planes from −1 to 1) and first output (a
/// matte from 0 to 1, th·tw values or more).
class Matter {
  public:
    /// Opens the network at `path` preferring the processor, one core left free (1 to 6 threads); "no input" or
    /// "no output" for a network without them.
    [[nodiscard]] static tl::expected<Matter, SpeechError> load(const std::filesystem::path& path);

    /// The network's picture size for a `width` × `height` picture: the short side 512 (kept when it is already at
    /// most 512 and the long side at least 512), each side rounded down to a multiple of 32, at least 32.
    [[nodiscard]] static std::pair<std::uint32_t, std::uint32_t> model_size(std::uint32_t width, std::uint32_t height);

    /// Cuts the picture out in place by its matte, times `gate` (a 256 × 144 grid) when given.
    [[nodiscard]] tl::expected<void, SpeechError> cut_out(std::span<std::uint8_t> rgba, std::uint32_t width,
                                                          std::uint32_t height, const std::optional<Mask>& gate) const;

  private:
    Matter(Model model, std::string input, std::string output)
        : model_(std::move(model)), input_(std::move(input)), output_(std::move(output)) {}
    Model model_;
    std::string input_;
    std::string output_;
};

/// Names the fast segmenter's file; read at the first cut-out of the process (which loads it once, never again).
void set_segment_model(const std::filesystem::path& path);
/// Names the better matting network's file, replacing any earlier one; a matter already loaded stays.
void set_matte_model(const std::filesystem::path& path);

/// The fast cut-out through the process's segmenter; false, with the picture unchanged, when it is not there or
/// fails.
[[nodiscard]] bool cut_out(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
/// The better cut-out through the process's matter, gated by the segmenter's mask when it is there; false, with
/// the picture unchanged, without a matting file or when it fails.
[[nodiscard]] bool cut_out_better(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
/// The cut-out of a clip's level: 0 nothing (false), 1 fast, 2 or more better with the fast one when that fails.
/// The renderer's cut-out hook.
[[nodiscard]] bool cut_out_level(std::uint8_t* rgba, std::size_t length, std::uint32_t width, std::uint32_t height,
                                 std::uint8_t level);

}  // namespace kavro_speech::segment
