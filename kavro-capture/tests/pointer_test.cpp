#include "kavro_capture/pointer.h"

#include "kavro_core/json.h"
#include "kavro_core/recording/track.h"

#include "kavro_os/temp_folder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace kp = kavro_capture::pointer;
namespace kc = kavro_capture::clock;
namespace kt = kavro_core::recording::track;

namespace {

kp::CursorShot arrow() {
    kp::CursorShot s;
    s.width = 2;
    s.height = 3;
    for (std::uint8_t i = 0; i < 6; ++i) s.rgba.insert(s.rgba.end(), {i, std::uint8_t(10 * i), 200, 255});
    s.rgba[3] = 0;  // a transparent pixel keeps its colour as written
    s.hot_x = 1.25;
    s.hot_y = 0.5;
    s.points_w = 1.0;
    s.points_h = 1.5;
    return s;
}

std::optional<kt::PointerTrack> read_text(const std::string& text) {
    auto doc = kavro_core::json::parse(text);
    if (!doc) return std::nullopt;
    return kt::PointerTrack::from_json(*doc);
}

kp::Track small_track() {
    kp::Track t;
    t.width = 1920;
    t.height = 1080;
    t.scale = 2.0;
    t.os = "mac";
    t.auto_zoom = true;
    t.samples = {{0.0, 20.0, 0.0, 0}, {0.5, 30.5, 40.25, 1}, {1.25, 31.0, 41.0, 0}};
    t.keys = {{"A", 0.3, 3}, {"Return", 1.0, 0}};
    t.shapes = {{0.0, "arrow"}, {0.75, "text"}};
    return t;
}

}  // namespace

TEST(PointerTrackFileTest, WritesTheCompactDocumentInKeyOrder) {
    kp::Track empty;
    EXPECT_EQ(empty.to_json(),
              R"({"v":2,"size":[0,0],"hz":60,"autoZoom":false,"scale":0.0,"cursorHidden":false,"os":"","samples":[]})");
    EXPECT_EQ(small_track().to_json(),
              R"({"v":2,"size":[1920,1080],"hz":60,"autoZoom":true,"scale":2.0,"cursorHidden":false,"os":"mac",)"
              R"("samples":[[0.0,20.0,0.0,0],[0.5,30.5,40.3,1],[1.25,31.0,41.0,0]],)"
              R"("keys":[[0.3,"A",3],[1.0,"Return",0]],"shapes":[[0.0,"arrow"],[0.75,"text"]]})");
}

