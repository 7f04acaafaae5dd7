#include "kavro_media/proxy.h"

#include "kavro_media/decode.h"
#include "support/media.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <array>
#include <atomic>
#include <cstdlib>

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
// at its time, and its key frames come every half second only, wherever the source had its own.
TEST(MakeCopy, AFullCopyShowsTheSourcesFramesWithItsOwnKeyFrames) {
    const fs::path source = media_test::make(
        "proxy-keys-7.mp4", {"-f", "lavfi", "-i", "testsrc=s=64x48:r=30:d=2", "-c:v", "libx264", "-preset", "ultrafast",
                             "-g", "7", "-bf", "2", "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    const fs::path out = media_test::scratch() / "copy-keys.mp4";
    auto made = proxy::make_copy(source, out, false, 720, {}, 0.5, media_test::NOT_CANCELLED);
    ASSERT_TRUE(made) << made.error().text;
    EXPECT_EQ(key_packets(out), (std::vector<int>{0, 15, 30, 45}));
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
