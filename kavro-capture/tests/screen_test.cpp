#include "kavro_capture/screen.h"

#include "kavro_capture/keys.h"
#include "kavro_capture/pointer.h"
#include "kavro_os/process.h"

#include "kavro_core/recording/track.h"
#include "kavro_media/decode.h"
#include "kavro_media/probe.h"
#include "kavro_os/temp_folder.h"
#include "kavro_os/x11.h"
#include "support/camera_feed.h"
#include "support/colour_window.h"
#include "support/wait.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ks = kavro_capture::screen;
using kavro_capture_testing::xdotool;
using kavro_capture_testing::Xvfb;

using kavro_capture_testing::wait_until;

namespace {

void expect_colour(const kavro_media::decode::Frame& f, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::size_t mid = (std::size_t{f.height / 2} * f.width + f.width / 2) * 4;
    EXPECT_NEAR(f.rgba[mid], r, 12);
    EXPECT_NEAR(f.rgba[mid + 1], g, 12);
    EXPECT_NEAR(f.rgba[mid + 2], b, 12);
}

}  // namespace

TEST(ScreenRecordingTest, RecordsTheColoursDrawnOnTheScreenInOrder) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    ASSERT_TRUE(x->paint(0xFF0000));
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    ks::Spec spec{dir.path() / "media", "local-rec-0123456789ab", x->display(), 30, true};
    auto rec = ks::start(spec);
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    EXPECT_EQ(rec->size(), std::make_pair(320u, 240u));
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 30; }));
    ASSERT_TRUE(x->paint(0x00FF00));
    const std::uint64_t green_from = rec->frames();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= green_from + 30; }));
    EXPECT_FALSE(rec->error().has_value());
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();

    EXPECT_EQ(done->video, dir.path() / "media" / "local-rec-0123456789ab.mp4");
    EXPECT_GE(done->frames, green_from + 30);
    EXPECT_NEAR(done->duration, double(done->frames - 1) / 30.0, 1e-6);
    auto reader =
        kavro_media::decode::VideoReader::open(done->video, 320, 240, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader.has_value()) << reader.error().text;
    // From the very first frame on: the file starts with the first picture the screen gave, never a blank one.
    EXPECT_NEAR(reader->start(), 0.0, 1e-9) << "the file's first picture is at its time 0";
    for (const int frame : {0, 1, 2, 3}) {
        SCOPED_TRACE(fmt::format("red at frame {}", frame));
        const auto* first = reader->frame_at(frame / 30.0);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(first->width, 320u);
        expect_colour(*first, 255, 0, 0);
    }
    const auto* last = reader->frame_at(done->duration - 0.1);
    ASSERT_NE(last, nullptr);
    {
        SCOPED_TRACE("green at the end");
        expect_colour(*last, 0, 255, 0);
    }
}

// A recording stopped the moment it started still holds the screen's first picture, several times over.
TEST(ScreenRecordingTest, StoppedAtOnceItStillHoldsTheFirstPicture) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    ASSERT_TRUE(x->paint(0x0000FF));
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ks::Spec spec{dir.path() / "media", fmt::format("local-rec-at-once-{}", i), x->display(), 30, true};
        auto rec = ks::start(spec);
        ASSERT_TRUE(rec.has_value()) << rec.error().text();
        auto done = rec->stop();
        ASSERT_TRUE(done.has_value()) << done.error().text();
        EXPECT_GE(done->frames, 1u);
        auto reader =
            kavro_media::decode::VideoReader::open(done->video, 320, 240, kavro_media::decode::Decoding::SoftwareOnly);
        ASSERT_TRUE(reader.has_value()) << reader.error().text;
        const auto* first = reader->frame_at(0);
        ASSERT_NE(first, nullptr);
        expect_colour(*first, 0, 0, 255);
    }
}

