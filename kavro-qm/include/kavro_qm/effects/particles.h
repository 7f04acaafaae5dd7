#pragma once
// Particles in closed form: every particle's place, size, turn, colour and opacity at a time follow from its index,
// the layer seed and the time alone, so any frame draws the same alone as in playback. The result is the uniform
// array the particles program reads: 64 slots of 12 numbers, three vec4 each.

#include <cstdint>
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

/// The frame is cut into TILES_X × TILES_Y tiles so that each pixel only goes through the particles that can
/// reach it.
inline constexpr std::uint32_t TILES_X = 32, TILES_Y = 18;
/// Texels per tile row of the tile picture: the count, then one index per particle.
inline constexpr std::uint32_t TILE_ROW = MAX_PARTICLES + 1;

/// The tile picture of a particle array (RGBA8, red holds the number): row y × TILES_X + x for the tile at column x
/// and row y counted from the bottom, holding the number of particles whose reach box (their size times
/// 3 + 1.2 × max(1, stretch) + 3 × glow, about their centre) overlaps the tile, then their indices, ascending.
/// Particles at or past `count`, without size or unseen are left out, as the program leaves them out.
[[nodiscard]] std::vector<std::uint8_t> particle_tiles(const std::vector<float>& slots, double count, double glow,
                                                       double aspect);

/// The particle array at time `t` seconds: `MAX_PARTICLES` × `SLOT` numbers, slots past the count all zero.
[[nodiscard]] std::vector<float> generate_particles(const ParticleOptions& options, double seed, double t);

}  // namespace kavro_qm::effects::particles
