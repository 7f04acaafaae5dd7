#include "kavro_media/scenes.h"

#include "kavro_core/scenes.h"
#include "kavro_media/decode.h"
#include "support/media.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 6.4 s at 25 fps: red, blue, green and yellow shots of 1.6 s each.
fs::path four_shots() {
    return media_test::make("scenes-four-1.6.mp4",
                            {"-f", "lavfi", "-i",
                             "color=c=red:s=64x36:r=25:d=1.6[a];color=c=blue:s=64x36:r=25:d=1.6[b];"
                             "color=c=green:s=64x36:r=25:d=1.6[c];color=c=yellow:s=64x36:r=25:d=1.6[d];"
                             "[a][b][c][d]concat=n=4[out0]",
                             "-c:v", "libx264", "-preset", "ultrafast"});
}

std::atomic<bool> NO_CANCEL{false};

// 8 s at 30 fps of four textured shots, compressed hard enough for the deblocking to change many pixels. The two
// random patterns are seeded, so the shots are the same in every run.
fs::path blocky_shots() {
    return media_test::make("scenes-blocky-4x2.mp4",
                            {"-f", "lavfi", "-i",
                             "testsrc2=s=320x180:r=30:d=2[a];mandelbrot=s=320x180:r=30,trim=0:2,setpts=PTS-STARTPTS[b];"
                             "cellauto=s=320x180:r=30:rule=110:random_seed=1,trim=0:2,setpts=PTS-STARTPTS[c];"
                             "life=s=320x180:r=30:mold=10:seed=1,trim=0:2,setpts=PTS-STARTPTS,format=yuv420p[d];"
                             "[a][b][c][d]concat=n=4,format=yuv420p[out0]",
                             "-c:v", "libx264", "-preset", "veryfast", "-crf", "38"});
}

// 24 s at 25 fps of three shots, a key frame every 5 s: long enough to be sampled in parts, which then start between
// key frames.
fs::path long_shots() {
    return media_test::make("scenes-long-24.mp4",
                            {"-f", "lavfi", "-i",
                             "testsrc2=s=160x90:r=25:d=9[a];mandelbrot=s=160x90:r=25,trim=0:7,setpts=PTS-STARTPTS[b];"
                             "testsrc=s=160x90:r=25:d=8[c];[a][b][c]concat=n=3,format=yuv420p[out0]",
                             "-c:v", "libx264", "-preset", "veryfast", "-g", "125", "-bf", "3"});
}

}  // namespace

TEST(SceneDetection, FindsTheHardCutsOfASpan) {
    std::vector<double> reported;
    auto cuts = kavro_media::scenes::detect(
        four_shots(), false, [&](double p) { reported.push_back(p); }, NO_CANCEL, 0, 6.4);
    ASSERT_TRUE(cuts.has_value());
    ASSERT_EQ(cuts->size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR((*cuts)[k], 1.6 * double(k + 1), 0.041);
    EXPECT_EQ(reported.size(), 160u);
    EXPECT_NEAR(reported.back(), (159 / 25.0) / 6.4, 1e-9);
    // A span from inside the first shot to inside the third sees two cuts; grouping merges the one at 1.6 (under
    // 2 s after the span's start) into the first scene and keeps the one at 3.2 (a new colour, 2.2 s in).
    auto inside = kavro_media::scenes::detect(four_shots(), true, {}, NO_CANCEL, 1, 4);
    ASSERT_TRUE(inside.has_value());
    ASSERT_EQ(inside->size(), 1u);
    EXPECT_NEAR(inside->front(), 3.2, 0.041);
    // Inside the second and third shots the one cut comes 1.2 s after the span's start: one scene.
    auto short_span = kavro_media::scenes::detect(four_shots(), true, {}, NO_CANCEL, 2, 4);
    ASSERT_TRUE(short_span.has_value());
    EXPECT_TRUE(short_span->empty());
}

TEST(SceneDetection, SamplesEachFrameOnceAndStopsWhenAsked) {
    auto frames = kavro_media::scenes::scene_frames(media_test::vfr(), {}, NO_CANCEL, 0, 2);
    ASSERT_TRUE(frames.has_value());
    for (std::size_t i = 1; i < frames->size(); ++i) EXPECT_LT((*frames)[i - 1].time, (*frames)[i].time);
    EXPECT_LT(frames->size(), 60u);  // the clip shows fewer frames than 30 fps would give
    auto one = kavro_media::scenes::scene_frames(four_shots(), {}, NO_CANCEL, 1, 1);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->size(), 1u);
    EXPECT_EQ(one->front().width, 32u);

    std::atomic<bool> cancel{false};
    EXPECT_FALSE(kavro_media::scenes::detect(
        four_shots(), false, [&](double p) { cancel = p > 0.2; }, cancel, 0, 6));
    const fs::path text = media_test::scratch() / "notes.mp4";
    media_test::write(text, "not a video");
    EXPECT_FALSE(kavro_media::scenes::detect(text, false, {}, NO_CANCEL, 0, 1));
}

