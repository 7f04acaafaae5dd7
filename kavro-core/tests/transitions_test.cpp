/*
 * Checks the frame arithmetic of transitions between cuts, the ids that name them and the built-in
 * catalogue. Items are built with cut, whose longer form stores a transition as project JSON;
 * transition_windows turns them into frame ranges, and cut_spans widens each cut by the windows at
 * its ends. Most tables use 30 frames per second, so 4 s is frame 120. Ranges include their first
 * frame and exclude their end.
 */
#include "kavro_core/transitions.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>
#include <string>
#include <vector>

using namespace kavro_core;
using transitions::TransitionWindow;

namespace {

model::Item cut(double start, double end) {
    model::Item item;
    item.start = start;
    item.end = end;
    return item;
}

// The transition goes into extra under "transitionIn", so the code under test has to read it from
// JSON. Nothing is checked here, which lets tests store lengths that are negative or not a number.
model::Item cut(double start, double end, std::string_view type, double length) {
    model::Item item = cut(start, end);
    json::Object in;
    in.emplace("type", type);
    in.emplace("duration", length);
    item.extra.emplace("transitionIn", std::move(in));
    return item;
}

// Cut 0 over 0–4 s, cut 1 over 4–6 s with a transition into it; a 6 s project at 30 frames per second.
std::vector<TransitionWindow> two_cuts(std::string_view type, double length) {
    return transitions::transition_windows({cut(0, 4), cut(4, 6, type, length)}, 30, 6);
}

}  // namespace

