#include "kavro_speech/upscale.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "kavro_os/folders.h"
#include "support.h"

namespace kavro_speech::upscale {
namespace {

namespace fs = std::filesystem;

// A frame whose every pixel tells where it is: red from the column, green from the row, blue from both.
std::vector<std::uint8_t> marked(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (std::size_t{y} * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 13);
            p[2] = static_cast<std::uint8_t>((x + y) * 3);
            p[3] = 9;  // the source alpha is never read
        }
    }
    return px;
}

Upscaler nearest() {
    auto model = Model::from_file(testing::test_model("upscale_nearest"), {2, DevicePolicy::PreferCpu});
    EXPECT_TRUE(model) << model.error();
    return Upscaler(std::move(*model));
}

// With a network that repeats each pixel 4 × 4, every result pixel must show the source pixel under it: the tiles,
// their margins and the kept centres line up exactly, whatever the frame's size.
TEST(Upscale, TilesCoverTheFrameSoEachResultPixelShowsTheSourcePixelUnderIt) {
    const Upscaler up = nearest();
    const std::array<std::array<std::uint32_t, 2>, 5> sizes{{{1, 1}, {112, 112}, {113, 112}, {250, 7}, {5, 230}}};
    for (const auto [w, h] : sizes) {
        const auto src = marked(w, h);
        const auto out = up.frame(src, w, h);
        ASSERT_TRUE(out) << out.error();
        ASSERT_EQ(out->size(), std::size_t{w} * h * 64) << w << "x" << h;
        for (std::uint32_t y = 0; y < 4 * h; ++y) {
            for (std::uint32_t x = 0; x < 4 * w; ++x) {
                const std::uint8_t* q = out->data() + (std::size_t{y} * 4 * w + x) * 4;
                const std::uint8_t* p = src.data() + (std::size_t{y / 4} * w + x / 4) * 4;
                ASSERT_EQ(q[0], p[0]) << w << "x" << h << " at " << x << "," << y;
                ASSERT_EQ(q[1], p[1]) << w << "x" << h << " at " << x << "," << y;
                ASSERT_EQ(q[2], p[2]) << w << "x" << h << " at " << x << "," << y;
                ASSERT_EQ(q[3], 255);
            }
        }
    }
}

TEST(Upscale, EmptyFramesAndShortBuffersAreRefused) {
    const Upscaler up = nearest();
    const auto px = marked(4, 4);
    for (const auto& [w, h, n] : std::array<std::array<std::uint32_t, 3>, 3>{{{0, 4, 64}, {4, 0, 64}, {4, 4, 63}}}) {
        const auto out = up.frame(std::span(px).first(n), w, h);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error(), "an empty frame");
    }
}

TEST(Upscale, LoadingFindsTheKeptFileOrSaysWhereItGoes) {
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-upscale");
    const auto missing = Upscaler::load(data);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find((data / "models" / "esrgan").string()), std::string::npos)
        << missing.error();
    EXPECT_TRUE(fs::is_directory(data / "models" / "esrgan"));

    // A file that is no network: the runtime's text.
    { std::ofstream(model_path(data)) << "not a network"; }
    const auto junk = Upscaler::load(data);
    ASSERT_FALSE(junk);
    EXPECT_FALSE(junk.error().message.empty());

    // The kept network opens, and a leftover weights file beside it goes.
    fs::copy_file(testing::test_model("upscale_nearest"), model_path(data), fs::copy_options::overwrite_existing);
    const fs::path leftover = data / "models" / "esrgan" / "real_esrgan_general_x4v3.data";
    { std::ofstream(leftover) << "old"; }
    auto up = Upscaler::load(data);
    ASSERT_TRUE(up) << up.error();
    EXPECT_FALSE(fs::exists(leftover));
    const auto px = marked(2, 2);
    EXPECT_TRUE(up->frame(px, 2, 2));
    fs::remove_all(data);
}

}  // namespace
}  // namespace kavro_speech::upscale
