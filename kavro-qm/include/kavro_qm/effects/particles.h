#pragma once
// Particles in closed form: every particle's place, size, turn, colour and opacity at a time follow from its index,
// the layer seed and the time alone, so any frame draws the same alone as in playback. The result is the uniform
// array the particles program reads: 64 slots of 12 numbers, three vec4 each.

#include <string_view>
#include <vector>

namespace kavro_qm::effects::particles {

/// The most particles one layer draws (the programs' particle cap).
inline constexpr std::size_t MAX_PARTICLES = 64;
/// Numbers per particle slot: (x, y, size, rotation), (red, green, blue, alpha), (stretch, variant, 0, 0).
inline constexpr std::size_t SLOT = 12;

struct ParticleOptions {
    double count = 40, size = 0, size_var = 0, speed = 0, angle_deg = 0, spread_deg = 0, gravity = 0, sway = 0;
    double spin = 0;  ///< turns per second
    double life = 2;  ///< seconds
    double twinkle = 0, depth = 0, stretch = 0, cx = 0, cy = 0;
    std::string_view emitter = "field";
    std::string_view color_mode = "single";
    std::vector<double> color1{1, 1, 1}, color2{1, 1, 1};
    double aspect = 16.0 / 9;
};

/// The particle array at time `t` seconds: `MAX_PARTICLES` × `SLOT` numbers, slots past the count all zero.
[[nodiscard]] std::vector<float> generate_particles(const ParticleOptions& options, double seed, double t);

}  // namespace kavro_qm::effects::particles
