#include "kavro_speech/isolate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support.h"

namespace kavro_speech::isolate {
namespace {

Isolator open(std::string_view name) {
    auto model = Model::from_file(testing::test_model(name), {2, DevicePolicy::PreferCpu});
    EXPECT_TRUE(model) << model.error();
    return Isolator(std::move(*model));
}

// A sound whose every sample differs from its neighbours, so a window blended back at the wrong place shows.
std::vector<float> ramp(std::size_t n, float scale) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = scale * std::sin(static_cast<float>(i) * 0.001f) + 0.000001f * static_cast<float>(i % 1000);
    }
    return v;
}

// The stand-in gives the voice as a quarter of the left and half of the right, the rest as three quarters of the
// left and half of the right: wherever windows overlap, the blend must give those shares back exactly.
TEST(Isolate, WindowsBlendBackToEachStemsShareOfTheMix) {
    const Isolator iso = open("isolate_scale");
    struct Case {
        std::size_t left, right, windows;
    };
    const Case cases[] = {
        {1'000, 1'000, 1},                // shorter than a window: one, zero-padded
        {WINDOW, WINDOW, 2},              // exactly a window: the second covers the last quarter
        {WINDOW + 5, WINDOW, 2},          // channels of different lengths: the shorter one counts
        {3 * HOP + 17, 3 * HOP + 17, 4},  // three windows meeting, and a short last one
    };
    const std::atomic<bool> stop{false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        const auto left = ramp(c.left, 0.8f);
        const auto right = ramp(c.right, -0.6f);
        std::vector<double> shares;
        const auto out = iso.isolate(
            left, right, [&](double f) { shares.push_back(f); }, stop);
        ASSERT_TRUE(out) << out.error().text;
        const std::size_t n = std::min(c.left, c.right);
        ASSERT_EQ(out->voice.first.size(), n);
        ASSERT_EQ(out->voice.second.size(), n);
        ASSERT_EQ(out->background.first.size(), n);
        ASSERT_EQ(out->background.second.size(), n);
        ASSERT_EQ(shares.size(), c.windows);
        EXPECT_EQ(shares.back(), 1.0);
        for (std::size_t k = 0; k < shares.size(); ++k) {
            EXPECT_DOUBLE_EQ(shares[k], static_cast<double>(k + 1) / static_cast<double>(c.windows));
        }
        for (std::size_t t = 0; t < n; ++t) {
            ASSERT_NEAR(out->voice.first[t], 0.25f * left[t], 2e-6f) << t;
            ASSERT_NEAR(out->voice.second[t], 0.5f * right[t], 2e-6f) << t;
            ASSERT_NEAR(out->background.first[t], 0.75f * left[t], 2e-6f) << t;
            ASSERT_NEAR(out->background.second[t], 0.5f * right[t], 2e-6f) << t;
        }
    }
}

TEST(Isolate, NothingToSeparateGivesEmptySoundsWithoutRunningTheNetwork) {
    // The wrong network would fail on its first window; an empty sound never runs one.
    const Isolator iso = open("isolate_one_stem");
    const std::atomic<bool> stop{false};
    int calls = 0;
    const auto out = iso.isolate(
        {}, {}, [&](double) { ++calls; }, stop);
    ASSERT_TRUE(out) << out.error().text;
    EXPECT_TRUE(out->voice.first.empty());
    EXPECT_TRUE(out->background.second.empty());
    EXPECT_EQ(calls, 0);
}

TEST(Isolate, AStopBeforeAWindowEndsWithStoppedAndTheWrongNetworkSaysWhatItGave) {
    const auto left = ramp(2 * WINDOW, 0.5f);
    {
        const Isolator iso = open("isolate_scale");
        std::atomic<bool> stop{true};
        const auto stopped = iso.isolate(left, left, {}, stop);
        ASSERT_FALSE(stopped);
        EXPECT_EQ(stopped.error(), (IsolateError{IsolateError::Kind::Stopped, {}}));

        // Set during the first window's report: the second window does not run.
        stop = false;
        int reports = 0;
        const auto halfway = iso.isolate(
            left, left, [&](double) { ++reports, stop = true; }, stop);
        ASSERT_FALSE(halfway);
        EXPECT_EQ(halfway.error().kind, IsolateError::Kind::Stopped);
        EXPECT_EQ(reports, 1);
    }
    const Isolator wrong = open("isolate_one_stem");
    const std::atomic<bool> stop{false};
    const auto out = wrong.isolate(left, left, {}, stop);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), (IsolateError{IsolateError::Kind::Model, "stems of 687960 values"}));
}

TEST(Isolate, LoadingAMissingOrBrokenFileGivesTheRuntimesText) {
    const auto missing = Isolator::load("/nonexistent/htdemucs_fp16weights.onnx");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message.empty());
    EXPECT_EQ(model_path("/data"), std::filesystem::path("/data/models/htdemucs/htdemucs_fp16weights.onnx"));
    auto ok = Isolator::load(testing::test_model("isolate_scale"));
    ASSERT_TRUE(ok) << ok.error();
    const std::vector<float> one(10, 1.0f);
    const auto stems = ok->window(one, one);
    ASSERT_TRUE(stems) << stems.error();
    ASSERT_EQ(stems->size(), STEM_VALUES);
    // Stem 3, channel 1 is half the right; past the sound's end the window is padded with zeros.
    EXPECT_FLOAT_EQ((*stems)[7 * WINDOW + 9], 0.5f);
    EXPECT_FLOAT_EQ((*stems)[7 * WINDOW + 10], 0.0f);
}

}  // namespace
}  // namespace kavro_speech::isolate