TEST(PointerTrackFileTest, RoundsHalfAwayFromZeroAndWritesNonFiniteAsNull) {
    struct Case {
        double x;
        const char* written;  // as a sample's x (one decimal)
    };
    const Case cases[] = {
        {-12.25, "-12.3"},
        {12.25, "12.3"},
        {0.04, "0.0"},
        {7.0, "7.0"},
        {1e21, "1e21"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        kp::Track t;
        t.samples = {{0.0, c.x, 0.0, 0}};
        EXPECT_NE(t.to_json().find(std::string(R"("samples":[[0.0,)") + c.written + ",0.0,0]]"), std::string::npos)
            << t.to_json();
    }
}

TEST(PointerTrackFileTest, CursorsAndMarksRoundTripThroughTheFile) {
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    kp::Track t = small_track();
    t.cursor_hidden = true;
    t.cursors = {{"c0", arrow()}};
    t.cursor_marks = {{0.0, "c0"}, {2.0, "c1"}};  // a mark of a picture left out stays
    kp::CursorShot broken = arrow();
    broken.rgba.pop_back();  // cannot be encoded: left out of "cursors"
    t.cursors.emplace_back("c1", broken);

    const auto path = kp::track_path_of(dir.path() / "local-rec-0123456789ab.mp4");
    EXPECT_EQ(path.filename(), "local-rec-0123456789ab.pointer.json");
    ASSERT_TRUE(t.write(path).has_value());
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, t.to_json());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.find(R"("cursors":{"c0":{"png":"iVBOR)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(,"hot":[1.25,0.5],"points":[1.0,1.5]}},"cursorMarks":[[0.0,"c0"],[2.0,"c1"]]})"),
              std::string::npos)
        << text;

    // The one reader of the format reads what the recorder wrote: positions become fractions of the video.
    const auto back = kt::PointerTrack::read(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 1920u);
    EXPECT_EQ(back->height, 1080u);
    EXPECT_EQ(back->scale, 2.0);
    EXPECT_EQ(back->os, "mac");
    EXPECT_TRUE(back->auto_zoom);
    EXPECT_TRUE(back->cursor_hidden);
    ASSERT_EQ(back->samples.size(), 3u);
    EXPECT_EQ(back->samples[1], (kt::PathPoint{0.5, 30.5 / 1920, 40.3 / 1080}));  // y as rounded on writing
    EXPECT_EQ(back->click_times, std::vector<double>{0.5});
    ASSERT_EQ(back->keys.size(), 2u);
    EXPECT_EQ(back->keys[0], (kt::KeyPress{0.3, "A", 3}));
    EXPECT_EQ(back->shapes, (std::vector<std::pair<double, std::string>>{{0.0, "arrow"}, {0.75, "text"}}));
    ASSERT_EQ(back->cursors.size(), 1u);  // the picture that could not be encoded is left out
    EXPECT_EQ(back->cursors[0].name, "c0");
    EXPECT_EQ(back->cursors[0].hot, (kt::Point{1.25, 0.5}));
    EXPECT_EQ(back->cursors[0].points, (kt::Point{1.0, 1.5}));
    EXPECT_EQ(back->cursor_marks.size(), 1u);  // the mark of the missing picture names nothing drawable

    EXPECT_FALSE(kt::PointerTrack::read(dir.path() / "none.pointer.json").has_value());
    // A file where the folder should be: nothing can be written beneath it, and the system's reason is named.
    std::ofstream(dir.path() / "a-file") << "x";
    auto unwritable = t.write(dir.path() / "a-file" / "x.pointer.json");
    ASSERT_FALSE(unwritable.has_value());
    EXPECT_EQ(unwritable.error().kind(), kavro_capture::CaptureError::Kind::Failed);
    EXPECT_NE(unwritable.error().text().find("Not a directory"), std::string::npos) << unwritable.error().text();
}

TEST(PointerTrackFileTest, EveryTruncatedDocumentIsRefusedByTheReader) {
    kp::Track t = small_track();
    t.cursors = {{"c0", arrow()}};
    t.cursor_marks = {{0.0, "c0"}};
    const std::string good = t.to_json();
    ASSERT_TRUE(read_text(good).has_value());
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(read_text(good.substr(0, n)).has_value());
    }
}

TEST(PointerTrackTest, RebasesSamplesOntoTheFirstFrame) {
    using S = std::vector<kp::Sample>;
    struct Case {
        const char* name;
        S samples;
        double first;
        S expected;
    };
    const Case cases[] = {
        {"the sample before the frame tells where the pointer was",
         {{0.0, 1, 1, 0}, {0.15, 2, 2, 0}, {0.3, 3, 3, 0}},
         0.2,
         {{0.0, 2, 2, 0}, {0.1, 3, 3, 0}}},
        {"no frame written", {{0.0, 1, 1, 0}, {0.5, 2, 2, 1}}, 0.0, {{0.0, 1, 1, 0}, {0.5, 2, 2, 1}}},
        {"all samples after the frame", {{0.5, 1, 1, 0}, {0.7, 2, 2, 0}}, 0.2, {{0.3, 1, 1, 0}, {0.5, 2, 2, 0}}},
        {"a sample right at the frame", {{0.1, 1, 1, 0}, {0.2, 2, 2, 0}}, 0.2, {{0.0, 2, 2, 0}}},
        {"no samples", {}, 1.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const S got = kp::from_first_frame(c.samples, c.first);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].t, c.expected[i].t, 1e-12);
            EXPECT_EQ(got[i].x, c.expected[i].x);
            EXPECT_EQ(got[i].buttons, c.expected[i].buttons);
        }
    }
    using N = std::vector<std::string>;
    EXPECT_EQ(kp::pressed({"A", "S", "Return"}, {"S"}), (N{"A", "Return"}));
    EXPECT_EQ(kp::pressed({"A"}, {"A"}), N{});
    EXPECT_EQ(kp::pressed({}, {"A"}), N{});
}

