#include "kavro_media/stickers.h"

#include "support/media.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>

namespace fs = std::filesystem;
using kavro_media::stickers::encode;
using kavro_media::stickers::fitted;
using kavro_media::stickers::frame_at;
using kavro_media::stickers::read_sticker;
using kavro_media::stickers::sheet_of;
using kavro_media::stickers::StickerSheet;

namespace {

// A solid `width` × `height` RGBA frame.
std::vector<std::uint8_t> solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t{width} * height * 4);
    for (std::uint32_t i = 0; i < width * height; ++i) out.insert(out.end(), rgba.begin(), rgba.end());
    return out;
}

std::array<std::uint8_t, 4> pixel(const kavro_media::picture::Picture& p, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * p.width + x) * 4;
    return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]};
}

// Colours made by FFmpeg's colour sources pass through its YUV conversion and may be a step or two off.
::testing::AssertionResult near(std::array<std::uint8_t, 4> got, std::array<std::uint8_t, 4> want) {
    for (std::size_t c = 0; c < 4; ++c) {
        if (std::abs(int{got[c]} - int{want[c]}) > 3) {
            return ::testing::AssertionFailure()
                   << "got " << int{got[0]} << "," << int{got[1]} << "," << int{got[2]} << "," << int{got[3]};
        }
    }
    return ::testing::AssertionSuccess();
}

double total(const StickerSheet& s) { return std::accumulate(s.durations.begin(), s.durations.end(), 0.0); }

}  // namespace

TEST(ReadSticker, AnimationsKeepAtMost180FramesAndTheirLength) {
    struct Case {
        const char* name;
        const char* rate;  // the GIF's frame rate: its delay is 100 / rate hundredths of a second
        const char* seconds;
        std::size_t file_frames, kept;
        double first_duration, last_duration;
    };
    const Case cases[] = {
        {"short.gif", "10", "1", 10, 10, 0.1, 0.1},
        {"long.gif", "50", "7.2", 360, 180, 0.04, 0.04},  // every second frame, each twice its 20 ms
        {"odd.gif", "50", "3.62", 181, 91, 0.04, 0.02},   // the last kept frame stands for one file frame
        {"fast.gif", "100", "0.5", 50, 50, 0.1, 0.1},     // a 10 ms delay shows for 0.1 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = media_test::make(
            c.name, {"-f", "lavfi", "-i", std::string("testsrc2=s=40x30:r=") + c.rate + ":d=" + c.seconds});
        const auto sheet = read_sticker(file);
        ASSERT_TRUE(sheet.has_value());
        EXPECT_EQ(sheet->frames.size(), c.kept);
        ASSERT_EQ(sheet->durations.size(), c.kept);
        EXPECT_NEAR(sheet->durations.front(), c.first_duration, 1e-9);
        EXPECT_NEAR(sheet->durations.back(), c.last_duration, 1e-9);
        EXPECT_EQ(sheet->width, 40u);
        EXPECT_EQ(sheet->height, 30u);
        for (const auto& f : sheet->frames) EXPECT_EQ(f.rgba.size(), 40u * 30u * 4u);
    }
}

TEST(ReadSticker, WideFramesAreFittedTo384PixelsAndStillsLastATenthOfASecond) {
    const auto wide = read_sticker(media_test::picture("sticker-wide.png", 800, 200));
    ASSERT_TRUE(wide.has_value());
    ASSERT_EQ(wide->frames.size(), 1u);
    EXPECT_EQ(wide->durations, std::vector<double>{0.1});
    EXPECT_EQ(wide->width, 800u);
    EXPECT_EQ(wide->height, 200u);
    EXPECT_EQ(wide->frames[0].width, 384u);
    EXPECT_EQ(wide->frames[0].height, 96u);

    const auto jpeg = read_sticker(media_test::picture("sticker-still.jpg", 64, 48));
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(jpeg->frames[0].width, 64u) << "a small picture is not enlarged";
}

TEST(ReadSticker, AnimatedWebPIsComposedOverTransparency) {
    // Yellow squares moving over a transparent canvas, encoded by libwebp's animation encoder.
    const fs::path file = media_test::make(
        "anim.webp", {"-f", "lavfi", "-i", "color=c=yellow@0.0:s=48x32:r=5:d=1,format=rgba", "-f", "lavfi", "-i",
                      "color=c=yellow:s=8x8:r=5:d=1", "-filter_complex", "[0][1]overlay=x=t*20:y=4,format=rgba", "-c:v",
                      "libwebp_anim", "-lossless", "1", "-loop", "0"});
    const auto sheet = read_sticker(file);
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->frames.size(), 5u);
    EXPECT_NEAR(total(*sheet), 1.0, 1e-9);
    EXPECT_EQ(pixel(sheet->frames[0], 40, 28)[3], 0) << "the corner is transparent";
    EXPECT_TRUE(near(pixel(sheet->frames[0], 2, 6), {255, 255, 0, 255}));
}

