/*
 * Checks how a camera picture becomes a square preview, which devices are listed or opened, and
 * how a camera run serves previews while it may also write a file. Generated feeds go in through
 * open_input(), so no real camera is needed; open() is given only names that must fail. Frames
 * arrive while the test goes on, so the run tests poll with wait_until() instead of counting on a
 * fixed moment. For a file, begin() takes a clock shared with the test, and starting, pausing and
 * resuming that clock decides which frames are kept until finish() hands over the result.
 */
#include "kavro_capture/camera.h"

#include "kavro_media/decode.h"
#include "kavro_media/probe.h"
#include "kavro_os/temp_folder.h"
#include "support/camera_feed.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace kcam = kavro_capture::camera;
using kavro_capture_testing::wait_until;

namespace {

// A picture whose every pixel tells where it came from: red is the column, green the row.
std::vector<std::uint8_t> coordinates(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            auto* p = &px[(std::size_t{y} * w + x) * 4];
            // One byte holds the column, so it would wrap to 0 at 256; the pictures asked for here
            // stay at 200 or less on each side.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 7;
            // Transparent on purpose: the preview's 255 can then only come from square_preview()
            // setting it.
            p[3] = 0;
        }
    }
    return px;
}

}  // namespace

TEST(CameraPreview, TakesTheCentredSquareOpaque) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        std::uint32_t side;
        // (output x, output y) → expected source (column, row)
        std::uint32_t ox, oy, col, row;
    };
    // In the 200 x 100 picture the square is 100 wide and starts at column (200 - 100) / 2 = 50.
    // Output pixel 49 of 50 reads 49 * 100 / 50 = 98 steps in, so column 148, row 98. Enlarging
    // rounds down too: 79 * 40 / 80 gives 39.
    const Case cases[] = {
        {"landscape: the middle columns", 200, 100, 50, 0, 0, 50, 0},
        {"landscape, last pixel", 200, 100, 50, 49, 49, 50 + 49 * 100 / 50, 49 * 100 / 50},
        {"portrait: the middle rows", 100, 200, 50, 0, 0, 0, 50},
        {"square, enlarged", 40, 40, 80, 79, 79, 39, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto src = coordinates(c.w, c.h);
        const auto out = kcam::square_preview(src, c.w, c.h, std::size_t{c.w} * 4, c.side);
        ASSERT_EQ(out.size(), std::size_t{c.side} * c.side * 4);
        const auto* p = &out[(std::size_t{c.oy} * c.side + c.ox) * 4];
        EXPECT_EQ(p[0], c.col);
        EXPECT_EQ(p[1], c.row);
        EXPECT_EQ(p[2], 7);
        EXPECT_EQ(p[3], 255);
    }
    // Bytes missing at the end of the picture leave white, never a read past it.
    const auto src = coordinates(64, 64);
    // Half of 64 rows is 32 whole rows, and side 64 keeps the scale at one to one. Row 0 is
    // therefore still there, with its red of 0, while row 63 has no bytes.
    const auto out = kcam::square_preview(std::span(src).first(src.size() / 2), 64, 64, 64 * 4, 64);
    EXPECT_EQ(out[0], 0);
    const auto* late = &out[(std::size_t{63} * 64 + 63) * 4];
    EXPECT_EQ(late[0], 255);
    EXPECT_EQ(late[1], 255);
    EXPECT_EQ(late[2], 255);
    // An empty picture still gives a full-sized preview, 4 x 4 pixels of opaque white, so a caller
    // can rely on the length.
    EXPECT_EQ(kcam::square_preview(src, 0, 64, 0, 4), std::vector<std::uint8_t>(4 * 4 * 4, 255));
}

TEST(CameraList, ListsOnlyVideoDevicesThatCapture) {
    kavro_os::folders::TempFolder dev("kavro-cam-dev");
    std::ofstream(dev.path() / "video0") << "not a device";
    std::filesystem::create_symlink("/dev/null", dev.path() / "video1");  // a device, but no camera
    std::filesystem::create_symlink("/dev/null", dev.path() / "audio0");
    // Each entry fails for its own reason: video0 has the right name but is a plain file, video1
    // leads to a device that can't capture, and audio0 has the wrong name. A missing folder gives
    // an empty list too, not an error.
    EXPECT_TRUE(kcam::list_cameras(dev.path()).empty());
    EXPECT_TRUE(kcam::list_cameras(dev.path() / "missing").empty());
}

TEST(CameraOpen, ANameThatIsNoCameraSaysSo) {
    // The fifth name begins like a camera's but leads to /dev/null, so a check of the beginning
    // alone would let it through.
    for (const char* id : {"/dev/null", "/dev/video99", "/dev/video", "/dev/video1/../null", "video0", ""}) {
        SCOPED_TRACE(id);
        auto run = kcam::CameraRun::open(id);
        ASSERT_FALSE(run.has_value());
        EXPECT_EQ(run.error().text(), "The camera couldn't start (it isn't connected)");
    }
    auto bad = kcam::CameraRun::open_input({"lavfi", "nosuchfilter=x", {}});
    ASSERT_FALSE(bad.has_value());
    EXPECT_TRUE(bad.error().text().starts_with("The camera couldn't start ("));
}