TEST(ScreenRecordingTest, PausedSpanIsLeftOutOfTheFile) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    ASSERT_TRUE(x->paint(0x0000FF));
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    auto rec = ks::start({dir.path(), "paused", x->display(), 30, true});
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 15; }));
    rec->pause();
    EXPECT_TRUE(rec->is_paused());
    const std::uint64_t at_pause = rec->frames();
    // What is shown while paused never reaches the file.
    ASSERT_TRUE(x->paint(0xFF0000));
    const double paused_at = rec->elapsed();
    const auto host = kavro_capture::clock::host_now();
    ASSERT_TRUE(wait_until([&] { return kavro_capture::clock::host_now() > host + 1.0; }));
    EXPECT_EQ(rec->elapsed(), paused_at);
    EXPECT_LE(rec->frames(), at_pause + 1);  // at most the picture being written as the pause began
    ASSERT_TRUE(x->paint(0xFFFFFF));
    rec->resume();
    EXPECT_FALSE(rec->is_paused());
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= at_pause + 15; }));
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    // The second of pause adds no frames: the file is about as long as the time recorded.
    EXPECT_LT(done->duration, double(done->frames) / 30.0 + 0.01);
    auto reader =
        kavro_media::decode::VideoReader::open(done->video, 320, 240, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader.has_value());
    {
        SCOPED_TRACE("blue before the pause, white after it");
        const auto* first = reader->frame_at(0.1);
        ASSERT_NE(first, nullptr);
        expect_colour(*first, 0, 0, 255);
        const auto* last = reader->frame_at(done->duration - 0.05);
        ASSERT_NE(last, nullptr);
        expect_colour(*last, 255, 255, 255);
    }
    for (double t = 0.0; t < done->duration; t += 1.0 / 30.0) {
        const auto* f = reader->frame_at(t);
        ASSERT_NE(f, nullptr);
        const std::size_t mid = (std::size_t{f->height / 2} * f->width + f->width / 2) * 4;
        SCOPED_TRACE(t);
        EXPECT_FALSE(f->rgba[mid] > 200 && f->rgba[mid + 1] < 60) << "a red frame from the pause was recorded";
    }
}

// A display that can't be opened is said in one sentence with its name; with no name (DISPLAY not set) the sentence
// says there is no X display at all. Before, the empty name left "There's no X display  to record".
TEST(ScreenRecordingTest, ADisplayThatCantBeOpenedIsSaidByName) {
    const std::pair<std::string, std::string> cases[] = {
        {"",
         "There's no X display to record: Kavro records the screen of an X11 session (under Wayland, start Kavro in "
         "an X11 session or through XWayland)."},
        {":4999", "Kavro can't open the X display :4999: check that it is running and that this user may use it."},
    };
    for (const auto& [name, sentence] : cases) {
        SCOPED_TRACE(name);
        const auto opened = kavro_os::x11::Connection::open(name);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().message, sentence);
    }
}

TEST(ScreenRecordingTest, NoDisplaySaysOneSentence) {
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    {
        SCOPED_TRACE("no X display");
        auto rec = ks::start({dir.path(), "none", ":4999", 30, true});
        ASSERT_FALSE(rec.has_value());
        EXPECT_EQ(rec.error().text().rfind("The recording couldn't start (", 0), 0u) << rec.error().text();
    }
}

TEST(ScreenRecordingTest, DisplayGoneMidwayEndsWithASentenceAndKeepsTheFile) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    ASSERT_TRUE(x->paint(0x0000FF));
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    auto rec = ks::start({dir.path(), "gone", x->display(), 30, true});
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 15; }));
    x->end();
    ASSERT_TRUE(wait_until([&] { return rec->error().has_value(); }, std::chrono::seconds(30)))
        << "the recording did not notice its display going away";
    EXPECT_EQ(rec->error()->rfind("The recording stopped", 0), 0u) << *rec->error();
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    EXPECT_GE(done->frames, 15u);
    auto reader =
        kavro_media::decode::VideoReader::open(done->video, 320, 240, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader.has_value()) << reader.error().text;
    ASSERT_NE(reader->frame_at(0.1), nullptr);
}

namespace {}  // namespace

