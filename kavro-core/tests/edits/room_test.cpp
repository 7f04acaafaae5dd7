/*
 * Checks with_layer_room, which makes a track reach a given end by adding, resizing or dropping
 * the gap behind its last cut. It hands back a new list only when something changes, and nothing
 * when the track already fits, so both the returned track and its absence are tested. Small
 * scripted tracks cover growing, shrinking, rounding and lists given up by move. The last test
 * runs a large stored project through packing, room and gap closing in that order, with each step
 * working on the lists of the ones before it.
 */
#include "kavro_core/edits/room.h"

#include "fixtures.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/own_track.h"
#include "support/clips.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kavro_core;
using model::Item;
namespace clips = kavro_core::test_clips;
using edits::room::with_layer_room;

// One track goes through the whole cycle: 12 adds a gap from 8 to 12, 12 again changes nothing,
// and 0 takes the gap away.
TEST(WithLayerRoom, GrowsThenKeepsThenShrinksWithTheLayers) {
    const clips::Cuts track = clips::track({clips::scripted_cut(0, 5), clips::scripted_cut(5, 8)});
    auto grown = with_layer_room(track, 12);
    ASSERT_TRUE(grown.has_value());
    EXPECT_EQ(clips::kinds(*grown), "ccg");
    EXPECT_EQ(clips::spans(*grown), (clips::Spans{{0, 5}, {5, 8}, {8, 12}}));
    // Refers into grown, so grown has to stay alive and unmoved while room is read; the later
    // calls pass it as an lvalue for that reason too.
    const Item& room = grown->back();
    EXPECT_EQ(kavro_core::model::index_of(*grown, 2), 2u);
    // The gap carries nothing but its flag, and the checks below hold its other fields to their
    // neutral values.
    EXPECT_EQ(clips::kept_text(room), R"({"gap":true})");
    EXPECT_EQ(room.shot().keyword, "");
    EXPECT_EQ(room.shot().phrase_index, 0u);
    EXPECT_FALSE(room.shot().visual.has_value());
    EXPECT_EQ(room.shot().motion, json::Value(own_track::neutral_motion()));

    EXPECT_FALSE(with_layer_room(*grown, 12).has_value());          // already has exactly this room
    // 12.0000004 is 12.000000 to the microsecond, so the gap from 8 to 12 still fits.
    EXPECT_FALSE(with_layer_room(*grown, 12.0000004).has_value());  // the same end once rounded
    auto shrunk = with_layer_room(*grown, 0);                       // the layer was removed
    ASSERT_TRUE(shrunk.has_value());
    // Equality of whole items, not just of times, shows that growing left the two cuts untouched.
    EXPECT_EQ(*shrunk, track);
}

