#include "kavro_capture/portal.h"

#include "kavro_capture/access.h"
#include "kavro_capture/screen.h"
#include "kavro_media/decode.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/paths.h"
#include "support/portal.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ks = kavro_capture::screen;
namespace kw = kavro_capture::portal;
using kavro_capture_testing::FakeDesktop;
using kavro_capture_testing::wait_until;
using kavro_capture_testing::WaylandSession;

namespace {

// Pixels are four bytes each, row after row, and alpha is dropped. In a frame 320 wide, (80, 60)
// starts at byte (60 * 320 + 80) * 4 = 77120. The point must lie inside the frame: nothing here
// checks it.
std::array<int, 3> pixel_of(const kavro_media::decode::Frame& f, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * f.width + x) * 4;
    return {f.rgba[at], f.rgba[at + 1], f.rgba[at + 2]};
}

// Samples the middle of each quarter, far from the borders where scaling and video compression mix
// neighbouring colours. At 320 × 240 that is red at (80, 60), green at (240, 60), blue at (80,
// 180) and white at (240, 180). The tolerance of 16 a channel allows for lossy encoding.
void expect_quarters(const kavro_media::decode::Frame& f) {
    const std::uint32_t w = f.width;
    const std::uint32_t h = f.height;
    const std::array<std::pair<std::array<std::uint32_t, 2>, std::array<int, 3>>, 4> quarters{{
        {{w / 4, h / 4}, {255, 0, 0}},
        {{w * 3 / 4, h / 4}, {0, 255, 0}},
        {{w / 4, h * 3 / 4}, {0, 0, 255}},
        {{w * 3 / 4, h * 3 / 4}, {255, 255, 255}},
    }};
    for (const auto& [at, want] : quarters) {
        const auto got = pixel_of(f, at[0], at[1]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(got[c], want[c], 16) << "at " << at[0] << "," << at[1] << " channel " << c;
        }
    }
}

/// The recorded video's frames at `times` (seconds), each showing the stand-in's four quarters.
void expect_quarters_in(const std::filesystem::path& video, std::initializer_list<double> times) {
    auto reader = kavro_media::decode::VideoReader::open(video, 320, 240, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader.has_value()) << reader.error().text;
    for (const double t : times) {
        SCOPED_TRACE(t);
        const auto* f = reader->frame_at(t);
        // A fatal assertion leaves just this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(f, nullptr);
        expect_quarters(*f);
    }
}

/// Records from the portal until `frames` are written; the finished recording.
tl::expected<kavro_capture::screen::Recorded, kavro_capture::CaptureError> record(
    const std::filesystem::path& folder, const std::string& name, std::uint64_t frames,
    std::pair<std::uint32_t, std::uint32_t> size = {320, 240}) {
    auto rec = ks::start({folder, name, "", 30, false});
    if (!rec) return tl::unexpected(rec.error());
    // An error ends the wait too, so a failed recording is reported by the next check at once
    // instead of after the whole timeout.
    EXPECT_TRUE(wait_until([&] { return rec->frames() >= frames || rec->error(); })) << "frames came";
    EXPECT_EQ(rec->error(), std::nullopt);
    EXPECT_EQ(rec->size(), size);
    // Read before stop(), so that the time spent finishing the file doesn't count as recorded
    // time.
    const double elapsed = rec->elapsed();
    auto done = rec->stop();
    // A still screen sends no new pictures between the stand-in's: the file's length is the recording's time
    // all the same (up to the frames still on their way at the stop).
    if (done) {
        EXPECT_NEAR(done->length, elapsed, 0.3);
    }
    return done;
}

}  // namespace

