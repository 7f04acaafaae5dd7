// The editor's pages as a person reads them: hover texts beside the control they explain, inside the window and
// clear of it; names read whole, not cut; and no two looks that go by the same name.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/editor/colour/filters_tab.h"
#include "kavro_editor/services.h"
#include "kavro_qm/library.h"
#include "kavro_starter/install.h"
#include "kavro_text/live.h"
#include "library_watch.h"
#include "support/editor_gui.h"

namespace editor_layout_gui_test {
namespace {

using namespace kavro_editor;

class EditorLayout : public support::EditorGui {
  protected:
    EditorLayout() : EditorGui("kavro-editor-layout") {}

    void click(std::string_view label) {
        press(label, Role::Button);
        frames(3);
    }
    // The hover text's window shown this frame, or null.
    static const ImGuiWindow* shown_tip() {
        const ImGuiWindow* tip = nullptr;
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active) tip = w;
        }
        return tip;
    }
    // The editor on a one-cut project over a data folder holding the starter library, installed for drawing as the
    // program's start installs it.
    void open_fresh() {
        const auto library = data / "data" / "library";
        ASSERT_GT(kavro_starter::install(STARTER_LIBRARY, library).added, 0U);
        (void)library_watch::install(kavro_qm::library::read_item_folder(library));
        ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({""})));
    }
    void TearDown() override {
        EditorGui::TearDown();
        (void)library_watch::install({});
        kavro_text::live::set_world(nullptr);
    }
};

TEST_F(EditorLayout, AHoverTextNeverCoversItsControlAndStaysInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(open_fresh());
    struct Case {
        std::vector<std::string_view> path;  // the tabs clicked on the way
        std::string_view control;
        bool list_under = false;  // a list follows the control in its panel, which the tip leaves clear
    };
    for (const Case& c : {
             Case{{"Captions"}, "Import file\u2026", true},
             Case{{"Audio", "Yours"}, "Add a music file\u2026", true},
             Case{{}, "Light mode"},
         }) {
        SCOPED_TRACE(c.control);
        for (const auto tab : c.path) ASSERT_NO_FATAL_FAILURE(click(tab));
        const auto* n = node(c.control, Role::Button);
        ASSERT_NE(n, nullptr) << "no control " << c.control;
        const ui::Rect control = n->bounds;
        // Wherever the pointer stands on the control, the tip is in the same place, clear of it.
        for (const auto& [x, y] :
             {std::pair{control.min_x + 3, control.min_y + 3}, std::pair{control.center_x(), control.center_y()},
              std::pair{control.max_x - 3, control.max_y - 3}}) {
            window.move_pointer(x, y);
            frames(3);
            const ImGuiWindow* tip = shown_tip();
            ASSERT_NE(tip, nullptr) << "the control has its hover text";
            // Where the window's frame was drawn, not only where it says it is.
            const ImRect frame = tip->OuterRectClipped;
            const ui::Rect drawn{frame.Min.x, frame.Min.y, frame.Max.x, frame.Max.y};
            EXPECT_FALSE(drawn.overlaps(control)) << "the tip covers its control";
            if (c.list_under) {
                // What the panel shows below the control: its list's heading, rows or the words of an empty one.
                for (const auto& under : app->a11y().nodes()) {
                    if (under.bounds.min_y < control.max_y || under.bounds.max_x < control.min_x ||
                        under.bounds.min_x > control.max_x + 200 || under.bounds.min_y > control.max_y + 120) {
                        continue;
                    }
                    EXPECT_FALSE(drawn.overlaps(under.bounds)) << "the tip covers \"" << under.label << "\" under it";
                }
            }
            const ImVec2 screen = ImGui::GetIO().DisplaySize;
            EXPECT_GE(drawn.min_x, 0);
            EXPECT_GE(drawn.min_y, 0);
            EXPECT_LE(drawn.max_x, screen.x);
            EXPECT_LE(drawn.max_y, screen.y);
            const auto& told = app->gui().tip();
            ASSERT_TRUE(told.has_value());
            EXPECT_EQ(told->control, control) << "the tip is placed by the control under the pointer";
        }
    }
}

// A hover text explains what lies under the pointer: once the Settings sheet opens over the editor (from the menu or
// its key, the pointer still where it was), the History panel's heading under it keeps no tip drawn over the sheet.
TEST_F(EditorLayout, AHoverTextGoesWhenADialogOpensOverItsControl) {
    ASSERT_NO_FATAL_FAILURE(open_fresh());
    ASSERT_NO_FATAL_FAILURE(click("History"));
    const auto* heading = node("History", Role::Label);
    ASSERT_NE(heading, nullptr) << "the History panel shows";
    window.move_pointer(heading->bounds.center_x() + 40, heading->bounds.center_y());
    frames(3);
    ASSERT_NE(shown_tip(), nullptr) << "the heading explains the panel";
    ASSERT_TRUE(app->gui().tip().has_value());
    EXPECT_TRUE(app->gui().tip()->text.starts_with("Saved as you work.")) << app->gui().tip()->text;
    app->sheets().open_settings(account::EDITING_PAGE);
    frames(3);
    ASSERT_NE(node("Settings backdrop"), nullptr) << "the sheet is open";
    EXPECT_EQ(shown_tip(), nullptr) << "no tip of the panel under the sheet";
    EXPECT_FALSE(app->gui().tip().has_value());
}

