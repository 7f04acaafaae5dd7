// Voice isolation: a stereo sound at 44,100 Hz split into its voice and everything behind it by the on-device
// source-separation network. The network sees 7.8 s windows that overlap by a quarter; each window's four stems
// (the voice is the fourth, the first three make the background) are blended back with triangular weights. The
// network is kept as "htdemucs_fp16weights.onnx" in the "htdemucs" folder of the data folder's models folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_speech/error.h"
#include "kavro_speech/runtime.h"

namespace kavro_speech::isolate {

/// Samples of one window (7.8 s at 44,100 Hz), the step between window starts (three quarters of a window) and the
/// number of stem values the network gives per window (four stems of two channels).
inline constexpr std::size_t WINDOW = 343'980;
inline constexpr std::size_t HOP = 257'985;
inline constexpr std::size_t STEM_VALUES = 4 * 2 * WINDOW;  // 2,751,840
inline constexpr std::uint32_t RATE = 44'100;

inline constexpr std::string_view MODEL_FOLDER = "htdemucs";
inline constexpr std::string_view MODEL_FILE = "htdemucs_fp16weights.onnx";

/// Where the network is kept under `data_folder`.
[[nodiscard]] std::filesystem::path model_path(const std::filesystem::path& data_folder);

/// Why a separation gave nothing: the network failed (with the runtime's or our text), or the stop flag was set.
struct IsolateError {
    enum class Kind : std::uint8_t { Model, Stopped };
    Kind kind = Kind::Model;
    std::string text;  ///< empty for `Stopped`
    bool operator==(const IsolateError&) const = default;
};

/// Two channels of 32-bit float samples, left then right, of equal length.
using Stereo = std::pair<std::vector<float>, std::vector<float>>;

/// The separated sound: the voice, and the rest.
struct Separated {
    Stereo voice;
    Stereo background;
};

/// One session on the separation network; used by one thread at a time and kept for the length of one job.
class Isolator {
  public:
    /// Opens the network at `path` preferring the processor, on the online cores (at most 8); the runtime's text.
    [[nodiscard]] static tl::expected<Isolator, SpeechError> load(const std::filesystem::path& path);

    /// Wraps a network opened elsewhere (tests).
    explicit Isolator(Model model) : model_(std::move(model)) {}

    /// Runs one window: at most `WINDOW` samples per channel (fewer are padded with zeros). The `STEM_VALUES` stem
    /// values laid out stem, channel, sample — stem s, channel c, sample i at (2s + c)·WINDOW + i — or the runtime's
    /// text, or "stems of {n} values" when the network gives another count.
    [[nodiscard]] tl::expected<std::vector<float>, SpeechError> window(std::span<const float> left,
                                                                       std::span<const float> right) const;

    /// Separates the sound (both channels cut to the shorter one). `progress` gets the share of windows done after
    /// each window (1.0 after the last); `stop` is read before every window.
    [[nodiscard]] tl::expected<Separated, IsolateError> isolate(std::span<const float> left,
                                                                std::span<const float> right,
                                                                const std::function<void(double)>& progress,
                                                                const std::atomic<bool>& stop) const;

  private:
    Model model_;
};

}  // namespace kavro_speech::isolate