TEST(CameraRunTest, PreviewFollowsTheCameraAndIsSquare) {
    auto run = kcam::CameraRun::open_input(kavro_capture_testing::camera_feed("red", 640, 360));
    ASSERT_TRUE(run.has_value()) << run.error().text();
    ASSERT_TRUE(wait_until([&] { return (*run)->frames() >= 3; }));
    const auto p = (*run)->preview();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->side, kcam::PREVIEW_SIDE);
    ASSERT_EQ(p->pixels.size(), std::size_t{kcam::PREVIEW_SIDE} * kcam::PREVIEW_SIDE * 4);
    const std::size_t mid = (std::size_t{160} * kcam::PREVIEW_SIDE + 160) * 4;
    EXPECT_NEAR(p->pixels[mid], 255, 8);
    EXPECT_NEAR(p->pixels[mid + 1], 0, 8);
    EXPECT_EQ(p->pixels[mid + 3], 255);
    // The feed shows the same red in every picture, so the serial, not the pixels, tells that a
    // newer one has come.
    const auto later = (*run)->preview();
    ASSERT_TRUE(wait_until([&] { return (*run)->preview()->serial > later->serial; }));
    // Nothing is written without a recording.
    auto nothing = (*run)->finish();
    // Two layers: finishing without a begin() is a success, and the empty optional inside it says
    // that there is no file.
    ASSERT_TRUE(nothing.has_value());
    EXPECT_FALSE(nothing->has_value());
    (*run)->close();
    const auto frozen = (*run)->frames();
    EXPECT_EQ((*run)->frames(), frozen);
    EXPECT_FALSE((*run)->error().has_value());
}

TEST(CameraRunTest, WritesItsFileOnTheRecordingsClockWithoutThePause) {
    kavro_os::folders::TempFolder dir("kavro-cam");
    auto run = kcam::CameraRun::open_input(kavro_capture_testing::camera_feed("blue", 320, 240));
    ASSERT_TRUE(run.has_value()) << run.error().text();
    auto clock = std::make_shared<kavro_capture::clock::SharedClock>();
    const auto file = dir.path() / "rec-camera.mp4";
    (*run)->begin(file, clock);
    // Frames before the clock starts are not written.
    const auto before = (*run)->frames();
    ASSERT_TRUE(wait_until([&] { return (*run)->frames() >= before + 5; }));
    clock->start(kavro_capture::clock::host_now());
    const auto host = [] { return kavro_capture::clock::host_now(); };
    const double t0 = host();
    ASSERT_TRUE(wait_until([&] { return host() > t0 + 1.0; }));
    // The run holds this same clock, so pausing it is enough to leave frames out; the camera
    // itself isn't told to stop.
    clock->pause();
    const double t1 = host();
    ASSERT_TRUE(wait_until([&] { return host() > t1 + 1.0; }));
    clock->resume();
    const double t2 = host();
    ASSERT_TRUE(wait_until([&] { return host() > t2 + 0.5; }));
    auto done = (*run)->finish();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    ASSERT_TRUE(done->has_value());
    EXPECT_EQ((*done)->file, file);
    // Counted from clock->start(), not from the opening of the camera. The feed is already running
    // by then, so the first frame written comes soon after 0.
    EXPECT_GE((*done)->first_frame, 0.0);
    EXPECT_LT((*done)->first_frame, 0.2);
    const auto facts = kavro_media::probe::probe(file);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->width, 320u);
    EXPECT_EQ(facts->height, 240u);
    ASSERT_TRUE(facts->duration.has_value());
    // 1.5 s recorded; the second of pause is left out.
    EXPECT_GT(*facts->duration, 1.2);
    // With the pause left in, the file would last about 2.5 s and fail here.
    EXPECT_LT(*facts->duration, 1.9);
    auto reader = kavro_media::decode::VideoReader::open(file, 320, 240, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader.has_value());
    const auto* f = reader->frame_at(0.5);
    ASSERT_NE(f, nullptr);
    const std::size_t mid = (std::size_t{120} * 320 + 160) * 4;
    // The pixels are RGBA, so offset 2 is blue and offset 0 is red; swapped channels would fail
    // both checks.
    EXPECT_NEAR(f->rgba[mid + 2], 255, 12);
    EXPECT_NEAR(f->rgba[mid], 0, 12);
    // The camera goes on for its bubble after the file is done.
    const auto n = (*run)->frames();
    ASSERT_TRUE(wait_until([&] { return (*run)->frames() > n; }));
}

TEST(CameraRunTest, AFileThatCantBeMadeIsItsError) {
    kavro_os::folders::TempFolder dir("kavro-cam");
    auto run = kcam::CameraRun::open_input(kavro_capture_testing::camera_feed("green", 160, 120));
    ASSERT_TRUE(run.has_value()) << run.error().text();
    auto clock = std::make_shared<kavro_capture::clock::SharedClock>();
    clock->start(kavro_capture::clock::host_now());
    (*run)->begin(dir.path() / "no-such-folder" / "cam.mp4", clock);
    // The failure isn't returned by begin(); it turns up in error() while the run goes on, so the
    // test has to wait for it.
    ASSERT_TRUE(wait_until([&] { return (*run)->error().has_value(); }));
    EXPECT_TRUE((*run)->error()->starts_with("The camera's file couldn't be made ("));
    auto done = (*run)->finish();
    // finish() still succeeds, only without a file: whoever needs the reason has to ask error().
    ASSERT_TRUE(done.has_value());
    EXPECT_FALSE(done->has_value());
}