namespace {

/// Readers that play a script by call number and let the test wait for a number of calls.
struct Script {
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;

    kp::PointerState pointer() {
        std::lock_guard lock(m);
        const int n = calls++;
        cv.notify_all();
        kp::PointerState p{110.0, 50.0, 0};
        if (n >= 10) p.x = 110.02;  // under 0.1 video pixel: no sample
        if (n >= 15 && n < 20) p.buttons = kp::LEFT_BUTTON;
        return p;
    }
    kp::KeysState keys() {
        std::lock_guard lock(m);
        const int n = calls;
        if (n < 5) return {};
        if (n < 15) return {{"A"}, kp::COMMAND | kp::SHIFT};
        return {{"A", "S"}, 0};
    }
    bool wait_for(int n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return calls >= n; });
    }
};

}  // namespace

TEST(PointerSamplerTest, RecordsMovesButtonsNewKeysAndCursorsOnce) {
    auto script = std::make_shared<Script>();
    kp::Readers readers;
    readers.pointer = [script] { return script->pointer(); };
    readers.keys = [script] { return script->keys(); };
    readers.shape = [] { return std::string("arrow"); };
    readers.cursor = [] { return std::optional<kp::CursorShot>(arrow()); };
    auto clock = std::make_shared<kc::SharedClock>();
    clock->start(kc::host_now());
    auto stop = std::make_shared<std::atomic<bool>>(false);
    kp::Sampler sampler(readers, kp::Frame{100.0, 50.0, 960.0, 540.0}, 1920, 1080, clock, true, false, stop);
    ASSERT_TRUE(script->wait_for(25));
    stop->store(true);
    const kp::Track t = sampler.join();

    EXPECT_EQ(t.width, 1920u);
    EXPECT_EQ(t.scale, 2.0);
    EXPECT_EQ(t.os, "mac");
    EXPECT_TRUE(t.auto_zoom);
    ASSERT_EQ(t.samples.size(), 3u);  // still, pressed, released
    EXPECT_EQ(t.samples[0].x, 20.0);  // 10 points right of the frame on a scale of 2
    EXPECT_EQ(t.samples[0].y, 0.0);
    EXPECT_EQ(t.samples[1].buttons, kp::LEFT_BUTTON);
    EXPECT_EQ(t.samples[2].buttons, 0);
    EXPECT_GE(t.samples[0].t, 0.0);
    EXPECT_LT(t.samples[0].t, t.samples[1].t);
    EXPECT_LT(t.samples[1].t, t.samples[2].t);
    ASSERT_EQ(t.keys.size(), 2u);  // a held key is recorded once
    EXPECT_EQ(t.keys[0].name, "A");
    EXPECT_EQ(t.keys[0].mods, kp::COMMAND | kp::SHIFT);
    EXPECT_EQ(t.keys[1].name, "S");
    EXPECT_EQ(t.shapes.size(), 1u);
    ASSERT_EQ(t.cursors.size(), 1u);
    EXPECT_EQ(t.cursors[0].first, "c0");
    EXPECT_EQ(t.cursor_marks, (std::vector<kp::CursorMark>{{t.samples[0].t, "c0"}}));
}

// Counts the calls of a sampler's readers, one a tick, and lets the test wait for so many.
struct Ticks {
    std::atomic<int> calls{0};
    std::mutex m;
    std::condition_variable cv;
    // Counts one call and wakes the test; gives the call's number.
    int tick() {
        const int n = calls.fetch_add(1);
        std::lock_guard lock(m);
        cv.notify_all();
        return n;
    }
};

// Runs a sampler over a frame of `side`×`side` from the readers until they were called `n` times; its track, or
// none when they never were.
std::optional<kp::Track> sample_until(const kp::Readers& readers, std::uint32_t side, bool auto_zoom, Ticks& ticks,
                                      int n) {
    auto clock = std::make_shared<kc::SharedClock>();
    clock->start(kc::host_now());
    auto stop = std::make_shared<std::atomic<bool>>(false);
    kp::Sampler sampler(readers, kp::Frame{0, 0, double(side), double(side)}, side, side, clock, auto_zoom, false,
                        stop);
    bool reached = false;
    {
        std::unique_lock lock(ticks.m);
        reached = ticks.cv.wait_for(lock, std::chrono::seconds(120), [&] { return ticks.calls.load() >= n; });
    }
    stop->store(true);
    kp::Track t = sampler.join();
    if (!reached) return std::nullopt;
    return t;
}

