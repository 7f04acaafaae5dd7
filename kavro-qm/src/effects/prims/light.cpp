/*
 * Builds passes for light, energy, particles, weather, haze and fire. Most builders map options
 * and scaled time straight to uniforms. particles does more on the CPU: it computes the slots for
 * the current time, bins them into tiles, and sends both along with a texture key made from the
 * tile bytes. Nothing is carried from one frame to the next, so frames can be built in any order.
 * light_codes registers the builders by name.
 */
#include "kavro_qm/effects/prims/light.h"

#include <cmath>

#include "detail/codes.h"
#include "kavro_qm/effects/particles.h"

#include <fmt/format.h>
#include <functional>
#include <string_view>

namespace kavro_qm::effects::prims::light {

std::vector<PassSpec> light(const Cx& cx) {
    // One envelope value drives both intensity and darken, so the glow and the dimming around it
    // rise and fall together.
    const double e = env_of(cx.input);
    PassSpec pass{"light", std::nullopt, {}, {}, {}};
    pass.u("uMode", cx.idx("mode"))
        .uv("uC1", cx.rgb("color1", {1, 1, 1}))
        .uv("uC2", cx.rgb("color2", {1, 1, 1}))
        .u("uIntensity", e * cx.num("intensity", 0))
        .u("uT", cx.num("speed", 0) * cx.time())
        .u("uAngle", cx.num("angle", 0) * DEG)
        .uv("uPos", {cx.num("x", 0), cx.num("y", 0)})
        .u("uSize", cx.num("size", 0))
        .u("uCount", cx.num("count", 4))
        .u("uThreshold", cx.num("threshold", 0))
        .u("uDarken", e * cx.num("darken", 0))
        .u("uBlend", cx.idx("blend"));
    return {std::move(pass)};
}

std::vector<PassSpec> energy(const Cx& cx) {
    PassSpec pass{"energy", std::nullopt, {}, {}, {}};
    // No envelope is applied here; motion comes from uT, which follows speed, and uRawT, which
    // does not.
    pass.u("uMode", cx.idx("mode"))
        .uv("uC1", cx.rgb("color1", {1, 1, 1}))
        .uv("uC2", cx.rgb("color2", {1, 1, 1}))
        .u("uIntensity", cx.num("intensity", 0))
        .u("uT", cx.time() * cx.num("speed", 1))
        .u("uRawT", cx.time())
        .u("uCount", cx.num("count", 2))
        .u("uWidth", cx.num("width", 0))
        .uv("uPos", {cx.num("x", 0), cx.num("y", 0)})
        .u("uSize", cx.num("size", 0))
        .u("uRate", cx.num("rate", 1.2))
        .u("uDistort", cx.num("distort", 0));
    return {std::move(pass)};
}

std::vector<PassSpec> particles(const Cx& cx) {
    particles::ParticleOptions o;
    o.count = cx.num("count", 40), o.size = cx.num("size", 0), o.size_var = cx.num("sizeVar", 0);
    o.speed = cx.num("speed", 0), o.angle_deg = cx.num("angle", 0), o.spread_deg = cx.num("spread", 0);
    o.gravity = cx.num("gravity", 0), o.sway = cx.num("sway", 0), o.spin = cx.num("spin", 0);
    o.life = cx.num("life", 2), o.twinkle = cx.num("twinkle", 0), o.depth = cx.num("depth", 0);
    o.stretch = cx.num("stretch", 0), o.cx = cx.num("cx", 0), o.cy = cx.num("cy", 0);
    o.emitter = cx.str("emitter", "field"), o.color_mode = cx.str("colorMode", "single");
    o.color1 = cx.rgb("color1", {1, 1, 1}), o.color2 = cx.rgb("color2", {1, 1, 1});
    // The height is raised to at least 1 to avoid dividing by zero.
    o.aspect = double(cx.input.size[0]) / std::max(cx.input.size[1], 1u);
    PassSpec pass{"particles", std::nullopt, {}, {}, {}};
    // Positions come from the options, seed and time alone, so seeking to a time gives the same
    // particles as playing up to it.
    auto slots = particles::generate_particles(o, cx.input.seed, cx.time());
    // The tiles must be built before slots is moved into the uniforms below. Count and glow here
    // have to match uCount and uGlow, or the tiles would describe other particles than the ones
    // drawn.
    auto tiles = std::make_shared<const std::vector<std::uint8_t>>(
        particles::particle_tiles(slots, cx.num("count", 40), cx.num("glow", 0), o.aspect));
    // The key is the tiles' content: equal keys must mean equal texels.
    const auto key =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(tiles->data()), tiles->size()));
    // The key was hashed before this line because the tile pointer is moved away here.
    pass.data.emplace_back("uTiles", DataTexture{fmt::format("particle-tiles:{:x}", key), std::move(tiles),
                                                 particles::TILE_ROW, particles::TILES_X * particles::TILES_Y});
    pass.uniforms.emplace_back("uP", std::move(slots));
    // Sends the same grid constants that set the texture's size, so the lookup and the data stay
    // in step.
    pass.uv("uTileGrid", {double(particles::TILES_X), double(particles::TILES_Y)});
    pass.u("uCount", cx.num("count", 40))
        .u("uShape", cx.idx("shape"))
        .u("uGlow", cx.num("glow", 0))
        .u("uOpacity", cx.num("opacity", 1))
        .u("uBlend", cx.idx("blend"));
    return {std::move(pass)};
}