TEST(ScreenRecordingTest, PointerTrackHoldsTheMovesAndPressesSent) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    ks::Spec spec{dir.path(), "pointer", x->display(), 30, true};
    spec.pointer = true;
    auto rec = ks::start(spec);
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 5; }));
    struct Sent {
        double x, y;
        std::uint8_t buttons;
        double at;  // the recording's time just before it was sent
    };
    std::vector<Sent> sent;
    const auto send = [&](std::vector<std::string> args, double px, double py, std::uint8_t buttons) {
        // The time is read before xdotool runs: read after it ends, it would be late by however long a busy
        // machine takes to run the tool down and wake this thread, and a move sampled at once would look early.
        const double before = rec->elapsed();
        ASSERT_TRUE(xdotool(x->display(), std::move(args)));
        sent.push_back({px, py, buttons, before});
        const std::uint64_t after = rec->frames();
        ASSERT_TRUE(wait_until([&] { return rec->frames() >= after + 6; }));  // a fifth of a second
    };
    send({"mousemove", "40", "50"}, 40, 50, 0);
    send({"mousemove", "200", "120"}, 200, 120, 0);
    send({"mousedown", "1"}, 200, 120, 1);
    send({"mouseup", "1"}, 200, 120, 0);
    send({"mousemove", "300", "220"}, 300, 220, 0);
    const double stopped = rec->elapsed();
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    ASSERT_TRUE(done->pointer.has_value());
    // The one reader of track files gives positions as shares of the recorded frame (320 × 240 here).
    const auto track = kavro_core::recording::track::PointerTrack::read(*done->pointer);
    ASSERT_TRUE(track.has_value());
    for (const auto& s : sent) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y << " buttons " << int(s.buttons));
        // A sample shows it, no earlier than it was sent (with a poll's slack, 17 ms, for the two clocks' reading)
        // and within the recording; times on the track are from the first
        // frame. How many polls after the move the sampler runs is the scheduler's business: no upper bound is
        // taken from the clock.
        const auto found = std::find_if(track->samples.begin(), track->samples.end(), [&](const auto& t) {
            return std::abs(t.x * 320 - s.x) < 1e-6 && std::abs(t.y * 240 - s.y) < 1e-6 &&
                   t.time + done->first_frame >= s.at - 0.06;
        });
        ASSERT_NE(found, track->samples.end());
        EXPECT_LE(found->time + done->first_frame, stopped + 0.01);
    }
    // The press is a click at its place, after the move before it was sent and before the release was.
    ASSERT_EQ(track->click_times.size(), 1u);
    EXPECT_GE(track->click_times[0] + done->first_frame, sent[1].at - 0.01);
    EXPECT_LE(track->click_times[0] + done->first_frame, stopped + 0.01);
    EXPECT_NEAR(track->click_points[0].x * 320, 200, 1e-6);
    EXPECT_NEAR(track->click_points[0].y * 240, 120, 1e-6);
}

TEST(ScreenRecordingTest, QuickClicksAreClicksOfTheTrack) {
    // xdotool's click sends the press and the release in one go, far shorter than a tick of the sampler, as a
    // touchpad's tap does.
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    ks::Spec spec{dir.path(), "clicks", x->display(), 30, true};
    spec.pointer = true;
    auto rec = ks::start(spec);
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 5; }));
    struct Sent {
        std::vector<std::string> args;
        double x, y;
        std::size_t clicks;
    };
    const std::vector<Sent> sent = {
        {{"mousemove", "100", "80", "click", "1"}, 100, 80, 1},
        {{"mousemove", "250", "40", "click", "3"}, 250, 40, 1},
        {{"mousemove", "60", "200", "click", "--repeat", "2", "--delay", "1", "1"}, 60, 200, 2},
    };
    for (const auto& s : sent) {
        ASSERT_TRUE(xdotool(x->display(), s.args));
        const std::uint64_t frames = rec->frames();
        ASSERT_TRUE(wait_until([&] { return rec->frames() >= frames + 6; }));
    }
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    ASSERT_TRUE(done->pointer.has_value());
    const auto track = kavro_core::recording::track::PointerTrack::read(*done->pointer);
    ASSERT_TRUE(track.has_value());
    std::vector<std::pair<double, double>> wanted;
    for (const auto& s : sent) wanted.insert(wanted.end(), s.clicks, {s.x, s.y});
    std::vector<std::pair<double, double>> got;
    for (const auto& p : track->click_points) got.emplace_back(std::round(p.x * 320), std::round(p.y * 240));
    EXPECT_EQ(got, wanted);
}