// A disabled row of a clip's menu says why it is disabled when pointed at: the hint stands beside the menu, level with
// the row, and covers none of the menu's rows (above the row it once hid the row before it), wherever on the row the
// pointer stands. Once for a clip whose sound is off and once for a clip with sound played at 2x.
class DisabledMenuRow : public EditorLayout, public ::testing::WithParamInterface<std::string_view> {};

TEST_P(DisabledMenuRow, ItsHintCoversNoRowOfTheMenu) {
    const auto library = data / "data" / "library";
    ASSERT_GT(kavro_starter::install(STARTER_LIBRARY, library).added, 0U);
    (void)library_watch::install(kavro_qm::library::read_item_folder(library));
    ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({GetParam()})));
    const auto& last = *state->timeline_view.last;
    const float x = static_cast<float>(last.origin.first + 16 + 1 * state->zoom);
    const float y = static_cast<float>(last.origin.second + last.layout.main.top + last.layout.main.height / 2);
    window.move_pointer(x, y);
    frame();
    window.set_button(1, true);
    frame();
    window.set_button(1, false);
    frames(2);
    const auto* row = node("Separate audio", Role::Button);
    ASSERT_NE(row, nullptr) << "the clip's menu is open";
    const ui::Rect control = row->bounds;
    // The menu's rows: the buttons as wide as this one, in its column.
    std::vector<ui::Rect> rows;
    for (const auto& n : app->a11y().nodes()) {
        if (n.role == Role::Button && n.bounds.min_x == control.min_x && n.bounds.max_x == control.max_x) {
            rows.push_back(n.bounds);
        }
    }
    ASSERT_GE(rows.size(), 3U);
    // On the row's words and on its empty end alike: the words are part of the row, not a control of their own.
    for (const float at : {control.min_x + 30, control.center_x() + 40}) {
        SCOPED_TRACE(at);
        window.move_pointer(at, control.center_y());
        frames(3);
        const auto& told = app->gui().tip();
        ASSERT_TRUE(told.has_value()) << "the row says why it is disabled";
        EXPECT_EQ(told->control, control);
        const ImGuiWindow* tip = shown_tip();
        ASSERT_NE(tip, nullptr);
        const ImRect frame_rect = tip->OuterRectClipped;
        const ui::Rect drawn{frame_rect.Min.x, frame_rect.Min.y, frame_rect.Max.x, frame_rect.Max.y};
        for (const auto& r : rows) EXPECT_FALSE(drawn.overlaps(r)) << "the hint covers a row of the menu";
        const ImVec2 screen = ImGui::GetIO().DisplaySize;
        EXPECT_GE(drawn.min_x, 0);
        EXPECT_LE(drawn.max_x, screen.x);
        EXPECT_LE(std::abs(drawn.min_y - control.min_y), 1.0f) << "level with its row";
    }
}

INSTANTIATE_TEST_SUITE_P(EditorLayout, DisabledMenuRow,
                         ::testing::Values(std::string_view(""),
                                           std::string_view(R"(,"sound":{"volumeDb":0},"speed":2)")));

// A name cut short shows its start and an ellipsis ("Find and rep…") where its control's own name is longer: on each
// tab's side list every name is read whole.
TEST_F(EditorLayout, NoNameOnATabsSideListIsCutShort) {
    ASSERT_NO_FATAL_FAILURE(open_fresh());
    for (const std::string_view tab :
         {"Media", "Audio", "Text", "Stickers", "Effects", "Transitions", "Captions", "Filters", "Adjustment"}) {
        SCOPED_TRACE(tab);
        ASSERT_NO_FATAL_FAILURE(click(tab));
        const auto& nodes = app->a11y().nodes();
        for (const auto& shown : nodes) {
            const std::string_view text = shown.label;
            if (shown.role != Role::Label || !text.ends_with("\u2026")) continue;
            const std::string_view start = text.substr(0, text.size() - std::string_view("\u2026").size());
            for (const auto& control : nodes) {
                if (control.role == Role::Button && control.label != text && control.label.starts_with(start) &&
                    control.bounds.contains(shown.bounds.center_x(), shown.bounds.center_y())) {
                    ADD_FAILURE() << "\"" << control.label << "\" is shown as \"" << text << "\"";
                }
            }
        }
    }
}

// The Filters tab lists the built-in looks and the library's filters together: each look goes by a name of its own.
TEST_F(EditorLayout, EveryLookOfTheFiltersTabHasANameOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(open_fresh());
    ASSERT_NO_FATAL_FAILURE(click("Filters"));
    std::vector<editor::colour::LookItem> looks;
    ASSERT_TRUE(frames_until([&] {
        looks = editor::colour::look_items(state->filters_parts());
        return looks.size() > 13;
    })) << "the library's filters are listed";
    // "Teal & orange" and "teal and orange" read as one name.
    const auto read_as = [](std::string name) {
        for (std::size_t at = name.find(" & "); at != std::string::npos; at = name.find(" & "))
            name.replace(at, 3, " and ");
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    };
    std::set<std::string> names;
    for (const auto& look : looks) {
        EXPECT_TRUE(names.insert(read_as(look.name)).second)
            << look.name << " (" << look.id << ") is a second look of the name";
    }
}

}  // namespace
}  // namespace editor_layout_gui_test