TEST(PointerSamplerTest, StoresAtMostThirtyTwoDistinctCursors) {
    Ticks ticks;
    kp::Readers readers;
    readers.pointer = [] { return kp::PointerState{}; };
    readers.cursor = [&ticks] {
        kp::CursorShot s = arrow();
        s.hot_x = ticks.tick();  // a new picture every time
        return std::optional<kp::CursorShot>(s);
    };
    const auto sampled = sample_until(readers, 4, false, ticks, 34);
    ASSERT_TRUE(sampled.has_value());
    const kp::Track& t = *sampled;
    EXPECT_EQ(t.cursors.size(), kp::MAX_CURSORS);
    EXPECT_EQ(t.cursors.back().first, "c31");
    EXPECT_EQ(t.cursor_marks.size(), kp::MAX_CURSORS);  // later pictures add no mark
    EXPECT_EQ(t.cursor_marks.back().id, "c31");
}

TEST(PointerSamplerTest, ClicksLetGoBetweenTicksFromTheButtonEventsStillMakePressedSamples) {
    // The pointer reader never sees a button held: every press below is let go before the next tick, as a
    // touchpad's tap or a quick click gives them. A double click comes within one tick.
    using Changes = std::vector<kp::ButtonChange>;
    Ticks ticks;
    kp::Readers readers;
    readers.pointer = [&ticks] { return kp::PointerState{double(ticks.calls.load() >= 9 ? 40 : 20), 10.0, 0}; };
    readers.buttons = [&ticks] {
        const int n = ticks.tick();
        if (n == 4) return Changes{{kp::LEFT_BUTTON, true}, {kp::LEFT_BUTTON, false}};
        if (n == 8) {
            return Changes{{kp::RIGHT_BUTTON, true},
                           {kp::RIGHT_BUTTON, false},
                           {kp::RIGHT_BUTTON, true},
                           {kp::RIGHT_BUTTON, false}};
        }
        if (n == 12) return Changes{{kp::LEFT_BUTTON, true}};  // held across ticks
        if (n == 14) return Changes{{kp::LEFT_BUTTON, false}};
        return Changes{};
    };
    const auto sampled = sample_until(readers, 100, true, ticks, 18);
    ASSERT_TRUE(sampled.has_value());
    const kp::Track& t = *sampled;
    std::vector<std::pair<double, int>> got;
    for (const auto& s : t.samples) got.emplace_back(s.x, s.buttons);
    const std::vector<std::pair<double, int>> wanted = {
        {20, 0}, {20, 1}, {20, 0},           // the quick click
        {40, 2}, {40, 0}, {40, 2}, {40, 0},  // the double click, at the place the pointer has then
        {40, 1}, {40, 0},                    // the held press
    };
    EXPECT_EQ(got, wanted);
    // The one reader of track files finds four clicks.
    auto doc = kavro_core::json::parse(t.to_json());
    ASSERT_TRUE(doc.has_value());
    const auto track = kt::PointerTrack::from_json(*doc);
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(track->click_times.size(), 4u);
}

