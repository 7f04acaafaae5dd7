/*
 * Checks how cuts are split, exchange their content, share an edit point and keep their footage
 * inside its media. Splits go through a small wrapper with a default of 30 frames a second, and
 * the inputs are short tracks built in place. A refused edit is recognised by a result equal to
 * the input list. Where kept keys are compared as JSON text, the order of the members counts too,
 * so a change in how keys are removed or added shows up here even when the values stay the same.
 */
#include "kavro_core/edits/cuts.h"

#include "kavro_core/edits/link.h"
#include "kavro_core/speed.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kavro_core;
using kavro_test::parsed;
namespace clips = kavro_core::test_clips;
using edits::cuts::CutContent;
using model::Item;

namespace {

// Takes the list by const reference, so the tests can compare the result with the untouched input.
kavro_core::lists::List<Item> split(const kavro_core::lists::List<Item>& cuts, std::size_t index, double time,
                                    double fps = 30) {
    return edits::cuts::split_at_frame(cuts, index, time, fps);
}

// Video cut with footage of `duration` seconds.
Item footage_cut(double start, double end, double offset, std::string_view extra = "{}", double duration = 30) {
    // The offset is the source second shown at the start of the cut. The default of 30 s of media
    // leaves room for the splits below; the fitting tests pass shorter media.
    Item c = clips::cut(start, end, "video", extra);
    auto& shot = c.edit_shot();
    shot.video_offset = offset;
    shot.visual.edit().extra["durationSeconds"] = duration;
    return c;
}

}  // namespace

