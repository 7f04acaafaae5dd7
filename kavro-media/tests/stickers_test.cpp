/*
 * Checks the sticker code from both ends: reading GIF, PNG, WebP and JPEG into a sheet of timed
 * frames, and encoding, fitting and picking frames. Inputs come either from FFmpeg, through the
 * media helpers, or from small builders here and in the GIF helper that write files an ordinary
 * encoder would not. Files go through read_sticker and bytes in memory through sheet_of, and the
 * tests then probe single pixels, durations and sizes. Refusals are told apart by their exact
 * text, either too big or unreadable. The encoder is checked by reading its output back with
 * sheet_of.
 */
#include "kavro_media/stickers.h"

#include "detail/image.h"
#include "support/gif.h"
#include "support/media.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>

namespace fs = std::filesystem;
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

// Rows follow each other without padding, 4 bytes a pixel: in a picture 48 wide, (40, 28) starts
// at (28 × 48 + 40) × 4 = 5536. Nothing checks x and y here, so they must lie inside the picture.
std::array<std::uint8_t, 4> pixel(const kavro_media::picture::Picture& p, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * p.width + x) * 4;
    return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]};
}

// Colours made by FFmpeg's colour sources pass through its YUV conversion and may be a step or two off.
::testing::AssertionResult near(std::array<std::uint8_t, 4> got, std::array<std::uint8_t, 4> want) {
    for (std::size_t c = 0; c < 4; ++c) {
        if (std::abs(int{got[c]} - int{want[c]}) > 3) {
            // The bytes are widened to int because a uint8_t would be printed as a character.
            return ::testing::AssertionFailure()
                   << "got " << int{got[0]} << "," << int{got[1]} << "," << int{got[2]} << "," << int{got[3]};
        }
    }
    return ::testing::AssertionSuccess();
}

// The start value must be 0.0: with an int 0, accumulate would cut the sum to a whole number at
// each step, and tenths of a second would add up to 0.
double total(const StickerSheet& s) { return std::accumulate(s.durations.begin(), s.durations.end(), 0.0); }

namespace gif = media_test::gif_file;

// The span owns nothing, so the string has to outlive it. A temporary string will do when the span
// is used up within the same full expression.
std::span<const std::uint8_t> span_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The tests compare these texts exactly, which is how they tell a file refused for its cost from
// one that is damaged.
const std::string TOO_BIG = "This animation has too many large frames to use as a sticker.";
const std::string UNREADABLE = "This sticker couldn\u2019t be read.";

// An animated PNG on a `width` × `height` canvas: a first frame covering it, then `count` - 1 frames of one pixel.
std::vector<std::uint8_t> apng_of_dots(std::uint32_t width, std::uint32_t height, std::uint32_t count) {
    namespace d = kavro_media::detail;
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> data;
    d::put32(data, width);
    d::put32(data, height);
    // Depth of 8 bits, colour type 6 (RGBA), then the standard compression, filtering and no
    // interlacing.
    data.insert(data.end(), {8, 6, 0, 0, 0});
    d::png_chunk(out, "IHDR", data);
    data.clear();
    d::put32(data, count);
    // A play count of 0 means the animation loops for ever.
    d::put32(data, 0);
    d::png_chunk(out, "acTL", data);
    // The fcTL and fdAT chunks share this one counter, while IDAT carries no number. For 3 frames
    // the order is fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4; a gap or repeat would make the
    // file invalid.
    std::uint32_t sequence = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The first frame is also the PNG's default image, stored in IDAT, so it has to match the
        // size in IHDR.
        const std::uint32_t w = i == 0 ? width : 1, h = i == 0 ? height : 1;
        data.clear();
        for (const std::uint32_t v : {sequence++, w, h, 0u, 0u}) d::put32(data, v);
        // The delay is the fraction 1/10 of a second, and the two zero bytes after it ask for no
        // disposal and for replacing instead of blending.
        d::put16(data, 1);
        d::put16(data, 10);
        data.insert(data.end(), {0, 0});
        d::png_chunk(out, "fcTL", data);
        const auto rows = d::png_rows(std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), w, h);
        data.clear();
        if (i > 0) d::put32(data, sequence++);
        data.insert(data.end(), rows->begin(), rows->end());
        d::png_chunk(out, i == 0 ? "IDAT" : "fdAT", data);
    }
    d::png_chunk(out, "IEND", {});
    return out;
}

