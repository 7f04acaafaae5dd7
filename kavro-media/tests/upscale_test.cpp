/*
 * Checks the upscaler from its arithmetic up to whole files. The size rule and the pixel resizing
 * are tested on hand-computed numbers, then generated clips go through the full path of decoding,
 * model, blending and encoding. A fake model stands in for the real one, so its share can be read
 * straight from the red channel of a decoded output frame. Refused, stopped and failed runs must
 * return their exact message and leave no output file behind.
 */
#include "kavro_media/upscale.h"

#include "kavro_media/audio.h"
#include "kavro_media/decode.h"
#include "support/media.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>

namespace fs = std::filesystem;
using namespace kavro_media;

namespace {

// 1 s at 10 fps, 64 × 48: a flat colour with a tone under it.
fs::path small_clip() {
    // Later checks rest on these numbers: ten frames mean ten model calls, red 0x30 is the 48 that
    // blending starts from, and 48,000 sound samples are expected back.
    return media_test::make("upscale-small.mp4",
                            {"-f", "lavfi", "-i", "color=c=0x3070b0:s=64x48:r=10:d=1", "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=48000:duration=1", "-c:v", "libx264", "-preset",
                             "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A stand-in model that repeats every pixel 4 × 4 and paints it red, so its share in the result shows.
upscale::ModelFn red_model(int* calls) {
    // The lambda keeps the bare pointer, so the counter must outlive every copy of the returned
    // function.
    return [calls](std::span<const std::uint8_t>, std::uint32_t w,
                   std::uint32_t h) -> tl::expected<std::vector<std::uint8_t>, MediaError> {
        ++*calls;
        // Each source pixel becomes 16 output pixels of 4 bytes, hence 64 bytes. The zero fill
        // leaves green and blue at 0, so the loop sets just red and alpha.
        std::vector<std::uint8_t> out(std::size_t{w} * h * 64, 0);
        for (std::size_t i = 0; i < out.size(); i += 4) {
            out[i] = 255;
            out[i + 3] = 255;
        }
        return out;
    };
}

}  // namespace

TEST(Upscale, CopySizeBringsTheShortSideTo1080AtMostFourTimes) {
    struct Case {
        std::uint32_t w, h, W, H;
    };
    // The factor is 1080 over the short side, capped at 4, and results come down to even numbers.
    // 640 × 360 grows 3 times; 320 × 240 would need 4.5 and stops at 4. For 719 × 405 the width
    // works out at 1917.3 and becomes 1916; for 1280 × 719, 1922.7 becomes 1922. The last case
    // shows that a portrait clip is measured by its width.
    const std::array<Case, 6> cases{{{640, 360, 1920, 1080},
                                     {320, 240, 1280, 960},
                                     {719, 405, 1916, 1080},
                                     {100, 1, 400, 4},
                                     {1280, 719, 1922, 1080},
                                     {360, 640, 1080, 1920}}};
    for (const Case& c : cases) {
        EXPECT_EQ(upscale::upscaled_size(c.w, c.h), std::make_pair(c.W, c.H)) << c.w << "x" << c.h;
    }
}

TEST(Upscale, ResizeAveragesBoxesWhenShrinkingAndInterpolatesWhenGrowing) {
    // 2 × 1: black and white. Growing to 4 × 1 puts the pixel centres at −0.25, 0.25, 0.75, 1.25 source pixels.
    const std::vector<std::uint8_t> two{0, 0, 0, 7, 200, 100, 40, 7};
    const auto grown = upscale::resize(two, 2, 1, 4, 1);
    ASSERT_EQ(grown.size(), 16u);
    // The outer centres fall beyond the source centres and take the edge pixel, giving 0 and 200.
    // The inner ones mix by distance: 0.25 × 200 = 50 and 0.75 × 200 = 150. The source alpha of 7
    // must not come through.
    const std::array<int, 4> red{0, 50, 150, 200};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(grown[x * 4], red[x]) << x;
        EXPECT_EQ(grown[x * 4 + 3], 255) << "alpha is opaque";
    }
    // Shrinking 4 × 1 to 1 × 1 is the mean of all four; 3 × 1 to 2 × 1 takes boxes [0, 2) and [1, 3).
    const auto one = upscale::resize(grown, 4, 1, 1, 1);
    EXPECT_EQ(one[0], 100);
    const std::vector<std::uint8_t> three{0, 0, 0, 0, 30, 0, 0, 0, 90, 0, 0, 0};
    const auto shrunk = upscale::resize(three, 3, 1, 2, 1);
    // Each box covers 1.5 source pixels, widened to whole ones, so the middle pixel counts in
    // both: (0 + 30) / 2 = 15 and (30 + 90) / 2 = 60.
    EXPECT_EQ(shrunk[0], 15);
    EXPECT_EQ(shrunk[4], 60);
    EXPECT_TRUE(upscale::resize(two, 2, 1, 0, 5).empty());
}

TEST(UpscaleVideoFile, BlendsTheModelsPictureByStrengthAndKeepsLengthAndSound) {
    struct Case {
        double strength;
        bool model_runs;
        int red_at_least, red_at_most;
    };
    // The clip's own red is about 48; the model paints 255.
    const std::array<Case, 3> cases{{{0.0, false, 40, 56}, {0.5, true, 145, 160}, {1.0, true, 250, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        const fs::path out = media_test::scratch() / "u.mp4";
        int calls = 0;
        std::vector<double> reported;
        auto length = upscale::upscale_video_file(
            small_clip(), out, red_model(&calls), [&](double p) { reported.push_back(p); }, c.strength,
            media_test::NOT_CANCELLED);
        ASSERT_TRUE(length.has_value()) << length.error().text;
        EXPECT_NEAR(*length, 1.0, 1e-9);
        EXPECT_EQ(calls, c.model_runs ? 10 : 0);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), 1.0);
        EXPECT_NEAR(reported[reported.size() - 2], 0.98, 1e-9) << "the sound takes the last share";

        auto reader = decode::VideoReader::open(out, 4096, 4096, decode::Decoding::SoftwareOnly);
        ASSERT_TRUE(reader.has_value());
        // The short side of 48 would need 22.5 times to reach 1080, so the cap of 4 decides: 64 ×
        // 4 by 48 × 4.
        EXPECT_EQ(reader->out_width(), 256u);
        EXPECT_EQ(reader->out_height(), 192u);
        const auto* f = reader->frame_at(0.5);
        ASSERT_NE(f, nullptr);
        // Row 96, column 128 is the middle of the 256 × 192 frame, at 4 bytes a pixel.
        const int red = f->rgba[(96 * 256 + 128) * 4];
        EXPECT_GE(red, c.red_at_least);
        EXPECT_LE(red, c.red_at_most);
        auto sound = audio::decode_sound_track(out, std::nullopt, 48'000, std::nullopt);
        // Two checks in one: the decoding succeeded, and it found a sound track.
        ASSERT_TRUE(sound && *sound);
        EXPECT_NEAR(static_cast<double>((*sound)->channels.at(0).size()), 48'000, 2'000);
    }
}

TEST(UpscaleVideoFile, RefusesAndLeavesNoFile) {
    const fs::path dir = media_test::scratch();
    const fs::path text = dir / "notes.mp4";
    media_test::write(text, "not a video");
    const fs::path hd = media_test::make("upscale-hd.mp4", {"-f", "lavfi", "-i", "color=black:s=1280x720:r=5:d=1",
                                                            "-c:v", "libx264", "-preset", "ultrafast"});
    const fs::path too_long = media_test::make(
        "upscale-long.mp4",
        {"-f", "lavfi", "-i", "color=black:s=32x32:r=1:d=182", "-c:v", "libx264", "-preset", "ultrafast"});
    // Set before the call starts, so the run has to notice it without any other thread.
    std::atomic<bool> cancelled{true};
    const upscale::ModelFn failing = [](std::span<const std::uint8_t>, std::uint32_t,
                                        std::uint32_t) -> tl::expected<std::vector<std::uint8_t>, MediaError> {
        return tl::make_unexpected(kavro_media::plain("the model broke"));
    };
    int calls = 0;
    struct Case {
        fs::path source;
        upscale::ModelFn model;
        // Held by pointer because an atomic cannot be copied into the table.
        const std::atomic<bool>* cancel;
        const char* error;
    };
    // The long clip lasts 182 s against a limit of 180, and the HD one has a short side of exactly
    // 720, which is already too large. The last two use a valid clip, so only the stop flag or the
    // model can end them.
    const std::array<Case, 5> cases{{
        {text, red_model(&calls), &media_test::NOT_CANCELLED, "The clip has no picture."},
        {too_long, red_model(&calls), &media_test::NOT_CANCELLED, "AI upscale works on clips up to 3 minutes."},
        {hd, red_model(&calls), &media_test::NOT_CANCELLED,
         "This clip is already HD \u2014 AI upscale is for low-quality clips (under 720p)."},
        {small_clip(), red_model(&calls), &cancelled, "The upscale was stopped."},
        {small_clip(), failing, &media_test::NOT_CANCELLED, "the model broke"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const fs::path out = dir / "u.mp4";
        auto length = upscale::upscale_video_file(c.source, out, c.model, {}, 1.0, *c.cancel);
        ASSERT_FALSE(length.has_value());
        EXPECT_EQ(length.error().text, c.error);
        EXPECT_FALSE(fs::exists(out));
    }
}
