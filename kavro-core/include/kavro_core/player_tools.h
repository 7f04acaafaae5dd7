#pragma once
// The arithmetic behind the player's tools: sound meters with peak hold and clip lights, the peak levels of the
// sound being played, the counts of the vectorscope and the waveform scope over a preview picture, and the limit on
// panning a zoomed preview. Every function is pure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kavro_core::player_tools {

inline constexpr double METER_FLOOR_DB = -60;
inline constexpr double METER_FALL_DB_PER_SECOND = 20;
inline constexpr double PEAK_HOLD_MS = 1500;
/// −0.5 dBFS as a linear amplitude: a sample at or above it lights the clip light.
inline constexpr double CLIP_LEVEL = 0.9440608762859234;

/// The meter of one output, one entry per channel in every list. Levels and peaks never go below the floor.
struct MeterState {
    std::optional<double> at;  ///< time of the last step, in milliseconds
    std::vector<double> levels;
    std::vector<double> peaks;
    std::vector<double> peak_at;
    std::vector<bool> clips;
    bool operator==(const MeterState&) const = default;
};

/// A meter of `channels` channels at the floor, with no step taken and every clip light off.
[[nodiscard]] MeterState empty_meter(std::size_t channels);
/// The meter after one step: `peaks` holds a linear sample peak per channel (the last one serves the channels past
/// it; none reads as silence), `now` is in milliseconds. Levels rise at once and fall at 20 dB per second; a peak is
/// held for 1.5 s; a clip light stays on until cleared.
[[nodiscard]] MeterState step_meter(const MeterState& state, std::span<const double> peaks, double now);
/// The same meter with every clip light off.
[[nodiscard]] MeterState cleared_clip(MeterState state);

/// The largest absolute sample of each channel in the `window` seconds before `t`, at `rate` samples a second.
[[nodiscard]] std::vector<double> peaks_at(std::span<const std::span<const float>> channels, double t, double window,
                                           double rate);

/// Cells of the vectorscope's grid: 128 × 128, row by row.
inline constexpr std::size_t VECTORSCOPE_SIDE = 128;
/// Luma levels of a waveform column.
inline constexpr std::size_t WAVEFORM_LEVELS = 256;

/// The luma level 0–255 of a pixel's bytes (Rec. 709 weights on the stored values).
[[nodiscard]] std::uint8_t luma_level(std::uint8_t r, std::uint8_t g, std::uint8_t b);
/// The vectorscope cell (column, row) of a pixel's bytes: blue difference to the right, red difference upwards.
[[nodiscard]] std::pair<std::size_t, std::size_t> vectorscope_cell(std::uint8_t r, std::uint8_t g, std::uint8_t b);

/// The 128 × 128 vectorscope counts of a `width` × `height` RGBA picture (alpha ignored).
[[nodiscard]] std::vector<std::uint32_t> vectorscope(std::span<const std::uint8_t> pixels, std::size_t width,
                                                     std::size_t height);
/// The `columns` × 256 waveform counts of a `width` × `height` RGBA picture: entry column × 256 + luma level. Reads
/// no further than the pixel data holds.
[[nodiscard]] std::vector<std::uint32_t> waveform(std::span<const std::uint8_t> pixels, std::size_t width,
                                                  std::size_t height, std::size_t columns);

/// The pan of a preview zoomed `zoom` times, `width` × `height` points large: none at zoom 1 or less, else at most
/// half the zoomed size either way.
[[nodiscard]] std::pair<double, double> clamp_pan(double pan_x, double pan_y, double zoom, double width, double height);

/// The smallest and largest player zoom (1 fits the picture to the player).
inline constexpr double MIN_PLAYER_ZOOM = 0.25;
inline constexpr double MAX_PLAYER_ZOOM = 8;

/// A preview zoom and its pan (points from the fitted position).
struct ZoomPan {
    double zoom = 1;
    double pan_x = 0;
    double pan_y = 0;
    bool operator==(const ZoomPan&) const = default;
};
/// `from` zoomed by `factor` about a point `at_x`, `at_y` points from the fitted picture's centre, for a fitted
/// picture `width` × `height` points large: the zoom held to its limits, the point under the pointer kept under it
/// (to hundredths of a point), and no pan at zoom 1 or less.
/// One step of the zoom keys and the player menu's zoom chips up (`direction` > 0) or down the ladder 0.25, 0.5,
/// 0.75, 1, 1.5, 2, 3, 4, 6, 8 from wherever the zoom is; the pan grows and shrinks with the zoom above 1 and is
/// dropped at 1 or less.
[[nodiscard]] ZoomPan zoom_step(const ZoomPan& from, int direction);
[[nodiscard]] ZoomPan zoom_about(const ZoomPan& from, double factor, double at_x, double at_y, double width,
                                 double height);

}  // namespace kavro_core::player_tools
