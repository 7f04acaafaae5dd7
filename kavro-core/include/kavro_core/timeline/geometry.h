// The timeline's vertical geometry and its time ruler: rows stacked into pixel boxes, the row under a
// vertical position, tick spacing and tick labels. Pure arithmetic; nothing here keeps state or fails.
//
// Rows from the top: effect lanes (highest lane first), layer lanes (highest lane first), the caption row,
// the script-lines row, the main track, the voiceover row, the music lanes (lane 0 first). A 24-pixel ruler
// sits above them and neighbouring rows are 2 pixels apart.
#pragma once

#include "kavro_core/overlays.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavro_core::timeline::geometry {

/// The height choice of one row; preferences store "short", "default" and "tall".
enum class TrackSize : std::uint8_t { Short = 0, Default = 1, Tall = 2 };
/// A layer lane size byte that was never set; counts as `TrackSize::Default`.
inline constexpr std::uint8_t UNSET_SIZE = 255;

/// The waveform height of the main track; adds -20, 0 or +30 pixels to it.
enum class WaveSize : std::uint8_t { Small = 0, Default = 1, Large = 2 };

/// Three-state row switches of `LaneInput` and `LaneLayout`.
inline constexpr std::uint8_t ROW_SHOW = 0;
inline constexpr std::uint8_t ROW_HIDE = 1;
inline constexpr std::uint8_t ROW_UNSET = 2;

/// Lane counts and lane numbers above this are treated as this, so that a corrupt lane number cannot make the
/// layout allocate without bound (cleaned documents use at most 10 layer lanes and 4 music lanes).
inline constexpr std::uint64_t MAX_ROW_LANES = 1000;

inline constexpr double RULER_HEIGHT = 24;
inline constexpr double ROW_GAP = 2;

/// What `lane_layout` reads. Lists shorter than their lane count leave the missing lanes at `Default`.
struct LaneInput {
    std::optional<double> height;     ///< available height of the timeline area, pixels
    std::vector<bool> media;          ///< per layer lane: holds a picture or video layer (`media_lanes`)
    std::vector<std::uint8_t> sizes;  ///< per layer lane: a `TrackSize` value, or UNSET_SIZE
    std::vector<std::optional<TrackSize>> effect_sizes;
    std::vector<std::optional<TrackSize>> music_sizes;
    std::optional<TrackSize> caption_size;
    std::uint64_t overlay_lanes = 0;
    std::uint64_t music_lanes = 0;
    std::uint64_t effect_lanes = 0;
    std::uint8_t hide_captions = ROW_UNSET;  ///< ROW_SHOW, ROW_HIDE or ROW_UNSET
    std::uint8_t hide_lines = ROW_UNSET;     ///< ROW_SHOW, ROW_HIDE or ROW_UNSET
    bool own_project = false;
    WaveSize wave = WaveSize::Default;
};

/// One row, in pixels from the top of the timeline area; a hidden row has height 0.
struct LaneBox {
    double top = 0;
    double height = 0;

    bool operator==(const LaneBox&) const = default;
};

struct LaneLayout {
    std::vector<LaneBox> effects;   ///< index = effect lane
    std::vector<LaneBox> overlays;  ///< index = layer lane
    std::vector<LaneBox> music;     ///< index = music lane
    LaneBox captions;
    LaneBox lines;
    LaneBox main;
    LaneBox voice;
    double top = 0;         ///< top of the first row
    double layers_top = 0;  ///< top of the highest layer lane (where it would start when there is none)
    double divider_y = 0;   ///< `layers_top` - 1: the line between effect lanes and layer lanes
    double bottom = 0;      ///< bottom of the last row
    double height = 0;      ///< total height to scroll
    double wave_offset = 0;
    std::vector<bool> media;
    std::vector<std::uint8_t> sizes;
    std::uint64_t overlay_lanes = 0;
    std::uint64_t music_lanes = 0;  ///< at most 4
    std::uint64_t effect_lanes = 0;
    std::uint8_t hide_captions = ROW_UNSET;
    std::uint8_t hide_lines = ROW_UNSET;  ///< ROW_UNSET for an own project
    bool own_project = false;

    bool operator==(const LaneLayout&) const = default;
};

/// What lies under a vertical position.
struct LaneHit {
    enum class Kind : std::uint8_t { Ruler, Effect, Layer, Captions, Lines, Main, Voice, Music, Nothing };
    Kind kind = Kind::Nothing;
    std::uint64_t lane = 0;  ///< for `Effect`, `Layer` and `Music`; 0 otherwise

    bool operator==(const LaneHit&) const = default;
};

/// Ruler steps in seconds: labelled ticks every `major`, plain ticks every `minor`.
struct TickSteps {
    double major = 0;
    double minor = 0;

    bool operator==(const TickSteps&) const = default;
};

/// The height `lane_layout` gives layer lane `lane` from its media flag in `media` and its size code in `sizes`:
/// 36, 52 or 76 for a lane holding a picture or video, else 18, 24 or 40, for short, default and tall (a lane past
/// either list, or a size code that is none of the three, counts as not holding media or at the default size).
/// Also the height of a lane that has no box of its own yet.
[[nodiscard]] double layer_row_height(const std::vector<bool>& media, const std::vector<std::uint8_t>& sizes,
                                      std::uint64_t lane);

/// Stacks the rows into boxes, centred below the ruler in the available height.
[[nodiscard]] LaneLayout lane_layout(const LaneInput& input);

/// The row under `y`; the one-pixel margins around each row meet inside the gaps, so every y from `top` - 1
/// to the last row's bottom + 1 hits a row.
[[nodiscard]] LaneHit hit_lane(const LaneLayout& layout, double y);

/// Per layer lane, whether it holds a picture or video layer (a layer without a graphic kind); as long as the
/// highest such lane + 1.
[[nodiscard]] std::vector<bool> media_lanes(const lists::List<overlays::Overlay>& overlays);

/// The ruler steps at `scale` pixels per second: the first major step at least 120 pixels wide, in whole
/// frames when that step is under a second and a frame step fits.
[[nodiscard]] TickSteps ruler_ticks_at(double scale, double fps);

/// "mm:ss" below an hour, else "h:mm:ss", with "." and tenths when `step` is under a second.
[[nodiscard]] std::string tick_label(double t, double step);

/// As `tick_label` for steps of a second or more; for shorter steps "{n}f" on ticks inside a second and the
/// whole-second text on the others.
[[nodiscard]] std::string tick_label_at(double t, double step, double fps);

}  // namespace kavro_core::timeline::geometry