void put24(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 3; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The size field counts the payload alone, without the type, the size itself or the padding. A
// payload of 5 bytes stores 5 but takes 4 + 4 + 5 + 1 = 14 bytes, as RIFF chunks start at even
// offsets.
std::string riff_chunk(std::string_view type, const std::string& payload) {
    std::string out(type);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((payload.size() >> (8 * i)) & 0xff));
    out += payload;
    if (payload.size() % 2 != 0) out.push_back(0);
    return out;
}

// An animated WebP on a `width` × `height` canvas of `count` copies of the picture in the still WebP `still`, at the
// top left corner.
std::string webp_of_copies(const std::string& still, std::uint32_t width, std::uint32_t height, std::uint32_t count,
                           std::uint32_t frame_width, std::uint32_t frame_height) {
    // The picture chunk goes into the ANMF chunks unchanged, so `frame_width` and `frame_height`
    // must be the still's real size.
    const std::string frame = still.substr(12);  // the still's picture chunk, after "RIFF", its size and "WEBP"
    std::string vp8x(1, '\x02');                 // animated
    vp8x.append(3, '\0');
    // WebP stores these sizes less one, so 4096 is written as 4095 and a size of 0 cannot be
    // expressed.
    put24(vp8x, width - 1);
    put24(vp8x, height - 1);
    // "WEBP" belongs to the payload of the outer RIFF chunk and is counted in its size, which is
    // why it opens the body. The six zero bytes of ANIM are the background colour and a loop count
    // of 0, meaning endless.
    std::string body = "WEBP" + riff_chunk("VP8X", vp8x) + riff_chunk("ANIM", std::string(6, '\0'));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string anmf;
        // Offset x and y, then width and height less one, then 100 ms, at 3 bytes each, and one
        // byte of flags: 16 bytes before the picture.
        put24(anmf, 0);
        put24(anmf, 0);
        put24(anmf, frame_width - 1);
        put24(anmf, frame_height - 1);
        put24(anmf, 100);
        anmf.push_back(0);
        body += riff_chunk("ANMF", anmf + frame);
    }
    return riff_chunk("RIFF", body);
}

}  // namespace

TEST(ReadSticker, AnimationsKeepAtMost180FramesAndTheirLength) {
    struct Case {
        const char* name;
        const char* rate;  // the GIF's frame rate: its delay is 100 / rate hundredths of a second
        const char* seconds;
        std::size_t file_frames, kept;
        double first_duration, last_duration;
    };
    // The file has rate × seconds frames. Above 180, frames are dropped at an even step and the
    // kept ones take over their time: 181 frames at a step of 2 leave 91, and the last of them,
    // number 180 from zero, has no follower to add, so it keeps 0.02 s.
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
        // 40 × 30 is below the fitting limit, so the frames keep the size of the file.
        for (const auto& f : sheet->frames) EXPECT_EQ(f.rgba.size(), 40u * 30u * 4u);
    }
}

TEST(ReadSticker, WideFramesAreFittedTo384PixelsAndStillsLastATenthOfASecond) {
    const auto wide = read_sticker(media_test::picture("sticker-wide.png", 800, 200));
    ASSERT_TRUE(wide.has_value());
    ASSERT_EQ(wide->frames.size(), 1u);
    EXPECT_EQ(wide->durations, std::vector<double>{0.1});
    // The sheet reports the size of the source, while the frames hold the fitted pixels: 384 / 800
    // = 0.48, and 200 × 0.48 = 96.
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
    // Five frames at 5 per second last 0.2 s each, 1.0 s together.
    EXPECT_EQ(sheet->frames.size(), 5u);
    EXPECT_NEAR(total(*sheet), 1.0, 1e-9);
    // In the first frame the square covers x 0 to 7 and y 4 to 11, so (2, 6) lies on it and (40,
    // 28) far outside.
    EXPECT_EQ(pixel(sheet->frames[0], 40, 28)[3], 0) << "the corner is transparent";
    EXPECT_TRUE(near(pixel(sheet->frames[0], 2, 6), {255, 255, 0, 255}));
}

