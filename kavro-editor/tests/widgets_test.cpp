#include <gtest/gtest.h>

#include <array>

#include "harness.h"
#include "kavro_editor/widgets.h"

using namespace kavro_editor;
using widgets::ButtonKind;
using widgets::Rect;

namespace {

struct WidgetScene : ::testing::Test {
    kavro_os::window::Headless window{800, 600};
    harness::Scene scene{window};
};

}  // namespace

TEST_F(WidgetScene, ButtonsAreClickedThroughTheAccessibilityRecord) {
    int saves = 0;
    int cancels = 0;
    scene.draw = [&](const ui::Ui& ui) {
        if (widgets::button(ui, scene.palette, Rect::xywh(20, 20, 120, 36), "Save", std::nullopt, ButtonKind::Primary,
                            false, true)
                .clicked) {
            ++saves;
        }
        if (widgets::button(ui, scene.palette, Rect::xywh(160, 20, 120, 36), "Cancel", "x", ButtonKind::Plain, true,
                            true)
                .clicked) {
            ++cancels;
        }
    };
    scene.step();
    const auto* save = scene.gui.a11y().find_label("Save", ui::a11y::Role::Button);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->enabled);
    EXPECT_EQ(save->bounds, Rect::xywh(20, 20, 120, 36));
    EXPECT_NE(scene.gui.a11y().find_label("Save", ui::a11y::Role::Label), nullptr) << "its painted text is readable";

    ASSERT_TRUE(scene.click(save->id));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(cancels, 0);
    ASSERT_TRUE(scene.click_label("Cancel"));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(saves, 1);
}

TEST_F(WidgetScene, DisabledButtonIsNotClickable) {
    int clicks = 0;
    scene.draw = [&](const ui::Ui& ui) {
        clicks += widgets::button(ui, scene.palette, Rect::xywh(20, 20, 120, 36), "Export", std::nullopt,
                                  ButtonKind::Primary, false, false)
                      .clicked;
    };
    scene.step();
    const auto* node = scene.gui.a11y().find_label("Export", ui::a11y::Role::Button);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->enabled);
    scene.click(node->id);
    EXPECT_EQ(clicks, 0);
}

TEST_F(WidgetScene, ButtonIdsFollowLabelAndPosition) {
    std::array<ui::Response, 3> r{};
    scene.draw = [&](const ui::Ui& ui) {
        r[0] = widgets::button(ui, scene.palette, Rect::xywh(10, 10, 80, 30), "Go", std::nullopt, ButtonKind::Plain,
                               false, true);
        r[1] = widgets::button(ui, scene.palette, Rect::xywh(10, 60, 80, 30), "Go", std::nullopt, ButtonKind::Plain,
                               false, true);
        r[2] = widgets::button(ui, scene.palette, Rect::xywh(10.4f, 10.7f, 80, 30), "Go", std::nullopt,
                               ButtonKind::Plain, false, true);
    };
    scene.step();
    EXPECT_NE(r[0].id, r[1].id) << "same label at another place";
    EXPECT_EQ(r[0].id, r[2].id) << "positions are truncated to whole points";
}

TEST_F(WidgetScene, PillsReportTheClickedIndexAndCheckedState) {
    std::size_t selected = 0;
    widgets::Pills last;
    const std::array<std::string_view, 3> labels{"Grid", "List", "Cards"};
    scene.draw = [&](const ui::Ui& ui) {
        last = widgets::pills(ui, scene.palette, labels, selected, "view", 10, 10);
        if (last.clicked) {
            selected = *last.clicked;
        }
    };
    scene.step();
    const auto* list = scene.gui.a11y().find_label("List", ui::a11y::Role::RadioButton);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->checked, std::optional<bool>(false));
    scene.click(list->id);
    EXPECT_EQ(selected, 1u);
    scene.step();
    EXPECT_EQ(scene.gui.a11y().find_label("List", ui::a11y::Role::RadioButton)->checked, std::optional<bool>(true));
    EXPECT_EQ(scene.gui.a11y().find_label("Grid", ui::a11y::Role::RadioButton)->checked, std::optional<bool>(false));
}

