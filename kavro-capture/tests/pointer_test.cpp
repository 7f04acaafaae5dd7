#include "kavro_capture/pointer.h"

#include "kavro_os/temp_folder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>

namespace kp = kavro_capture::pointer;
namespace kc = kavro_capture::clock;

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

    auto back = kp::read_track(path);
    ASSERT_TRUE(back.has_value()) << back.error();
    kp::Track expected = t;
    expected.cursors.pop_back();
    expected.samples[1].y = 40.3;  // as rounded on writing
    EXPECT_EQ(*back, expected);

    auto missing = kp::read_track(dir.path() / "none.pointer.json");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().rfind("The pointer's track couldn't be read (", 0), 0u) << missing.error();
    auto unwritable = t.write(dir.path() / "no-folder" / "x.pointer.json");
    ASSERT_FALSE(unwritable.has_value());
    EXPECT_EQ(unwritable.error(), "No such file or directory");
}

TEST(PointerTrackFileTest, TruncatedAndHostileDocumentsFailWithOneSentence) {
    kp::Track t = small_track();
    t.cursors = {{"c0", arrow()}};
    t.cursor_marks = {{0.0, "c0"}};
    const std::string good = t.to_json();
    ASSERT_TRUE(kp::parse_track(good).has_value());
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        auto r = kp::parse_track(std::string_view(good).substr(0, n));
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().rfind("The pointer's track isn't readable (", 0), 0u) << r.error();
    }

    const std::string head =
        R"({"v":2,"size":[4,4],"hz":60,"autoZoom":false,"scale":1.0,"cursorHidden":false,"os":"mac",)";
    const char* const bad[] = {
        "[]",
        R"({"v":3,"size":[4,4],"hz":60,"autoZoom":false,"scale":1,"cursorHidden":false,"os":"mac","samples":[]})",
        R"({"v":2,"size":[-4,4],"hz":60,"autoZoom":false,"scale":1,"cursorHidden":false,"os":"mac","samples":[]})",
        R"({"v":2,"size":[4],"hz":60,"autoZoom":false,"scale":1,"cursorHidden":false,"os":"mac","samples":[]})",
        R"({"v":2,"size":[4,4],"hz":60,"autoZoom":0,"scale":1,"cursorHidden":false,"os":"mac","samples":[]})",
        R"({"v":2,"size":[4,4],"hz":60,"autoZoom":false,"scale":1,"cursorHidden":false,"os":"mac"})",
    };
    const char* const bad_tails[] = {
        R"("samples":[[0,1,2]]})",
        R"("samples":[[0,1,2,8]]})",
        R"("samples":[["0",1,2,0]]})",
        R"("samples":[],"keys":[[0,7,0]]})",
        R"("samples":[],"keys":[[0,"A",16]]})",
        R"("samples":[],"shapes":[[0]]})",
        R"("samples":[],"cursors":[]})",
        R"("samples":[],"cursors":{"c0":{"png":"","hot":[0,0],"points":[1,1]}}})",  // marks missing
        R"("samples":[],"cursors":{"c0":{"png":"","hot":[0],"points":[1,1]}},"cursorMarks":[]})",
    };
    std::vector<std::string> docs(std::begin(bad), std::end(bad));
    for (const char* tail : bad_tails) docs.push_back(head + tail);
    std::string many = head + R"("samples":[],"cursors":{)";
    for (int i = 0; i < 33; ++i)
        many += fmt::format(R"({}"c{}":{{"png":"","hot":[0,0],"points":[1,1]}})", i ? "," : "", i);
    docs.push_back(many + R"(},"cursorMarks":[]})");
    docs.push_back(std::string(10'000, '[') + std::string(10'000, ']'));
    for (const auto& doc : docs) {
        SCOPED_TRACE(doc.substr(0, 200));
        auto r = kp::parse_track(doc);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().rfind("The pointer's track isn't readable (", 0), 0u) << r.error();
        EXPECT_EQ(r.error().back(), ')');
    }
}

TEST(PointerTrackFileTest, UnreadableCursorPicturesAreDroppedAndTheirMarksKept) {
    const std::string head =
        R"({"v":2,"size":[4,4],"hz":60,"autoZoom":false,"scale":1.0,"cursorHidden":false,"os":"mac","samples":[],)";
    // A PNG signature and header claiming 100000 × 100000 pixels, then nothing.
    const std::string huge = "iVBORw0KGgoAAAANSUhEUgABhqAAAYagCAYAAAA=";
    const char* const pictures[] = {"", "not base64!", "AAAA", huge.c_str()};
    for (const char* png : pictures) {
        SCOPED_TRACE(png);
        auto r = kp::parse_track(head + R"("cursors":{"c0":{"png":")" + png +
                                 R"(","hot":[0,0],"points":[1,1]}},"cursorMarks":[[0.5,"c0"]]})");
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_TRUE(r->cursors.empty());
        EXPECT_EQ(r->cursor_marks, (std::vector<kp::CursorMark>{{0.5, "c0"}}));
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

TEST(PointerSamplerTest, StoresAtMostThirtyTwoDistinctCursors) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    std::mutex m;
    std::condition_variable cv;
    kp::Readers readers;
    readers.pointer = [] { return kp::PointerState{}; };
    readers.cursor = [calls, &m, &cv] {
        kp::CursorShot s = arrow();
        s.hot_x = calls->fetch_add(1);  // a new picture every time
        std::lock_guard lock(m);
        cv.notify_all();
        return std::optional<kp::CursorShot>(s);
    };
    auto clock = std::make_shared<kc::SharedClock>();
    clock->start(kc::host_now());
    auto stop = std::make_shared<std::atomic<bool>>(false);
    kp::Sampler sampler(readers, kp::Frame{0, 0, 4, 4}, 4, 4, clock, false, false, stop);
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(120), [&] { return calls->load() >= 34; }));
    }
    stop->store(true);
    const kp::Track t = sampler.join();
    EXPECT_EQ(t.cursors.size(), kp::MAX_CURSORS);
    EXPECT_EQ(t.cursors.back().first, "c31");
    EXPECT_EQ(t.cursor_marks.size(), kp::MAX_CURSORS);  // later pictures add no mark
    EXPECT_EQ(t.cursor_marks.back().id, "c31");
}