TEST(ReadSticker, UnreadableFilesGiveNone) {
    const fs::path dir = media_test::scratch();
    gif::Frame cut_short;
    cut_short.width = cut_short.height = 4;
    // The frame claims 4 × 4 = 16 pixels but its data stops after 3, followed by a proper end
    // code. The container is complete; just the pixels run out.
    cut_short.coded = 3;
    const std::string gif_cut_short = gif::bytes(gif::File{4, 4, {{0, 0, 0}, {255, 255, 255}}, {cut_short}});
    const std::string gif_one_pixel = gif::bytes(gif::File{4, 4, {{0, 0, 0}, {255, 255, 255}}, {gif::Frame{}}});
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"short", "GI"},
        {"gif header only", "GIF89a"},
        {"png signature only", "\x89PNG\r\n\x1a\n"},
        {"webp header only", "RIFF\x04\0\0\0WEBPVP8X"},
        {"text", "not a picture at all"},
        {"gif whose frame data ends early", gif_cut_short},
        {"gif cut inside its only frame", gif_one_pixel.substr(0, gif_one_pixel.size() - 4)},
        {"gif without a palette", gif::bytes(gif::File{4, 4, {}, {gif::Frame{}}})},
        {"gif screen without area", gif::bytes(gif::File{0, 4, {{0, 0, 0}, {255, 255, 255}}, {gif::Frame{}}})},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // The names have no extension, so the type has to be found from the contents.
        media_test::write(dir / name, bytes);
        const auto sheet = read_sticker(dir / name);
        ASSERT_FALSE(sheet.has_value());
        EXPECT_EQ(sheet.error().text, UNREADABLE);
    }
    EXPECT_FALSE(read_sticker(dir / "no such file").has_value());
}