TEST_F(WidgetScene, OnePillTrackIsThirtyPointsWiderThanItsLabel) {
    widgets::Pills p;
    float label = 0;
    const std::array<std::string_view, 1> labels{"Only"};
    scene.draw = [&](const ui::Ui& ui) {
        p = widgets::pills(ui, scene.palette, labels, 0, "one", 0, 0);
        label = widgets::text_width(ui, "Only", fonts::jk(600, 12.5f));
    };
    scene.step();
    scene.step();  // fonts take effect from the second frame
    EXPECT_FLOAT_EQ(p.track.width(), label + 30);
    EXPECT_FLOAT_EQ(p.track.height(), 34);
}

TEST_F(WidgetScene, ChipsLinksAndIconButtonsAreNamedByWhatTheyShow) {
    int link_clicks = 0;
    int icon_clicks = 0;
    scene.draw = [&](const ui::Ui& ui) {
        widgets::chip(ui, scene.palette, Rect::xywh(10, 10, 140, 36), std::string_view("9:16"), "Vertical",
                      std::string_view("9:16"), true);
        widgets::chip(ui, scene.palette, Rect::xywh(10, 60, 140, 36), std::nullopt, "Any", std::nullopt, false);
        link_clicks += widgets::link(ui, scene.palette, widgets::LEFT_TOP, "Learn more", 10, 120, 13).clicked;
        icon_clicks +=
            widgets::icon_button(ui, scene.palette, Rect::xywh(200, 10, 36, 36), "settings", "Settings", false).clicked;
    };
    scene.step();
    const auto& tree = scene.gui.a11y();
    const auto* vertical = tree.find_label("Vertical 9:16", ui::a11y::Role::RadioButton);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->checked, std::optional<bool>(true));
    const auto* any = tree.find_label("Any", ui::a11y::Role::RadioButton);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->checked, std::optional<bool>(false));
    scene.click_label("Learn more");
    EXPECT_EQ(link_clicks, 1);
    scene.click_label("Settings");
    EXPECT_EQ(icon_clicks, 1);
}

TEST_F(WidgetScene, JobCutsToOneRowWithEllipsisOnlyWithAWidth) {
    widgets::Laid free;
    widgets::Laid cut;
    const std::string longer = "A rather long project name that will not fit";
    scene.draw = [&](const ui::Ui&) {
        free = widgets::layout(widgets::job(longer, fonts::jk(500, 13), ui::WHITE, 0, 0));
        cut = widgets::layout(widgets::job(longer, fonts::jk(500, 13), ui::WHITE, 120, 0));
    };
    scene.step();
    scene.step();
    EXPECT_EQ(free.shown, longer);
    EXPECT_GT(free.width, 120);
    ASSERT_TRUE(cut.shown.ends_with("\xE2\x80\xA6"));
    EXPECT_LT(cut.shown.size(), longer.size());
    EXPECT_LE(cut.width, 120.5f);
}

TEST(WidgetColours, LiftAndDisabledScaling) {
    EXPECT_EQ(widgets::lift(ui::Color{0x26, 0x26, 0x26, 255}), (ui::Color{40, 40, 40, 255}));
    EXPECT_EQ(widgets::lift(ui::Color{10, 250, 255, 100}), (ui::Color{14, 255, 255, 255}));
    EXPECT_EQ(ui::Color::hex(0xC9441C).times(0.45f), (ui::Color{90, 31, 13, 115}));
}

TEST(WidgetAnchor, PacksHorizontalLowVerticalHigh) {
    EXPECT_EQ((widgets::Anchor{widgets::HAlign::Right, widgets::VAlign::Center}.packed()), 0x0102);
    const auto a = widgets::Anchor::from(0x0201);
    EXPECT_EQ(a.h, widgets::HAlign::Center);
    EXPECT_EQ(a.v, widgets::VAlign::Bottom);
}