TEST(SplitAtFrame, SplitsOnTheFrameGridOrNotAtAll) {
    const kavro_core::lists::List<Item> cuts = clips::track({clips::cut(0, 2), clips::gap(2, 3), clips::cut(3, 5)});
    struct Case {
        const char* name;
        std::size_t index;
        double time;
        double fps;
        // Both pieces must meet at exactly this time.
        std::optional<double> at;  ///< none: refused
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The time is rounded to the frame grid first and judged after that. 1.01 s at 30 fps is frame
    // 30.3, so the split lands on frame 30, at 1.0 s. 0.01 s rounds to frame 0, the start of the
    // cut, and 4.99 s rounds to frame 150, its end at 5 s; both would leave an empty piece and are
    // refused. At 2 fps, 3.9 s is frame 7.8, which becomes frame 8 at 4.0 s.
    const Case cases[] = {
        {"snapped to the nearest frame", 0, 1.01, 30, 1.0},
        {"one frame after the start", 0, 1.0 / 30, 30, 1.0 / 30},
        {"one frame before the end", 0, 2 - 1.0 / 30, 30, 2 - 1.0 / 30},
        {"less than a frame after the start", 0, 0.01, 30, std::nullopt},
        {"less than a frame before the end", 2, 4.99, 30, std::nullopt},
        {"a time off the cut", 0, 4, 30, std::nullopt},
        {"a gap", 1, 2.5, 30, std::nullopt},
        {"index out of range", 3, 4, 30, std::nullopt},
        {"no time", 0, nan, 30, std::nullopt},
        {"no frame rate", 0, 1, 0, std::nullopt},
        {"a frame rate that is no number", 0, 1, nan, std::nullopt},
        {"coarse frames", 2, 3.9, 2, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kavro_core::lists::List<Item> out = split(cuts, c.index, c.time, c.fps);
        if (!c.at) {
            EXPECT_EQ(out, cuts);
            continue;
        }
        // Three cuts become four, with the new piece right behind the one that was split.
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out[c.index].start, cuts[c.index].start);
        EXPECT_EQ(out[c.index].end, *c.at);
        EXPECT_EQ(out[c.index + 1].start, *c.at);
        EXPECT_EQ(out[c.index + 1].end, cuts[c.index].end);
        // Cuts behind the split move up by one, so the numbering has to hold for the whole track.
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(kavro_core::model::index_of(out, i), i);
    }
}

TEST(SplitAtFrame, TheTransitionStaysWithTheFirstPiece) {
    kavro_core::lists::List<Item> cuts =
        clips::track({clips::cut(0, 2),
                      clips::cut(2, 4, "image", R"({"transitionIn":{"type":"fade","duration":0.5},"a":1,"b":2})")});
    auto& shot = cuts.edit(1).edit_shot();
    shot.phrase_index = 7;
    shot.keyword = "sea";
    kavro_core::lists::List<Item> out = split(cuts, 1, 3);
    ASSERT_EQ(out.size(), 3u);
    // The first piece still begins where the old cut began, so the transition into it stays there
    // with its keys in their old order.
    EXPECT_EQ(json::to_text(out[1].extra), R"({"transitionIn":{"type":"fade","duration":0.5},"a":1,"b":2})");
    // Removing the transition moves the last member into its place, which is why b comes before a.
    EXPECT_EQ(json::to_text(out[2].extra), R"({"b":2,"a":1})");
    EXPECT_EQ(out[2].shot().phrase_index, 7u);
    EXPECT_EQ(out[2].shot().keyword, "sea");
    EXPECT_EQ(out[2].shot().visual, cuts[1].shot().visual);
}

TEST(SplitAtFrame, AStillPictureKeepsItsZoomAcrossTheSplit) {
    struct Case {
        const char* motion;
        double at;  ///< the cut runs 0-2 s
        const char* first;
        const char* second;
    };
    // The zoom reached at the split becomes the end of the first piece and the start of the
    // second. With ease the progress is bent: a quarter of the way gives 2 * 0.25 * 0.25 = 0.125,
    // so zoom 1.125, and three quarters give 1 - 0.125 = 0.875, so 1.875. With ease false or null
    // the progress is linear and a quarter gives 1.25. The ease key is dropped from both pieces. A
    // missing zoom counts as 1, so 1 to 3 is 2 halfway, and a motion that is no object is replaced
    // by one.
    const Case cases[] = {
        {R"({"zoomFrom":1,"zoomTo":2})", 1, R"({"zoomFrom":1,"zoomTo":1.5})", R"({"zoomFrom":1.5,"zoomTo":2})"},
        {R"({"zoomFrom":1,"zoomTo":2,"ease":true,"panX":0})", 0.5, R"({"zoomFrom":1,"zoomTo":1.125,"panX":0})",
         R"({"zoomFrom":1.125,"zoomTo":2,"panX":0})"},
        {R"({"zoomFrom":1,"zoomTo":2,"ease":"inOut"})", 1.5, R"({"zoomFrom":1,"zoomTo":1.875})",
         R"({"zoomFrom":1.875,"zoomTo":2})"},
        {R"({"zoomFrom":1,"zoomTo":2,"ease":false})", 0.5, R"({"zoomFrom":1,"zoomTo":1.25})",
         R"({"zoomFrom":1.25,"zoomTo":2})"},
        {R"({"zoomTo":3,"ease":null})", 1, R"({"zoomTo":2})", R"({"zoomTo":3,"zoomFrom":2})"},
        {"null", 1, R"({"zoomTo":1})", R"({"zoomFrom":1})"},
        {"[2]", 1, R"({"zoomTo":1})", R"({"zoomFrom":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        Item picture = clips::cut(0, 2);
        picture.edit_shot().motion = parsed(c.motion);
        // The cut runs from 0 to 2 s, so a split at 0.5 is a quarter of the way through.
        kavro_core::lists::List<Item> out = split({picture}, 0, c.at);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(json::to_text(out[0].shot().motion), c.first);
        EXPECT_EQ(json::to_text(out[1].shot().motion), c.second);
    }

    // A cut without a visual keeps its motion as it was.
    Item blank = clips::cut(0, 2, "");
    blank.edit_shot().motion = parsed(R"({"zoomTo":2})");
    kavro_core::lists::List<Item> out = split({blank}, 0, 1);
    EXPECT_EQ(out[0].shot().motion, blank.shot().motion);
    EXPECT_EQ(out[1].shot().motion, blank.shot().motion);
}

TEST(SplitAtFrame, FootageContinuesWhereTheFirstPieceStopped) {
    kavro_core::lists::List<Item> out = split({footage_cut(0, 4, 3, R"({"speed":2})")}, 0, 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].shot().video_offset, 3);
    // One second at speed 2 uses 2 s of source, so the second piece starts at 3 + 2 = 5.
    EXPECT_EQ(out[1].shot().video_offset, 5);
    EXPECT_EQ(json::to_text(out[1].extra), R"({"speed":2})");

    // A speed curve is divided: each piece gets its half, and the second piece starts at the source time the
    // curve reached.
    const speed::SpeedCurve& hero = speed::curve_presets()[1];
    Item curved = footage_cut(0, 4, 1);
    curved.extra["curve"] = speed::write_curve(hero);
    // A key behind the curve, to show that the divided curve is written in the old one's place and
    // the order stays.
    curved.extra["after"] = 1;
    out = split({curved}, 0, 1);
    ASSERT_EQ(out.size(), 2u);
    // The split at 1 s of a 4 s cut is at 0.25 of its length, the unit in which curves are
    // divided.
    auto [head, tail] = speed::split_curve(hero, 0.25);
    EXPECT_EQ(json::to_text(out[0].extra),
              json::to_text(json::Object{{"curve", speed::write_curve(head)}, {"after", 1}}));
    EXPECT_EQ(json::to_text(out[1].extra),
              json::to_text(json::Object{{"curve", speed::write_curve(tail)}, {"after", 1}}));
    // The cut started at source second 1; added to it is the source the whole curve uses up in its
    // first second.
    EXPECT_DOUBLE_EQ(out[1].shot().video_offset, 1 + speed::clip_offset_at(model::shown(curved), 1));
}

TEST(SplitLooks, DividesAnimationLooksAndKeyframes) {
    struct Case {
        const char* animation;
        const char* first;  ///< "-" for none
        const char* second;
    };
    // The entrance goes to the first piece, the exit to the second, and a loop to both. A combo
    // goes to both and displaces an entrance beside it. Unknown members are dropped, and when
    // nothing is left, or the value is no object, the animation key goes away altogether.
    const Case cases[] = {
        {R"({"in":"fade","out":"slide","loop":"pulse","other":1})", R"({"in":"fade","loop":"pulse"})",
         R"({"out":"slide","loop":"pulse"})"},
        {R"({"combo":"bounce","in":"fade"})", R"({"combo":"bounce"})", R"({"combo":"bounce"})"},
        {R"({"in":"fade"})", R"({"in":"fade"})", "-"},
        {R"({"other":1})", "-", "-"},
        {R"("fade")", "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        Item picture = clips::cut(0, 2, "image", "{}");
        picture.extra["animation"] = parsed(c.animation);
        kavro_core::lists::List<Item> out = split({picture}, 0, 1);
        ASSERT_EQ(out.size(), 2u);
        const json::Value* first = out[0].extra.if_contains("animation");
        const json::Value* second = out[1].extra.if_contains("animation");
        EXPECT_EQ(first ? json::to_text(*first) : "-", c.first);
        EXPECT_EQ(second ? json::to_text(*second) : "-", c.second);
    }

    // Keyframes keep their times on the timeline; a piece without a visual drops its looks.
    Item blank = clips::cut(2, 6, "", R"({"adjust":{"b":1},"keys":{"x":[{"t":1},{"t":3}]},"filter":"warm","z":0})");
    kavro_core::lists::List<Item> pieces = {blank, blank};
    // The pieces must already have their own spans, since key times are shifted by how far a piece
    // starts after the original.
    pieces.edit(0).end = 4;
    pieces.edit(1).start = 4;
    pieces = edits::cuts::split_looks(blank, pieces);
    EXPECT_EQ(json::to_text(pieces[0].extra), R"({"z":0,"keys":{"x":[{"t":1},{"t":3}]}})");
    // Key times count from the start of the clip. This piece starts 2 s later, so 1 and 3 become
    // -1 and 1, which are still 3 s and 5 s on the timeline. A key before the start is kept.
    EXPECT_EQ(json::to_text(pieces[1].extra), R"({"z":0,"keys":{"x":[{"t":-1.0},{"t":1.0}]}})");
}

TEST(SplitAtFrame, TheSecondPieceCarriesTheLinkMarkOn) {
    const kavro_core::lists::List<Item> before = clips::track({clips::cut(0, 4), clips::cut(4, 8)});
    // The tags are written into the marks of the items themselves, so the split below sees them
    // although the list is const.
    const edits::link::Tags tags = edits::link::tag_items(before);
    kavro_core::lists::List<Item> out = split(before, 1, 5.5);
    ASSERT_EQ(out.size(), 3u);
    // A mark holds the tagging epoch, the position the cut had when it was tagged, and a start
    // time. The second piece gets the same epoch and position with its own start.
    EXPECT_EQ(out[1].mark.get(), (model::EditMark::Value{tags.epoch, 1, 4}));
    EXPECT_EQ(out[2].mark.get(), (model::EditMark::Value{tags.epoch, 1, 5.5}));
    // The mark is kept apart from the extra keys, so nothing of it shows up there.
    EXPECT_EQ(json::to_text(out[2].extra), "{}");

    // A cut never marked stays unmarked.
    out = split({clips::cut(0, 4, "image", R"({"x":1})")}, 0, 1.5);
    EXPECT_EQ(out[1].mark.get(), model::EditMark::Value{});
}

TEST(CutContent, TakesAndAppliesWhatACutShows) {
    Item from =
        clips::cut(0, 2, "video", R"({"sound":{"volumeDb":-3},"speed":2,"transitionIn":{"type":"fade"},"keys":{}})");
    auto& shot = from.edit_shot();
    shot.motion = parsed(R"({"zoomTo":2})");
    shot.video_offset = 4;
    CutContent content = edits::cuts::cut_content(from);
    // The transition is left out, as it belongs to the place on the track and not to what the cut
    // shows.
    EXPECT_EQ(json::to_text(content.keys), R"({"speed":2,"keys":{},"sound":{"volumeDb":-3}})");
    EXPECT_EQ(content.visual, from.shot().visual);
    EXPECT_EQ(content.motion, from.shot().motion);
    EXPECT_EQ(content.video_offset, 4);

    Item to = clips::cut(5, 9, "image",
                         R"({"grade":1,"weakReason":"x","a":1,"transitionIn":{"type":"wipe"},"replaced":true,"b":2})");
    to.index_shift = 3;
    Item out = edits::cuts::with_content(to, content);
    // The target loses grade, weakReason and replaced, which described its old content. Its own
    // transition and unrelated keys stay, and the taken keys follow at the end.
    EXPECT_EQ(json::to_text(out.extra),
              R"({"b":2,"transitionIn":{"type":"wipe"},"a":1,"speed":2,"keys":{},"sound":{"volumeDb":-3}})");
    EXPECT_EQ(out.shot().visual, from.shot().visual);
    EXPECT_EQ(out.shot().motion, from.shot().motion);
    // The visual has no duration at this point, so the offset is taken over without fitting.
    EXPECT_EQ(out.shot().video_offset, 4);
    EXPECT_EQ(out.start, 5);
    EXPECT_EQ(out.index_shift, 3u);

    // The offset is fitted to the footage: 4 s at speed 2 use 8 s of a 10 s clip.
    content.visual->extra["durationSeconds"] = 10;
    EXPECT_DOUBLE_EQ(edits::cuts::with_content(to, content).shot().video_offset, 10 - 8 - 0.6);
}

TEST(SwapCutContent, ExchangesOnlyDifferentPictures) {
    const kavro_core::lists::List<Item> cuts =
        clips::track({clips::cut(0, 2, "image", R"({"transitionIn":{"type":"fade"}})", "a"),
                      clips::cut(2, 4, "image", R"({"opacity":0.5})", "b"), clips::gap(4, 5),
                      clips::cut(5, 6, "image", "{}", "a"), clips::cut(6, 7, ""), clips::cut(7, 8, "")});
    struct Case {
        std::size_t a, b;
        bool swaps;
    };
    // Refused are cuts that show the same visual id (0 and 3), a gap (0 and 2), a cut with itself,
    // an index past the end (0 and 6) and two cuts without a visual (4 and 5). A picture and an
    // empty cut do swap.
    const Case cases[] = {{0, 1, true},  {1, 0, true},  {0, 3, false}, {0, 2, false},
                          {0, 0, false}, {0, 6, false}, {4, 5, false}, {0, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        kavro_core::lists::List<Item> out = edits::cuts::swap_cut_content(cuts, c.a, c.b);
        if (!c.swaps) {
            EXPECT_EQ(out, cuts);
            continue;
        }
        EXPECT_EQ(out[c.a].shot().visual, cuts[c.b].shot().visual);
        EXPECT_EQ(out[c.b].shot().visual, cuts[c.a].shot().visual);
        EXPECT_EQ(out[c.a].start, cuts[c.a].start);
        // Both cuts are marked as chosen, including the one that received an empty content.
        EXPECT_TRUE(json::flag_of(out[c.a].extra, "chosen"));
        EXPECT_TRUE(json::flag_of(out[c.b].extra, "chosen"));
    }
    kavro_core::lists::List<Item> out = edits::cuts::swap_cut_content(cuts, 0, 1);
    // The fade stays with the first position while the opacity travels with its picture.
    EXPECT_EQ(json::to_text(out[0].extra), R"({"transitionIn":{"type":"fade"},"opacity":0.5,"chosen":true})");
    EXPECT_EQ(json::to_text(out[1].extra), R"({"chosen":true})");
}

TEST(RollCut, MovesTheEditPointWithinTheRoomBothCutsLeave) {
    struct Case {
        const char* name;
        kavro_core::lists::List<Item> cuts;
        double time;
        std::optional<double> at;  ///< none: unchanged
    };
    // The edit point is held between the first cut's start plus its shortest length and the second
    // cut's end minus its own. For cuts 1-2 and 2-3 that is 1.5 to 2.5, so 2.9 ends at 2.5. For
    // 1-1.4 and 1.4-1.8 the bounds are 1.5 and 1.3, which leaves no room. The item key counts by
    // its presence, even when it is null. A move of 5e-10 s counts as none.
    const Case cases[] = {
        {"an ordinary cut keeps 0.5 s", {clips::cut(1, 1.6), clips::cut(1.6, 5)}, 1.05, 1.5},
        {"a cut with an item keeps 0.05 s",
         {clips::cut(1, 1.6, "image", R"({"item":null})"), clips::cut(1.6, 5)},
         1.05,
         1.05},
        {"a gap keeps a frame", {clips::gap(1, 1.6), clips::cut(1.6, 5)}, 1.0, 1 + 1.0 / 30},
        {"the next cut keeps its shortest", {clips::cut(1, 2), clips::cut(2, 3)}, 2.9, 2.5},
        {"within reach", {clips::cut(1, 2), clips::cut(2, 3)}, 2.25, 2.25},
        {"already there", {clips::cut(1, 2), clips::cut(2, 3)}, 2.0000000005, std::nullopt},
        {"no room", {clips::cut(1, 1.4), clips::cut(1.4, 1.8)}, 1.5, std::nullopt},
        {"no next cut", {clips::cut(1, 2)}, 1.5, std::nullopt},
        {"no time", {clips::cut(1, 2), clips::cut(2, 3)}, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kavro_core::lists::List<Item> out = edits::cuts::roll_cut(c.cuts, 0, c.time);
        if (!c.at) {
            EXPECT_EQ(out, c.cuts);
            continue;
        }
        EXPECT_DOUBLE_EQ(out[0].end, *c.at);
        EXPECT_DOUBLE_EQ(out[1].start, *c.at);
        EXPECT_EQ(out[0].start, c.cuts[0].start);
        EXPECT_EQ(out[1].end, c.cuts[1].end);
    }
    EXPECT_EQ(edits::cuts::roll_range({clips::cut(1, 2), clips::cut(2, 3)}, 0), (edits::cuts::RollRange{1.5, 2.5}));
    // The last cut has no edit point behind it, so there is no range.
    EXPECT_FALSE(edits::cuts::roll_range({clips::cut(1, 2), clips::cut(2, 3)}, 1).has_value());

    // The second cut keeps its source time at its new start; both offsets are fitted to the footage.
    kavro_core::lists::List<Item> out =
        edits::cuts::roll_cut({footage_cut(0, 4, 1, "{}", 6), footage_cut(4, 8, 2, "{}", 6)}, 0, 5);
    // The first cut now lasts 5 s of 6 s of media: 6 - 5 - 0.6 leaves 0.4 as the latest offset, so
    // 1 is pulled back.
    EXPECT_DOUBLE_EQ(out[0].shot().video_offset, 0.4);
    EXPECT_DOUBLE_EQ(out[1].shot().video_offset, 2);
}

TEST(FitVideoOffset, KeepsFootageInsideItsMedia) {
    struct Case {
        const char* name;
        Item cut;
        double expected;
    };
    // These two are built by hand: one is footage without a duration, the other a picture that has
    // one.
    Item no_duration = clips::cut(0, 4, "video");
    no_duration.edit_shot().video_offset = 9;
    Item picture = clips::cut(0, 4, "image");
    auto& shot = picture.edit_shot();
    shot.video_offset = 9;
    shot.visual.edit().extra["durationSeconds"] = 3;
    // The latest offset is duration minus source played minus 0.6: 10 - 4 - 0.6 = 5.4, and a 2 s
    // cut at double speed plays the same 4 s. When that turns negative the offset becomes 0. A
    // duration that is absent or zero sets no limit, and a picture is left alone whatever its
    // duration says.
    const Case cases[] = {
        {"room left", footage_cut(0, 4, 9, "{}", 10), 5.4},
        {"short footage", footage_cut(0, 4, 9, "{}", 3), 0},
        {"at double speed", footage_cut(0, 2, 9, R"({"speed":2})", 10), 5.4},
        {"already inside", footage_cut(0, 4, 2, "{}", 10), 2},
        {"no duration", no_duration, 9},
        {"zero duration", footage_cut(0, 4, 9, "{}", 0), 9},
        {"negative duration", footage_cut(0, 4, 9, "{}", -1), 0},
        {"a picture", picture, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(edits::cuts::fit_video_offset(c.cut).shot().video_offset, c.expected);
    }
}