TEST(ReadSticker, GifFramesAreComposedAsFFmpegComposesThem) {
    // FFmpeg's GIF encoder draws each frame after the first only where it changed, with transparent pixels.
    const fs::path file = media_test::make("moving.gif", {"-f", "lavfi", "-i", "testsrc2=s=48x32:r=10:d=1"});
    const fs::path raw = media_test::make("moving.rgba", {"-i", file.string(), "-f", "rawvideo", "-pix_fmt", "rgba"});
    const std::string want = media_test::read(raw);
    const auto sheet = read_sticker(file);
    ASSERT_TRUE(sheet.has_value()) << sheet.error().text;
    ASSERT_EQ(sheet->frames.size(), 10u);
    // This must come before the comparison below, because std::equal with three iterators does not
    // check where the second range ends. Frame i starts at i × 6144 bytes (48 × 32 × 4).
    ASSERT_EQ(want.size(), 10u * 48 * 32 * 4);
    for (std::size_t i = 0; i < sheet->frames.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& f = sheet->frames[i].rgba;
        // FFmpeg's bytes arrive as char, which may be signed, so 255 would compare as -1 without
        // the cast.
        EXPECT_TRUE(std::equal(f.begin(), f.end(), want.begin() + static_cast<std::ptrdiff_t>(i * f.size()),
                               [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    }
}

TEST(ReadSticker, GifFramesDrawInsideTheirRectanglesAndDisposeAsTheySay) {
    using D = gif::Disposal;
    const gif::Colour blue{0, 0, 255};
    auto full = [](std::uint8_t index, D disposal) {
        gif::Frame f;
        f.width = 8;
        f.height = 4;
        f.indices.assign(32, index);
        f.disposal = disposal;
        return f;
    };
    auto patch = [](std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::vector<std::uint8_t> px,
                    D disposal = D::Keep) {
        gif::Frame f;
        f.x = x, f.y = y, f.width = w, f.height = h, f.indices = std::move(px), f.disposal = disposal;
        return f;
    };
    // Index 3 draws green and index 0 is transparent here, so the second pixel must leave the red
    // beneath it.
    gif::Frame see_through = patch(0, 0, 2, 1, {3, 0});
    see_through.transparent = 0;
    // The indices are given from top to bottom, and the GIF writer stores the rows in the order 0,
    // 2, 1, 3. A reader that ignored the flag would swap the middle two, showing red in row 1 and
    // white in row 2.
    gif::Frame interlaced = patch(0, 0, 1, 4, {0, 1, 2, 3});
    interlaced.interlaced = true;
    // Index 0 is black in the file's palette and blue in this one, so the colour shows which
    // palette was used.
    gif::Frame own_palette = patch(1, 1, 1, 1, {0});
    own_palette.palette = {blue};
    using Px = std::array<std::uint8_t, 4>;
    const Px red{255, 0, 0, 255}, green{0, 255, 0, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255},
        none{0, 0, 0, 0};
    struct Probe {
        std::uint32_t x, y;
        Px want;
    };
    struct Case {
        const char* name;
        std::vector<gif::Frame> frames;
        // A frame's disposal takes effect when the next one is drawn, so the disposal cases put it
        // on an earlier frame and look for the result here.
        std::vector<Probe> last;  // pixels of the last frame
    };
    // The indices refer to the palette built in the loop below: 0 black, 1 white, 2 red, 3 green.
    // The cases start from a red canvas, except the last, which draws on the bare screen.
    const std::vector<Case> cases = {
        {"a frame keeps what lies around it",
         {full(2, D::Keep), patch(3, 1, 2, 2, {3, 3, 3, 3})},
         {{3, 1, green}, {4, 2, green}, {2, 1, red}, {5, 3, red}}},
        {"background disposal clears the frame's rectangle",
         {full(2, D::Background), patch(0, 0, 1, 1, {3})},
         {{0, 0, green}, {5, 2, none}}},
        {"previous disposal restores what was under it",
         {full(2, D::Keep), patch(0, 0, 2, 2, {3, 3, 3, 3}, D::Previous), patch(7, 3, 1, 1, {1})},
         {{0, 0, red}, {1, 1, red}, {7, 3, white}}},
        {"transparent pixels leave the canvas", {full(2, D::Keep), see_through}, {{0, 0, green}, {1, 0, red}}},
        {"interlaced rows land where they belong",
         {full(2, D::Keep), interlaced},
         {{0, 0, black}, {0, 1, white}, {0, 2, red}, {0, 3, green}}},
        {"a frame's own palette", {full(2, D::Keep), own_palette}, {{1, 1, {0, 0, 255, 255}}, {2, 1, red}}},
        {"a frame reaching past the screen is cut",
         {full(2, D::Keep), patch(6, 2, 4, 4, std::vector<std::uint8_t>(16, 3))},
         {{6, 2, green}, {7, 3, green}, {5, 3, red}}},
        {"the screen starts transparent", {patch(2, 2, 1, 1, {1})}, {{2, 2, white}, {0, 0, none}, {7, 3, none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gif::File file{8, 4, {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}}, c.frames};
        // The temporary string lives until this full expression ends, so the span stays valid
        // during the call.
        const auto sheet = sheet_of(span_of(gif::bytes(file)));
        ASSERT_TRUE(sheet.has_value()) << sheet.error().text;
        ASSERT_EQ(sheet->frames.size(), c.frames.size());
        EXPECT_EQ(sheet->width, 8u);
        EXPECT_EQ(sheet->height, 4u);
        for (const Probe& p : c.last) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_EQ(pixel(sheet->frames.back(), p.x, p.y), p.want);
        }
    }
}

TEST(ReadSticker, AHugeGifScreenCostsWhatItsFramesDraw) {
    // 40 frames of one pixel on a 65520 × 1012 screen (as a file, 940 bytes), then a white block around them in
    // the screen's bottom right corner.
    gif::File file{65520, 1012, {{0, 0, 0}, {255, 255, 255}}, {}};
    for (int i = 0; i < 40; ++i) {
        gif::Frame dot;
        dot.x = 65520 - 1 - i, dot.y = 1011;
        file.frames.push_back(dot);
    }
    gif::Frame block;
    block.x = 65520 - 1024, block.y = 1012 - 400, block.width = 1024, block.height = 400;
    block.indices.assign(std::size_t{1024} * 400, 1);
    file.frames.push_back(block);
    const std::string bytes = gif::bytes(file);
    const auto sheet = sheet_of(span_of(bytes));
    ASSERT_TRUE(sheet.has_value()) << sheet.error().text;
    EXPECT_EQ(sheet->width, 65520u);
    EXPECT_EQ(sheet->height, 1012u);
    ASSERT_EQ(sheet->frames.size(), 41u);
    for (const auto& f : sheet->frames) {
        // 1012 × 384 / 65520 = 5.93, which rounds to 6 rows.
        ASSERT_EQ(f.width, 384u);
        ASSERT_EQ(f.height, 6u);
    }
    // One fitted pixel covers about 171 × 169 screen pixels. The block therefore spans the last 6
    // columns and a little over 2 rows: (383, 5) is wholly white and (0, 5) gets nothing.
    EXPECT_EQ(pixel(sheet->frames.back(), 0, 5), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(near(pixel(sheet->frames.back(), 383, 5), {255, 255, 255, 255}));
}

TEST(ReadSticker, AnimationsTooCostlyToDecodeAreRefusedBeforeDecoding) {
    // Single pixels at opposite corners of a 65520 × 1012 screen: every kept frame would be fitted from all of it.
    gif::File strewn{65520, 1012, {{0, 0, 0}, {255, 255, 255}}, {}};
    for (int i = 0; i < 40; ++i) {
        gif::Frame f;
        // Odd frames go to the bottom right corner, the others stay at the top left, so the area
        // they draw in together is the whole screen: 40 × 66 million pixels.
        if (i % 2 == 1) f.x = 65519, f.y = 1011;
        strewn.frames.push_back(f);
    }
    // One frame that claims 65535 × 65535 pixels in a few bytes of data.
    gif::File claims{64, 64, {{0, 0, 0}, {255, 255, 255}}, {}};
    gif::Frame huge;
    huge.width = huge.height = 65535;
    // With one pixel of data, decoding would run short, and the GIF cut short above is called
    // unreadable. Getting the other text here shows that the claimed size is judged first.
    huge.coded = 1;
    claims.frames.push_back(huge);
    const std::string still = media_test::read(media_test::picture("sticker-frame.webp", 32, 24));
    const std::string strewn_bytes = gif::bytes(strewn), claims_bytes = gif::bytes(claims);
    // By their own rectangles, 70 of these frames and the 3 further down differ by 67 pixels. Over
    // the whole canvas it is 294 million pixels against 12.6 million.
    const std::vector<std::uint8_t> apng = apng_of_dots(2048, 2048, 70);
    const std::string webp = webp_of_copies(still, 4096, 4096, 20, 32, 24);
    // The spans point into the strings and the vector above, which must stay alive until the loop
    // is done.
    const std::pair<const char*, std::span<const std::uint8_t>> cases[] = {
        {"gif strewn over its screen", span_of(strewn_bytes)},
        {"gif frame of 4 billion pixels", span_of(claims_bytes)},
        {"animated png of 70 frames of 2048 x 2048", apng},
        {"animated webp of 20 frames of 4096 x 4096", span_of(webp)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const auto sheet = sheet_of(bytes);
        ASSERT_FALSE(sheet.has_value());
        EXPECT_EQ(sheet.error().text, TOO_BIG);
    }
    // Within the bound the same kinds read.
    const auto few = sheet_of(apng_of_dots(2048, 2048, 3));
    ASSERT_TRUE(few.has_value()) << few.error().text;
    EXPECT_EQ(few->frames.size(), 3u);
    const std::string small_webp = webp_of_copies(still, 64, 64, 20, 32, 24);
    const auto small = sheet_of(span_of(small_webp));
    ASSERT_TRUE(small.has_value()) << small.error().text;
    EXPECT_EQ(small->frames.size(), 20u);
}

TEST(EncodeApng, FramesReadBackAsWrittenWithTheirRate) {
    // The half transparent green after red, and the empty frame after blue, would come back
    // changed if frames were blended over the one before.
    const std::vector<std::array<std::uint8_t, 4>> colours = {
        {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}, {0, 0, 0, 0}};
    std::vector<std::uint32_t> heard;
    const auto bytes = kavro_media::stickers::encode(
        20, 10, 25, static_cast<std::uint32_t>(colours.size()),
        [&](std::uint32_t i) { return std::optional(solid(20, 10, colours[i])); },
        [&](std::uint32_t n) { heard.push_back(n); });
    ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
    // Progress is reported as the count of frames done, starting at 1 and ending at the total.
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
        const auto two = kavro_media::stickers::encode(4, 4, fps, 2, [](std::uint32_t) {
            return std::optional(solid(4, 4, {1, 2, 3, 4}));
        });
        ASSERT_TRUE(two.has_value());
        const auto read = sheet_of(*two);
        ASSERT_TRUE(read.has_value());
        EXPECT_NEAR(read->durations[0], seconds, 1e-9);
    }
}

TEST(EncodeApng, StopsAtTheFirstBadFrame) {
    int asked = 0;
    const auto missing =
        kavro_media::stickers::encode(4, 4, 10, 3, [&](std::uint32_t i) -> std::optional<std::vector<std::uint8_t>> {
            ++asked;
            if (i == 1) return std::nullopt;
            return solid(4, 4, {0, 0, 0, 255});
        });
    ASSERT_FALSE(missing.has_value());
    // The callback counts from 0 and the messages from 1, so index 1 is picture 2.
    EXPECT_EQ(missing.error().text, "Picture 2 couldn\u2019t be read.");
    // Frames are asked for one at a time and in order; after the failure at index 1, index 2 is
    // not requested.
    EXPECT_EQ(asked, 2);

    const auto wrong = kavro_media::stickers::encode(4, 4, 10, 1, [](std::uint32_t) {
        // 4 × 3 pixels give 48 bytes where a 4 × 4 frame needs 64.
        return std::optional(solid(4, 3, {0, 0, 0, 255}));
    });
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error().text, "Frame 1 is not 4 \u00d7 4.");

    // An animation of no frames is refused as well.
    EXPECT_FALSE(kavro_media::stickers::encode(4, 4, 10, 0, [](std::uint32_t) {
                     return std::optional(solid(4, 4, {}));
                 }).has_value());
}

TEST(Fitted, CentresThePictureOnATransparentCanvas) {
    // 80 × 40 fitted into 32 × 32: 32 × 16, centred at y = 8.
    const fs::path wide = media_test::make(
        "red80x40.png", {"-f", "lavfi", "-i", "color=c=red:s=80x40", "-frames:v", "1", "-update", "1"});
    const auto frame = fitted(wide, 32, 32);
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->size(), 32u * 32u * 4u);
    // fitted returns bare bytes, so they are wrapped with the known size for pixel to read. The
    // probes sit on both sides of the edges: rows 8 to 23 are red, 7 and 24 empty.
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
    // The frames start at 0, 0.1 and 0.3, and the round ends at 0.6. A boundary belongs to the
    // later frame, so 0.1 gives frame 1.
    s.durations = {0.1, 0.2, 0.3};
    // With the flag false, time wraps: 0.75 - 0.6 = 0.15 gives frame 1. With it true, any time
    // past the end holds frame 2, even 1e300. A negative time gives frame 0 and is not wrapped
    // backwards, which would give frame 1, and NaN gives frame 0 too.
    const std::tuple<double, bool, std::size_t> cases[] = {
        {0.0, false, 0},  {0.05, false, 0}, {0.1, false, 1},  {0.35, false, 2}, {0.65, false, 0},
        {0.75, false, 1}, {0.75, true, 2},  {-1.0, false, 0}, {1e300, true, 2}, {std::nan(""), false, 0},
    };
    for (const auto& [t, once, want] : cases) {
        SCOPED_TRACE(t);
        EXPECT_EQ(frame_at(s, t, once), want);
    }
}
