#pragma once
// The renderer every GPU test shares (pipelines are built once per test binary), and small picture helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "kavro_render/gpu/renderer.h"
#include "kavro_render/lab/program.h"

namespace kavro_render::gpu::testing {

/// The shared renderer; the test is skipped when the machine has no Vulkan device. Made again when a test lost
/// its device.
inline Renderer* renderer() {
    static std::unique_ptr<Renderer> r;
    static bool made = false;
    if (!made || (r && r->gpu()->lost())) {
        made = true;
        auto gpu = Gpu::shared();
        r = gpu ? std::make_unique<Renderer>(*gpu) : nullptr;
    }
    return r.get();
}

#define KAVRO_NEED_GPU()                                  \
    auto* rnd = ::kavro_render::gpu::testing::renderer(); \
    if (rnd == nullptr) GTEST_SKIP() << "no Vulkan device on this machine"

/// The frame of a render that must succeed (an empty frame after a failed expectation).
inline Frame frame_of(tl::expected<Frame, RenderError> rendered) {
    EXPECT_TRUE(rendered.has_value()) << (rendered ? "" : rendered.error().message);
    return rendered ? std::move(*rendered) : Frame{};
}

/// A library program with no parameters.
inline lab::LabImpl lab_program(std::string id, std::string glsl, bool helpers = false) {
    lab::LabImpl p;
    p.id = std::move(id);
    p.glsl = std::move(glsl);
    p.helpers = helpers;
    return p;
}

/// A w × h straight-alpha picture filled by `fill(x, y)` → {r, g, b, a}.
template <typename Fill>
Picture picture(std::uint64_t key, std::uint32_t w, std::uint32_t h, Fill fill) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::array<std::uint8_t, 4> c = fill(x, y);
            std::copy(c.begin(), c.end(), bytes->begin() + (std::size_t{y} * w + x) * 4);
        }
    }
    return Picture{key, bytes, w, h, std::nullopt};
}

inline Picture flat(std::uint64_t key, std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> c) {
    return picture(key, w, h, [&](std::uint32_t, std::uint32_t) { return c; });
}

/// The pixel (x, y) of a read-back frame of width w.
inline std::array<int, 4> at(const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    const auto* p = rgba.data() + (std::size_t{y} * w + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

/// Every channel within `tolerance` of the expected value (0 to 255).
inline ::testing::AssertionResult near(const std::array<int, 4>& got, const std::array<double, 4>& want,
                                       double tolerance = 1.5) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(got[i] - want[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3] << ") want (" << want[0]
                   << ", " << want[1] << ", " << want[2] << ", " << want[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace kavro_render::gpu::testing