TEST(PortalChoice, EachDesktopGetsItsPathAndEveryFallBackSaysWhy) {
    struct Case {
        kw::Desktop desktop;
        bool answers;
        kw::Path path;
        bool possible;
        const char* note_has;  // empty: no sentence
    };
    const std::vector<Case> cases = {
        {{"x11", "", ":0"}, false, kw::Path::X11, true, ""},
        {{"x11", "", ":0"}, true, kw::Path::X11, true, ""},  // an X11 session records X11 even with a portal
        {{"", "", ""}, false, kw::Path::X11, true, ""},      // X11 itself says its display is missing
        {{"wayland", "wayland-0", ":0"}, true, kw::Path::Portal, true, ""},
        {{"", "wayland-0", ""}, true, kw::Path::Portal, true, ""},  // no session type: the Wayland display tells
        {{"wayland", "wayland-0", ":0"}, false, kw::Path::X11, true, "XWayland"},
        {{"wayland", "wayland-0", ""}, false, kw::Path::X11, false, "xdg-desktop-portal"},
        {{"tty", "wayland-0", ":0"}, true, kw::Path::X11, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop.session_type + " / " + c.desktop.wayland_display + " / " + c.desktop.x_display +
                     (c.answers ? " with a portal" : " without"));
        // The path and whether it can work are separate answers: Wayland with neither a portal nor
        // an X display still yields the X11 path, but with possible false and a note that says
        // why.
        const auto got = kw::choose(c.desktop, c.answers);
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.possible, c.possible);
        // With no text to look for, the note must be absent altogether; an empty string would
        // fail.
        if (*c.note_has == '\0') {
            EXPECT_EQ(got.note, std::nullopt);
        } else {
            ASSERT_TRUE(got.note.has_value());
            EXPECT_NE(got.note->find(c.note_has), std::string::npos) << *got.note;
            EXPECT_EQ(got.note->back(), '.');
        }
    }
    // The bus name loses its leading colon and its dot becomes an underscore, since an object path
    // allows neither: ":1.42" gives "1_42". Knowing the path beforehand lets a caller listen for
    // the answer before it makes the request.
    EXPECT_EQ(kw::request_path(":1.42", "kavro7_0"), "/org/freedesktop/portal/desktop/request/1_42/kavro7_0");
}

TEST(PortalChoice, AWaylandSessionWithoutAPortalFallsBackOrSaysItCantRecord) {
    kavro_os::folders::TempFolder dir("kavro-portal-test");
    // Nothing is created at this path in the fresh folder, so connecting to the bus fails.
    const std::string no_bus = "unix:path=" + (dir.path() / "no-bus").string();
    {
        // The inner scope ends this session before the next one begins; the two must not overlap.
        WaylandSession session(no_bus, true);
        EXPECT_FALSE(kw::answers());
        const auto choice = ks::path_now();
        EXPECT_EQ(choice.path, kw::Path::X11);
        EXPECT_TRUE(choice.note.has_value());
    }
    WaylandSession session(no_bus, false);
    auto rec = ks::start({dir.path(), "none", "", 30, false});
    ASSERT_FALSE(rec.has_value());
    EXPECT_NE(rec.error().text().find("portal doesn't answer"), std::string::npos) << rec.error().text();
    EXPECT_NE(kavro_capture::access::why_not(kavro_capture::Need::ScreenRecording, "", std::nullopt).find("portal"),
              std::string::npos);
    // A start that fails must not leave an empty video behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.mp4"));
}

TEST(PortalRecording, RecordsTheStreamTheDesktopHandsOutAndAsksForTheSameSourceNextTime) {
    kavro_os::folders::TempFolder dir("kavro-portal-test");
    // Declared before the session, so it is destroyed after it: the session's address stays valid
    // for as long as the session lasts.
    FakeDesktop desktop(kavro_test::paths::FAKE_SCREENCAST, dir.path());
    ASSERT_FALSE(desktop.address().empty()) << "the stand-in desktop started";
    WaylandSession session(desktop.address());
    ASSERT_EQ(ks::path_now().path, kw::Path::Portal);
    EXPECT_EQ(kavro_capture::access::screen(""), kavro_capture::Access::Allowed);
    const auto sources = ks::list_sources("");
    ASSERT_TRUE(sources.has_value());
    ASSERT_EQ(sources->size(), 2u);
    EXPECT_EQ((*sources)[0].name, "Main screen");
    EXPECT_EQ((*sources)[1].kind, kavro_capture::Source::Kind::Window);

    auto done = record(dir.path() / "media", "first", 20);
    ASSERT_TRUE(done.has_value()) << done.error().text();
    EXPECT_GE(done->frames, 20u);
    EXPECT_EQ(done->pointer, std::nullopt) << "the desktop draws the pointer in";
    ASSERT_NO_FATAL_FAILURE(expect_quarters_in(done->video, {0.05, done->duration / 2, done->duration - 0.05}));
    // The log is filled by the desktop's side, so the closing call may show up a little after
    // stop() has returned.
    ASSERT_TRUE(wait_until([&] { return desktop.calls().size() >= 5; }));
    auto first = desktop.calls();
    // A recording of an earlier test in this process may have left its own desktop's token.
    if (first.size() > 1 && first[1].find(" restore_token=") != std::string::npos) {
        // Erases to the end of the string, which works because the token is the last argument
        // logged.
        first[1].erase(first[1].find(" restore_token="));
    }
    EXPECT_EQ(first, (std::vector<std::string>{
                         "CreateSession",
                         "SelectSources types=1 multiple=false cursor_mode=2 persist_mode=1",
                         "Start",
                         "OpenPipeWireRemote",
                         "org.freedesktop.portal.Session.Close",
                     }));

    auto again = record(dir.path() / "media", "second", 5);
    ASSERT_TRUE(again.has_value()) << again.error().text();
    const auto calls = desktop.calls();
    ASSERT_GE(calls.size(), 7u);
    // The log runs on across recordings: the first one fills entries 0 to 4, the second's
    // CreateSession is entry 5 and its SelectSources entry 6. The token is the one this desktop
    // handed out during the first recording.
    EXPECT_EQ(calls[6], "SelectSources types=1 multiple=false cursor_mode=2 persist_mode=1 restore_token=restore-1");
}

