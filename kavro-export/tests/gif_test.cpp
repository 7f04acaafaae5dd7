/*
 * Checks the GIF writer from its parts up to whole files. Frame delays, length-prefixed data
 * blocks and the palette are tested alone against worked values; then files made by the encoder
 * are read back. The reading goes through libavformat and libavcodec, so the bytes are judged by
 * other code than the code that wrote them, and pixels must match exactly because the test colours
 * fit the palette.
 */
#include "kavro_export/gif.h"
#include "kavro_media/decode.h"

#include <gtest/gtest.h>

#include "support/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fstream>
#include <random>

namespace {

using namespace kavro_export::gif;
namespace fs = std::filesystem;

// Each delay is the difference of two rounded running totals in hundredths of a second, so
// rounding errors do not add up. At 15 fps the totals 6.67, 13.33, 20, 26.67, 33.33 and 40 round
// to 7, 13, 20, 27, 33 and 40. Rounding each delay alone would give six sevens, 42 in place of 40.
TEST(GifWriter, DelaysRoundOnTheRunningTotal) {
    EXPECT_EQ(frame_delays(6, 15), (std::vector<std::uint16_t>{7, 6, 7, 7, 6, 7}));
    EXPECT_EQ(frame_delays(5, 12), (std::vector<std::uint16_t>{8, 9, 8, 8, 9}));
    for (double fps : {10.0, 20.0, 25.0}) {
        SCOPED_TRACE(fps);
        const auto d = frame_delays(4, fps);
        EXPECT_EQ(d, std::vector<std::uint16_t>(4, static_cast<std::uint16_t>(100 / fps)));
    }
    EXPECT_TRUE(frame_delays(0, 15).empty());
}

TEST(GifWriter, SubBlocks) {
    EXPECT_EQ(sub_blocks({}), std::vector<std::uint8_t>{0});
    const std::vector<std::uint8_t> bytes(300, 7);
    const auto b = sub_blocks(bytes);
    // The 300 bytes split into runs of 255 and 45, each behind its own length byte, and a zero
    // ends the chain. The second length byte stands at 1 + 255 = 256.
    ASSERT_EQ(b.size(), 300U + 3);
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(b[256], 45);
    EXPECT_EQ(b.back(), 0);
}

TEST(GifWriter, PaletteOfChangedPixels) {
    // Three bins, one holding two close colours: three entries, each its bin's average.
    const std::vector<std::uint8_t> px = {0, 0, 0, 255, 2, 2, 2, 255, 200, 0, 0, 255, 0, 0, 240, 255, 9, 9, 9, 0};
    // The last pixel is marked unchanged. Its colour falls in another bin than the first two, so
    // it would show up as a fourth entry if the flags were ignored.
    const std::vector<bool> changed = {true, true, true, true, false};
    const Palette p = quantize(px, changed);
    ASSERT_EQ(p.size, 3U);
    std::vector<std::array<int, 3>> colours;
    for (std::size_t i = 0; i < p.size; ++i)
        colours.push_back({p.colours[i * 3], p.colours[i * 3 + 1], p.colours[i * 3 + 2]});
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<std::array<int, 3>>{{0, 0, 240}, {1, 1, 1}, {200, 0, 0}}));

    std::vector<std::uint8_t> many;
    for (int i = 0; i < 4000; ++i)
        many.insert(many.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13),
                                 static_cast<std::uint8_t>(i), 255});
    // The three bytes repeat every 256 steps, so the 4000 pixels hold 256 distinct colours, one
    // more than the 255 entries expected here.
    EXPECT_EQ(quantize(many, std::vector<bool>(4000, true)).size, 255U);
}

