// Hostile pointer tracks and zoom lists: each is read or planned without hanging, keeps its answers in range and
// leaves out only the part that is broken.
#include "kavro_core/recording/track.h"
#include "kavro_core/recording/zoom.h"

#include "recording/track_script.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace hostile_track_test {

using namespace kavro_core::recording;
using track::PointerTrack;

// Every per-time answer of a track at a spread of times is finite and in its range.
void expect_sane_answers(const PointerTrack& t) {
    const double end = t.samples.empty() ? 10 : std::min(t.samples.back().time + 2, 1e6);
    for (double time : {-1.0, 0.0, end / 3, end / 2, end, 1e300}) {
        SCOPED_TRACE(time);
        const double a = t.idle_alpha(time);
        EXPECT_TRUE(a >= 0 && a <= 1);
        const double b = t.bounce(time);
        EXPECT_TRUE(b >= 0.75 && b <= 1.17);
        if (const auto p = t.pinned_at(0.6, time)) {
            EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y));
        }
        if (const auto v = t.follow_in_view(0, time, end, 2.5)) {
            EXPECT_TRUE(v->x >= 0.2 && v->x <= 0.8);
        }
    }
}

// No two planned zooms crowd each other and each is long enough.
void expect_uncrowded(const std::vector<zoom::Zoom>& zooms) {
    for (std::size_t i = 0; i + 1 < zooms.size(); ++i) {
        ASSERT_GE(zooms[i + 1].start - zoom::ramp_of(zooms[i + 1]) - (zooms[i].end + zoom::ramp_of(zooms[i])),
                  1.5 - 1e-3)
            << i;
        ASSERT_GE(zooms[i].end - zooms[i].start, 1.8 - 1e-3) << i;
    }
}

// A track of `samples` samples over `seconds`, with a press at every other sample, alternately at two far
// corners so that no two presses can share a shot (the planner reads only the presses and the last time).
PointerTrack pressed_in_corners(std::size_t samples, double seconds) {
    PointerTrack t;
    t.samples.reserve(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        const double time = seconds * static_cast<double>(i) / static_cast<double>(samples);
        const double x = (i / 2) % 2 == 0 ? 0.05 : 0.95;
        t.samples.push_back({time, x, x});
        if (i % 2 == 0) {
            t.click_times.push_back(time);
            t.click_points.push_back({x, x});
        }
    }
    return t;
}

struct Case {
    std::string name;
    std::string doc;                                   // the pointer document; empty: none on disk
    bool read;                                         // a track comes of it
    std::function<void(const PointerTrack&)> check{};  // what must hold of that track
};

TEST(HostileTrack, EachBrokenDocumentIsReadWithoutItsBrokenPart) {
    const std::string big_number = "1" + std::string(400, '0');
    const std::vector<Case> cases = {
        {"samples out of time order",
         R"({"size":[100,100],"samples":[[1,10,10],[0.5,90,90,1],[2,20,20],[1.5,0,0,1],[3,30,30,1]]})", true,
         [](const PointerTrack& t) {
             ASSERT_EQ(t.samples.size(), 3u);
             EXPECT_EQ(t.click_times, std::vector<double>{3});
         }},
        {"values that are not numbers",
         R"({"size":[100,100],"samples":[[0,"NaN",1],[1,null,1],[2,true,5,1],[3,10,10],["Infinity",5,5],[4,[1],1]]})",
         true,
         [](const PointerTrack& t) {
             ASSERT_EQ(t.samples.size(), 1u);
             EXPECT_EQ(t.samples[0].time, 3);
         }},
        {"huge coordinates and times", R"({"size":[4294967295,1],"samples":[[0,-1e308,1e308],[1e308,1e308,-1e308,1]]})",
         true,
         [](const PointerTrack& t) {
             ASSERT_EQ(t.samples.size(), 2u);
             for (const auto& s : t.samples) EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
         }},
        {"a huge width", R"({"size":[)" + big_number + R"(,1],"samples":[[0,1,1]]})", false},
        {"cut short", R"({"v":2,"size":[1000,1000],"samples":[[0,1,1],[0.5,2,2,1],[1,)", false},
        {"cut to nothing", " ", false},
        {"missing", "", false},
    };
    kavro_test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / (std::to_string(&c - cases.data()) + ".pointer.json");
        if (!c.doc.empty()) kavro_test::put(path, c.doc);
        const auto t = PointerTrack::read(path);
        ASSERT_EQ(t.has_value(), c.read);
        if (!t) continue;
        if (c.check) c.check(*t);
        expect_sane_answers(*t);
        expect_uncrowded(zoom::plan_zooms(*t, {}, 60));
    }
}

TEST(HostileTrack, TenMillionSamplesWithAPressAtEveryOtherArePlannedAtOnce) {
    // Five million presses alternating between two corners: every neighbour crowds the last, so all but a few
    // shots are dropped; the planner must not walk the whole list again for each one.
    const auto t = pressed_in_corners(10'000'000, 3 * 3600);
    const auto zooms = zoom::plan_zooms(t, {}, 3 * 3600);
    ASSERT_FALSE(zooms.empty());
    expect_uncrowded(zooms);
    // The same with zooms the user keeps spread over the recording.
    std::vector<zoom::Zoom> kept;
    for (int i = 0; i < 1000; ++i)
        kept.push_back({"k" + std::to_string(i), 5.0 + i * 10.0, 7.0 + i * 10.0, 2, 0.5, 0.5, false, false, "spring",
                        std::nullopt, std::nullopt});
    const auto around = zoom::plan_zooms(t, kept, 3 * 3600);
    for (const auto& z : around)
        for (const auto& k : kept)
            ASSERT_GE(std::max(z.start - zoom::ramp_of(z) - (k.end + zoom::ramp_of(k)),
                               k.start - zoom::ramp_of(k) - (z.end + zoom::ramp_of(z))),
                      1.5 - 1e-3)
                << z.id << " " << k.id;
}

TEST(HostileTrack, ManyOverlappingAndZeroLengthZoomsAreAnsweredPerFrame) {
    // A look holding a million zoom blocks, overlapping and of no length: every frame is answered
    // without comparing each block with every other.
    std::vector<zoom::Zoom> zooms;
    for (int i = 0; i < 1'000'000; ++i) {
        const double start = (i % 1000) * 0.5;
        zooms.push_back({"z" + std::to_string(i), start, i % 3 == 0 ? start : start + 2, 1.1 + (i % 40) * 0.1,
                         (i % 10) / 10.0, (i % 7) / 7.0, false, false, "spring",
                         i % 5 == 0 ? std::optional<double>(0.0) : std::nullopt, std::nullopt});
    }
    for (double time : {-1.0, 0.0, 100.25, 250.0, 499.9, 1e300}) {
        SCOPED_TRACE(time);
        const auto s = zoom::state_at(zooms, nullptr, time);
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.scale));
        EXPECT_TRUE(s.amount >= 0 && s.amount <= 1);
    }
}

}  // namespace hostile_track_test