TEST(ReadSticker, UnreadableFilesGiveNone) {
    const fs::path dir = media_test::scratch();
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"short", "GI"},
        {"gif header only", "GIF89a"},
        {"png signature only", "\x89PNG\r\n\x1a\n"},
        {"webp header only", "RIFF\x04\0\0\0WEBPVP8X"},
        {"text", "not a picture at all"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        media_test::write(dir / name, bytes);
        EXPECT_FALSE(read_sticker(dir / name).has_value());
    }
    EXPECT_FALSE(read_sticker(dir / "no such file").has_value());
}

TEST(EncodeApng, FramesReadBackAsWrittenWithTheirRate) {
    const std::vector<std::array<std::uint8_t, 4>> colours = {
        {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}, {0, 0, 0, 0}};
    std::vector<std::uint32_t> heard;
    const auto bytes = encode(
        20, 10, 25, static_cast<std::uint32_t>(colours.size()),
        [&](std::uint32_t i) { return std::optional(solid(20, 10, colours[i])); },
        [&](std::uint32_t n) { heard.push_back(n); });
    ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    const auto sheet = sheet_of(*bytes);
    ASSERT_TRUE(sheet.has_value());
    ASSERT_EQ(sheet->frames.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheet->frames[i].rgba, solid(20, 10, colours[i])) << "frames replace, never blend";
        EXPECT_NEAR(sheet->durations[i], 0.04, 1e-9);
    }

    // The rate is clamped to 1–50 frames per second.
    for (const auto& [fps, seconds] : {std::pair{0u, 1.0}, std::pair{200u, 0.02}}) {
        SCOPED_TRACE(fps);
        const auto two = encode(4, 4, fps, 2, [](std::uint32_t) { return std::optional(solid(4, 4, {1, 2, 3, 4})); });
        ASSERT_TRUE(two.has_value());
        const auto read = sheet_of(*two);
        ASSERT_TRUE(read.has_value());
        EXPECT_NEAR(read->durations[0], seconds, 1e-9);
    }
}

TEST(EncodeApng, StopsAtTheFirstBadFrame) {
    int asked = 0;
    const auto missing = encode(4, 4, 10, 3, [&](std::uint32_t i) -> std::optional<std::vector<std::uint8_t>> {
        ++asked;
        if (i == 1) return std::nullopt;
        return solid(4, 4, {0, 0, 0, 255});
    });
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text, "Picture 2 couldn\u2019t be read.");
    EXPECT_EQ(asked, 2);

    const auto wrong = encode(4, 4, 10, 1, [](std::uint32_t) { return std::optional(solid(4, 3, {0, 0, 0, 255})); });
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error().text, "Frame 1 is not 4 \u00d7 4.");

    EXPECT_FALSE(encode(4, 4, 10, 0, [](std::uint32_t) { return std::optional(solid(4, 4, {})); }).has_value());
}

TEST(Fitted, CentresThePictureOnATransparentCanvas) {
    // 80 × 40 fitted into 32 × 32: 32 × 16, centred at y = 8.
    const fs::path wide = media_test::make(
        "red80x40.png", {"-f", "lavfi", "-i", "color=c=red:s=80x40", "-frames:v", "1", "-update", "1"});
    const auto frame = fitted(wide, 32, 32);
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->size(), 32u * 32u * 4u);
    const kavro_media::picture::Picture p{*frame, 32, 32};
    EXPECT_EQ(pixel(p, 16, 7)[3], 0);
    EXPECT_TRUE(near(pixel(p, 16, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(p, 16, 23), {255, 0, 0, 255}));
    EXPECT_EQ(pixel(p, 16, 24)[3], 0);

    // A small picture is enlarged to fill the frame's width.
    const auto big = fitted(media_test::picture("sticker-tiny.png", 8, 8), 64, 32);
    ASSERT_TRUE(big.has_value());
    const kavro_media::picture::Picture q{*big, 64, 32};
    EXPECT_EQ(pixel(q, 15, 16)[3], 0);
    EXPECT_EQ(pixel(q, 16, 16)[3], 255);
    EXPECT_EQ(pixel(q, 47, 16)[3], 255);
    EXPECT_EQ(pixel(q, 48, 16)[3], 0);

    EXPECT_FALSE(fitted(media_test::scratch() / "none.png", 8, 8).has_value());
}

TEST(FrameAt, WrapsOrHoldsTheLastFrame) {
    StickerSheet s;
    s.frames.resize(3);
    s.durations = {0.1, 0.2, 0.3};
    const std::tuple<double, bool, std::size_t> cases[] = {
        {0.0, false, 0},  {0.05, false, 0}, {0.1, false, 1},  {0.35, false, 2}, {0.65, false, 0},
        {0.75, false, 1}, {0.75, true, 2},  {-1.0, false, 0}, {1e300, true, 2}, {std::nan(""), false, 0},
    };
    for (const auto& [t, once, want] : cases) {
        SCOPED_TRACE(t);
        EXPECT_EQ(frame_at(s, t, once), want);
    }
}
