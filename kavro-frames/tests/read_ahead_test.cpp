#include "frames/read_ahead.h"

#include <gtest/gtest.h>

#include "kavro_media/decode.h"
#include "support/media.h"

#include <chrono>
#include <thread>

namespace {

using kavro_render::sources::Pixels;
using kavro_render::sources::detail::PlanesIn;
using kavro_render::sources::detail::ReadAhead;
using kavro_render::sources::detail::SharedReader;
namespace decode = kavro_media::decode;

std::shared_ptr<SharedReader> shared_reader(const std::filesystem::path& file) {
    auto opened = decode::VideoReader::open(file, 160, 120, decode::Decoding::Preferred);
    EXPECT_TRUE(opened);
    auto out = std::make_shared<SharedReader>();
    if (opened) out->reader = std::make_unique<decode::VideoReader>(std::move(*opened));
    return out;
}

// Waits (without sleeping) until the worker has `n` pictures ready or nothing to do, at most a few seconds.
void settle(const ReadAhead& ahead, std::size_t n) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ahead.busy() && ahead.ready() < n && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
}

// Frames of playback asked in turn, as the player asks them when drawing takes a few frames' time: steps of one,
// three and four frames, a pause on one frame, a seek back and a seek forward.
constexpr std::int64_t FRAMES[] = {0, 1, 2, 3, 6, 10, 11, 12, 12, 15, 19, 22, 5, 6, 7, 8, 9, 40, 41, 42, 45, 49};

