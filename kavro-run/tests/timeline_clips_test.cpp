/*
 * Checks what can be learned from a single clip: which source video it was cut from, whether it
 * counts as a web clip, which moments its check approved, and where it should start when used.
 * These build on each other, as approved frame numbers become times and the times become start
 * offsets that keep away from earlier uses. A random start is drawn when nothing says where the
 * good part is, so the tests also follow the random state.
 */
#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_core/mulberry.h>
#include <kavro_run/search.h>
#include <kavro_run/timeline/place.h>

#include <boost/json.hpp>

namespace {

namespace place = kavro_run::timeline::place;
using kavro_run::timeline::Visual;

Visual clip_with(std::string id, kavro_core::json::Kept extra, std::string kind = "video") {
    return Visual{std::move(id), std::move(kind), std::move(extra)};
}

// Several cuts of one video must share a name so that they can be counted together. Addresses of
// the video site become "youtube:" and the decoded id, so "a%2Bb+c" gives "a+b c". Other
// addresses, and site addresses without an id, become lower-case host, path and query, without the
// fragment. A short link with an empty path gives no name at all.
TEST(ClipSources, OneVideoCountedUnderOneName) {
    struct Case {
        const char* url;
        std::optional<std::string> source;
    };
    const std::vector<Case> cases = {
        {"https://www.youtube.com/watch?v=abc&t=30", "youtube:abc"},
        {"https://m.youtube.com/watch?t=3&v=a%2Bb+c", "youtube:a+b c"},
        {"https://youtu.be/abc", "youtube:abc"},
        {"https://youtube.com/shorts/abc", "youtube:abc"},
        {"https://www.youtube.com/live/xyz?feature=share", "youtube:xyz"},
        // An empty "v" ends the walk over the query; an empty second segment is no id.
        {"https://www.youtube.com/watch?&v=&v=abc", "www.youtube.com/watch?&v=&v=abc"},
        {"https://youtube.com/embed/", "youtube.com/embed/"},
        {"https://notyoutube.com/watch?v=abc", "notyoutube.com/watch?v=abc"},
        {"https://Videos.Example.com/clips/9?q=1#at", "videos.example.com/clips/9?q=1"},
        {"https://videos.example.com", "videos.example.com/"},
        {"https://youtu.be/", std::nullopt},
        {"not an address", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(place::source_video_of(clip_with("c", {{"sourceUrl", c.url}})), c.source);
    }
    EXPECT_FALSE(place::source_video_of(clip_with("s", {{"sourceUrl", "https://youtu.be/abc"}}, "image")));
    EXPECT_FALSE(place::source_video_of(clip_with("c", {{"sourceUrl", 3}})));
    // The site's host names are settings.
    const place::VideoSite site{"videos.example.com", "vx.example"};
    // The first host also covers its subdomains, the second is the short-link host. The "youtube:"
    // prefix stays whatever the hosts are, and with these settings youtu.be is an ordinary
    // address.
    EXPECT_EQ(place::source_video_of(clip_with("c", {{"sourceUrl", "https://a.videos.example.com/watch?v=q"}}), site),
              "youtube:q");
    EXPECT_EQ(place::source_video_of(clip_with("c", {{"sourceUrl", "https://vx.example/q"}}), site), "youtube:q");
    EXPECT_EQ(place::source_video_of(clip_with("c", {{"sourceUrl", "https://youtu.be/q"}}), site), "youtu.be/q");
}

// The source is compared with case, so "YouTube" does not count. The kind matters for "web", where
// a video counts and an image does not, but not for "youtube", where both do. A null or absent
// source is no web clip.
TEST(ClipSources, WebClipsBySource) {
    struct Case {
        const char* kind;
        boost::json::value source;
        bool web;
    };
    const std::vector<Case> cases = {
        {"video", "youtube", true}, {"image", "youtube", true}, {"video", "dailymotion", true},
        {"video", "web", true},     {"image", "web", false},    {"video", "YouTube", false},
        {"video", "pexels", false}, {"video", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kavro_core::json::to_text(c.source) + c.kind);
        EXPECT_EQ(kavro_run::search::is_web_clip(clip_with("c", {{"source", c.source}}, c.kind)), c.web);
    }
    EXPECT_FALSE(kavro_run::search::is_web_clip(clip_with("c", {})));
}

// Frame numbers count from 1, so with times 1, 4, 7 the good frames 1 and 3 give 1 and 7 s, and
// best frame 2 gives 4 s. Without good frames the best frame is the one approved time. Rejected
// clips and stills keep a best time but have no approved ones.
TEST(ClipTimes, BestApprovedAndSheetTimes) {
    const boost::json::array times{1, 4, 7};
    struct Case {
        const char* name;
        Visual pic;
        std::optional<double> best;
        std::vector<double> approved;
    };
    const std::vector<Case> cases = {
        {"good frames",
         clip_with("a", {{"checkFrameTimes", times}, {"vision", {{"goodFrames", {1, 3}}, {"frame", 2}}}}),
         4,
         {1, 7}},
        {"the best frame alone", clip_with("b", {{"checkFrameTimes", times}, {"vision", {{"frame", 2}}}}), 4, {4}},
        {"sheet times stand in",
         clip_with("c", {{"durationSeconds", 8}, {"vision", {{"goodFrames", boost::json::array{}}, {"frame", 3}}}}),
         std::nullopt,
         {6}},
        {"rejected",
         clip_with("d", {{"checkFrameTimes", times}, {"vision", {{"tier", "reject"}, {"frame", 2}}}}),
         4,
         {}},
        {"not kept", clip_with("e", {{"checkFrameTimes", times}, {"vision", {{"keep", false}, {"frame", 2}}}}), 4, {}},
        {"a still", clip_with("f", {{"checkFrameTimes", times}, {"vision", {{"frame", 2}}}}, "image"), 4, {}},
        {"no verdict", clip_with("g", {{"checkFrameTimes", times}}), std::nullopt, {}},
        {"frames out of range or not whole",
         clip_with("h",
                   {{"checkFrameTimes", {1, "x", 7}}, {"vision", {{"goodFrames", {0, 1.5, 5, "x", 2}}, {"frame", 2}}}}),
         std::nullopt,
         {}},
        {"frame 0 is none", clip_with("i", {{"checkFrameTimes", times}, {"vision", {{"frame", 0}}}}), std::nullopt, {}},
        {"frame past the times",
         clip_with("j", {{"checkFrameTimes", times}, {"vision", {{"frame", 4}}}}),
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(place::best_time_of(c.pic), c.best);
        EXPECT_EQ(place::approved_times(c.pic), c.approved);
    }
    // The sheet times lie at a quarter, half and three quarters of the length, which is how frame
    // 3 of an 8 s clip gave 6 s above. A length that is not a number counts as 0.
    EXPECT_EQ(place::sheet_times(clip_with("k", {{"durationSeconds", 10}})), (std::array<double, 3>{2.5, 5, 7.5}));
    EXPECT_EQ(place::sheet_times(clip_with("k", {{"durationSeconds", "10"}})), (std::array<double, 3>{0, 0, 0}));
}

// A clip of `seconds` whose check looked at `times` and approved the frames `good` (counted from 1).
Visual checked_clip(double seconds, boost::json::array times, boost::json::array good) {
    return clip_with("v", {{"durationSeconds", seconds},
                           {"checkFrameTimes", std::move(times)},
                           {"vision", {{"goodFrames", std::move(good)}, {"frame", 1}}}});
}

TEST(ClipOffsets, NearGoodFramesAndAwayFromEarlierUses) {
    std::uint32_t state = 21;
    // Centred on the approved frame, never past the latest start (10 − 3 − 0.6).
    EXPECT_DOUBLE_EQ(place::clip_offset_for_use(checked_clip(10, {5}, {1}), {}, 3, state), 3.5);
    EXPECT_DOUBLE_EQ(place::clip_offset_for_use(checked_clip(10, {9.8}, {1}), {}, 3, state), 6.4);
    EXPECT_DOUBLE_EQ(place::clip_offset_for_use(checked_clip(10, {0.5}, {1}), {}, 3, state), 0);
    EXPECT_EQ(state, 21u);

    // Nothing says where the good part is: a random start below 4 s, one draw even when there is no room.
    std::uint32_t copy = state;
    const double r = kavro_core::mulberry::next(copy);
    // The room is 10 − 2 − 0.6 = 7.4 s, so the 4 s bound applies. The 6 s clip below has 3.4 s of
    // room, which then scales the draw instead.
    EXPECT_DOUBLE_EQ(place::clip_offset_for_use(clip_with("c", {{"durationSeconds", 10}}), {}, 2, state), 4 * r);
    EXPECT_EQ(state, copy);
    const double r2 = kavro_core::mulberry::next(copy);
    EXPECT_DOUBLE_EQ(place::clip_offset_for_use(clip_with("c", {{"durationSeconds", 6}}), {}, 2, state),
                     (6.0 - 2 - 0.6) * r2);
    EXPECT_DOUBLE_EQ(place::clip_offset_for_use(clip_with("c", {{"durationSeconds", 2.5}}), {}, 2, state), 0);
    EXPECT_EQ(state, copy + kavro_core::mulberry::STEP);

    // A second use: the next approved frame 3 s clear of the first use, else the frame time farthest from it.
    const std::vector<place::Use> first = {{4, 2}};
    // The first use covers 4 to 6 s, so a new one may start from 9 s. Frame 5 would start at 4 s
    // and clashes; frame 12 starts at 11 s and fits.
    EXPECT_DOUBLE_EQ(*place::free_offset(checked_clip(20, {5, 12, 18}, {1, 2}), first, 2, 3), 11);
    EXPECT_FALSE(place::free_offset(checked_clip(20, {5, 12, 18}, {1}), first, 2, 3));
    // No approved frame is free, so the checked times are compared without regard to approval: 18
    // s is farthest from the first use and gives 18 − 1 = 17 s, without a draw.
    EXPECT_DOUBLE_EQ(place::clip_offset_for_use(checked_clip(20, {5, 12, 18}, {1}), first, 2, state), 17);
    // Starting exactly 3 s after a use ends is clear; a hair sooner is not.
    const std::vector<place::Use> early = {{1, 3}};
    // The use ends at 1 + 3 = 4 s, and a start of 8 − 1 = 7 s is exactly 3 s later.
    EXPECT_DOUBLE_EQ(*place::free_offset(checked_clip(20, {8}, {1}), early, 2, 3), 7);
    EXPECT_FALSE(place::free_offset(checked_clip(20, {7.99}, {1}), early, 2, 3));
    EXPECT_EQ(state, copy + kavro_core::mulberry::STEP);
}

}  // namespace