std::vector<PassSpec> weather(const Cx& cx) {
    PassSpec pass{"weather", std::nullopt, {}, {}, {}};
    pass.u("uMode", cx.idx("mode"))
        .u("uDensity", cx.num("density", 0))
        .u("uT", cx.time() * cx.num("speed", 1))
        .u("uRawT", cx.time())
        .u("uAngle", cx.num("angle", 0) * DEG)
        .u("uSize", cx.num("size", 1))
        .uv("uColor", cx.rgb("color", {1, 1, 1}))
        .u("uOpacity", cx.num("opacity", 0))
        .u("uWind", cx.num("wind", 0));
    return {std::move(pass)};
}

std::vector<PassSpec> atmosphere(const Cx& cx) {
    // The direction in degrees becomes a unit vector: 0 gives (1, 0) and 90 gives (0, 1).
    const double theta = cx.num("direction", 0) * DEG;
    // The blend is the mode number of the blend the programs share, not the option's place in its list.
    const std::string_view blend = cx.str("blend", "normal");
    // Names not listed here, "normal" among them, become 0.
    const double mode = blend == "screen" ? 1 : blend == "multiply" ? 2 : blend == "add" ? 4 : 0;
    PassSpec pass{"atmosphere", std::nullopt, {}, {}, {}};
    pass.u("uMode", cx.idx("mode"))
        .u("uDensity", cx.num("density", 0))
        .u("uScale", cx.num("scale", 2))
        .u("uT", cx.time() * cx.num("speed", 0))
        .uv("uDir", {std::cos(theta), std::sin(theta)})
        .uv("uC1", cx.rgb("color1", {1, 1, 1}))
        .uv("uC2", cx.rgb("color2", {1, 1, 1}))
        .u("uHeight", cx.num("height", 0))
        .u("uBlend", mode);
    return {std::move(pass)};
}

std::vector<PassSpec> fire(const Cx& cx) {
    // The option may be stored as a number or a bool, so both are tried: a number counts as on
    // above 0.5. A missing entry or another type leaves it off.
    const auto it = cx.input.values->find("progress");
    bool follows = false;
    if (it != cx.input.values->end()) {
        if (const auto* d = std::get_if<double>(&it->second)) follows = *d > 0.5;
        if (const auto* b = std::get_if<bool>(&it->second)) follows = *b;
    }
    // The free-running burn climbs from 0 to 1.2 and restarts every 8 units of time; time 10 gives
    // 1.5 mod 1.2 = 0.3.
    const double cycle = std::fmod(0.15 * cx.time(), 1.2);
    PassSpec pass{"fire", std::nullopt, {}, {}, {}};
    // uBurn takes the effect's own progress when the option asks for it, and otherwise the
    // repeating cycle.
    pass.u("uMode", cx.idx("mode"))
        .u("uIntensity", cx.num("intensity", 0))
        .u("uHeight", cx.num("height", 0))
        .u("uT", cx.time() * cx.num("speed", 1))
        .u("uScale", cx.num("scale", 3))
        .uv("uHot", cx.rgb("hot", {1, 1, 1}))
        .uv("uCool", cx.rgb("cool", {1, 1, 1}))
        .u("uBurn", follows ? cx.input.progress : cycle);
    return {std::move(pass)};
}

}  // namespace kavro_qm::effects::prims::light

namespace kavro_qm::detail {

std::vector<effects::Code> light_codes() {
    namespace l = effects::prims::light;
    return {{"light", l::light, {}, {}, {}},     {"particles", l::particles, {}, {}, {}},
            {"weather", l::weather, {}, {}, {}}, {"atmosphere", l::atmosphere, {}, {}, {}},
            {"fire", l::fire, {}, {}, {}},       {"energy", l::energy, {}, {}, {}}};
}

}  // namespace kavro_qm::detail