// Every answer is the picture a reader of its own gives at that time, whether the worker decoded it ahead or the
// clip's reader (shared with the worker) read it on the spot.
TEST(ReadAhead, GivesExactlyThePictureTheReaderGives) {
    struct Case {
        const char* name;
        std::filesystem::path file;
        double speed;  // clip seconds per second of playback
    };
    const Case cases[] = {
        {"30 fps at 30", media_test::h264_aac(), 1},
        {"25 fps at 30", media_test::vp9_opus(), 0.5},
        {"irregular frame times", media_test::vfr(), 0.75},
        {"twice as fast", media_test::h264_aac(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadAhead ahead(shared_reader(c.file), std::make_shared<decode::DecodedFrames>(64 << 20));
        auto reader = decode::VideoReader::open(c.file, 160, 120, decode::Decoding::Preferred);
        ASSERT_TRUE(reader);
        const kavro_media::yuv::Space usual = kavro_media::yuv::read_as(std::nullopt, std::nullopt, 160, 120);
        for (const PlanesIn& planes : {PlanesIn{}, PlanesIn{usual}}) {
            for (const std::int64_t frame : FRAMES) {
                SCOPED_TRACE(frame);
                const double at = static_cast<double>(frame) / 30 * c.speed;
                settle(ahead, 3);
                const auto got = ahead.picture(at, frame, planes);
                ASSERT_TRUE(got);
                std::optional<decode::Planes> want_planes = planes ? reader->planes_at(at, *planes) : std::nullopt;
                if (want_planes) {
                    ASSERT_EQ(got->format, Pixels::Format::Yuv420);
                    EXPECT_EQ(*got->bytes, want_planes->bytes);
                } else {
                    const decode::Frame* want = reader->frame_at(at);
                    ASSERT_NE(want, nullptr);
                    ASSERT_EQ(got->format, Pixels::Format::Rgba);
                    EXPECT_EQ(*got->bytes, want->rgba);
                    EXPECT_EQ(got->width, want->width);
                }
            }
        }
        EXPECT_GT(ahead.hits(), 10U) << "playback is served from the pictures decoded ahead";
        EXPECT_GT(ahead.misses(), 3U) << "seeks and the first frame are not";
    }
}

// Playback asked without waiting for the worker, as a drawing thread that outruns it: every frame is still the
// right picture, whichever of the two decoded it.
TEST(ReadAhead, ADrawingThreadThatOutrunsTheWorkerGetsTheRightPictures) {
    ReadAhead ahead(shared_reader(media_test::h264_aac()));
    auto reader = decode::VideoReader::open(media_test::h264_aac(), 160, 120, decode::Decoding::Preferred);
    ASSERT_TRUE(reader);
    for (std::int64_t frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        const double at = static_cast<double>(frame) / 30;
        const auto got = ahead.picture(at, frame, std::nullopt);
        ASSERT_TRUE(got);
        const decode::Frame* want = reader->frame_at(at);
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(*got->bytes, want->rgba);
    }
}

// Playback that starts right after a seek goes on decoding from where the seek left the clip's reader: the stretch
// from the key frame to the seek is decoded once, not again for the read-ahead.
TEST(ReadAhead, PlaybackAfterASeekDecodesOnFromThere) {
    const auto shared = shared_reader(media_test::h264_aac());  // 30 fps, a key frame every 15 frames
    ReadAhead ahead(shared);
    ASSERT_TRUE(ahead.picture(27.0 / 30, 27, std::nullopt));  // a seek: from the key frame at 15 up to 27
    std::uint64_t after_seek = 0;
    {
        const std::lock_guard lock(shared->mutex);
        after_seek = shared->reader->decoded();
    }
    EXPECT_GE(after_seek, 12U);
    for (std::int64_t frame = 28; frame <= 40; ++frame) {
        settle(ahead, 2);
        ASSERT_TRUE(ahead.picture(static_cast<double>(frame) / 30, frame, std::nullopt));
    }
    settle(ahead, ReadAhead::DEPTH);
    const std::lock_guard lock(shared->mutex);
    // Frames 28 to 40 and those read ahead after them; decoding the first stretch again would add a dozen more.
    EXPECT_LE(shared->reader->decoded() - after_seek, 13U + ReadAhead::DEPTH + 2);
}

// Seeks that show a stand-in first, as the player's seeks do, with playback from them and a stand-in asked in the
// middle of playback: every exact picture is the one a reader of its own gives, decoded on from where the stand-in
// left the shared reader; a stand-in is never the exact picture, and playback goes on after one.
TEST(ReadAhead, AfterAStandInTheExactPictureIsTheOneTheReaderGives) {
    struct Step {
        std::int64_t frame;
        bool stand_in;  // a stand-in is asked first
    };
    const Step steps[] = {{40, true}, {50, true},  {10, true},  {11, false}, {12, false}, {13, false}, {14, false},
                          {55, true}, {56, false}, {57, false}, {3, true},   {4, false},  {25, true}};
    const auto shared = shared_reader(media_test::h264_aac());  // 30 fps, a key frame every 15 frames
    ReadAhead ahead(shared, std::make_shared<decode::DecodedFrames>(64 << 20));
    auto reader = decode::VideoReader::open(media_test::h264_aac(), 160, 120, decode::Decoding::Preferred);
    ASSERT_TRUE(reader);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frame);
        const double at = static_cast<double>(step.frame) / 30;
        const decode::Frame* want = reader->frame_at(at);
        ASSERT_NE(want, nullptr);
        if (step.stand_in) {
            const auto quick = ahead.stand_in(at, std::nullopt);
            if (quick) {
                EXPECT_NE(*quick->bytes, want->rgba) << "a stand-in is another picture than the exact one";
            }
        }
        settle(ahead, 2);
        const auto got = ahead.picture(at, step.frame, std::nullopt);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got->bytes, want->rgba);
    }
}

TEST(ReadAhead, StopsWhenPlaybackStopsAndAtTheEnd) {
    ReadAhead ahead(shared_reader(media_test::h264_aac()));
    EXPECT_FALSE(ahead.take(0, 0, std::nullopt));
    EXPECT_FALSE(ahead.take(1.0 / 30, 1, std::nullopt));
    settle(ahead, ReadAhead::DEPTH);
    EXPECT_EQ(ahead.ready(), ReadAhead::DEPTH) << "the queue is bounded";
    EXPECT_FALSE(ahead.take(1.5, 0, std::nullopt)) << "a jump back is no playback";
    EXPECT_EQ(ahead.ready(), 0U) << "a seek drops what was read ahead, and nothing more is read";

    // Playback past the end of the two-second clip: the worker stops, and the last picture still answers.
    EXPECT_FALSE(ahead.take(1.9, 57, std::nullopt));
    for (std::int64_t f = 58; f < 75; ++f) EXPECT_TRUE(ahead.picture(static_cast<double>(f) / 30, f, std::nullopt));
    settle(ahead, ReadAhead::DEPTH);
    EXPECT_FALSE(ahead.busy()) << "nothing left to read ahead";
}

}  // namespace
