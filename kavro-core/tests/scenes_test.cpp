#include "kavro_core/scenes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using kavro_core::scenes::SceneFrame;
namespace scenes = kavro_core::scenes;

namespace {

// A 32 × 18 picture of one grey with a little texture (so neighbours differ by a few levels), at 25 fps.
SceneFrame grey_frame(std::size_t n, std::uint8_t grey) {
    SceneFrame f;
    f.width = 32;
    f.time = static_cast<double>(n) / 25;
    f.rgba.resize(32 * 18 * 4, 255);
    for (std::size_t i = 0; i < 32 * 18; ++i) {
        const auto v = static_cast<std::uint8_t>(grey + (i + n) % 5);
        f.rgba[i * 4] = f.rgba[i * 4 + 1] = f.rgba[i * 4 + 2] = v;
    }
    return f;
}

// 25 frames of each grey in turn.
std::vector<SceneFrame> grey_shots(const std::vector<std::uint8_t>& greys, std::size_t each = 25) {
    std::vector<SceneFrame> out;
    for (std::size_t s = 0; s < greys.size(); ++s) {
        for (std::size_t k = 0; k < each; ++k) out.push_back(grey_frame(out.size(), greys[s]));
    }
    return out;
}

}  // namespace

TEST(SceneChanges, CutsWhereThePictureJumps) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> greys;
        std::size_t each;
        double gap;
        std::vector<double> cuts;
    };
    const Case cases[] = {
        {"three hard cuts", {20, 120, 220, 60}, 25, 0.5, {1, 2, 3}},
        {"steps under 25 are no cut", {20, 40, 60}, 25, 0.5, {}},
        {"a cut too soon after the last is skipped", {20, 120, 220}, 10, 0.5, {0.4}},
        {"one shot", {90}, 50, 0.5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scenes::scene_changes(grey_shots(c.greys, c.each), c.gap), c.cuts);
    }
    EXPECT_TRUE(scenes::scene_changes(grey_shots({20}, 1), 0.5).empty());
}

TEST(SceneChanges, AFlickeringShotIsNoCut) {
    // Every frame jumps by 60: the neighbourhood's median is as large as the jump itself.
    std::vector<SceneFrame> frames;
    for (std::size_t n = 0; n < 60; ++n) frames.push_back(grey_frame(n, n % 2 == 0 ? 40 : 100));
    EXPECT_TRUE(scenes::scene_changes(frames, 0.5).empty());
}

TEST(SceneGroups, KeepsCutsBetweenScenesOfDifferentColour) {
    // Shots of 2 s: dark, dark-ish (a cut, but the same scene), bright, dark.
    const auto frames = grey_shots({20, 47, 200, 20}, 50);
    const auto cuts = scenes::scene_changes(frames, 0.5);
    ASSERT_EQ(cuts, (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(scenes::scene_groups(frames, cuts), (std::vector<double>{4, 6}));
    EXPECT_TRUE(scenes::scene_groups(frames, {}).empty());
    EXPECT_TRUE(scenes::scene_groups({}, cuts).empty());
    // Cuts under 2 s after the kept one merge into its scene.
    const auto quick = grey_shots({20, 200, 20}, 25);
    EXPECT_EQ(scenes::scene_groups(quick, scenes::scene_changes(quick, 0.5)), (std::vector<double>{1}));
}