// Scene detection decodes without the deblocking: the pictures it compares, a few colours each, change too little
// for that to move a cut.
TEST(SceneDetection, DecodingWithoutTheDeblockingFindsTheSameCuts) {
    const fs::path clip = blocky_shots();
    auto cuts = kavro_media::scenes::detect(clip, false, {}, NO_CANCEL, 0, 8);
    ASSERT_TRUE(cuts.has_value());
    EXPECT_EQ(cuts->size(), 3u);
    // The same frames decoded whole.
    auto reader = kavro_media::decode::VideoReader::open(clip, 64, 64, kavro_media::decode::Decoding::Preferred);
    ASSERT_TRUE(reader.has_value());
    reader->set_out_size(32, 18);
    std::vector<kavro_core::scenes::SceneFrame> frames;
    for (int i = 0; i < 240; ++i) {
        const auto* f = reader->frame_at(i / 30.0);
        ASSERT_NE(f, nullptr);
        frames.push_back({f->rgba, std::round(f->time * 1'000'000) / 1'000'000, f->width});
    }
    EXPECT_EQ(kavro_core::scenes::scene_changes(frames, 0.5), *cuts);
}

// A long span may be sampled in parts, each by a reader of its own: the pictures, their times and the progress are
// those of one reader going through the span, and a cancel during the work still gives none.
TEST(SceneDetection, ALongSpanSampledInPartsGivesWhatOneReaderGives) {
    const fs::path clip = long_shots();
    for (const auto& [start, end] : {std::pair{0.0, 24.0}, std::pair{1.3, 23.1}}) {
        SCOPED_TRACE(start);
        std::vector<double> reported;
        auto frames = kavro_media::scenes::scene_frames(
            clip, [&](double p) { reported.push_back(p); }, NO_CANCEL, start, end);
        ASSERT_TRUE(frames.has_value());
        auto reader = kavro_media::decode::VideoReader::open(clip, 64, 64, kavro_media::decode::Decoding::Preferred);
        ASSERT_TRUE(reader.has_value());
        reader->set_out_size(32, 18);
        reader->skip_deblocking();
        std::vector<kavro_core::scenes::SceneFrame> one;
        const auto n = static_cast<std::size_t>(std::ceil((end - start) * 25 - 1e-9));
        for (std::size_t i = 0; i < n; ++i) {
            const auto* f = reader->frame_at(start + static_cast<double>(i) / 25);
            ASSERT_NE(f, nullptr);
            const double t = std::round(f->time * 1'000'000) / 1'000'000;
            if (one.empty() || one.back().time != t) one.push_back({f->rgba, t, f->width});
        }
        ASSERT_EQ(frames->size(), one.size());
        for (std::size_t k = 0; k < one.size(); ++k) ASSERT_EQ((*frames)[k], one[k]) << "frame " << k;
        ASSERT_EQ(reported.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(reported[i], (static_cast<double>(i) / 25) / (end - start), 1e-9);
        EXPECT_EQ(kavro_core::scenes::scene_changes(*frames, 0.5).size(), 2u);
    }
    std::atomic<bool> cancel{false};
    EXPECT_FALSE(kavro_media::scenes::scene_frames(
        clip, [&](double p) { cancel = cancel || p > 0.6; }, cancel, 0, 24));
}
