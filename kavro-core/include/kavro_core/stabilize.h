// The stabilisation of a clip ("stabilize"): the camera path measured from the clip's own frames and how strongly
// the picture is steadied along it.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kavro_core::stabilize {

/// The key of the settings in a clip's JSON object.
inline constexpr std::string_view STABILIZE = "stabilize";
/// The longest list of path numbers read (four per analysed frame pair).
inline constexpr std::size_t MOST_PATH_NUMBERS = 120'000;

/// The analysed camera path.
struct StabilizePath {
    double fps = 0;         ///< analysed frames per second of source time, (0, 240]
    double t0 = 0;          ///< source seconds of the first analysed frame, at least 0
    double w = 0;           ///< analysis picture width in pixels, 8..1024
    double h = 0;           ///< analysis picture height in pixels, 8..1024
    std::vector<double> m;  ///< four per frame pair: dx, dy (analysis pixels), angle (radians), ln scale
    bool operator==(const StabilizePath&) const = default;
};

/// The stored settings: a strength (whole number 0..100; 0 keeps the path but steadies nothing) and the path.
struct Stabilize {
    double strength = 0;
    StabilizePath path;
    bool operator==(const Stabilize&) const = default;
};

/// The clip's settings; none when "stabilize" is absent or any part of it is out of its range (see the fields).
/// The strength is clamped to 0..100 and rounded with halves up.
[[nodiscard]] std::optional<Stabilize> stabilize_of(const json::Object& item);
/// The stored form: {"strength", "path": {"fps", "t0", "w", "h", "m"}}, whole numbers below 9e15 as integers.
[[nodiscard]] json::Object stabilize_json(const Stabilize& settings);

}  // namespace kavro_core::stabilize
