// The side navigation and the editor's buttons, drawn headlessly and clicked through the accessibility record.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "harness.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/view.h"

namespace editor_widgets_test {

using namespace kavro_editor;
using namespace kavro_editor::editor;

namespace {

struct EditorWidgets : ::testing::Test {
    kavro_os::window::Headless window{800, 600};
    harness::Scene scene{window};
    tokens::Ed ed = tokens::Ed::of(true);
};

}  // namespace

TEST_F(EditorWidgets, IndexedNavigationReportsTheClickedPosition) {
    std::vector<std::string> labels;
    for (int i = 0; i < 12; ++i) {
        labels.push_back(fmt::format("Category {}", i + 1));
    }
    std::optional<std::size_t> clicked;
    ui::Rect nav;
    scene.draw = [&](const ui::Ui& ui) {
        const auto got = side_nav::indexed(ui, ed, {20, 10, 420, 590}, labels, 3, "test");
        nav = got.nav;
        if (got.clicked) {
            clicked = got.clicked;
        }
    };
    scene.step();
    EXPECT_EQ(nav, (ui::Rect{20, 10, 132, 590}));
    const auto* row = scene.gui.a11y().find_label("Category 11", ui::a11y::Role::Button);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->bounds, (ui::Rect{26, 16 + 10 * 30, 126, 16 + 10 * 30 + 28})) << "rows of 28 at a pitch of 30";
    ASSERT_TRUE(scene.click(row->id));
    EXPECT_EQ(clicked, 10u);
}

TEST_F(EditorWidgets, SubItemsAreIndentedAndAnEmptyListClicksNothing) {
    const side_nav::Item items[] = {
        side_nav::Item::view("library", "Library"),
        {"shelf:1", "A very long shelf name that cannot fit", {}, side_nav::Chevron::None, true},
    };
    const std::string selected[] = {"library", "shelf:1"};
    std::optional<std::string> clicked;
    bool empty_clicked = false;
    scene.draw = [&](const ui::Ui& ui) {
        if (auto got = side_nav::nav(ui, ed, {0, 0, 400, 300}, items, selected, "shelves").clicked) {
            clicked = got;
        }
        empty_clicked |= side_nav::nav(ui, ed, {400, 0, 800, 300}, {}, {}, "none").clicked.has_value();
    };
    scene.step();
    const auto* sub = scene.gui.a11y().find_label("A very long shelf name that cannot fit", ui::a11y::Role::Button);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->bounds.min_x, 20) << "sub-items are indented by 14";
    EXPECT_EQ(sub->bounds.width(), 86);
    bool cut = false;
    for (const auto& n : scene.gui.a11y().nodes()) {
        cut |= n.role == ui::a11y::Role::Label && n.label.ends_with("\u2026");
    }
    EXPECT_TRUE(cut) << "a long label is cut with an ellipsis";
    ASSERT_TRUE(scene.click(sub->id));
    EXPECT_EQ(clicked, "shelf:1");
    EXPECT_FALSE(empty_clicked);
}

TEST_F(EditorWidgets, ButtonsNameThemselvesAndDisabledIconsDoNotClick) {
    int plain = 0;
    int primary = 0;
    int icon = 0;
    scene.draw = [&](const ui::Ui& ui) {
        plain += view::btn(ui, ed, {10, 10, 50, 36}, "", "plus", "add-clip").clicked;
        primary += view::btn_primary_named(ui, ed, {60, 10, 200, 36}, "Export", "Export the video", "upload", "export")
                       .clicked;
        icon += view::icon_btn(ui, ed, {210, 10, 236, 36}, "undo-2", "Undo", ed.text, 16, false).clicked;
    };
    scene.step();
    ASSERT_TRUE(scene.click_label("add-clip")) << "an empty label names the button by its name";
    EXPECT_EQ(plain, 1);
    ASSERT_TRUE(scene.click_label("Export the video"));
    EXPECT_EQ(primary, 1);
    const auto* undo = scene.gui.a11y().find_label("Undo", ui::a11y::Role::Button);
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->enabled);
    scene.click(undo->id);
    EXPECT_EQ(icon, 0);
}

}  // namespace editor_widgets_test
