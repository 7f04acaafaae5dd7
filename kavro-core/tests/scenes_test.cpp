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
    // Shots starting under 2 s after the scene began merge into it: the bright second shot joins the first scene
    // (their mean is about 110), and the dark third one, 2 s after the start, is far from that mean.
    const auto quick = grey_shots({20, 200, 20}, 25);
    EXPECT_EQ(scenes::scene_groups(quick, scenes::scene_changes(quick, 0.5)), (std::vector<double>{2}));
}

namespace {

// A 32 × 18 frame of one colour at time `t`.
SceneFrame flat(double t, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    SceneFrame f;
    f.time = t;
    f.rgba.resize(32 * 18 * 4, 255);
    for (std::size_t i = 0; i < 32 * 18; ++i) {
        f.rgba[i * 4] = r;
        f.rgba[i * 4 + 1] = g;
        f.rgba[i * 4 + 2] = b;
    }
    return f;
}

// Frames at 10 fps whose scores (the grey step from the frame before) are `steps`, in order.
std::vector<SceneFrame> stepped(const std::vector<int>& steps) {
    std::vector<SceneFrame> out{flat(0, 0, 0, 0)};
    int grey = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Up and down around the middle, so every step fits in 0–255.
        grey = grey >= 128 ? grey - steps[i] : grey + steps[i];
        const auto v = static_cast<std::uint8_t>(grey);
        out.push_back(flat(static_cast<double>(i + 1) / 10, v, v, v));
    }
    return out;
}

}  // namespace

TEST(SceneChanges, TheThresholdFollowsTheNeighboursOnEachSide) {
    struct Case {
        const char* name;
        std::vector<SceneFrame> frames;
        double gap;
        std::vector<double> cuts;
    };
    std::vector<int> pan(40, 30);
    std::vector<int> calm(40, 2);
    std::vector<int> one_cut = calm;
    one_cut[20] = 200;
    std::vector<int> small_jump = calm;
    small_jump[20] = 20;
    // Cuts at frames 10, 13 (0.3 s later) and 16 (0.6 s after the first).
    std::vector<int> three = calm;
    three[9] = three[12] = three[15] = 200;
    const Case cases[] = {
        {"black then white", {flat(0, 0, 0, 0), flat(0.5, 255, 255, 255)}, 0.5, {0.5}},
        {"two identical frames", {flat(0, 9, 9, 9), flat(0.5, 9, 9, 9)}, 0.5, {}},
        {"a steady pan passes the floor but not its threshold", stepped(pan), 0.5, {}},
        {"one hard cut among calm frames", stepped(one_cut), 0.5, {2.1}},
        {"a jump of 20 is under the floor", stepped(small_jump), 0.5, {}},
        {"a cut 0.3 s after the last is skipped, one 0.6 s after is kept", stepped(three), 0.5, {1.0, 1.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = scenes::scene_changes(c.frames, c.gap);
        ASSERT_EQ(got.size(), c.cuts.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.cuts[i], 1e-9);
    }
    // Pictures of different lengths are compared over the pixels both hold.
    SceneFrame short_white = flat(0.5, 255, 255, 255);
    short_white.rgba.resize(128);
    EXPECT_DOUBLE_EQ(scenes::difference(flat(0, 0, 0, 0), short_white), 255);
    EXPECT_DOUBLE_EQ(scenes::difference(flat(0, 0, 0, 0), SceneFrame{}), 0);
}

TEST(SceneGrid, MeansOfTwelveCellsOverWhatTheDataHolds) {
    const auto uniform = scenes::grid_of(flat(0, 200, 100, 50));
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(uniform[3 * k], 200);
        EXPECT_EQ(uniform[3 * k + 1], 100);
        EXPECT_EQ(uniform[3 * k + 2], 50);
    }
    SceneFrame row = flat(0, 10, 20, 30);
    row.rgba.resize(128);
    const auto first_row = scenes::grid_of(row);
    for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(first_row[3 * k], k < 4 ? 10 : 0) << k;
}

TEST(SceneGroups, ShotsMergeIntoTheSceneTheyStartTooSoonAfter) {
    // Dark 0–1 s, bright 1–2.5 s, dark from 2.5 s: the cut at 1.0 joins the first scene (under 2 s); at 2.5 the
    // dark shot is far from the merged mean (about 105), so a new scene starts.
    std::vector<SceneFrame> frames;
    for (int i = 0; i < 40; ++i) {
        const double t = i / 10.0;
        const std::uint8_t v = t < 1.0 ? 10 : (t < 2.5 ? 200 : 10);
        frames.push_back(flat(t, v, v, v));
    }
    EXPECT_EQ(scenes::scene_groups(frames, std::vector<double>{1.0, 2.5}), (std::vector<double>{2.5}));
    // A segment without frames has a zero grid, far from a bright scene.
    std::vector<SceneFrame> bright;
    for (int i = 0; i < 30; ++i) bright.push_back(flat(i / 10.0, 220, 220, 220));
    EXPECT_EQ(scenes::scene_groups(bright, std::vector<double>{2.95, 2.96}), (std::vector<double>{2.95}));
}
