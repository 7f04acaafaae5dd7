// The undoable state: snapshots, their shared lists, and the selection.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "kavro_editor/editor/edit/editing.h"

namespace edit_snapshot_test {

using namespace edit_fixture;
using edit::List;
using edit::Snapshot;

namespace {

// The parse result is dereferenced without a test, so only well-formed JSON may be passed in.
kavro_core::json::Value json_of(std::string_view text) { return *kavro_core::json::parse(text); }

}  // namespace

TEST(EditSnapshot, CopiesStayApartAndCompareByValue) {
    Snapshot a;
    a.items = kavro_core::lists::List<Item>{clips::cut(0, 2), clips::cut(2, 4)};
    Snapshot b = a;
    EXPECT_TRUE(b.items.shares(a.items)) << "a copy shares its lists";
    EXPECT_EQ(a, b);

    // The list is taken out of b, shortened and put back. Its storage is still the one a uses when
    // pop_back runs, so the list has to part from a before it drops the cut: a keeps two cuts and
    // b ends with one.
    kavro_core::lists::List<Item> cuts = std::move(b.items);
    cuts.pop_back();
    b.items = std::move(cuts);
    EXPECT_EQ(a.items.size(), 2u) << "changing the copy leaves the first alone";
    EXPECT_NE(a, b);

    Snapshot c;
    // Built from scratch with the same values, so equality cannot rest on shared storage and has
    // to compare the cuts themselves.
    c.items = kavro_core::lists::List<Item>{clips::cut(0, 2), clips::cut(2, 4)};
    EXPECT_FALSE(c.items.shares(a.items));
    EXPECT_EQ(a, c) << "equal lists in other storage compare equal";
}

// A change of one cut in a list another snapshot shares copies that cut alone: the other cuts stay the very same
// elements in both, and the first snapshot keeps its own.
TEST(EditSnapshot, ChangingOneElementOfASharedListCopiesThatElementOnly) {
    Snapshot a;
    a.items = List<Item>{clips::cut(0, 1), clips::cut(1, 2), clips::cut(2, 3)};
    Snapshot b = a;
    b.items.edit(1).end = 2.5;
    EXPECT_EQ(a.items[1].end, 2);
    EXPECT_EQ(b.items[1].end, 2.5);
    // Addresses are compared here, not values: cuts 0 and 2 are the same objects in both lists,
    // although the lists themselves no longer count as shared.
    EXPECT_EQ(&a.items[0], &b.items[0]);
    EXPECT_EQ(&a.items[2], &b.items[2]);
    EXPECT_NE(&a.items[1], &b.items[1]);
    EXPECT_FALSE(b.items.shares(a.items));

    // A pointer to an element stays good when its list is moved, and the list moved from must be
    // empty, not merely valid.
    const Item* moved = &b.items[0];
    List<Item> taken = std::move(b.items);
    EXPECT_EQ(&taken[0], moved) << "moving a list moves its elements";
    EXPECT_TRUE(b.items.empty());
}

TEST(EditSnapshot, OptionValuesAreAbsentOrPresentAndCompareAsJson) {
    auto state = editor_of(cuts({clips::cut(0, 4)}));
    const Snapshot plain = edit::snapshot_of(state->doc);
    EXPECT_FALSE(plain.captions) << "no \"captions\" key";
    EXPECT_EQ(plain.frame.orientation, "landscape");
    EXPECT_EQ(plain.frame.frame_rate, state->doc.project.options.frame_rate);

    Snapshot keyed = plain;
    keyed.captions = kavro_core::json::Value(nullptr);
    EXPECT_NE(keyed, plain) << "a key holding null is present";
    // Applying a snapshot has to work both ways: a present key is written into the options, even
    // when it holds null, and an absent one is erased. Were the null left behind, the snapshot
    // taken after applying plain would differ from it.
    state->apply(keyed);
    EXPECT_TRUE(state->doc.project.options.extra.contains("captions"));
    state->apply(plain);
    EXPECT_EQ(edit::snapshot_of(state->doc), plain) << "added and removed again";

    Snapshot x = plain;
    Snapshot y = plain;
    x.lane_volume = json_of(R"({"a":1,"b":2})");
    y.lane_volume = json_of(R"({"b":2,"a":1})");
    EXPECT_EQ(x, y) << "key order does not count";
    y.lane_volume = json_of(R"({"b":2.0,"a":1})");
    EXPECT_NE(x, y) << "2 and 2.0 differ";
}

TEST(EditPick, MergesSinglesWithSetsInOrder) {
    Pick p;
    p.cut = 3;
    // Cut 3 is named both alone and in the set, and the merged list must hold it once.
    p.cut_set = {1, 3};
    EXPECT_EQ(p.cuts(), (std::vector<std::uint64_t>{1, 3}));
    p.overlay = "a";
    p.overlay_set = {"B"};
    EXPECT_EQ(p.overlays(), (std::vector<std::string>{"B", "a"})) << "byte order";
    p.music_set = {"m2", "m1"};
    EXPECT_EQ(p.musics(), (std::vector<std::string>{"m1", "m2"}));

    EXPECT_TRUE(Pick{}.is_empty());
    Pick voice;
    voice.voice = true;
    Pick transition;
    transition.transition = 2;
    Pick row;
    // Row 0 is a real row, so a pick is empty only when no row is set, not when the row is zero.
    row.caption_row = 0;
    for (const Pick& q : {voice, transition, row}) {
        EXPECT_FALSE(q.is_empty());
    }
    const Pick one = Pick::of_marker("mk-1");
    EXPECT_EQ(one.marker, "mk-1");
    Pick only;
    only.marker = "mk-1";
    EXPECT_EQ(one, only);
}

}  // namespace edit_snapshot_test
