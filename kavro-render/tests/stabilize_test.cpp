#include "kavro_render/colour/stabilize.h"
#include "kavro_render/colour/motion.h"
#include "kavro_render/plan/planner.h"
#include "plan_fixture.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kavro_render::colour {
namespace {

using motion::Motion;
using stabilize::Stabilize;
using stabilize::StabilizePath;
using test::jo;

constexpr std::uint32_t W = 128, H = 72;

// A fixed textured picture: a smooth pattern of two frequencies and a hashed speckle, sampled at (x + sx, y + sy)
// so that a shifted copy is the same content moved by (-sx, -sy).
std::vector<std::uint8_t> texture(double sx = 0, double sy = 0) {
    std::vector<std::uint8_t> out(W * H);
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            const double u = x + sx;
            const double v = y + sy;
            const double s = 128 + 60 * std::sin(u * 0.45) * std::cos(v * 0.38) + 40 * std::sin((u + 2 * v) * 0.21);
            out[y * W + x] = static_cast<std::uint8_t>(std::clamp(s, 0.0, 255.0));
        }
    }
    return out;
}

TEST(EstimateMotion, SteadyFlatShiftedAndOutOfReach) {
    const auto a = texture();
    // The same picture twice: still, within what the sub-pixel parabola reads into an uneven texture.
    const Motion still = motion::estimate_motion(a, a, W, H);
    EXPECT_NEAR(still.dx, 0, 0.02);
    EXPECT_NEAR(still.dy, 0, 0.02);
    EXPECT_NEAR(still.angle, 0, 1e-3);
    EXPECT_NEAR(still.scale, 1, 1e-3);
    const std::vector<std::uint8_t> grey(W * H, 128);
    EXPECT_EQ(motion::estimate_motion(grey, grey, W, H), (Motion{0, 0, 0, 1}));  // no block has texture
    // The later picture shows the content 3 pixels to the right.
    const Motion right = motion::estimate_motion(a, texture(-3, 0), W, H);
    EXPECT_NEAR(right.dx, 3, 0.05);
    EXPECT_NEAR(right.dy, 0, 0.05);
    EXPECT_NEAR(right.angle, 0, 1e-3);
    EXPECT_NEAR(right.scale, 1, 1e-3);
    const Motion up = motion::estimate_motion(a, texture(0, 2.5), W, H);
    EXPECT_NEAR(up.dy, -2.5, 0.15);
    // A move of 7 lies on the edge of every block's search: all are discarded.
    EXPECT_EQ(motion::estimate_motion(a, texture(-7, 0), W, H), (Motion{0, 0, 0, 1}));
    // Pictures below the least side, or short buffers, are not measured.
    EXPECT_EQ(motion::estimate_motion(a, a, 29, 29), (Motion{0, 0, 0, 1}));
    EXPECT_EQ(motion::estimate_motion(std::span(a).first(100), a, W, H), (Motion{0, 0, 0, 1}));
}

TEST(EstimateMotion, FitFindsATurnAndRefusesTooFewPoints) {
    // Points moved by a small turn and a shift: (tx, ty, a, b) = (1, -2, 0.01, 0.02).
    std::vector<motion::Track> tracks;
    for (double x : {-40.0, 0.0, 40.0}) {
        for (double y : {-20.0, 20.0}) tracks.push_back({x, y, 1 + 0.01 * x - 0.02 * y, -2 + 0.02 * x + 0.01 * y});
    }
    const auto f = motion::fit(tracks);
    ASSERT_TRUE(f);
    EXPECT_NEAR((*f)[0], 1, 1e-9);
    EXPECT_NEAR((*f)[1], -2, 1e-9);
    EXPECT_NEAR((*f)[2], 0.01, 1e-9);
    EXPECT_NEAR((*f)[3], 0.02, 1e-9);
    EXPECT_FALSE(motion::fit({}));
    EXPECT_FALSE(motion::fit(std::vector<motion::Track>{{5, 5, 1, 1}}));  // one point settles no turn
}

