/*
 * Tests the helpers that take one picture out of a planned frame, read a pixel's colour, and run a
 * picture through colour settings. The first three tests hand over plain data and compare what
 * comes back. The last one draws for real and keeps a single drawer across its calls, because what
 * one call leaves behind could spoil the next. Refusals come back as an empty optional, so a
 * result is asserted before it is dereferenced.
 */
#include "kavro_render/frames/sampled.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace frames = kavro_render::frames;
namespace plan = kavro_render::plan;
namespace json = kavro_core::json;

// Every property set here differs from what a plain layer must have (opacity 1, Normal blend, no
// look, no mask), so one that plain_plan forgets to reset shows up in the checks.
plan::Layer layer_of(plan::Who who) {
    plan::Layer l;
    l.who = std::move(who);
    l.opacity = 0.5;
    l.blend = kavro_core::looks::Blend::Multiply;
    l.look = plan::LayerLook{};
    l.mask = kavro_core::looks::Mask{};
    return l;
}

// A frame of a cut with two layers of its own (a picture over its blurred copy, say), a layer over it, a caption
// on top, a picture ground and looks over the main track and the whole frame.
plan::FramePlan busy_plan() {
    plan::FramePlan p;
    p.width = 64;
    p.height = 36;
    p.ground = plan::GroundColor{};
    p.layers.push_back(layer_of(plan::WhoCut{2}));
    p.layers.push_back(layer_of(plan::WhoOverlay{"o1"}));
    // The second layer of cut 2 lies apart from the first, with the overlay between them, so
    // keeping only neighbouring layers would lose it.
    p.layers.push_back(layer_of(plan::WhoCut{2}));
    p.layers.push_back(layer_of(plan::WhoCut{3}));
    p.main_looks.emplace_back();
    p.all_looks.emplace_back();
    p.top.push_back(layer_of(plan::WhoCaptions{}));
    return p;
}

