// Multicam clips: one layer that can show any of several synchronised recordings of the same moment. The layer
// shows one angle as its visual and footage offset; every angle with its sync shift rides in its kept "multicam".
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/overlays.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::edits::multicam {

/// Fewest and most angles of a multicam clip.
inline constexpr std::size_t MIN_ANGLES = 2;
inline constexpr std::size_t MAX_ANGLES = 9;

/// One recording: the same moment lies `shift` seconds later in its footage than in the first angle's.
struct Angle {
    model::Visual visual;
    double shift = 0;

    bool operator==(const Angle&) const = default;
};

struct Multicam {
    std::string id;
    std::uint64_t angle = 0;  ///< the angle shown
    std::vector<Angle> angles;

    bool operator==(const Multicam&) const = default;
};

/// {"id", "angle", "angles": [{"visual", "shift"}, …]}.
[[nodiscard]] json::Object write_multicam(const Multicam& m);

/// The layer's multicam record when its "multicam" is well formed (2 to 9 video angles, a whole angle index in
/// range, finite shifts); none otherwise.
[[nodiscard]] std::optional<Multicam> multicam_of(const json::Kept& kept);

/// The picked video layers (2 to 9, none a multicam clip yet) made into one multicam layer: the earliest (lowest
/// lane first) is the base and shows angle 0; every other angle's shift is its visual's sync offset to the
/// millisecond (0 when unknown). None otherwise.
[[nodiscard]] std::optional<lists::List<overlays::Overlay>> make_multicam(
    const lists::List<overlays::Overlay>& layers, const std::vector<std::string>& ids,
    const std::map<std::string, double, std::less<>>& sync, std::string_view multicam_id);

/// The layer showing angle `k` of `m` with its footage offset moved to the same moment; none when that offset would
/// fall below 0. Both `m.angle` and `k` must be angles of `m`.
[[nodiscard]] std::optional<overlays::Overlay> showing(const overlays::Overlay& layer, const Multicam& m,
                                                       std::uint64_t k);

/// The multicam layer `id` showing angle `k`: from `time` on when it lies inside the layer (the layer splits there
/// on the frame grid of `fps`, the second piece taking `second_id`), else all of it. Gives the list and the id of
/// the layer showing the angle; none for an unknown id, no multicam, an angle out of range or already shown, a
/// refused split or an offset below 0.
[[nodiscard]] std::optional<std::pair<lists::List<overlays::Overlay>, std::string>> switch_angle(
    const lists::List<overlays::Overlay>& layers, std::string_view id, std::uint64_t k, std::optional<double> time,
    std::string second_id, double fps);

}  // namespace kavro_core::edits::multicam