TEST(DownloadedId, LowerCaseUuidAfterPrefix) {
    struct Case {
        std::string id;
        bool ok;
    };
    const std::string uuid = "0f8e2a4c-1b3d-4e5f-9a7b-6c5d4e3f2a1b";
    // Most refused rows break a single rule. The row starting "dl:0f8e-" has the right length,
    // digits and number of hyphens with one hyphen misplaced; the next has a "g" among the digits,
    // and the one after it ends in a hyphen where a digit belongs.
    const Case cases[] = {
        {"dl:" + uuid, true},
        {"dl:0F8E2A4C-1B3D-4E5F-9A7B-6C5D4E3F2A1B", false},
        {"dl:0f8e2a4c1b3d4e5f9a7b6c5d4e3f2a1b", false},
        {"dl:" + uuid + "-0000", false},
        {"dl:" + uuid + "0", false},
        {"dl:" + uuid.substr(1), false},
        {"dl:0f8e-2a4c1b3d-4e5f-9a7b-6c5d4e3f2a1b", false},
        {"dl:0f8e2a4g-1b3d-4e5f-9a7b-6c5d4e3f2a1b", false},
        {"dl:0f8e2a4c-1b3d-4e5f-9a7b-6c5d4e3f2a1-", false},
        {"DL:" + uuid, false},
        {uuid, false},
        {"dl:", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(transitions::is_downloaded_id(c.id), c.ok);
    }
}

TEST(TransitionWindows, CentredOnTheCutAndLimitedByItsLength) {
    // 0.5 s is 15 frames and the cut falls at 4 × 30 = 120. Half of 15 rounds down to 7, so the
    // window starts at 113 and ends before 113 + 15 = 128.
    EXPECT_EQ(
        two_cuts("dissolve", 0.5),
        (std::vector<TransitionWindow>{{.transition = "dissolve", .cut = 1, .first = 113, .end = 128, .frames = 15}}))
        << "15 frames: 7 before frame 120 and 8 after";
    // 3 s asks for 90 frames, but cut 1 has only 60. Half of those go before frame 120, which
    // gives 90 to 150.
    EXPECT_EQ(
        two_cuts("dissolve", 3),
        (std::vector<TransitionWindow>{{.transition = "dissolve", .cut = 1, .first = 90, .end = 150, .frames = 60}}))
        << "the stored length, not the catalogue's, is wanted; the 2 s cut limits it";
    EXPECT_EQ(
        two_cuts("dissolve", 2.0 / 30),
        (std::vector<TransitionWindow>{{.transition = "dissolve", .cut = 1, .first = 119, .end = 121, .frames = 2}}));
    // Two frames are the least a window can have. One frame, zero, a negative length and NaN all
    // give no window rather than an error.
    for (double length : {1.0 / 30, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(length);
        EXPECT_TRUE(two_cuts("dissolve", length).empty());
    }
}

// A window is no longer than the shorter of the two cuts it joins. Since at most half of it,
// rounded up, reaches into either cut, windows at both ends of a short cut can meet but not
// overlap.
TEST(TransitionWindows, NeighboursAndTrackEndsLimitTheWindow) {
    struct Case {
        const char* name;
        kavro_core::lists::List<model::Item> items;
        double duration;
        // The rows give transition, cut, first, end and frames in that order.
        std::vector<TransitionWindow> windows;
    };
    // In the 3-frame row the middle cut covers frames 30 to 33, so both windows shrink to 3
    // frames: 29 to 32 and 32 to 35, which touch without sharing a frame. In the row starting at 2
    // s, the space before the second cut is counted from frame 0, so 90 of the wanted 120 frames
    // fit and the window is 45 to 135. 4.0167 s is frame 120.5 and a little more, so it rounds to
    // 121 and the window starts at 114.
    const Case cases[] = {
        {"one cut", {cut(0, 4, "dissolve", 0.5)}, 4, {}},
        {"transition on the first cut only", {cut(0, 4, "dissolve", 0.5), cut(4, 6)}, 6, {}},
        {"3-frame middle cut limits both windows; an odd count puts the extra frame after the cut",
         {cut(0, 1), cut(1, 1.1, "dissolve", 0.5), cut(1.1, 3, "spin", 0.5)},
         3,
         {{"dissolve", 1, 29, 32, 3}, {"spin", 2, 32, 35, 3}}},
        {"into a cut 1 frame long", {cut(0, 4), cut(4, 4 + 1.0 / 30, "dissolve", 0.5)}, 4 + 1.0 / 30, {}},
        {"after a cut 1 frame long", {cut(0, 1.0 / 30), cut(1.0 / 30, 3, "dissolve", 0.5)}, 3, {}},
        {"the last cut runs to the project's end frame",
         {cut(0, 4), cut(4, 4.1, "dissolve", 0.5)},
         4.1,
         {{"dissolve", 1, 119, 122, 3}}},
        {"a project ending before the last cut starts", {cut(0, 4), cut(4, 6, "dissolve", 0.5)}, 3, {}},
        {"the second cut's previous boundary is frame 0 even when the first cut starts later",
         {cut(2, 3), cut(3, 9, "dissolve", 4)},
         9,
         {{"dissolve", 1, 45, 135, 90}}},
        {"a cut starting before the one ahead of it", {cut(0, 4), cut(4, 6), cut(3, 4, "dissolve", 0.5)}, 6, {}},
        {"times round to the nearest frame", {cut(0, 4), cut(4.0167, 6, "blur", 0.5)}, 6, {{"blur", 1, 114, 129, 15}}},
        {"only cuts with a transition get a window, keeping their index",
         {cut(0, 2), cut(2, 4), cut(4, 6, "zoomIn", 0.2), cut(6, 8, "nope", 0.5)},
         8,
         {{"zoomIn", 2, 117, 123, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transitions::transition_windows(c.items, 30, c.duration), c.windows);
    }
}

TEST(TransitionWindows, KnownTransitionNamesOnly) {
    struct Case {
        std::string type;
        bool known;
    };
    // After "lab:" come 1 to 80 letters, digits, hyphens or underscores. The prefix is matched by
    // case, and a dot or a letter outside ASCII is refused.
    std::vector<Case> cases = {
        {"lab:my-glow2", true},
        {"lab:Soft_Glow", true},
        {"lab:" + std::string(80, 'x'), true},
        {"lab:" + std::string(81, 'x'), false},
        {"lab:", false},
        {"lab:glow.v2", false},
        {"lab:gl\xc3\xb6w", false},
        {"LAB:glow", false},
        {"dl:0f8e2a4c-1b3d-4e5f-9a7b-6c5d4e3f2a1b", true},
        {"dl:0F8E2A4C-1B3D-4E5F-9A7B-6C5D4E3F2A1B", false},
        {"Dissolve", false},
        {"crossfade", false},
        {"wipe", false},
        {"", false},
    };
    for (const char* classic :
         {"blur", "spin", "pushUp", "zoomIn", "zoomOut", "whipPan", "dissolve", "pushLeft", "wipeDown", "softWipe",
          "fadeBlack", "fadeWhite", "slideLeft", "wipeRight", "slideRight", "circleOpen"}) {
        cases.push_back({classic, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(transitions::is_transition_shape(c.type), c.known);
        // The same name is tried through the window code, so that the name check and the windows
        // cannot disagree about what is known.
        std::vector<TransitionWindow> windows = two_cuts(c.type, 0.5);
        // Stops this test before windows[0] is read when there is no window.
        ASSERT_EQ(windows.size(), c.known ? 1u : 0u);
        if (c.known) {
            EXPECT_EQ(windows[0].transition, c.type);
        }
    }
}

TEST(TransitionWindows, IgnoresUnreadableTransitionKeys) {
    kavro_core::lists::List<model::Item> items = {cut(0, 4), cut(4, 6)};
    for (const char* stored : {R"(null)", R"({"type":"dissolve"})", R"({"type":"dissolve","duration":"0.5"})",
                               R"({"type":3,"duration":0.5})", R"("dissolve")"}) {
        SCOPED_TRACE(stored);
        // Each round replaces the whole key, so nothing from the previous value remains. Only the
        // second item can carry a transition, as the first has no cut before it.
        items.edit(1).extra["transitionIn"] = *json::parse(stored);
        EXPECT_TRUE(transitions::transition_windows(items, 30, 6).empty());
    }
}

TEST(TransitionWindows, AbsurdNumbersGiveNoWindowsRatherThanOverflow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        kavro_core::lists::List<model::Item> items;
        double rate;
        double duration;
    };
    // Values such as 1e300 × 30 fit no integer type, and converting them to one is undefined in
    // C++, so they have to be caught while still floating point.
    const Case cases[] = {
        {{cut(0, 4), cut(4, 6, "dissolve", 0.5)}, nan, 6},
        {{cut(0, 4), cut(4, 6, "dissolve", 0.5)}, 0, 6},
        {{cut(-1e300, 4), cut(1e300, 6, "dissolve", 1e300), cut(-1e300, 6, "dissolve", inf)}, 30, inf},
        {{cut(0, 4), cut(nan, 6, "dissolve", inf)}, 30, nan},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // An empty result passes. Any window that does come back must still have at least two
        // frames and a length that matches its ends.
        for (const TransitionWindow& w :
             transitions::transition_windows(cases[i].items, cases[i].rate, cases[i].duration)) {
            EXPECT_GE(w.frames, 2);
            EXPECT_EQ(w.end - w.first, w.frames);
        }
    }
}

TEST(CutSpans, CutsOverlapByTheWindowBetweenThem) {
    // 0.5 s dissolve into cut 1 at 4 s: window 113..128.
    const kavro_core::lists::List<model::Item> items = {cut(0, 4), cut(4, 6, "dissolve", 0.5)};
    const auto windows = transitions::transition_windows(items, 30, 6);
    const auto spans = transitions::cut_spans(items, windows, 30, 6);
    ASSERT_EQ(spans.size(), 2u);
    // Without the transition the cuts would meet at frame 120. The first now runs on to the
    // window's end and the second starts at the window's beginning, so both cover frames 113 to
    // 128.
    EXPECT_EQ(spans[0], (transitions::CutSpan{0, 128}));
    EXPECT_EQ(spans[1], (transitions::CutSpan{113, 180}));
    // The span of one cut reads only its neighbours and agrees with the whole list.
    for (std::size_t i = 0; i < spans.size(); ++i) EXPECT_EQ(transitions::cut_span(items, i, 30, 6), spans[i]) << i;
    // An index past the last cut gives an empty span instead of reading beyond the list.
    EXPECT_EQ(transitions::cut_span(items, 2, 30, 6), (transitions::CutSpan{0, 0}));
}

TEST(CutSpans, WithoutTransitionsCutsMeetAndNeverRunBackwards) {
    // The second cut starts before the first in time: its span is empty rather than reversed.
    const kavro_core::lists::List<model::Item> items = {cut(0, 2), cut(5, 8), cut(3, 8)};
    // A cut lasts until the next one starts, whatever its own end says: the first runs to 5 × 30 =
    // 150, not to 60. The second would end at 90, before its own start, so its end is held at 150.
    const auto spans = transitions::cut_spans(items, {}, 30, 8);
    EXPECT_EQ(spans[0], (transitions::CutSpan{0, 150}));
    EXPECT_EQ(spans[1], (transitions::CutSpan{150, 150}));
    EXPECT_EQ(spans[2], (transitions::CutSpan{90, 240}));
}

TEST(EaseInOut, QuadraticAndClamped) {
    // The first half follows 2x² and the second 1 − 2(1 − x)²: 0.25 gives 0.125 and 0.75 gives 1 −
    // 2 × 0.0625 = 0.875. Input outside 0 to 1 is clamped, and NaN counts as 0.
    const std::pair<double, double> cases[] = {{-1, 0},       {0, 0}, {0.25, 0.125}, {0.5, 0.5},
                                               {0.75, 0.875}, {1, 1}, {2, 1},        {std::nan(""), 0}};
    for (auto [x, y] : cases) EXPECT_DOUBLE_EQ(transitions::ease_in_out(x), y) << x;
}

TEST(LengthLimit, ShorterNeighbourInWholeTenthsWithinBounds) {
    struct Case {
        std::vector<double> starts;  // cut starts; each cut ends where the next begins
        double duration;
        std::size_t cut;
        double limit;
    };
    // In the fifth row the cut before lasts 1.3 s and the last one 3 − 2.3 = 0.7 s, so 0.7 is the
    // limit. In the sixth, counting from the first cut's own start would give 2.5 s instead of 3.
    const std::vector<Case> cases = {
        {{0, 4}, 6, 1, 2.0},         // the cut itself (2 s) is shorter than the one before (4 s)
        {{0, 1.25, 9}, 12, 1, 1.2},  // the cut before (1.25 s) rounds down to a tenth
        {{0, 0.05, 3}, 3, 1, 0.2},   // never under 0.2 s, even after a cut of a frame or two
        {{0, 20, 40}, 60, 1, 5.0},   // never over 5 s
        {{0, 1, 2.3}, 3, 2, 0.7},    // the last cut runs to the project's end
        {{0.5, 3, 6}, 6, 1, 3.0},    // the track starts at frame 0 whatever the first cut says
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("cut {} of {}", c.cut, c.starts.size()));
        lists::List<model::Item> items;
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            // Each cut ends exactly where the next starts, and the last ends at the project's
            // duration, so the rows need list only starts.
            items.push_back(cut(c.starts[i], i + 1 < c.starts.size() ? c.starts[i + 1] : c.duration));
        }
        EXPECT_DOUBLE_EQ(transitions::length_limit(items, c.cut, 30, c.duration), c.limit);
    }
}

TEST(TransitionCatalogue, BuiltInEntriesAndGroupNames) {
    const auto all = transitions::classics();
    // The same 16 names are listed by hand in the test of known names above; a new built-in
    // transition has to be added there as well.
    ASSERT_EQ(all.size(), 16u);
    for (const auto& info : all) {
        SCOPED_TRACE(info.id);
        EXPECT_TRUE(transitions::is_transition_shape(info.id));
        EXPECT_EQ(transitions::classic(info.id), info);
        EXPECT_EQ(info.thumb, 0.35);
        // "Other" is the answer for an unknown group, so a catalogue entry that gets it carries a
        // key without a name.
        EXPECT_NE(transitions::group_name(info.group), "Other");
    }
    const auto dissolve = transitions::classic("dissolve");
    ASSERT_TRUE(dissolve);
    EXPECT_EQ(dissolve->search, "dissolve basic");
    EXPECT_EQ(dissolve->length, 0.5);
    EXPECT_TRUE(dissolve->trending);
    EXPECT_EQ(transitions::classic("wipeRight")->name, "Wipe");
    EXPECT_EQ(transitions::classic("fadeBlack")->length, 0.6);
    EXPECT_EQ(transitions::classic("fadeWhite")->search, "flash (white) basic");
    // A well-formed lab or downloaded id is a usable transition but has no catalogue entry, so a
    // caller has to handle the empty result.
    for (const char* other : {"Dissolve", "lab:wave", "dl:00000000-0000-0000-0000-000000000000", ""}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(transitions::classic(other), std::nullopt);
    }
    EXPECT_EQ(transitions::group_name("mg"), "Motion graphics");
    // The lookup takes the stored key exactly; a word that is no key, or an empty one, falls back
    // to "Other".
    EXPECT_EQ(transitions::group_name("Basic"), "Other");
    EXPECT_EQ(transitions::group_name(""), "Other");
}