// Gives one tightly packed RGB picture per decoded frame, and nothing when the file cannot be
// opened. `delays` gets each packet's duration in the stream's time base, which for GIF is
// hundredths of a second.
std::vector<std::vector<std::uint8_t>> decoded_frames(const fs::path& file, std::vector<int>* delays = nullptr) {
    std::vector<std::vector<std::uint8_t>> out;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, file.c_str(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(ctx, nullptr);
    AVPacket* p = av_packet_alloc();
    const AVCodecParameters* par = ctx->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, par);
    avcodec_open2(dec, codec, nullptr);
    AVFrame* f = av_frame_alloc();
    while (av_read_frame(ctx, p) >= 0) {
        if (delays) delays->push_back(static_cast<int>(p->duration));
        avcodec_send_packet(dec, p);
        av_packet_unref(p);
        while (avcodec_receive_frame(dec, f) >= 0) {
            // The decoder gives 8-bit BGRA with the previous frame kept where the new one is transparent.
            std::vector<std::uint8_t> rgb;
            for (int y = 0; y < f->height; ++y)
                for (int x = 0; x < f->width; ++x) {
                    // Rows are stepped by linesize, as the decoder may pad them beyond width × 4.
                    const std::uint8_t* q = f->data[0] + y * f->linesize[0] + x * 4;
                    rgb.insert(rgb.end(), {q[2], q[1], q[0]});
                }
            out.push_back(std::move(rgb));
        }
    }
    av_frame_free(&f);
    avcodec_free_context(&dec);
    av_packet_free(&p);
    avformat_close_input(&ctx);
    return out;
}

std::vector<std::uint8_t> rgb_of(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < rgba.size(); i += 4) out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return out;
}

// 200 colours on the 5-5-5 grid, so the palette holds them exactly; random pixels of them fill the LZW
// dictionary several times.
TEST(GifWriter, WrittenFilesDecodeExactly) {
    const std::uint32_t w = 160, h = 120;
    std::mt19937 random(7);
    std::vector<std::array<std::uint8_t, 3>> colours;
    // 8 reds × 5 greens × 5 blues, each a multiple of 8, so averaging a bin gives the colour back
    // unchanged.
    for (int i = 0; i < 200; ++i)
        colours.push_back({static_cast<std::uint8_t>((i % 8) * 32), static_cast<std::uint8_t>((i / 8 % 5) * 48),
                           static_cast<std::uint8_t>((i / 40) * 40)});
    std::vector<std::uint8_t> first(w * h * 4);
    for (std::size_t i = 0; i < w * h; ++i) {
        const auto& c = colours[random() % colours.size()];
        first[i * 4] = c[0];
        first[i * 4 + 1] = c[1];
        first[i * 4 + 2] = c[2];
        first[i * 4 + 3] = 255;
    }
    auto nudged = first;
    // Flipping the top bit moves red by 128, four of its 32-wide steps, so the new colour is on
    // the grid too.
    nudged[(10 * w + 20) * 4] = static_cast<std::uint8_t>(first[(10 * w + 20) * 4] ^ 0x80);       // one changed pixel
    nudged[(11 * w + 20) * 4 + 1] = static_cast<std::uint8_t>(first[(11 * w + 20) * 4 + 1] + 3);  // 3 is no change
    if (first[(11 * w + 20) * 4 + 1] > 250) nudged[(11 * w + 20) * 4 + 1] = first[(11 * w + 20) * 4 + 1];

    const fs::path file = media_test::scratch() / "out.gif";
    {
        std::ofstream out(file, std::ios::binary);
        GifEncoder gif(w, h, out);
        ASSERT_TRUE(gif.add_frame(first, 7));
        ASSERT_TRUE(gif.add_frame(first, 6));
        ASSERT_TRUE(gif.add_frame(nudged, 7));
        ASSERT_TRUE(gif.finish());
    }
    std::vector<int> delays;
    const auto frames = decoded_frames(file, &delays);
    ASSERT_EQ(frames.size(), 3U);
    EXPECT_EQ(delays, (std::vector<int>{7, 6, 7}));
    EXPECT_EQ(frames[0], rgb_of(first));
    EXPECT_EQ(frames[1], rgb_of(first));
    auto expected = rgb_of(first);
    expected[(10 * w + 20) * 3] = nudged[(10 * w + 20) * 4];
    EXPECT_EQ(frames[2], expected);
}

TEST(GifWriter, EmptyAndOnceOnly) {
    std::ostringstream looping, once;
    {
        GifEncoder gif(4, 4, looping);
        ASSERT_TRUE(gif.finish());
    }
    // Header 6, screen descriptor 7, looping extension 19 and trailer 1; without looping the 19
    // bytes go.
    EXPECT_EQ(looping.str().size(), 6U + 7 + 19 + 1);
    EXPECT_EQ(looping.str().back(), 0x3B);
    GifEncoder gif(4, 4, once);
    gif.set_loop(false);
    ASSERT_TRUE(gif.finish());
    EXPECT_EQ(once.str().size(), 6U + 7 + 1);
    EXPECT_EQ(once.str().find("NETSCAPE"), std::string::npos);
}

}  // namespace
