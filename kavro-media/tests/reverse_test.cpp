/*
 * Runs reverse_video_file on generated clips, then decodes the files it writes and compares their
 * pictures and sound with the source in opposite order. The main clip carries its frame number in
 * its brightness, so a decoded pixel tells which source frame is on show. Clips without such a
 * code are compared by mean pixel difference at their two ends. The failing and cancelled runs
 * check the error text and that no output file remains. The chunk size rule is tested on its own
 * with plain numbers.
 */
#include "kavro_media/reverse.h"

#include "kavro_media/audio.h"
#include "kavro_media/decode.h"
#include "support/media.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace fs = std::filesystem;
using namespace kavro_media;

namespace {

// 2 s at 30 fps, 64x48: frame n is grey with luma 16 + 3n; sound (a tone) only in the first second.
fs::path reverse_counting() {
    // The highest luma is 16 + 3 * 59 = 193, still inside the video range of 16 to 235, so no
    // frame number is clipped. Coding with qp 0 is lossless and keeps neighbouring frames 3 steps
    // apart.
    return media_test::make("reverse-count.mp4",
                            {"-f",       "lavfi",
                             "-i",       "color=black:s=64x48:r=30:d=2",
                             "-f",       "lavfi",
                             "-i",       "aevalsrc=if(lt(t\\,1)\\,0.5*sin(2*PI*440*t)\\,0):s=48000:d=2",
                             "-vf",      "geq=lum='16+3*N':cb=128:cr=128",
                             "-c:v",     "libx264",
                             "-qp",      "0",
                             "-preset",  "ultrafast",
                             "-g",       "15",
                             "-pix_fmt", "yuv420p",
                             "-c:a",     "aac",
                             "-shortest"});
}

// Undoes the stretch from video-range luma to full-range RGB, then the 3 steps per frame. Frame 59
// has luma 193, which decodes to about 206; 206 * 219 / 255 / 3 is 58.97 and rounds to 59.
int frame_index(const decode::Frame& f) { return static_cast<int>(std::lround((f.rgba[0] * 219.0 / 255.0) / 3.0)); }

decode::VideoReader reader_of(const fs::path& p) {
    auto r = decode::VideoReader::open(p, 4096, 4096, decode::Decoding::SoftwareOnly);
    EXPECT_TRUE(r.has_value());
    return std::move(*r);
}

// Mean absolute difference of two pictures of one size, per byte.
double picture_difference(const decode::Frame& a, const decode::Frame& b) {
    // 255 is the largest difference a byte can have, so a wrong size fails every threshold used
    // here.
    if (a.rgba.size() != b.rgba.size()) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / static_cast<double>(a.rgba.size());
}

// Divides by the length asked for, so samples missing from a short track count as silence. `to`
// must be greater than `from`.
double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to && i < x.size(); ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

std::atomic<bool> NEVER{false};

}  // namespace

TEST(ReverseVideoFile, PlaysFramesAndSoundBackwards) {
    const fs::path out = media_test::scratch() / "r.mp4";
    std::vector<double> reported;
    auto length = reverse::reverse_video_file(
        reverse_counting(), out, [&](double p) { reported.push_back(p); }, NEVER);
    ASSERT_TRUE(length.has_value()) << length.error().text;
    EXPECT_NEAR(*length, 2.0, 1e-9);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));

    auto reader = reader_of(out);
    EXPECT_NEAR(reader.fps(), 30, 1e-6);
    // Output frame m shows source frame 59 − m, also across chunk edges (a chunk is 30 frames here).
    for (int m : {0, 1, 29, 30, 31, 58, 59}) {
        SCOPED_TRACE(m);
        const auto* f = reader.frame_at(m / 30.0);
        ASSERT_NE(f, nullptr);
        EXPECT_NEAR(frame_index(*f), 59 - m, 1);
    }
    auto sound = audio::decode_sound_track(out, std::nullopt, 48'000, std::nullopt);
    ASSERT_TRUE(sound && *sound);
    const auto& left = (*sound)->channels.at(0);
    // At 48 kHz this covers 0.1 to 0.9 s, keeping clear of the change at 1 s, where lossy audio
    // coding can smear the tone.
    EXPECT_LT(rms(left, 4'800, 43'200), 0.01);  // the silent second comes first now
    // A sine of amplitude 0.5 has an RMS of about 0.35, well above this limit.
    EXPECT_GT(rms(left, 52'800, 91'200), 0.2);  // and the tone last
}