TEST(ScreenRecordingTest, KeyPressesGoIntoTheTrackWithTheirModifiers) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    ks::Spec spec{dir.path(), "keys", x->display(), 30, true};
    spec.pointer = true;
    spec.keys = true;
    auto rec = ks::start(spec);
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 5; }));
    struct Sent {
        std::string chord;
        std::optional<kavro_core::recording::track::KeyPress> key;  // what the track holds of it; none: nothing
    };
    const std::vector<Sent> chords = {
        {"a", {{0, "A", 0}}},
        {"ctrl+shift+s", {{0, "S", 8 | 2}}},
        {"Return", {{0, "Return", 0}}},
        {"super+k", {{0, "K", 1}}},
        {"alt+Left", {{0, "Left", 4}}},
        {"F11", std::nullopt},      // no row for it
        {"Shift_L", std::nullopt},  // a modifier alone
        {"BackSpace", {{0, "Delete", 0}}},
        {"slash", {{0, "/", 0}}},
    };
    std::vector<kavro_core::recording::track::KeyPress> wanted;
    for (const auto& c : chords) {
        // A press and its release in one go, far shorter than a tick of the sampler.
        const double before = rec->elapsed();
        ASSERT_TRUE(xdotool(x->display(), {"key", c.chord}));
        if (c.key) {
            wanted.push_back(*c.key);
            wanted.back().time = before;
        }
        const std::uint64_t frames = rec->frames();
        ASSERT_TRUE(wait_until([&] { return rec->frames() >= frames + 3; }));
    }
    const double stopped = rec->elapsed();
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    ASSERT_TRUE(done->pointer.has_value());
    const auto track = kavro_core::recording::track::PointerTrack::read(*done->pointer);
    ASSERT_TRUE(track.has_value());
    ASSERT_EQ(track->keys.size(), wanted.size());
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        SCOPED_TRACE(wanted[k].key);
        EXPECT_EQ(track->keys[k].key, wanted[k].key);
        EXPECT_EQ(track->keys[k].mods, wanted[k].mods);
        // Key times are the recording's own (not from the first frame), taken at the sampler's next tick: never
        // before the key was sent (the file keeps hundredths), in the order sent, and within the recording. How
        // long after the press the tick comes is the scheduler's business, so no upper bound is taken from the
        // clock here.
        EXPECT_GE(track->keys[k].time, wanted[k].time - 0.01);
        EXPECT_LE(track->keys[k].time, stopped + 0.01);
        if (k > 0) {
            EXPECT_GE(track->keys[k].time, track->keys[k - 1].time);
        }
    }
}

TEST(KeyFocusTest, TheFocusIsTheTopLevelWindowKeysGoTo) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    const auto mine = static_cast<std::uint32_t>(::getpid());
    // Ended before the server: Xlib's clients end the process when their server goes.
    std::optional<kavro_capture_testing::ColourWindow> own_window, other_window;
    own_window.emplace(x->display(), 0x00FF00, 0, 0, 160, 240, mine);
    other_window.emplace(x->display(), 0xFF0000, 160, 0, 160, 240, mine + 1);
    auto& own = *own_window;
    auto& other = *other_window;
    ASSERT_TRUE(own.shown() && other.shown());
    auto c = kavro_os::x11::Connection::open(x->display());
    ASSERT_TRUE(c.has_value());
    ASSERT_TRUE(xdotool(x->display(), {"mousemove", "40", "120"}));  // over this program's window
    using kavro_capture_testing::ColourWindow;
    using kavro_capture_testing::FocusTo;
    const struct {
        const char* name;
        std::function<void()> give;
        std::optional<std::uint32_t> focus;
    } cases[] = {
        {"the other program's window", [&] { other.focus(); }, other.id()},
        {"this program's window", [&] { own.focus(); }, own.id()},
        {"a window inside it: its top-level window", [&] { own.focus(ColourWindow::Part::Child); }, own.id()},
        {"following the pointer: the window under it",
         [&] { kavro_capture_testing::set_focus(x->display(), FocusTo::UnderPointer); }, own.id()},
        {"no window", [&] { kavro_capture_testing::set_focus(x->display(), FocusTo::Nothing); }, std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.give();
        EXPECT_EQ(c->focus(), k.focus);
    }
    // Following the pointer, now over the other program's window.
    kavro_capture_testing::set_focus(x->display(), FocusTo::UnderPointer);
    ASSERT_TRUE(xdotool(x->display(), {"mousemove", "160", "120"}));
    EXPECT_EQ(c->focus(), other.id());
    own_window.reset();
    other_window.reset();
    x->end();
    EXPECT_EQ(c->focus(), std::nullopt) << "the display has gone";
}

