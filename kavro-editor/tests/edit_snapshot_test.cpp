// The undoable state: snapshots, their shared lists, and the selection.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "kavro_editor/editor/edit/editing.h"

using namespace edit_fixture;
using edit::List;
using edit::Snapshot;

namespace {

kavro_core::json::Value json_of(std::string_view text) { return *kavro_core::json::parse(text); }

}  // namespace

TEST(EditSnapshot, CopiesStayApartAndCompareByValue) {
    Snapshot a;
    a.items = std::vector<Item>{clips::cut(0, 2), clips::cut(2, 4)};
    Snapshot b = a;
    EXPECT_TRUE(b.items.shares(a.items)) << "a copy shares its lists";
    EXPECT_EQ(a, b);

    std::vector<Item> cuts = b.items.take();
    cuts.pop_back();
    b.items = std::move(cuts);
    EXPECT_EQ(a.items->size(), 2u) << "changing the copy leaves the first alone";
    EXPECT_NE(a, b);

    Snapshot c;
    c.items = std::vector<Item>{clips::cut(0, 2), clips::cut(2, 4)};
    EXPECT_FALSE(c.items.shares(a.items));
    EXPECT_EQ(a, c) << "equal lists in other storage compare equal";

    List<Item> alone = std::vector<Item>{clips::cut(0, 1)};
    const Item* first = &(*alone)[0];
    EXPECT_TRUE(alone.alone());
    const std::vector<Item> taken = alone.take();
    EXPECT_EQ(&taken[0], first) << "a list nothing else shares is moved out, not copied";
    EXPECT_TRUE(alone->empty());
}

TEST(EditSnapshot, ALentListIsMovedOutOnceAndOnlyWhileLent) {
    std::vector<Item> document = {clips::cut(0, 1), clips::cut(1, 2)};
    List<Item> shared = document;
    List<Item> work = shared;
    auto loan = work.lend(document);
    List<Item> copy = work;
    const Item* lent = &document[0];

    std::vector<Item> first = work.take();
    EXPECT_TRUE(loan.used());
    EXPECT_EQ(&first[0], lent) << "the lent list is moved, not the shared one copied";
    EXPECT_EQ(shared->size(), 2u);
    std::vector<Item> second = copy.take();
    EXPECT_EQ(second.size(), 2u) << "a second take copies";
    EXPECT_NE(&second[0], lent);

    std::vector<Item> again = {clips::cut(0, 1)};
    List<Item> later = shared;
    auto closed = later.lend(again);
    closed.end();
    (void)later.take();
    EXPECT_FALSE(closed.used()) << "a loan that ended is not used";
    EXPECT_EQ(again.size(), 1u);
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
