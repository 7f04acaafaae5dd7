/*
 * Builds passes that move, bend, mirror or split the picture, computing camera matrices, phases
 * and directions here and sending them as uniforms. transform asks the motion module for poses and
 * packs them as sampling matrices, while the other builders derive their numbers straight from the
 * options, time and seeded noise. pixelate and chroma return an empty list when their effect is
 * too small to matter, so a caller has to accept zero passes. distort_codes registers the builders
 * by name.
 */
#include "kavro_qm/effects/prims/distort.h"

#include <cmath>

#include "detail/codes.h"
#include "kavro_qm/effects/motion.h"

namespace kavro_qm::effects::prims::distort {

std::vector<PassSpec> transform(const Cx& cx) {
    const double blur = cx.num("motionBlur", 0), zoom = cx.num("zoom", 1);
    // Blur needs several samples of the path; at 0.01 or below one matrix is enough.
    const int n = blur > 0.01 ? 8 : 1;
    const auto& in = cx.input;
    // The height is raised to at least 1 so that an empty size cannot divide by zero.
    const motion::MotionParams params{cx.num("amount", 1), cx.num("frequency", 2), cx.num("angle", 0), in.seed,
                                      double(in.size[0]) / std::max(in.size[1], 1u)};
    const std::string_view name = cx.str("motion", "none");
    // Room for eight matrices of nine values. With one sample the other 63 stay zero, and uCount
    // says how many to read.
    std::vector<double> mats(72, 0);
    // With motionBlur 1 the eight samples sit 0.05/7, about 0.007, apart. With one sample the
    // divisor is held at 1, which gives a delta of 0 instead of 0/0.
    for (int i = 0; i < n; ++i) {
        // The samples cover the last 0.05 × blur seconds of the camera path, newest first.
        const double delta = 0.05 * blur * i / std::max(n - 1, 1);
        // Progress steps back along with the time and stops at 0, so samples near the start do not
        // run to before the effect.
        auto pose = motion::evaluate_motion(
            name, {in.time - delta, in.duration, std::max(in.progress - delta / in.duration, 0.0)}, params);
        // The fixed offsets are the same for each sample, so they shift the picture without adding
        // blur of their own.
        pose.x += cx.num("offsetX", 0);
        pose.y += cx.num("offsetY", 0);
        pose.rotation += cx.num("rotation", 0) * DEG;
        pose.tilt_x += cx.num("tiltX", 0) * DEG;
        pose.tilt_y += cx.num("tiltY", 0) * DEG;
        const auto m = motion::sampling_matrix(pose, zoom);
        // Sample i owns slots 9i to 9i + 8; a longer matrix would overwrite its neighbour or run
        // past the vector.
        std::copy(m.begin(), m.end(), mats.begin() + i * 9);
    }
    PassSpec pass{"transform", std::nullopt, {}, {}, {}};
    pass.uv("uMats", mats).u("uCount", n).u("uEdge", cx.idx("edge"));
    return {std::move(pass)};
}

std::vector<PassSpec> warp(const Cx& cx) {
    PassSpec pass{"warp", std::nullopt, {}, {}, {}};
    pass.u("uMode", cx.idx("mode"))
        .u("uStrength", cx.num("strength", 0) * env_of(cx.input))
        .u("uRadius", cx.num("radius", 0))
        .uv("uCenter", {cx.num("cx", 0), cx.num("cy", 0)})
        .u("uFreq", cx.num("frequency", 0))
        .u("uPhase", cx.num("speed", 0) * cx.time())
        .u("uAngle", cx.num("angle", 0) * DEG)
        .u("uEdge", cx.idx("edge"));
    return {std::move(pass)};
}

std::vector<PassSpec> mirror(const Cx& cx) {
    PassSpec pass{"mirror", std::nullopt, {}, {}, {}};
    // Rotation and spin are summed in degrees and converted once: 10 plus 30 per second at time 2
    // is 70 degrees.
    pass.u("uMode", cx.idx("mode"))
        .u("uCount", cx.num("count", 2))
        .u("uSegments", cx.num("segments", 6))
        .u("uRot", (cx.num("rotation", 0) + cx.num("spin", 0) * cx.time()) * DEG)
        .u("uGap", cx.num("gap", 0))
        .u("uZoom", cx.num("zoom", 1))
        .u("uAxis", cx.idx("axis"))
        .u("uOffset", cx.num("offset", 0))
        .u("uStrength", cx.num("strength", 0));
    return {std::move(pass)};
}

std::vector<PassSpec> pixelate(const Cx& cx) {
    const double size = cx.num("size", 0) * env_of(cx.input);
    // Tested after the envelope, so the pass drops out while the envelope is low: 0.02 × 0.05 =
    // 0.001 gives no pass. The negated form also catches NaN.
    if (!(size >= 0.0015)) return {};
    PassSpec pass{"pixelate", std::nullopt, {}, {}, {}};
    pass.u("uSize", size).u("uShape", cx.idx("shape")).u("uGap", cx.num("gap", 0)).u("uLevels", cx.num("levels", 0));
    return {std::move(pass)};
}

std::vector<PassSpec> chroma(const Cx& cx) {
    const double w = cx.num("wobble", 0), rate = cx.num("wobbleRate", 2);
    // A different seed and a slower rate keep the direction's wobble from following the amount's.
    const double g = noise1(cx.input.seed, rate * cx.time()), h = noise1(cx.input.seed + 7, 0.7 * rate * cx.time());
    // The wobble scales the amount around its set value: w = 0.5 and g = -0.4 give a factor of
    // 0.8.
    const double amount = cx.num("amount", 0) * env_of(cx.input) * (1 + w * g);
    // The absolute value lets negative amounts through, and NaN ends here too.
    if (!(std::abs(amount) >= 5e-5)) return {};
    // The angle swings by 40 × w × h degrees, so w = 0.5 and h = 0.5 turn it by 10.
    const double phi = (cx.num("angle", 0) + 40 * w * h) * DEG;
    PassSpec pass{"chroma", std::nullopt, {}, {}, {}};
    pass.u("uMode", cx.idx("mode")).u("uAmount", amount).uv("uDir", {std::cos(phi), std::sin(phi)});
    return {std::move(pass)};
}

}  // namespace kavro_qm::effects::prims::distort

namespace kavro_qm::detail {

std::vector<effects::Code> distort_codes() {
    namespace d = effects::prims::distort;
    return {{"transform", d::transform, {}, {}, {}},
            {"warp", d::warp, {}, {}, {}},
            {"mirror", d::mirror, {}, {}, {}},
            {"pixelate", d::pixelate, {}, {}, {}},
            {"chroma", d::chroma, {}, {}, {}}};
}

}  // namespace kavro_qm::detail