TEST(ScreenRecordingTest, KeysTypedIntoThisProgramsOwnWindowsAreNoKeysOfTheRecording) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    const auto mine = static_cast<std::uint32_t>(::getpid());
    // This program's window (the recording bar, say) and another program's, side by side.
    kavro_capture_testing::ColourWindow own(x->display(), 0x00FF00, 0, 0, 160, 240, mine);
    kavro_capture_testing::ColourWindow other(x->display(), 0xFF0000, 160, 0, 160, 240, mine + 1);
    ASSERT_TRUE(own.shown() && other.shown());
    ASSERT_TRUE(xdotool(x->display(), {"mousemove", "40", "120"}));
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    ks::Spec spec{dir.path(), "own-keys", x->display(), 30, true};
    spec.pointer = true;
    spec.keys = true;
    auto rec = ks::start(spec);
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 5; }));
    using kavro_capture_testing::ColourWindow;
    const struct {
        std::function<void()> give;
        const char* key;
    } typed[] = {
        {[&] { other.focus(); }, "a"},
        {[&] { own.focus(); }, "b"},
        {[&] { own.focus(ColourWindow::Part::Child); }, "c"},
        {[&] { kavro_capture_testing::set_focus(x->display(), kavro_capture_testing::FocusTo::UnderPointer); }, "d"},
        {[&] { other.focus(); }, "e"},
    };
    for (const auto& t : typed) {
        t.give();
        ASSERT_TRUE(xdotool(x->display(), {"key", t.key}));
        const std::uint64_t frames = rec->frames();
        ASSERT_TRUE(wait_until([&] { return rec->frames() >= frames + 5; }));
    }
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    ASSERT_TRUE(done->pointer.has_value());
    const auto track = kavro_core::recording::track::PointerTrack::read(*done->pointer);
    ASSERT_TRUE(track.has_value());
    std::vector<std::string> got;
    for (const auto& k : track->keys) got.push_back(k.key);
    EXPECT_EQ(got, (std::vector<std::string>{"A", "E"})) << "the keys typed into this program's windows are left out";
}

TEST(ScreenRecordingTest, TheStopKeyIsNoKeyOfTheRecording) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    auto key = ks::StopKey::take(x->display());
    ASSERT_TRUE(key.has_value());
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    ks::Spec spec{dir.path(), "stop-key", x->display(), 30, true};
    spec.pointer = true;
    spec.keys = true;
    auto rec = ks::start(spec);
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 5; }));
    // A key of the recording, the stop key, and Control+2, which is not the stop key.
    for (const char* chord : {"a", "ctrl+shift+2", "ctrl+2"}) {
        ASSERT_TRUE(xdotool(x->display(), {"key", chord}));
        const std::uint64_t frames = rec->frames();
        ASSERT_TRUE(wait_until([&] { return rec->frames() >= frames + 5; }));
    }
    EXPECT_TRUE(key->pressed());
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    ASSERT_TRUE(done->pointer.has_value());
    const auto track = kavro_core::recording::track::PointerTrack::read(*done->pointer);
    ASSERT_TRUE(track.has_value());
    std::vector<std::pair<std::string, int>> got;
    for (const auto& k : track->keys) got.emplace_back(k.key, k.mods);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"A", 0}, {"2", 8}}));
}

TEST(KeyTableTest, NamesTheTableKeysByTheirSymbolsAndLeavesTheRestOut) {
    const struct {
        std::uint32_t keysym;
        std::optional<std::string_view> name;
    } cases[] = {
        {'a', "A"},
        {'Z', "Z"},
        {'0', "0"},
        {'9', "9"},
        {'=', "="},
        {'`', "`"},
        {'\\', "\\"},
        {0x20, "Space"},
        {0xff0d, "Return"},
        {0xff08, "Delete"},
        {0xffff, "ForwardDelete"},
        {0xff55, "PageUp"},
        {0xff52, "Up"},
        {0xffbe, "F1"},
        {0xffc7, "F10"},
        {0xffc8, std::nullopt},
        {0xffc9, "F12"},
        {0xffe1, std::nullopt},
        {0xffe3, std::nullopt},
        {0xff8d, std::nullopt},  // the keypad's Enter
        {0xe9, std::nullopt},    // é
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(kavro_capture::keys::key_name(c.keysym), c.name);
    }
    EXPECT_EQ(kavro_capture::keys::track_modifiers(0), 0);
    EXPECT_EQ(kavro_capture::keys::track_modifiers(1 | 4 | 8 | 64), 15);
    EXPECT_EQ(kavro_capture::keys::track_modifiers(2 | 16), 0) << "caps lock and num lock are no modifiers here";
}

