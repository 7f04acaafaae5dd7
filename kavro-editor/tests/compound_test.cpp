// Compound clips in the editor: grouping the pick, its refusals and names, taking apart, renaming, opening and
// closing, and a click on a cut of a closed compound clip.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "edit_fixture.h"
#include "kavro_core/compound.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/menus.h"
#include "support/editor_gui.h"

namespace compound_test {
namespace {

using namespace edit_fixture;
namespace ct = kavro_editor::editor::clip_tools;
namespace cc = kavro_core::compound;

// Six cuts of 2.5 s, the fifth a gap.
struct Compound : EditorTest {
    void SetUp() override {
        open(cuts({clips::cut(0, 2.5, "video"), clips::cut(2.5, 5, "video"), clips::cut(5, 7.5, "video"),
                   clips::cut(7.5, 10, "video"), clips::gap(10, 12.5), clips::cut(12.5, 15, "video")}));
    }
    void pick(std::vector<std::uint64_t> cuts) {
        state->editing.pick = {};
        state->editing.pick.cut = cuts.front();
        state->editing.pick.cut_set = {cuts.begin() + 1, cuts.end()};
    }
    [[nodiscard]] std::vector<cc::CompoundRun> runs() const { return cc::compound_runs(state->doc.project.items); }
    [[nodiscard]] std::string said() const { return state->messages.empty() ? "" : state->messages.back(); }
};

TEST_F(Compound, OnlyNeighbouringCutsWithoutAGapGroup) {
    const std::string refused =
        "Pick two or more clips next to each other on the main track (no gap, not in a compound clip already)";
    for (const auto& picked : std::vector<std::vector<std::uint64_t>>{{1, 2, 5}, {3, 4}, {2}, {2, 2}}) {
        SCOPED_TRACE(testing::PrintToString(picked));
        pick(picked);
        EXPECT_TRUE(ct::make_compound_from_pick(*state));
        EXPECT_EQ(said(), refused);
        EXPECT_EQ(steps(), 0U);
    }
    state->editing.pick = {};
    EXPECT_FALSE(ct::make_compound_from_pick(*state)) << "nothing picked";

    pick({1, 2, 3});
    ASSERT_TRUE(ct::make_compound_from_pick(*state));
    EXPECT_EQ(last_label(*state), "Made Compound clip 1");
    ASSERT_EQ(runs().size(), 1U);
    EXPECT_EQ(runs()[0].first, 1U);
    EXPECT_EQ(runs()[0].last, 3U);
    EXPECT_TRUE(runs()[0].id.starts_with("cc-") && runs()[0].id.size() == 11) << runs()[0].id;
    const auto picked = ct::compound_picked(*state, state->timeline_view.open_compound);
    ASSERT_TRUE(picked) << "the new compound clip is picked whole";
    EXPECT_EQ(picked->name, "Compound clip 1");
}

TEST_F(Compound, TakeApartRenameOpenAndClose) {
    pick({0, 1, 2});
    ASSERT_TRUE(ct::make_compound_from_pick(*state));
    const std::string id = runs()[0].id;

    // Renaming trims, keeps 80 characters, and refuses white space.
    EXPECT_FALSE(ct::rename_compound(*state, id, "   "));
    ASSERT_TRUE(ct::rename_compound(*state, id, "  " + std::string(100, 'n') + " "));
    EXPECT_EQ(runs()[0].name, std::string(80, 'n'));
    ASSERT_TRUE(ct::rename_compound(*state, id, " Intro "));
    EXPECT_EQ(last_label(*state), "Renamed Intro");

    // A click on one of its cuts picks the whole clip and moves the playhead to its start.
    state->seek(6);
    pick({5});
    EXPECT_TRUE(ct::pick_compound_cut(*state, state->timeline_view.open_compound, 1));
    EXPECT_EQ(state->editing.pick.cuts(), (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_DOUBLE_EQ(state->playhead, 0);
    EXPECT_FALSE(ct::pick_compound_cut(*state, state->timeline_view.open_compound, 3))
        << "a cut in no compound clip is an ordinary click";

    // Open: single cuts are picked and the clip is not picked whole; closing picks it whole again.
    ASSERT_TRUE(ct::open_compound_at(*state, state->timeline_view.open_compound, 1));
    EXPECT_EQ(state->timeline_view.open_compound, id);
    EXPECT_EQ(state->editing.pick.cuts(), std::vector<std::uint64_t>{1});
    EXPECT_FALSE(ct::pick_compound_cut(*state, state->timeline_view.open_compound, 2));
    pick({0, 1, 2});
    EXPECT_FALSE(ct::compound_picked(*state, state->timeline_view.open_compound))
        << "the open clip is edited as single cuts";
    ASSERT_TRUE(ct::close_compound(*state, state->timeline_view.open_compound));
    EXPECT_FALSE(state->timeline_view.open_compound);
    EXPECT_TRUE(ct::compound_picked(*state, state->timeline_view.open_compound));
    EXPECT_FALSE(ct::close_compound(*state, state->timeline_view.open_compound));

    // Taking apart with only the middle cut picked takes the whole clip apart, and closes it when open.
    ASSERT_TRUE(ct::open_compound_at(*state, state->timeline_view.open_compound, 1));
    ASSERT_TRUE(ct::ungroup_picked_compound(*state, state->timeline_view.open_compound));
    EXPECT_EQ(last_label(*state), "Took Intro apart");
    EXPECT_TRUE(runs().empty());
    EXPECT_FALSE(state->timeline_view.open_compound);

    // Undone to an open clip whose marks went with the undo: closing picks nothing.
    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(ct::open_compound_at(*state, state->timeline_view.open_compound, 0));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(state->undo());  // the two renames, then "Made Compound clip 1"
    ASSERT_TRUE(runs().empty());
    EXPECT_TRUE(ct::close_compound(*state, state->timeline_view.open_compound));
    EXPECT_TRUE(state->editing.pick.cuts().empty());
}

TEST_F(Compound, DefaultNamesFillTheFirstFreeNumberAndTheMenuRowsRun) {
    pick({0, 1});
    ASSERT_TRUE(ct::make_compound_from_pick(*state));
    pick({2, 3});
    ASSERT_TRUE(ct::make_compound_from_pick(*state));
    ASSERT_TRUE(ct::rename_compound(*state, runs()[1].id, "Compound clip 3"));
    // The menu's rows: take the first apart, then group again: the first free number, 1, is used again.
    pick({0});
    (void)menus::run(state->menu_parts(), {menus::MenuTarget::Kind::Cut, 0, {}}, "ungroupCompound:0");
    ASSERT_EQ(runs().size(), 1U);
    pick({0, 1});
    (void)menus::run(state->menu_parts(), {menus::MenuTarget::Kind::Cuts, 0, {}}, "makeCompound:0");
    EXPECT_EQ(last_label(*state), "Made Compound clip 1");
    (void)menus::run(state->menu_parts(), {menus::MenuTarget::Kind::Cut, 0, {}}, "openCompound:0");
    EXPECT_TRUE(state->timeline_view.open_compound);
    (void)menus::run(state->menu_parts(), {menus::MenuTarget::Kind::Cut, 0, {}}, "openCompound:0");
    EXPECT_FALSE(state->timeline_view.open_compound) << "the row closes the open clip";
}

// An open compound clip shows "Inside {name}" over the lanes; its Close picks the clip whole again, and a clip
// whose marks went with an undo loses its bar.
class CompoundGui : public support::EditorGui {
  protected:
    CompoundGui() : EditorGui("kavro-compound") {}
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({"", "", ""}))); }
};

// The layers over the grouped cuts are linked to them: grouping moves no cut, so they stay where they are.
TEST(CompoundLayers, GroupingAndTakingApartKeepTheLayersOverTheCuts) {
    auto state =
        editor_of(cuts({clips::cut(0, 2.5, "video"), clips::cut(2.5, 5, "video"), clips::cut(5, 7.5, "video")})
                      .with_layers({clips::layer("title", 0, 6, 7), clips::layer("sticker", 1, 3, 4, "sticker")}));
    ASSERT_TRUE(state->editing.linkage);
    const auto places = [&] {
        std::vector<std::tuple<std::string, double, double>> out;
        for (const auto& o : state->doc.overlays) out.emplace_back(o.id, o.start, o.end);
        return out;
    };
    const auto before = places();
    state->editing.pick = {};
    state->editing.pick.cut = 1;
    state->editing.pick.cut_set = {2};
    ASSERT_TRUE(ct::make_compound_from_pick(*state));
    ASSERT_EQ(cc::compound_runs(state->doc.project.items).size(), 1U);
    EXPECT_EQ(places(), before);
    ASSERT_TRUE(ct::ungroup_picked_compound(*state, state->timeline_view.open_compound));
    EXPECT_TRUE(cc::compound_runs(state->doc.project.items).empty());
    EXPECT_EQ(places(), before);
}

TEST_F(CompoundGui, TheBarOfAnOpenCompoundClipClosesIt) {
    state->editing.pick = {};
    state->editing.pick.cut = 0;
    state->editing.pick.cut_set = {1};
    ASSERT_TRUE(ct::make_compound_from_pick(*state));
    frames(2);
    EXPECT_EQ(node("Inside Compound clip 1"), nullptr) << "no bar while it is closed";
    ASSERT_TRUE(ct::open_compound_at(*state, state->timeline_view.open_compound, 1));
    frames(2);
    ASSERT_NE(node("Inside Compound clip 1"), nullptr);
    press("Close", Role::Button);
    frames(2);
    EXPECT_FALSE(state->timeline_view.open_compound);
    EXPECT_EQ(state->editing.pick.cuts(), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(node("Inside Compound clip 1"), nullptr);

    ASSERT_TRUE(ct::open_compound_at(*state, state->timeline_view.open_compound, 0));
    ASSERT_TRUE(state->undo());
    frames(2);
    EXPECT_FALSE(state->timeline_view.open_compound) << "its marks went: the bar closes it";
}

}  // namespace
}  // namespace compound_test
