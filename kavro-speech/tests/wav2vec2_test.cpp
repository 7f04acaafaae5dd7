/*
 * Checks two things about the loaded network: the size and values of its output for windows of
 * several lengths, and a readable error for a path that holds no network. The first test relies on
 * the ramp model, whose logits can be worked out by hand from a window of ones; the second writes
 * its own junk file and needs no model.
 */
#include "kavro_speech/wav2vec2.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kavro_os/folders.h"
#include "support.h"

namespace kavro_speech::wav2vec2 {
namespace {

TEST(Wav2Vec2, AnswersOneRowOf32LogitsPerFrameOfTheWindow) {
    auto model = Wav2Vec2::load(testing::test_model("wav2vec2_ramp"));
    ASSERT_TRUE(model.has_value()) << model.error();
    // 400 samples make one frame; every 320 more one frame more.
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {{400, 1}, {719, 1}, {720, 2}, {16'000, 49}};
    // The count is (n − 400) / 320 rounded down, plus 1: 719 gives 0 + 1 = 1, and 16,000 gives 48
    // + 1 = 49.
    for (const auto& [n, frames] : cases) {
        SCOPED_TRACE(n);
        const std::vector<float> window(n, 1.0F);
        const auto out = model->run(window);
        ASSERT_TRUE(out.has_value()) << out.error();
        EXPECT_EQ(out->second, frames);
        ASSERT_EQ(out->first.size(), frames * 32);
        // Row-major: each row is the frame's mean (1) plus its column.
        EXPECT_NEAR(out->first[0], 1.0F, 1e-4);
        EXPECT_NEAR(out->first[31], 32.0F, 1e-4);
        EXPECT_NEAR(out->first[(frames - 1) * 32 + 5], 6.0F, 1e-4);
    }
}

TEST(Wav2Vec2, FilesThatAreNoNetworkGiveTheRuntimesText) {
    const auto dir = kavro_os::folders::fresh_temp_dir("kavro-wav2vec2");
    const auto junk = dir / "model.onnx";
    std::ofstream(junk) << "not a network";
    for (const auto& path : {junk, dir / "missing.onnx"}) {
        SCOPED_TRACE(path.string());
        const auto model = Wav2Vec2::load(path);
        ASSERT_FALSE(model.has_value());
        EXPECT_FALSE(model.error().message.empty());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kavro_speech::wav2vec2
