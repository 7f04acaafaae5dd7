#include "kavro_media/proxy.h"

#include "kavro_media/decode.h"
#include "kavro_media/encode.h"
#include "support/media.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <array>
#include <atomic>
#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;
using namespace kavro_media;

namespace {

// A small clip at 4 fps whose key frames come only at `keys` (seconds, comma-separated).
fs::path keyed(const char* name, int seconds, const char* keys) {
    return media_test::make(
        name, {"-f", "lavfi", "-i", fmt::format("testsrc=s=64x48:r=4:d={}", seconds), "-c:v", "libx264", "-preset",
               "ultrafast", "-g", "1000", "-sc_threshold", "0", "-force_key_frames", keys, "-pix_fmt", "yuv420p"});
}

// The frame numbers of a file's key-frame packets, in file order.
std::vector<int> key_packets(const fs::path& file) {
    AVFormatContext* in = nullptr;
    std::vector<int> keys;
    if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return keys;
    AVPacket* p = av_packet_alloc();
    for (int n = 0; p != nullptr && av_read_frame(in, p) >= 0; ++n) {
        if ((p->flags & AV_PKT_FLAG_KEY) != 0) keys.push_back(n);
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&in);
    return keys;
}

// What an H.264 file's first picture parameter set (in its MP4 decoder configuration) says of the two codings that
// cost a decoder most: arithmetic (CABAC) entropy coding and weighted prediction of P or B pictures. None when the
// file holds no such set.
struct PictureCoding {
    bool cabac = false;
    bool weighted = false;
};
std::optional<PictureCoding> picture_coding(const fs::path& file) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    const int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    std::vector<std::uint8_t> config;
    if (v >= 0 && in->streams[v]->codecpar->codec_id == AV_CODEC_ID_H264) {
        const AVCodecParameters* par = in->streams[v]->codecpar;
        config.assign(par->extradata, par->extradata + par->extradata_size);
    }
    avformat_close_input(&in);
    // The configuration record: 5 bytes, the count of sequence sets and each set after its 16-bit length, then the
    // same for the picture sets.
    std::size_t at = 6;
    const auto length = [&] { return at + 2 <= config.size() ? std::size_t{config[at]} << 8 | config[at + 1] : 0; };
    if (config.size() < 7 || config[0] != 1) return std::nullopt;
    for (int n = config[5] & 0x1f; n > 0; --n) at += 2 + length();
    if (at >= config.size() || config[at++] == 0) return std::nullopt;
    const std::size_t size = length();
    at += 2;
    if (size < 2 || at + size > config.size()) return std::nullopt;
    std::vector<std::uint8_t> bits;  // the set's bits after its header byte, without the emulation-prevention bytes
    for (std::size_t i = at + 1, zeros = 0; i < at + size; ++i) {
        if (zeros >= 2 && config[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = config[i] == 0 ? zeros + 1 : 0;
        bits.push_back(config[i]);
    }
    std::size_t bit = 0;
    const auto u = [&](int n) {
        unsigned value = 0;
        for (; n > 0; --n, ++bit)
            value = value << 1 | (bit / 8 < bits.size() ? (bits[bit / 8] >> (7 - bit % 8)) & 1u : 0u);
        return value;
    };
    const auto ue = [&] {
        int zeros = 0;
        while (u(1) == 0 && zeros < 31) ++zeros;
        return (1u << zeros) - 1 + u(zeros);
    };
    ue();  // the set's id
    ue();  // its sequence set's id
    PictureCoding coding;
    coding.cabac = u(1) == 1;
    u(1);                                // field order
    if (ue() != 0) return std::nullopt;  // slice groups, which no encoder here writes
    ue();                                // default reference counts
    ue();
    coding.weighted = u(1) == 1;   // weighted P prediction
    coding.weighted |= u(2) != 0;  // weighted B prediction
    return coding;
}

// Mean absolute difference of two pictures' bytes.
double distance(const decode::Frame& a, const decode::Frame& b) {
    double sum = 0;
    for (std::size_t i = 0; i < std::min(a.rgba.size(), b.rgba.size()); ++i) sum += std::abs(a.rgba[i] - b.rgba[i]);
    return sum / static_cast<double>(std::max<std::size_t>(a.rgba.size(), 1));
}

}  // namespace

TEST(PlayFacts, CodecSizeAndTheLongestStretchBetweenKeyFrames) {
    const auto h264 = proxy::play_facts(media_test::h264_aac());
    ASSERT_TRUE(h264);
    EXPECT_EQ(h264->codec, "h264");
    EXPECT_EQ(h264->width, 320u);
    EXPECT_EQ(h264->height, 240u);
    EXPECT_NEAR(h264->key_gap, 0.5, 0.01) << "a key frame every 15 frames at 30 fps";

    const auto hevc = proxy::play_facts(media_test::hevc());
    ASSERT_TRUE(hevc);
    EXPECT_EQ(hevc->codec, "hevc");

    const auto turned = proxy::play_facts(media_test::rotated(media_test::h264_aac(), 90));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width, 240u);
    EXPECT_EQ(turned->height, 320u);

    // Key frames at 0, 2 and 3 s of 10: the longest stretch runs from the last one to the end.
    const auto sparse = proxy::play_facts(keyed("keys-0-2-3.mp4", 10, "0,2,3"));
    ASSERT_TRUE(sparse);
    EXPECT_NEAR(sparse->key_gap, 7, 0.01);

    // A key frame every second for a minute: reading stops after 40 of them, before the end.
    const auto dense = proxy::play_facts(keyed("keys-every-second.mp4", 60, "expr:gte(t,n_forced)"));
    ASSERT_TRUE(dense);
    EXPECT_NEAR(dense->key_gap, 1, 0.01);

