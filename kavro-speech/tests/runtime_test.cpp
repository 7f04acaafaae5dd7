#include "kavro_speech/runtime.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "support.h"

namespace kavro_speech {
namespace {

TEST(Runtime, ThreadCountsFollowTheCoresWithinEachRunnersBounds) {
    struct Case {
        std::optional<unsigned> cores;
        int up_to_8;
        int matting;
    };
    const std::array<Case, 6> cases{{
        {std::nullopt, 4, 1},  // unknown count
        {0u, 4, 1},            // a report of 0 counts as unknown
        {1u, 1, 1},
        {2u, 2, 1},
        {7u, 7, 6},
        {32u, 8, 6},
    }};
    for (const auto& c : cases) {
        EXPECT_EQ(threads_up_to(c.cores), c.up_to_8) << c.cores.value_or(99);
        EXPECT_EQ(matting_threads(c.cores), c.matting) << c.cores.value_or(99);
    }
}

TEST(Runtime, SessionsOpenedAtOnceOnManyThreadsShareOneEnvironment) {
    std::vector<std::thread> threads;
    std::array<bool, 6> opened{};
    for (std::size_t i = 0; i < opened.size(); ++i) {
        threads.emplace_back([&, i] {
            opened[i] =
                Model::from_file(testing::test_model("upscale_nearest"), {1, DevicePolicy::PreferCpu}).has_value();
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const bool ok : opened) {
        EXPECT_TRUE(ok);
    }
    EXPECT_TRUE(runtime_ready());
}

TEST(Runtime, WhatIsNotAModelGivesTheRuntimesTextAndNeverEndsTheProgram) {
    const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l'};
    const auto from_bytes = Model::from_bytes(junk, {});
    ASSERT_FALSE(from_bytes);
    EXPECT_FALSE(from_bytes.error().message.empty());

    const auto missing = Model::from_file("/nonexistent/kavro/model.onnx", {});
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message.empty());
}

TEST(Runtime, RunsReadTheNamedOutputAndRefuseWrongNamesAndShapes) {
    auto model = Model::from_file(testing::test_model("upscale_nearest"), {2, DevicePolicy::MaxEfficiency});
    ASSERT_TRUE(model) << model.error();
    std::vector<float> input(3 * 128 * 128, 0.25f);
    auto out = model->run({"image", {1, 3, 128, 128}, input}, "upscaled_image");
    ASSERT_TRUE(out) << out.error();
    ASSERT_EQ(out->size(), 3u * 512 * 512);
    EXPECT_FLOAT_EQ((*out)[12345], 0.25f);

    EXPECT_FALSE(model->run({"image", {1, 3, 128, 128}, input}, "no_such_output"));
    EXPECT_FALSE(model->run({"no_such_input", {1, 3, 128, 128}, input}, "upscaled_image"));
    std::vector<float> small(3 * 64 * 64, 0.0f);
    EXPECT_FALSE(model->run({"image", {1, 3, 64, 64}, small}, "upscaled_image"));
}

}  // namespace
}  // namespace kavro_speech