TEST(StabilizeOf, ReadsValidSettingsAndRefusesTheRest) {
    const std::string path = R"("path": {"fps": 30, "t0": 0, "w": 128, "h": 72, "m": [1, 0, 0, 0]})";
    struct Case {
        std::string json;
        std::optional<double> strength;  // none: no settings
    };
    const std::vector<Case> cases = {
        {R"({"stabilize": {"strength": 50, )" + path + "}}", 50},
        {R"({"stabilize": {"strength": 150, )" + path + "}}", 100},
        {R"({"stabilize": {"strength": 49.5, )" + path + "}}", 50},
        {R"({"stabilize": {"strength": -3, )" + path + "}}", 0},
        {R"({"stabilize": {"strength": "50", )" + path + "}}", std::nullopt},
        {R"({"stabilize": {"strength": 50}})", std::nullopt},
        {R"({"stabilize": {"strength": 50, "path": {"fps": 0, "t0": 0, "w": 128, "h": 72, "m": []}}})", std::nullopt},
        {R"({"stabilize": {"strength": 50, "path": {"fps": 241, "t0": 0, "w": 128, "h": 72, "m": []}}})", std::nullopt},
        {R"({"stabilize": {"strength": 50, "path": {"fps": 30, "t0": -1, "w": 128, "h": 72, "m": []}}})", std::nullopt},
        {R"({"stabilize": {"strength": 50, "path": {"fps": 30, "t0": 0, "w": 7, "h": 72, "m": []}}})", std::nullopt},
        {R"({"stabilize": {"strength": 50, "path": {"fps": 30, "t0": 0, "w": 128, "h": 1025, "m": []}}})",
         std::nullopt},
        {R"({"stabilize": {"strength": 50, "path": {"fps": 30, "t0": 0, "w": 128, "h": 72, "m": [1, 2, 3, 4, 5, 6]}}})",
         std::nullopt},
        {R"({"stabilize": {"strength": 50, "path": {"fps": 30, "t0": 0, "w": 128, "h": 72, "m": [1, 2, "3", 4]}}})",
         std::nullopt},
        {R"({"stabilize": []})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto s = stabilize::stabilize_of(jo(c.json.c_str()));
        ASSERT_EQ(s.has_value(), c.strength.has_value());
        if (s) {
            EXPECT_EQ(s->strength, *c.strength);
        }
    }
    // The longest path read holds 120,000 numbers.
    for (const std::size_t n : {std::size_t{120'000}, std::size_t{120'004}}) {
        Stabilize s{50, {30, 0, 128, 72, std::vector<double>(n, 0.25)}};
        kavro_core::json::Object o;
        o["stabilize"] = stabilize::stabilize_json(s);
        EXPECT_EQ(stabilize::stabilize_of(o).has_value(), n == 120'000) << n;
    }
}

TEST(StabilizeOf, WrittenFormReadsBackWithWholeNumbersAsIntegers) {
    const Stabilize s{50, {29.97, 1.5, 128, 72, {1, -0.25, 0.0012, -0.001}}};
    const auto o = stabilize::stabilize_json(s);
    EXPECT_TRUE(o.at("strength").is_int64());
    EXPECT_TRUE(o.at("path").get_object().at("w").is_int64());
    EXPECT_TRUE(o.at("path").get_object().at("fps").is_double());
    kavro_core::json::Object item;
    item["stabilize"] = o;
    EXPECT_EQ(stabilize::stabilize_of(item), s);
}

TEST(PackPath, RoundsToFourDecimalsAndStoresTheLogOfScale) {
    const std::vector<Motion> motions = {{1.23456, -0.00004, 0.01, 2}, {0, 0, 0, 0}};
    const StabilizePath p = stabilize::pack_path(motions, 30, 1.00005, 128, 72);
    ASSERT_EQ(p.m.size(), 8U);
    EXPECT_EQ(p.m[0], 1.2346);
    EXPECT_EQ(p.m[1], 0);
    EXPECT_FALSE(std::signbit(p.m[1]));
    EXPECT_EQ(p.m[3], std::floor(std::log(2.0) * 10'000 + 0.5) / 10'000);
    EXPECT_EQ(p.m[7], 0);  // a scale of 0 is stored as 0
    EXPECT_EQ(p.t0, 1.0001);
}

TEST(Smooth, KeepsALineAndCalmsAJitter) {
    // A straight line is mirrored through its end points into a straight line: smoothing keeps it.
    std::vector<double> line;
    for (int i = 0; i < 20; ++i) line.push_back(2.0 * i);
    const auto kept = stabilize::smooth(line, 3);
    for (std::size_t i = 0; i < line.size(); ++i) EXPECT_NEAR(kept[i], line[i], 1e-9) << i;
    std::vector<double> jitter;
    for (int i = 0; i < 60; ++i) jitter.push_back(i % 2 == 0 ? 1.0 : -1.0);
    const auto calm = stabilize::smooth(jitter, 5);
    for (std::size_t i = 10; i < 50; ++i) EXPECT_LT(std::abs(calm[i]), 0.05) << i;
    EXPECT_TRUE(stabilize::smooth({}, 3).empty());
}

TEST(Made, IdentityWithoutStrengthOrMotionAndAZoomThatHidesTheEdges) {
    const Stabilize off{0, {30, 0, 128, 72, {3, 0, 0, 0, -3, 0, 0, 0, 3, 0, 0, 0}}};
    const auto none = stabilize::made(off);
    EXPECT_EQ(none->corrections, std::vector<stabilize::Correction>(4));
    EXPECT_EQ(none->zoom, 1);
    const Stabilize one{50, {30, 0, 128, 72, {3, 0, 0, 0}}};
    EXPECT_EQ(stabilize::made(one)->corrections, std::vector<stabilize::Correction>(2));
    // A shake of ±3 px sideways: the corrections pull each frame back towards the mean, and the zoom covers them.
    std::vector<double> m;
    for (int i = 0; i < 90; ++i) {
        for (const double v : {i % 2 == 0 ? 3.0 : -3.0, 0.0, 0.0, 0.0}) m.push_back(v);
    }
    const Stabilize shaky{50, {30, 0, 128, 72, m}};
    const auto fixed = stabilize::made(shaky);
    ASSERT_EQ(fixed->corrections.size(), 91U);
    EXPECT_NEAR(fixed->corrections[41].dx * 128, -1.5, 0.1);  // at +3 of a path that wobbles 0/3: back by 1.5
    EXPECT_NEAR(fixed->corrections[40].dx * 128, 1.5, 0.1);
    EXPECT_GT(fixed->zoom, 1);
    EXPECT_LE(fixed->zoom, 1.5);
    EXPECT_EQ(stabilize::made(shaky), fixed);  // asked again: the same memo entry
    // The correction of a moment: the first before t0, the last after the end.
    EXPECT_EQ(stabilize::correction_at(shaky, -5), fixed->corrections.front());
    EXPECT_EQ(stabilize::correction_at(shaky, 1.0 / 30), fixed->corrections[1]);
    EXPECT_EQ(stabilize::correction_at(shaky, 500), fixed->corrections.back());
}

TEST(Made, KeepsTheEightLatestSettings) {
    const auto settings = [](double strength) {
        return Stabilize{strength, {30, 0, 128, 72, {1, 0, 0, 0, 0, 1, 0, 0}}};
    };
    const auto first = stabilize::made(settings(1));
    for (int i = 2; i <= 8; ++i) (void)stabilize::made(settings(i));
    EXPECT_EQ(stabilize::made(settings(1)), first);  // eight kept: still there
    for (int i = 9; i <= 16; ++i) (void)stabilize::made(settings(i));
    EXPECT_NE(stabilize::made(settings(1)), first);  // pushed out by eight newer ones: computed again
}

TEST(PlanStabilized, AVideoCutIsSteadiedInsideItsBoxByItsCorrection) {
    test::FakeMedia media;
    media.add("v1", "/m/v1.mp4", plan::Pair{1280, 720});
    std::vector<double> m;
    for (int i = 0; i < 90; ++i) {
        for (const double v : {i % 2 == 0 ? 3.0 : -3.0, 0.0, 0.0, 0.0}) m.push_back(v);
    }
    kavro_core::json::Object extra;
    const Stabilize s{50, {30, 0, 128, 72, m}};
    extra["stabilize"] = stabilize::stabilize_json(s);
    test::Project p;
    p.items = {test::cut(0, 3, test::visual("v1", "video"))};
    p.items.edit(0).extra = extra;
    p.duration = 3;
    const auto planned = plan::plan_frame(p.doc(), media, 41, test::FRAME_W, test::FRAME_H, 30);
    ASSERT_EQ(planned.layers.size(), 1U);
    const plan::Layer& l = planned.layers[0];
    ASSERT_TRUE(l.inner);
    const auto c = stabilize::correction_at(s, 41.0 / 30);
    const double z = stabilize::made(s)->zoom;
    // The box's centre samples the picture moved back by the correction; a step across the box is 1/zoom.
    const auto& a = *l.inner;
    EXPECT_NEAR(a[0] * 960 + a[2] * 540 + a[4], 960 - 1920 * c.dx, 1e-6);
    EXPECT_NEAR(a[1] * 960 + a[3] * 540 + a[5], 540 - 1080 * c.dy, 1e-6);
    EXPECT_NEAR(a[0], 1 / z, 1e-12);
    // Strength 0 keeps the path and steadies nothing.
    kavro_core::json::Object off;
    off["stabilize"] = stabilize::stabilize_json(Stabilize{0, s.path});
    p.items.edit(0).extra = off;
    EXPECT_FALSE(plan::plan_frame(p.doc(), media, 41, test::FRAME_W, test::FRAME_H, 30).layers[0].inner);
}

}  // namespace
}  // namespace kavro_render::colour