TEST(ReverseVideoFile, KeepsTurnedAndIrregularClipsAsShown) {
    struct Case {
        const char* name;
        fs::path source;
    };
    const Case cases[] = {{"turned", media_test::rotated(media_test::h264_aac(), 90)},
                          {"irregular", media_test::vfr()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = media_test::scratch() / "r.mp4";
        auto length = reverse::reverse_video_file(c.source, out, {}, NEVER);
        ASSERT_TRUE(length.has_value()) << length.error().text;
        auto source = reader_of(c.source);
        auto reversed = reader_of(out);
        // The turn has to be in the pixels themselves, with no rotation left for a player to
        // apply.
        EXPECT_EQ(reversed.rotation(), 0);
        // Clearing the lowest bit rounds an odd size down to an even one, such as 241 to 240.
        EXPECT_EQ(reversed.out_width(), source.out_width() & ~1u);
        EXPECT_EQ(reversed.out_height(), source.out_height() & ~1u);
        // The first frame is the last one the clip shows, the last frame its first.
        const double r = source.fps();
        // One frame period before the end falls on the last picture. Both frames are copied, so a
        // later frame_at on the same reader cannot change them.
        const decode::Frame last = *source.frame_at(source.duration() - 1 / r);
        const decode::Frame first = *source.frame_at(0);
        EXPECT_LT(picture_difference(*reversed.frame_at(0), last), 6);
        EXPECT_LT(picture_difference(*reversed.frame_at(*length - 1 / r), first), 6);
    }
}

TEST(ReverseVideoFile, RefusesAndLeavesNoFile) {
    const fs::path dir = media_test::scratch();
    const fs::path text = dir / "notes.mp4";
    media_test::write(text, "not a video");
    // 302 s is just over the 300 s limit, and tiny pictures at 1 fps keep the clip cheap to make.
    const fs::path too_long = media_test::make(
        "reverse-long.mp4",
        {"-f", "lavfi", "-i", "color=black:s=32x32:r=1:d=302", "-c:v", "libx264", "-preset", "ultrafast"});
    std::atomic<bool> cancelled{true};
    struct Case {
        fs::path source;
        const std::atomic<bool>* cancel;
        const char* error;
    };
    const Case cases[] = {{text, &NEVER, "The clip has no picture."},
                          {too_long, &NEVER, "The clip is longer than 5 minutes."},
                          {reverse_counting(), &cancelled, "The reverse was stopped."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const fs::path out = dir / "r.mp4";
        auto length = reverse::reverse_video_file(c.source, out, {}, *c.cancel);
        ASSERT_FALSE(length.has_value());
        EXPECT_EQ(length.error().text, c.error);
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(ReverseVideoFile, CancelDuringTheWorkStopsAndRemovesTheFile) {
    const fs::path out = media_test::scratch() / "r.mp4";
    std::atomic<bool> cancel{false};
    // The progress callback sets the very flag the call is watching, so the stop arrives once work
    // is under way, unlike the flag set beforehand in the test above.
    auto length = reverse::reverse_video_file(
        reverse_counting(), out, [&](double p) { cancel = p > 0.3; }, cancel);
    ASSERT_FALSE(length.has_value());
    EXPECT_EQ(length.error().text, "The reverse was stopped.");
    EXPECT_FALSE(fs::exists(out));
}

TEST(ReverseVideoFile, ChunksHoldAboutOneSecondAndAtMost256MiB) {
    EXPECT_EQ(reverse::chunk_frames(64 * 48 * 4, 30), 30u);
    // The rate is rounded, not cut down to 29.
    EXPECT_EQ(reverse::chunk_frames(64 * 48 * 4, 29.97), 30u);
    EXPECT_EQ(reverse::chunk_frames(3840 * 2160 * 4, 60), 8u);  // 256 MiB / 33 MB
    // One frame already exceeds 256 MiB, yet a chunk must hold at least one.
    EXPECT_EQ(reverse::chunk_frames(300'000'000, 30), 1u);
    EXPECT_EQ(reverse::chunk_frames(1000, std::nan("")), 1u);
}
