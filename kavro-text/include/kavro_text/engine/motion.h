// Text motions: entrance, exit and loop definitions read from the content library's "motion" objects, the book
// that keeps them by id, and their sampling into a pose of the 22 animatable properties for one unit (the whole
// item, a line, a word or a character). Every random value is a fixed hash of the unit's random value and a
// per-key seed, so the same frame always renders the same way.
#pragma once

#include "kavro_text/engine/easing.h"
#include "kavro_text/model.h"

#include <boost/json/fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_text::engine::motion {

/// The properties a motion animates; the defaults are the pose of no motion. Offsets and blur are in font sizes,
/// angles in degrees.
struct Pose {
    double opacity = 1, x = 0, y = 0, scale = 1, scale_x = 1, scale_y = 1, rotate = 0, skew_x = 0, flip_x = 0,
           flip_y = 0, blur = 0, reveal = 1, glow = 1, glitch = 0, rgb = 0, hue = 0, brightness = 1, shine = -1,
           gradient_shift = 0, tracking = 0, scramble = 0, fill = 1;
    bool operator==(const Pose&) const = default;
};

inline constexpr std::size_t POSE_SIZE = 22;
/// The property keys of a motion document, in pose order.
extern const std::array<std::string_view, POSE_SIZE> PROP_KEYS;
/// Indices of a few properties the sampler treats apart.
inline constexpr std::size_t OPACITY = 0, REVEAL = 11, SHINE = 17, GRADIENT_SHIFT = 18, SCRAMBLE = 20, FILL = 21;

[[nodiscard]] double& prop(Pose& pose, std::size_t index);
[[nodiscard]] double prop(const Pose& pose, std::size_t index);
/// The value of a property that no motion changes.
[[nodiscard]] double rest_value(std::size_t index);

/// Where a reveal starts: from the left edge, the right edge, the bottom, the top, the vertical centre line or
/// the horizontal centre line.
enum class Reveal : std::uint8_t { Left, Right, Bottom, Top, CenterX, CenterY };
/// The point a motion turns and scales about.
enum class Origin : std::uint8_t { Center, Top, Bottom, Baseline, Left, Right };

struct Fixed {
    double value = 0;
    bool operator==(const Fixed&) const = default;
};
/// A value drawn between `low` and `high` per unit.
struct Rand {
    double low = 0, high = 0;
    bool operator==(const Rand&) const = default;
};
using PropValue = std::variant<Fixed, Rand>;

struct TrackKey {
    PropValue value;
    std::optional<easing::Easing> ease;  ///< of the segment that ends at this key
    double at = 0;                       ///< 0 to 1
    double seed = 0;
    bool operator==(const TrackKey&) const = default;
};

enum class WaveKind : std::uint8_t { Sine, Triangle, Square, Saw, Pulse, Bounce, Hop, Noise, Jitter, Flicker, Elastic };

struct Oscillator {
    PropValue amp;
    WaveKind wave = WaveKind::Sine;
    std::optional<double> cycles;      ///< per loop period
    std::optional<double> phase;       ///< in cycles
    std::optional<double> unit_phase;  ///< in cycles per unit index
    bool random_phase = false;
    bool operator==(const Oscillator&) const = default;
};

/// An entrance or exit.
struct PhaseMotion {
    std::string id;
    easing::Easing easing;
    std::vector<std::pair<std::size_t, std::vector<TrackKey>>> tracks;  ///< by property index; keys sorted, never empty
    std::optional<std::vector<model::MotionTarget>> targets;
    std::optional<model::StaggerSpec> stagger;
    double duration = 0.6;
    bool is_in = true;
    bool mask = false;
    bool cursor = false;
    model::MotionTarget target = model::MotionTarget::Object;
    Origin origin = Origin::Center;
    std::optional<Reveal> reveal;
    bool operator==(const PhaseMotion&) const = default;
};

struct LoopTrack {
    std::size_t prop = 0;
    std::vector<Oscillator> oscillators;
    std::optional<double> base;
    bool operator==(const LoopTrack&) const = default;
};

/// An endless loop.
struct LoopMotion {
    std::string id;
    std::vector<LoopTrack> tracks;
    std::optional<std::vector<model::MotionTarget>> targets;
    double period = 1;  ///< seconds, above 0
    model::MotionTarget target = model::MotionTarget::Object;
    Origin origin = Origin::Center;
    std::optional<model::StaggerOrder> order;
    bool operator==(const LoopMotion&) const = default;
};

using Motion = std::variant<PhaseMotion, LoopMotion>;
using MotionPtr = std::shared_ptr<const Motion>;
/// A motion look-up by id, safe to call from any drawing thread.
using FindMotion = std::function<MotionPtr(std::string_view id)>;

/// Motion definitions by id; built once, then only read.
class MotionBook {
  public:
    /// Reads every value with a string "id" that `motion_of` accepts; a later id replaces an earlier one.
    [[nodiscard]] static MotionBook from_values(std::span<const boost::json::value> values);
    void put(std::string id, Motion motion);
    /// The motion stored under exactly `id`, or none.
    [[nodiscard]] MotionPtr get(std::string_view id) const;
    [[nodiscard]] std::size_t size() const { return map_.size(); }

  private:
    std::unordered_map<std::string, MotionPtr> map_;
};

[[nodiscard]] std::optional<Motion> motion_of(const boost::json::value& value);
[[nodiscard]] std::optional<PropValue> prop_value_of(const boost::json::value& value);
[[nodiscard]] std::optional<Oscillator> oscillator_of(const boost::json::value& value);

/// A deterministic value in [0, 1) of a number (its 32-bit integer part hashed).
[[nodiscard]] double hash01(double n);
/// The wave value at `x` cycles; `seed` picks the noise of the noisy kinds.
[[nodiscard]] double wave(WaveKind kind, double x, double seed);
/// The pose of a phase motion at progress `p` for a unit whose random value is `r`.
[[nodiscard]] Pose sample_phase(const PhaseMotion& motion, double p, double r, double intensity);
/// The pose of a loop motion `position` cycles in, for the unit ranked `unit` whose random value is `r`.
[[nodiscard]] Pose sample_loop(const LoopMotion& motion, std::size_t unit, double position, double r, double intensity);

}  // namespace kavro_text::engine::motion
