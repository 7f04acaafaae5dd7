#include "detail/read_ahead.h"

#include <gtest/gtest.h>

#include "kavro_media/decode.h"
#include "support/media.h"

#include <chrono>
#include <thread>

namespace {

using kavro_export::sources::Pixels;
using kavro_export::sources::detail::ReadAhead;
namespace decode = kavro_media::decode;

// Waits (without sleeping) until the worker has `n` pictures ready or nothing to do, at most a few seconds.
void settle(const ReadAhead& ahead, std::size_t n) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ahead.busy() && ahead.ready() < n && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
}

// Frames of playback asked in turn, as the player asks them when drawing takes a few frames' time: steps of one,
// three and four frames, a pause on one frame, a seek back and a seek forward.
constexpr std::int64_t FRAMES[] = {0, 1, 2, 3, 6, 10, 11, 12, 12, 15, 19, 22, 5, 6, 7, 8, 9, 40, 41, 42, 45, 49};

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
        ReadAhead ahead(c.file, 160, 120);
        auto reader = decode::VideoReader::open(c.file, 160, 120, decode::Decoding::Preferred);
        ASSERT_TRUE(reader);
        for (const bool planes : {false, true}) {
            for (const std::int64_t frame : FRAMES) {
                SCOPED_TRACE(frame);
                const double at = static_cast<double>(frame) / 30 * c.speed;
                settle(ahead, 3);
                const auto got = ahead.take(at, frame, planes);
                if (!got) continue;  // not decoded ahead: the caller's own reader answers
                std::optional<decode::Planes> want_planes = planes ? reader->planes_at(at) : std::nullopt;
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

TEST(ReadAhead, StopsWhenPlaybackStopsAndOnFilesItCannotRead) {
    ReadAhead ahead(media_test::h264_aac(), 160, 120);
    EXPECT_FALSE(ahead.take(0, 0, false));
    EXPECT_FALSE(ahead.take(1.0 / 30, 1, false));
    settle(ahead, ReadAhead::DEPTH);
    EXPECT_EQ(ahead.ready(), ReadAhead::DEPTH) << "the queue is bounded";
    EXPECT_FALSE(ahead.take(1.5, 0, false)) << "a jump back is no playback";
    EXPECT_EQ(ahead.ready(), 0U) << "a seek drops what was read ahead, and nothing more is read";

    const auto dir = media_test::scratch();
    media_test::write(dir / "broken.mp4", "not a video");
    ReadAhead broken(dir / "broken.mp4", 160, 120);
    for (std::int64_t f = 0; f < 5; ++f) EXPECT_FALSE(broken.take(static_cast<double>(f) / 30, f, false));
}

}  // namespace