TEST(SampledFrames, PlainPlanKeepsOnlyTheTargetsOwnPicture) {
    const auto busy = busy_plan();
    struct Case {
        const char* name;
        frames::SampleTarget target;
        std::size_t layers;  // 0: no plan
    };
    const Case cases[] = {
        {"a cut with two layers", plan::WhoCut{2}, 2},
        {"a layer", plan::WhoOverlay{"o1"}, 1},
        {"a cut not in the frame", plan::WhoCut{9}, 0},
        {"a layer not in the frame", plan::WhoOverlay{"o2"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plain = frames::plain_plan(busy, c.target);
        if (c.layers == 0) {
            EXPECT_FALSE(plain);
            continue;
        }
        ASSERT_TRUE(plain);
        ASSERT_EQ(plain->layers.size(), c.layers);
        const auto& first = plain->layers.front();
        EXPECT_FALSE(first.look);
        EXPECT_FALSE(first.mask);
        EXPECT_EQ(first.opacity, 1.0);
        EXPECT_EQ(first.blend, kavro_core::looks::Blend::Normal);
        // For cut 2 the layers kept are 0 and 2 of the busy plan, so the plain plan's layer 1 must
        // equal busy layer 2, still at opacity 0.5 and Multiply.
        if (c.layers > 1) {
            EXPECT_EQ(plain->layers[1], busy.layers[2]) << "only the first layer loses its look";
        }
        EXPECT_TRUE(std::holds_alternative<plan::GroundBlack>(plain->ground));
        EXPECT_TRUE(plain->main_looks.empty());
        EXPECT_TRUE(plain->all_looks.empty());
        EXPECT_EQ(plain->top.size(), 1U) << "the top layers stay as planned";
    }
}

TEST(SampledFrames, PixelAtTheFramesEdges) {
    // A 4 × 2 frame whose pixel (x, y) holds (x, y, 7).
    std::vector<std::uint8_t> rgba;
    // Rows go outermost because the buffer is row by row, four bytes a pixel: (3, 1) starts at
    // byte (1 * 4 + 3) * 4 = 28 of 32.
    for (std::uint8_t y = 0; y < 2; ++y) {
        for (std::uint8_t x = 0; x < 4; ++x) {
            rgba.insert(rgba.end(), {x, y, 7, 255});
        }
    }
    struct Case {
        double x, y;
        std::optional<std::array<std::uint8_t, 3>> rgb;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractions round down, so (3.5, 1.9) reads pixel (3, 1), while x = 4 and y = 2 are already
    // one past the end. -0.5 must be refused before any cast, which would turn it into 0. NaN
    // compares false with everything, so a test for "outside" alone would let it through.
    const Case cases[] = {
        {0, 0, std::array<std::uint8_t, 3>{0, 0, 7}},
        {3.5, 1.9, std::array<std::uint8_t, 3>{3, 1, 7}},
        {4, 0, std::nullopt},
        {0, 2, std::nullopt},
        {-0.5, 0, std::nullopt},
        {nan, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(frames::pixel_at(rgba, 4, 2, c.x, c.y), c.rgb);
    }
    // The three bytes would cover the first pixel's colour, yet the answer is still none: a 4 × 2
    // frame takes 32.
    EXPECT_EQ(frames::pixel_at({1, 2, 3}, 4, 2, 0, 0), std::nullopt) << "a buffer too short for the frame";
}

TEST(SampledFrames, LookedPlanOnlyForAnAdjustmentThatShows) {
    EXPECT_FALSE(frames::looked_plan(8, 8, json::Value(json::Object{})));
    EXPECT_FALSE(frames::looked_plan(8, 8, json::parse(R"({"exposure":0})").value()));
    EXPECT_FALSE(frames::looked_plan(8, 8, json::Value("not settings")));
    EXPECT_FALSE(frames::looked_plan(0, 8, json::parse(R"({"exposure":40})").value()));
    // Width and height differ so that swapping them would show: the centre is (8 / 2, 6 / 2) = (4,
    // 3).
    const auto p = frames::looked_plan(8, 6, json::parse(R"({"exposure":40})").value());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 8U);
    EXPECT_EQ(p->height, 6U);
    ASSERT_EQ(p->layers.size(), 1U);
    const auto& l = p->layers.front();
    EXPECT_TRUE(l.look);
    EXPECT_EQ(l.centre, (plan::Pair{4, 3}));
    EXPECT_EQ(l.source, (plan::Source{plan::PictureSource{plan::Path{std::string(frames::LOOKED_SOURCE)}}}));
}

// On the software GPU: the adjustment changes the picture, and a second picture of the same size is drawn from its
// own pixels, not from the first one's upload.
TEST(SampledFrames, LookedFrameRunsEachPictureThroughTheAdjustment) {
    frames::GpuDraw gpu;
    const auto brighter = json::parse(R"({"exposure":60})").value();
    std::vector<std::uint8_t> grey(16 * 8 * 4, 100);
    // Alpha is every fourth byte from index 3; it is made opaque here and must come back as 255.
    for (std::size_t k = 3; k < grey.size(); k += 4) grey[k] = 255;
    const auto once = frames::looked_frame(gpu, grey, 16, 8, brighter);
    ASSERT_TRUE(once) << "no GPU device";
    ASSERT_EQ(once->size(), grey.size());
    EXPECT_GT((*once)[0], 110) << "brighter than the picture given";
    EXPECT_EQ((*once)[3], 255);

    std::vector<std::uint8_t> dark(16 * 8 * 4, 20);
    for (std::size_t k = 3; k < dark.size(); k += 4) dark[k] = 255;
    const auto second = frames::looked_frame(gpu, dark, 16, 8, brighter);
    ASSERT_TRUE(second);
    EXPECT_LT((*second)[0], (*once)[0]) << "the second picture's own pixels were drawn";
    // Drawing grey again after dark must match the first result byte for byte, so nothing of the
    // dark picture may remain.
    const auto again = frames::looked_frame(gpu, grey, 16, 8, brighter);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *once);

    EXPECT_FALSE(frames::looked_frame(gpu, grey, 16, 8, json::Value(json::Object{}))) << "no look, no copy";
    // 15 × 8 pixels take 480 bytes and the buffer holds 512, so a buffer that is too long is
    // refused too.
    EXPECT_FALSE(frames::looked_frame(gpu, grey, 15, 8, brighter)) << "pixels of another size";
}

}  // namespace