TEST(PortalRecording, ARefusedChoiceSaysSoAndWritesNothing) {
    kavro_os::folders::TempFolder dir("kavro-portal-test");
    FakeDesktop desktop(kavro_test::paths::FAKE_SCREENCAST, dir.path(), {"--refuse"});
    ASSERT_FALSE(desktop.address().empty());
    WaylandSession session(desktop.address());
    auto rec = ks::start({dir.path(), "refused", "", 30, false});
    ASSERT_TRUE(rec.has_value()) << "the desktop is asked on the recording's thread";
    ASSERT_TRUE(wait_until([&] { return rec->error().has_value(); }));
    EXPECT_EQ(*rec->error(), "Kavro isn't allowed to record the screen");
    // No picture was ever written, so stop() has no file to give and returns the refusal itself.
    // Compare the desktop that goes away midway, where stop() succeeds.
    auto done = rec->stop();
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().text(), "Kavro isn't allowed to record the screen");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "refused.mp4"));
}

TEST(PortalRecording, ADesktopThatGoesAwayMidwayLeavesWhatWasRecordedPlayable) {
    kavro_os::folders::TempFolder dir("kavro-portal-test");
    FakeDesktop desktop(kavro_test::paths::FAKE_SCREENCAST, dir.path());
    ASSERT_FALSE(desktop.address().empty());
    WaylandSession session(desktop.address());
    auto rec = ks::start({dir.path(), "cut", "", 30, false});
    ASSERT_TRUE(rec.has_value());
    // Waits for pictures first, so there is something to keep when the desktop ends.
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 20; }));
    desktop.end();
    ASSERT_TRUE(wait_until([&] { return rec->error().has_value(); }));
    EXPECT_NE(rec->error()->find("screen sharing"), std::string::npos) << *rec->error();
    auto done = rec->stop();
    // The error stays readable on the recording, yet stop() still finishes the file with the
    // frames that arrived before the cut.
    ASSERT_TRUE(done.has_value()) << done.error().text();
    EXPECT_GE(done->frames, 20u);
    ASSERT_NO_FATAL_FAILURE(expect_quarters_in(done->video, {0.1}));
}

TEST(PortalRecording, AnAnswerFromAnotherProgramOnTheBusIsLeftAlone) {
    kavro_os::folders::TempFolder dir("kavro-portal-test");
    // Another connection answers Start first, as if the user had cancelled: only the portal's answer counts.
    FakeDesktop desktop(kavro_test::paths::FAKE_SCREENCAST, dir.path(), {"--forge"});
    ASSERT_FALSE(desktop.address().empty());
    WaylandSession session(desktop.address());
    // The proof is mostly inside record(): had the forged cancel been taken as the answer, its
    // check for no error would fail, as would the wait for frames.
    auto done = record(dir.path(), "forged", 10);
    ASSERT_TRUE(done.has_value()) << done.error().text();
    ASSERT_NO_FATAL_FAILURE(expect_quarters_in(done->video, {0.1}));
}

TEST(PortalRecording, AScreenOfOddSidesIsRecordedAtEvenOnes) {
    kavro_os::folders::TempFolder dir("kavro-portal-test");
    // Each odd side goes down to the even number below it: 321 × 241 becomes 320 × 240.
    FakeDesktop desktop(kavro_test::paths::FAKE_SCREENCAST, dir.path(), {"--size=321x241"});
    ASSERT_FALSE(desktop.address().empty());
    WaylandSession session(desktop.address());
    // The video's sides must be even: each picture is scaled to the file's size.
    auto done = record(dir.path(), "odd", 10, {320, 240});
    ASSERT_TRUE(done.has_value()) << done.error().text();
    ASSERT_NO_FATAL_FAILURE(expect_quarters_in(done->video, {0.1}));
}
