#pragma once
// Camera motion: a named motion ("shake", "whip-left", "crash-zoom" …) as a camera pose at one instant, and a pose
// as the 3 × 3 matrix the transform program reads the picture through (moved, zoomed, turned and tilted in
// perspective). Pure arithmetic: the same inputs give the same pose, randomness comes from the seeded noise.

#include <array>
#include <string_view>

namespace kavro_qm::effects::motion {

struct Pose {
    double x = 0, y = 0;  ///< offset in frame heights, y towards the top
    double scale = 1, scale_x = 1, scale_y = 1;
    double rotation = 0;            ///< radians, positive turns x towards y
    double tilt_x = 0, tilt_y = 0;  ///< radians about the horizontal and the vertical axis
    bool operator==(const Pose&) const = default;
};

/// The moment: t in seconds (speed-scaled), the effect's duration d in seconds and its progress p (0..1).
struct TimeBox {
    double t = 0, d = 1, p = 0;
};

/// The amount A, the frequency in Hz, the angle in degrees, the seed and the output's width / height.
struct MotionParams {
    double amount = 1, frequency = 2, angle = 0, seed = 0, aspect = 16.0 / 9;
};

/// The pose of a named motion; a name not among the motions (such as "none") gives the identity pose.
[[nodiscard]] Pose evaluate_motion(std::string_view name, const TimeBox& time, const MotionParams& params);
/// The matrix, column by column, that maps an output point (centred, in frame heights, third coordinate 1) to the
/// source point to read (after dividing by its third coordinate); the identity when the pose cannot be inverted.
[[nodiscard]] std::array<float, 9> sampling_matrix(const Pose& pose, double zoom);

}  // namespace kavro_qm::effects::motion