    const fs::path text = media_test::scratch() / "notes.mp4";
    media_test::write(text, "not a video");
    EXPECT_FALSE(proxy::play_facts(text));
}

// A full-size copy is the source's own pictures handed to the encoder: each frame of the copy is the source's frame
// at its time, and its key frames come every half second only, wherever the source had its own. It is coded to be
// decoded fast (no CABAC, no weighted prediction), where other files the writer makes keep both.
TEST(MakeCopy, AFullCopyShowsTheSourcesFramesWithItsOwnKeyFramesCodedForFastDecoding) {
    const fs::path source = media_test::make(
        "proxy-keys-7.mp4", {"-f", "lavfi", "-i", "testsrc=s=64x48:r=30:d=2", "-c:v", "libx264", "-preset", "ultrafast",
                             "-g", "7", "-bf", "2", "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    const fs::path out = media_test::scratch() / "copy-keys.mp4";
    auto made = proxy::make_copy(source, out, false, 720, {}, 0.5, media_test::NOT_CANCELLED);
    ASSERT_TRUE(made) << made.error().text;
    EXPECT_EQ(key_packets(out), (std::vector<int>{0, 15, 30, 45}));

    const auto copy_coding = picture_coding(out);
    ASSERT_TRUE(copy_coding);
    EXPECT_FALSE(copy_coding->cabac);
    EXPECT_FALSE(copy_coding->weighted);
    encode::EncodeSpec spec;
    spec.width = 64;
    spec.height = 48;
    const fs::path plain = media_test::scratch() / "plain.mp4";
    auto writer = encode::VideoWriter::create(plain, spec);
    ASSERT_TRUE(writer) << writer.error().text;
    const std::vector<std::uint8_t> grey(64 * 48 * 4, 128);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer->push_frame(grey));
    ASSERT_TRUE(writer->finish());
    const auto plain_coding = picture_coding(plain);
    ASSERT_TRUE(plain_coding);
    EXPECT_TRUE(plain_coding->cabac);
    EXPECT_TRUE(plain_coding->weighted);

    auto from = decode::VideoReader::open(source, 64, 48, decode::Decoding::SoftwareOnly);
    auto copied = decode::VideoReader::open(out, 64, 48, decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(from && copied);
    std::vector<decode::Frame> originals;
    for (int i = 0; i < 60; ++i) originals.push_back(*from->frame_at(i / 30.0));
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const decode::Frame* f = copied->frame_at(i / 30.0);
        ASSERT_NE(f, nullptr);
        const auto at = static_cast<std::size_t>(i);
        const double own = distance(*f, originals[at]);
        EXPECT_LT(own, 3.0);
        if (i > 0) {
            EXPECT_LT(own, distance(*f, originals[at - 1]));
        }
        if (i < 59) {
            EXPECT_LT(own, distance(*f, originals[at + 1]));
        }
    }
}

TEST(MakeCopy, SmallCopiesTakeTheShortSideAndFullCopiesKeepTheSize) {
    const fs::path big =
        media_test::make("proxy-4k.mp4", {"-f", "lavfi", "-i", "color=c=red:s=3840x2160:r=5:d=0.6", "-c:v", "libx264",
                                          "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    struct Case {
        fs::path source;
        bool small;
        std::uint32_t w, h;
    };
    const std::array<Case, 2> cases{{{big, true, 1280, 720}, {media_test::h264_aac(), false, 320, 240}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const fs::path out = media_test::scratch() / "copy.mp4";
        std::vector<double> reported;
        auto made = proxy::make_copy(
            c.source, out, c.small, 720, [&](double p) { reported.push_back(p); }, 0.5, media_test::NOT_CANCELLED);
        ASSERT_TRUE(made) << made.error().text;
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), 1.0);
        const auto facts = proxy::play_facts(out);
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->codec, "h264");
        EXPECT_EQ(facts->width, c.w);
        EXPECT_EQ(facts->height, c.h);
        EXPECT_LE(facts->key_gap, c.small ? 0.5 + 1 / 5.0 : 0.5 + 1 / 30.0) << "a key frame every half second";
        auto reader = decode::VideoReader::open(out, 4096, 4096, decode::Decoding::SoftwareOnly);
        ASSERT_TRUE(reader);
        EXPECT_NEAR(reader->duration(), c.small ? 0.6 : 2.0, 0.1);
    }
}

TEST(MakeCopy, RefusesAndStopsLeavingNoFile) {
    const fs::path text = media_test::scratch() / "notes.mp4";
    media_test::write(text, "not a video");
    std::atomic<bool> cancelled{true};
    struct Case {
        fs::path source;
        const std::atomic<bool>* cancel;
        std::string_view error;
    };
    const std::array<Case, 2> cases{{{text, &media_test::NOT_CANCELLED, "The clip has no picture."},
                                     {media_test::h264_aac(), &cancelled, proxy::STOPPED}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const fs::path out = media_test::scratch() / "copy.mp4";
        auto made = proxy::make_copy(c.source, out, false, 720, {}, 0.5, *c.cancel);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().text, c.error);
        EXPECT_FALSE(fs::exists(out));
    }
    // Stopped part way, while frames are read ahead of the encoder.
    std::atomic<bool> stop{false};
    const fs::path out = media_test::scratch() / "copy.mp4";
    auto made = proxy::make_copy(
        media_test::h264_aac(), out, false, 720, [&](double p) { stop = p > 0.2; }, 0.5, stop);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text, proxy::STOPPED);
    EXPECT_FALSE(fs::exists(out));
}
