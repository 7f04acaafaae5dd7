// The paste-attributes dialog: the tree of groups its rows make from the offered attributes, the card's height,
// and, in the whole editor, copying one cut's attributes and pasting only some of them onto two others.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "editor_fixture.h"
#include "kavro_core/adjust.h"
#include "kavro_core/looks.h"
#include "kavro_editor/editor/attr_dialog.h"
#include "support/editor_gui.h"

namespace attr_dialog_test {
namespace {

namespace fs = std::filesystem;
namespace ad = kavro_editor::editor::attr_dialog;
using Keys = std::vector<std::string_view>;

// The expected rows are written as depth, label and keys: 0 is a group, 1 a heading, 2 an item. A
// group carries the keys of all its items, a heading carries none. For "denoise" and "volume" the
// Audio group lists volume first, because the tree sets the order and not the offer.
TEST(AttrDialogRows, GroupsHeadingsAndItemsOfWhatIsOffered) {
    struct Case {
        std::string_view name;
        Keys offered;
        std::vector<ad::Row> rows;
    };
    const Case cases[] = {
        {"sound only: only the Audio group and its sub-groups that have keys",
         {"denoise", "volume"},
         {{0, "Audio", {"volume", "denoise"}},
          {1, "Basic", {}},
          {2, "Volume", {"volume"}},
          {1, "Enhance", {}},
          {2, "Reduce noise", {"denoise"}}}},
        {"speed: three rows", {"speed"}, {{0, "Speed", {"speed"}}, {1, "Speed", {}}, {2, "Speed", {"speed"}}}},
        {"groups in the tree's order, whatever the offer's",
         {"textStyle", "opacity", "hsl"},
         {{0, "Video", {"opacity"}},
          {1, "Basic", {}},
          {2, "Opacity", {"opacity"}},
          {0, "Adjustment", {"hsl"}},
          {1, "Advanced", {}},
          {2, "HSL", {"hsl"}},
          {0, "Text", {"textStyle"}},
          {1, "Basic", {}},
          {2, "Style", {"textStyle"}}}},
        {"unknown keys and nothing offered", {"sparkle"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ad::rows(c.offered), c.rows);
    }
    // 120, 26 a group or item row, 22 a heading, 64 with keyframes; never taller than the screen less 28.
    const auto speed = ad::rows(Keys{"speed"});
    // One group, one heading and one item give 120 + 26 + 22 + 26 = 194, well under the limit of
    // 900 - 28 = 872.
    EXPECT_FLOAT_EQ(ad::height(speed, false, 900), 120 + 26 + 22 + 26);
    EXPECT_FLOAT_EQ(ad::height(speed, true, 900), 120 + 26 + 22 + 26 + 64);
    // The rows with keyframes need 258, but a screen of 200 leaves 200 - 28 = 172, so the limit
    // decides.
    EXPECT_FLOAT_EQ(ad::height(speed, true, 200), 172);
}

class AttrDialogGui : public support::EditorGui {
  protected:
    AttrDialogGui() : EditorGui("kavro-attr-dialog") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            open_with_clip(support::clip_project({R"(,"opacity":0.5,"adjust":{"exposure":30})", "", ""})));
        // The copy command works on the picked cut, so the pick must be on cut 0 here and may move
        // to the targets only after the copy.
        state->editing.pick.cut = 0;
        ASSERT_TRUE(state->command_table.run(*state, "copyAttrs").has_value());
        state->editing.pick.cut = 1;
        // The targets are the picked cut 1 together with the set holding cut 2, which makes the "2
        // clips" in the name of the undo step.
        state->editing.pick.cut_set = {2};
        frames(2);
    }
    // The frames after the press let the dialog react and be drawn again, so that a following node
    // lookup sees the new state.
    void click(std::string_view label, Role role) {
        press(label, role);
        frames(2);
    }
    [[nodiscard]] const kavro_core::json::Kept& kept(std::size_t i) const { return state->doc.project.items[i].extra; }
    // The index is dereferenced without a check, so the name has to be one the adjust table knows.
    [[nodiscard]] double exposure(std::size_t i) const {
        const auto a = kavro_core::adjust::adjust_of(kept(i));
        return a.values[*kavro_core::adjust::index("exposure")];
    }
};

TEST_F(AttrDialogGui, OnlyTheTickedGroupIsPastedOntoTheOtherCutsAsOneStep) {
    // Running the command only opens the dialog. The project changes when Paste is pressed.
    ASSERT_TRUE(state->command_table.run(*state, "pasteAttrs").has_value());
    frames(2);
    ASSERT_TRUE(state->attr_paste) << "the dialog opens";
    for (const char* row : {"Video", "Opacity", "Adjustment", "Adjust"}) {
        // The node is looked up again for each row and after each change, since its ticks describe
        // the frame that was last drawn.
        const auto* n = node(row, Role::CheckBox);
        ASSERT_NE(n, nullptr) << row;
        EXPECT_EQ(n->checked, std::optional<bool>(true)) << row << ": everything offered starts ticked";
    }
    EXPECT_EQ(node("Keyframe timing"), nullptr) << "nothing copied holds keyframes";

    // Escape closes it and changes nothing.
    window.press_combo(drive, "Escape");
    frames(2);
    EXPECT_FALSE(state->attr_paste);
    // Neither opening nor cancelling may leave an undo step, and the count of 0 also shows that
    // the copy in the set-up made none.
    EXPECT_EQ(steps(), 0U);

    // The dialog is opened afresh after Escape, and the copied attributes must still be there to
    // offer.
    ASSERT_TRUE(state->command_table.run(*state, "pasteAttrs").has_value());
    frames(2);
    // Unticking the group has to reach its item too: Opacity goes off with Video, while Adjustment
    // stays ticked and is the only group left to paste.
    click("Video", Role::CheckBox);
    frame();
    ASSERT_NE(node("Opacity", Role::CheckBox), nullptr);
    EXPECT_EQ(node("Opacity", Role::CheckBox)->checked, std::optional<bool>(false))
        << "unticking a group unticks its attributes";
    // Both cuts must change within a single undo step, so one undo takes the whole paste back.
    one_step("Paste attributes onto 2 clips", [&] { click("Paste", Role::Button); });
    EXPECT_FALSE(state->attr_paste);
    for (const std::size_t i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(exposure(i), 30) << "the Adjustment group was pasted";
        // A cut without an opacity of its own reads as 1. Had the Video group been pasted, this
        // would be the copied 0.5.
        EXPECT_EQ(kavro_core::looks::opacity_of(kept(i)), 1) << "the Video group was not";
    }
}

}  // namespace
}  // namespace attr_dialog_test
