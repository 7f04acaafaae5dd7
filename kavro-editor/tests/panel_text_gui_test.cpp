// Text of the editor's left panel stays inside what holds it: notices wrap inside the panel, a tile's label inside
// its tile, a section's title beside its button rather than under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "support/drive.h"

namespace panel_text_gui_test {
namespace {

namespace fs = std::filesystem;
using kavro_editor::ui::Rect;

// Opens a small project in the editor and compares the rectangles of drawn nodes. A test changes
// the panel's state directly, draws frames, and only then looks the nodes up, because the nodes
// describe the last frame drawn.
class PanelText : public support::AppFrames {
  protected:
    void SetUp() override {
        data = kavro_os::folders::fresh_temp_dir("kavro-panel-text");
        editor_fixture::write_project(data / "projects", "trip-1", editor_fixture::small_project("trip-1", "Trip"));
        start_on_store(data);
        app->open("trip-1");
        step();
        step();
        // Borrowed from the application, which owns the editor; it must not be used once the
        // application has been reset.
        state = app->editor();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override {
        // The application is closed before the folder it works in is deleted.
        app.reset();
        fs::remove_all(data);
    }
    // Half a unit of slack on each side absorbs rounding: text that ends at 100.4 still counts as
    // inside a holder that ends at 100.
    static bool inside(const Rect& inner, const Rect& outer) {
        return inner.min_x >= outer.min_x - 0.5f && inner.max_x <= outer.max_x + 0.5f &&
               inner.min_y >= outer.min_y - 0.5f && inner.max_y <= outer.max_y + 0.5f;
    }
    // The comparisons are strict, so rectangles that only touch do not overlap: one ending at x 50
    // and one starting at x 50 are apart.
    static bool overlap(const Rect& a, const Rect& b) {
        return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
    }
    fs::path data;
    kavro_editor::editor::EditorState* state = nullptr;
};

}  // namespace

TEST_F(PanelText, NoticesAndTileLabelsStayInsideWhatHoldsThem) {
    // The adjustment tile's label is drawn as two lines with a node each, so each line is checked
    // against the same button, whose own label holds both words.
    const struct {
        const char* name;
        std::size_t tab;
        const char* text;
        const char* holder;  // a node the text lies inside; null: the left panel
    } cases[] = {
        {"stickers", 3, "The library's stickers show here once it is on this computer.", nullptr},
        {"effects", 4, "The library's effects show here once it is on this computer.", nullptr},
        {"adjustment tile, first line", 8, "Custom", "Custom adjustment"},
        {"adjustment tile, second line", 8, "adjustment", "Custom adjustment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state->left_tab = c.tab;
        step();
        step();
        // The lookup uses the full wording, so a notice cut short would not be found.
        const auto* text = node(c.text);
        ASSERT_NE(text, nullptr) << "the words are shown whole";
        ASSERT_TRUE(app->left_panel_rect);
        // The rectangle is copied, either from the panel or from the tile's button; the role keeps
        // a plain text of the same name from being taken for the tile.
        const Rect holder = c.holder == nullptr ? *app->left_panel_rect : node(c.holder, Role::Button)->bounds;
        EXPECT_TRUE(inside(text->bounds, holder))
            << text->bounds.min_x << "–" << text->bounds.max_x << " in " << holder.min_x << "–" << holder.max_x;
    }
}

TEST_F(PanelText, TheBrandKitsTitlesAreNotUnderTheirUploadButtons) {
    state->media_view = 4;
    step();
    step();
    for (const char* title : {"Logos and pictures", "Backgrounds", "Stickers", "Intros and outros", "Music"}) {
        SCOPED_TRACE(title);
        const auto* button = node(std::string("Upload ") + title, Role::Button);
        if (button == nullptr) continue;  // below the panel's fold
        const kavro_editor::ui::a11y::Node* head = nullptr;
        // A title such as "Stickers" can also stand elsewhere on the page. Only a node whose
        // vertical middle lies between the button's top and bottom is taken as that button's
        // title: for a button from 200 to 230, a middle of 215 fits and 40 does not.
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == title && n.bounds.center_y() > button->bounds.min_y &&
                n.bounds.center_y() < button->bounds.max_y) {
                head = &n;
            }
        }
        ASSERT_NE(head, nullptr) << "the title is on its button's row";
        // Both stand on the same row, so having no overlap means that the title ends before the
        // button starts, or the other way round.
        EXPECT_FALSE(overlap(head->bounds, button->bounds));
    }
}

}  // namespace panel_text_gui_test