TEST(StopKeyTest, TakenOnTheDisplayItSaysWhenPressedAndIsHeldByOneTaker) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    auto key = ks::StopKey::take(x->display());
    ASSERT_TRUE(key.has_value());
    EXPECT_FALSE(key->pressed());
    EXPECT_FALSE(ks::StopKey::take(x->display()).has_value()) << "a second taker finds the key held";
    ASSERT_TRUE(xdotool(x->display(), {"key", "ctrl+shift+2"}));
    EXPECT_TRUE(wait_until([&] { return key->pressed(); }));
    ASSERT_TRUE(xdotool(x->display(), {"key", "ctrl+2"}));  // not the stop key
    ASSERT_TRUE(xdotool(x->display(), {"key", "ctrl+shift+2"}));
    EXPECT_TRUE(wait_until([&] { return key->pressed(); }));
    key.reset();
    EXPECT_TRUE(ks::StopKey::take(x->display()).has_value()) << "let go with its taker";
    EXPECT_FALSE(ks::StopKey::take(":1023").has_value()) << "no display";
}

namespace {

std::array<std::uint8_t, 3> colour_at(const kavro_media::decode::Frame& f, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * f.width + x) * 4;
    return {f.rgba[at], f.rgba[at + 1], f.rgba[at + 2]};
}

}  // namespace

TEST(ScreenRecordingTest, ThisProgramsOwnWindowsAreLeftOutOfTheScreen) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    ASSERT_TRUE(x->paint(0x0000FF));
    // Another program's red window on the left half; one of this program's, green, over its edge.
    kavro_capture_testing::ColourWindow other(x->display(), 0xFF0000, 0, 0, 160, 240,
                                              static_cast<std::uint32_t>(::getpid()) + 1);
    kavro_capture_testing::ColourWindow own(x->display(), 0x00FF00, 100, 60, 120, 120,
                                            static_cast<std::uint32_t>(::getpid()));
    ASSERT_TRUE(other.shown() && own.shown());
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    ks::Spec spec{dir.path(), "own", x->display(), 30, true};
    auto rec = ks::start(spec);
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 20; }));
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    auto reader =
        kavro_media::decode::VideoReader::open(done->video, 320, 240, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader.has_value()) << reader.error().text;
    for (const double t : {0.0, done->duration}) {
        SCOPED_TRACE(t);
        const auto* f = reader->frame_at(t);
        ASSERT_NE(f, nullptr);
        const struct {
            std::uint32_t x, y;
            std::array<std::uint8_t, 3> rgb;
        } points[] = {
            {40, 120, {255, 0, 0}},   // the other window
            {280, 120, {0, 0, 255}},  // the desktop
            {130, 120, {255, 0, 0}},  // the other window, under ours
            {200, 120, {0, 0, 0}},    // the desktop under ours: its picture can't be had, black
        };
        for (const auto& p : points) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            const auto got = colour_at(*f, p.x, p.y);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], p.rgb[k], 40);
        }
    }
}