TEST(WithLayerRoom, Cases) {
    struct Case {
        const char* name;
        clips::Cuts in;
        double end;
        // An empty list is not the same as none: a track of gaps alone with end 0 becomes empty,
        // which is a change, while an already empty track with end 0 gives none.
        std::optional<clips::Spans> want;  // none: no change
    };
    // A difference of one microsecond counts as no change, so 8.000001 adds nothing after a cut
    // ending at 8. A real end is rounded before it is stored: 9.0000004 gives a gap from 8 to
    // exactly 9.
    const Case cases[] = {
        {"end within the track", {clips::scripted_cut(0, 8)}, 6, std::nullopt},
        {"end a microsecond past", {clips::scripted_cut(0, 8)}, 8.000001, std::nullopt},
        {"end rounded to the microsecond", {clips::scripted_cut(0, 8)}, 9.0000004, clips::Spans{{0, 8}, {8, 9}}},
        {"trailing gaps past the end dropped",
         {clips::scripted_cut(0, 8), clips::scripted_gap(8, 9), clips::scripted_gap(9, 10)},
         3,
         clips::Spans{{0, 8}}},
        {"two trailing gaps become one",
         {clips::scripted_cut(0, 8), clips::scripted_gap(8, 9), clips::scripted_gap(9, 12)},
         12,
         clips::Spans{{0, 8}, {8, 12}}},
        {"longer gap replaced",
         {clips::scripted_cut(0, 8), clips::scripted_gap(8, 13)},
         12,
         clips::Spans{{0, 8}, {8, 12}}},
        {"gap within a microsecond kept",
         {clips::scripted_cut(0, 8), clips::scripted_gap(8, 12.000001)},
         12,
         std::nullopt},
        {"hook gap with the same times kept",
         {clips::scripted_cut(0, 8), clips::scripted_gap(8, 12, true)},
         12,
         std::nullopt},
        {"inner gaps untouched", {clips::scripted_gap(0, 2), clips::scripted_cut(2, 8)}, 8, std::nullopt},
        {"empty track", {}, 4, clips::Spans{{0, 4}}},
        {"gaps only", {clips::scripted_gap(0, 4)}, 0, clips::Spans{}},
        {"empty track, nothing to reach", {}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = with_layer_room(clips::track(c.in), c.end);
        // Stops the test on a mismatch, because want is dereferenced below and only the presence
        // of out is checked before that.
        ASSERT_EQ(out.has_value(), c.want.has_value());
        if (!out) continue;
        EXPECT_EQ(clips::spans(*out), *c.want);
        clips::expect_contiguous(*out);
    }
}

// An rvalue list may be reused for the result, but a caller whose call returns nothing must still
// hold its list intact.
TEST(WithLayerRoom, TakesOverAGivenUpListOnlyWhenItChangesIt) {
    const clips::Cuts track =
        clips::track({clips::scripted_cut(0, 8), clips::scripted_gap(8, 9), clips::scripted_gap(9, 10)});
    // The cut ends at 8, so 3 drops both gaps, 10 joins them into one of the same length, and 12
    // joins and lengthens them.
    for (double end : {3.0, 10.0, 12.0}) {
        SCOPED_TRACE(end);
        // Each pass needs its own copy, since the call may take over the one it is given.
        clips::Cuts given = track;
        const auto want = with_layer_room(track, end);
        const auto out = with_layer_room(std::move(given), end);
        EXPECT_EQ(out, want);
    }
    clips::Cuts given = clips::track({clips::scripted_cut(0, 8), clips::scripted_gap(8, 12)});
    const clips::Cuts before = given;
    EXPECT_FALSE(with_layer_room(std::move(given), 12).has_value());
    // Reading given after std::move is deliberate: the move only offers the list, and this call
    // must not have accepted it.
    EXPECT_EQ(given, before);  // nothing returned: nothing taken
}

namespace {

struct Large {
    kavro_core::lists::List<model::Item> cuts;
    double layers_end = 0;  // latest end of the stored layers, music and effect clips
};

// The stored lists as they are: their clips reach past a packed main track, so packing needs room after it.
Large large_project() {
    auto project = model::read_project(*json::parse(fixtures::large_project_text()));
    EXPECT_TRUE(project.has_value());
    Large out;
    out.cuts = project->items;
    for (const char* key : {"overlays", "music", "effects"}) {
        const json::Value* list = project->extra.if_contains(key);
        if (list == nullptr || !list->is_array()) continue;
        for (const json::Value& clip : list->get_array()) {
            // A clip with no numeric end counts as 0 and so cannot move the maximum.
            if (clip.is_object())
                out.layers_end = std::max(out.layers_end, json::num_of(clip.get_object(), "end").value_or(0));
        }
    }
    return out;
}

}  // namespace

TEST(WithLayerRoom, LargeProjectStaysContiguousThroughPackingAndRoom) {
    const Large large = large_project();
    // These two guards pin the fixture's scale, so that the checks below do not pass on a small or
    // empty project.
    ASSERT_EQ(large.cuts.size(), 5000u);
    ASSERT_GT(large.layers_end, 9000);
    clips::expect_contiguous(large.cuts);

    // The stored track already reaches past every layer.
    EXPECT_FALSE(with_layer_room(large.cuts, large.layers_end).has_value());

    // Packing is only meaningful here if the stored track has something to pack.
    ASSERT_TRUE(own_track::needs_packing(large.cuts));
    const clips::Cuts packed = own_track::packed(large.cuts);
    EXPECT_EQ(std::count_if(packed.begin(), packed.end(), model::is_gap), 0);
    clips::expect_contiguous(packed);
    EXPECT_FALSE(own_track::needs_packing(packed));

    const auto roomy = with_layer_room(packed, large.layers_end);
    ASSERT_TRUE(roomy.has_value());
    clips::expect_contiguous(*roomy);
    // Exactly one item is added, however far the layers reach past the packed cuts.
    EXPECT_EQ(roomy->size(), packed.size() + 1);
    EXPECT_EQ(clips::kinds({roomy->back()}), "g");
    // The stored end is rounded to the microsecond, so it is compared with the rounded layer end
    // and not the raw one.
    EXPECT_EQ(roomy->back().end, json::round_us(large.layers_end));
    EXPECT_FALSE(own_track::needs_packing(*roomy));  // a trailing gap alone does not trigger the magnet
    EXPECT_FALSE(with_layer_room(*roomy, large.layers_end).has_value());

    // Closing every gap keeps the track contiguous and as long as it was.
    const clips::Cuts closed = edits::gaps::close_all_gaps(large.cuts);
    // Builds a string of as many c's as there are items, so a single remaining gap fails the
    // comparison.
    EXPECT_EQ(clips::kinds(closed), std::string(closed.size(), 'c'));
    clips::expect_contiguous(closed);
    EXPECT_EQ(closed.back().end, large.cuts.back().end);
}