TEST(PointerSamplerTest, PressesOnTheProgramsOwnWindowsMakeNoClicks) {
    // The pointer sits on the recording bar (x under 30) for the first ticks, then on the recorded screen. Table:
    // a quick click on the bar, one held across ticks on the bar, then a click on the screen; with the button
    // events and with the held buttons only.
    for (const bool events : {true, false}) {
        SCOPED_TRACE(events);
        using Changes = std::vector<kp::ButtonChange>;
        Ticks ticks;
        const auto tick = [&ticks] { return ticks.tick(); };
        const auto place = [&ticks] { return double(ticks.calls.load() >= 12 ? 60 : 20); };
        kp::Readers readers;
        if (events) {
            readers.pointer = [place] { return kp::PointerState{place(), 10.0, 0}; };
            readers.buttons = [tick] {
                const int n = tick();
                if (n == 3) return Changes{{kp::LEFT_BUTTON, true}, {kp::LEFT_BUTTON, false}};
                if (n == 6) return Changes{{kp::LEFT_BUTTON, true}};
                if (n == 13) return Changes{{kp::LEFT_BUTTON, false}};  // let go off the bar: still its press
                if (n == 16) return Changes{{kp::LEFT_BUTTON, true}, {kp::LEFT_BUTTON, false}};
                return Changes{};
            };
        } else {
            readers.pointer = [place, tick] {
                const double x = place();
                const int n = tick();
                const bool down = (n >= 6 && n < 14) || (n >= 16 && n < 18);
                return kp::PointerState{x, 10.0, down ? kp::LEFT_BUTTON : std::uint8_t{0}};
            };
        }
        readers.own = [](double x, double) { return x < 30; };
        const auto sampled = sample_until(readers, 100, true, ticks, 24);
        ASSERT_TRUE(sampled.has_value());
        const kp::Track& t = *sampled;
        std::vector<std::pair<double, int>> got;
        for (const auto& s : t.samples) got.emplace_back(s.x, s.buttons);
        const std::vector<std::pair<double, int>> wanted = {{20, 0}, {60, 0}, {60, 1}, {60, 0}};
        EXPECT_EQ(got, wanted) << "only the click on the screen is a click";
        auto doc = kavro_core::json::parse(t.to_json());
        ASSERT_TRUE(doc.has_value());
        const auto track = kt::PointerTrack::from_json(*doc);
        ASSERT_TRUE(track.has_value());
        EXPECT_EQ(track->click_times.size(), 1u);
    }
}

TEST(PointerSamplerTest, KeysTypedWhileTheFocusIsInTheProgramsOwnWindowsAreLeftOut) {
    // The focus is in this program's own windows (the recording bar, the editor) from tick 5 to tick 8, elsewhere
    // before and after. Table: the key events, and the keys held only; each way a key pressed with the focus
    // elsewhere is kept and one typed into this program is not, and the focus is asked only at new presses.
    for (const bool events : {true, false}) {
        SCOPED_TRACE(events);
        Ticks ticks;
        auto asked = std::make_shared<std::atomic<int>>(0);
        const auto tick = [&ticks] { return ticks.tick(); };
        kp::Readers readers;
        if (events) {
            readers.presses = [tick] {
                const int n = tick();
                if (n == 3) return std::vector<kp::KeyPress>{{"A", 0, kp::SHIFT}};
                if (n == 6) return std::vector<kp::KeyPress>{{"B", 0, 0}};
                if (n == 7) return std::vector<kp::KeyPress>{{"C", 0, kp::COMMAND}};
                if (n == 10) return std::vector<kp::KeyPress>{{"D", 0, 0}};
                return std::vector<kp::KeyPress>{};
            };
        } else {
            readers.keys = [tick] {
                const int n = tick();
                if (n == 3) return kp::KeysState{{"A"}, kp::SHIFT};
                if (n >= 6 && n < 12) return kp::KeysState{{"B"}, 0};  // pressed here, still held once it left
                if (n == 13) return kp::KeysState{{"D"}, 0};
                return kp::KeysState{};
            };
        }
        readers.focus_own = [&ticks, asked] {
            asked->fetch_add(1);
            const int n = ticks.calls.load() - 1;  // this tick's
            return n >= 5 && n < 9;
        };
        const auto sampled = sample_until(readers, 100, false, ticks, 20);
        ASSERT_TRUE(sampled.has_value());
        const kp::Track& t = *sampled;
        std::vector<std::pair<std::string, int>> got;
        for (const auto& k : t.keys) got.emplace_back(k.name, k.mods);
        const std::vector<std::pair<std::string, int>> wanted = {{"A", kp::SHIFT}, {"D", 0}};
        EXPECT_EQ(got, wanted) << "only the keys typed elsewhere are keys of the recording";
        EXPECT_EQ(asked->load(), events ? 4 : 3) << "asked at the ticks with new presses only";
    }
}