TEST(ScreenRecordingTest, ThisProgramsWindowIsLeftOutWhileItChangesItsSizeAndPlace) {
    // As the editor becomes the recording bar, and the bar is dragged: pictures grabbed just before a change are
    // painted over after it. None of them shows the green window anywhere it has been.
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    ASSERT_TRUE(x->paint(0x0000FF));
    kavro_capture_testing::ColourWindow own(x->display(), 0x00FF00, 0, 0, 320, 240,
                                            static_cast<std::uint32_t>(::getpid()));
    ASSERT_TRUE(own.shown());
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    ks::Spec spec{dir.path(), "own-moving", x->display(), 30, true};
    auto rec = ks::start(spec);
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 3; }));
    for (int k = 0; k < 12; ++k) {
        if (k % 2 == 0) {
            own.place(20 + 10 * k, 20, 60, 20);  // the bar, somewhere else each time
        } else {
            own.place(0, 0, 320, 240);  // the whole window again
        }
        const std::uint64_t frames = rec->frames();
        ASSERT_TRUE(wait_until([&] { return rec->frames() >= frames + 2; }));
    }
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    auto reader =
        kavro_media::decode::VideoReader::open(done->video, 320, 240, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader.has_value()) << reader.error().text;
    const auto frames = static_cast<int>(std::lround(done->length * 30));
    ASSERT_GE(frames, 20);
    for (int n = 0; n < frames; ++n) {
        const auto* f = reader->frame_at((n + 0.5) / 30.0);
        ASSERT_NE(f, nullptr);
        for (const auto& [px, py] : {std::pair{160u, 200u}, std::pair{300u, 120u}, std::pair{100u, 30u}}) {
            SCOPED_TRACE(testing::Message() << "frame " << n << " at " << px << "," << py);
            const auto got = colour_at(*f, px, py);
            EXPECT_LT(got[1], 100) << "green: this program's window is in the picture";
        }
    }
}

TEST(ScreenSourcesTest, WindowsListedLargestFirstWithoutThisProgramsOwnOrTinyOnes) {
    auto x = Xvfb::start(640, 480);
    ASSERT_TRUE(x.has_value());
    const auto mine = static_cast<std::uint32_t>(::getpid());
    // Other programs' windows, shown smallest first; one of this program's (the editor itself, its recording bar)
    // and one too small to pick.
    kavro_capture_testing::ColourWindow small(x->display(), 0xFF0000, 0, 0, 200, 100, mine + 1);
    kavro_capture_testing::ColourWindow own(x->display(), 0x00FF00, 10, 10, 500, 400, mine);
    kavro_capture_testing::ColourWindow large(x->display(), 0x0000FF, 20, 20, 400, 300, mine + 2);
    kavro_capture_testing::ColourWindow tiny(x->display(), 0xFFFFFF, 30, 30, 119, 300, mine + 3);
    ASSERT_TRUE(small.shown() && own.shown() && large.shown() && tiny.shown());
    const auto listed = ks::list_sources(x->display());
    ASSERT_TRUE(listed.has_value()) << listed.error().text();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> windows;
    for (const auto& s : *listed) {
        if (s.kind == kavro_capture::Source::Kind::Window) windows.emplace_back(s.width, s.height);
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{{400, 300}, {200, 100}};
    EXPECT_EQ(windows, expected);
    ASSERT_FALSE(listed->empty());
    EXPECT_EQ(listed->front().name, "Main screen");
}

TEST(ScreenRecordingTest, ACameraIsRecordedBesideTheScreenOnTheSameClock) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    ASSERT_TRUE(x->paint(0x00FF00));
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    auto camera = kavro_capture::camera::CameraRun::open_input(kavro_capture_testing::camera_feed("red", 320, 180));
    ASSERT_TRUE(camera.has_value()) << camera.error().text();
    ks::Spec spec{dir.path(), "with-camera", x->display(), 30, true};
    auto rec = ks::start(spec, *camera);
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    ASSERT_TRUE(wait_until([&] { return rec->frames() >= 30; }));
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    ASSERT_TRUE(done->camera.has_value());
    EXPECT_EQ(done->camera->first, dir.path() / "with-camera-camera.mp4");
    EXPECT_LT(std::abs(done->camera->second), 0.2);
    const auto facts = kavro_media::probe::probe(done->camera->first);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->width, 320u);
    EXPECT_EQ(facts->height, 180u);
    ASSERT_TRUE(facts->duration.has_value());
    EXPECT_NEAR(*facts->duration, done->duration, 0.3);
    // The recorder's camera runs on for its bubble.
    const auto n = (*camera)->frames();
    EXPECT_TRUE(wait_until([&] { return (*camera)->frames() > n; }));

    // A camera named in the request that isn't there stops the start with its sentence.
    spec.camera = "/dev/video97";
    auto none = ks::start(spec);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().text(), "The camera couldn't start (it isn't connected)");
}
