// The Text tab's shelves as a user meets them: the side navigation keeps each shelf's search, Effects and Styles
// show only their kind of look and narrow by search and category, a star keeps a look under Yours, a look tile
// restyles the picked title instead of previewing, the Default text box previews then adds, and a chart tile adds
// a chart at the playhead, each change one undo step.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <filesystem>

#include "editor_fixture.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_core/library.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/charts/edits.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/text/find_bar.h"
#include "kavro_editor/editor/text/shelves.h"
#include "kavro_text/live.h"
#include "kavro_text/model.h"
#include "support/dejavu_book.h"
#include "support/editor_gui.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

// Test fonts and a library of five looks: three effects (two glows, one retro) and two styles.
std::shared_ptr<const kavro_text::live::TextWorld> world_with_looks() {
    kavro_core::library::Library library;
    struct Look {
        std::string_view id, name, kind, group, colour;
    };
    constexpr Look LOOKS[] = {{"fx-neon", "Neon sign", "effect", "glow", "#22d3ee"},
                              {"fx-pink", "Pink glow", "effect", "glow", "#d63adf"},
                              {"fx-vhs", "Old tape", "effect", "retro", "#ffd23f"},
                              {"st-bold", "Bold white", "style", "basic", "#ffffff"},
                              {"st-red", "Red alert", "style", "basic", "#ff4d4d"}};
    for (const auto& l : LOOKS) {
        const std::string item =
            fmt::format(R"({{"kind":"text","name":"{}","group":"{}","appId":"{}","data":{{"kind":"{}",)"
                        R"("look":{{"fill":{{"kind":"solid","color":"{}"}}}}}}}})",
                        l.name, l.group, l.id, l.kind, l.colour);
        if (auto kept = kavro_core::library::kept_item_of(*kavro_core::json::parse(item))) {
            library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*kept)));
        }
    }
    return std::make_shared<const kavro_text::live::TextWorld>(
        kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), library));
}

class TextTabGui : public support::EditorGui {
  protected:
    TextTabGui() : EditorGui("kavro-text-tab", 1100) {}

    void SetUp() override {
        kavro_text::live::install_graphic_reader();
        kavro_text::live::set_world(world_with_looks());
        editor_fixture::write_project(data / "projects", "p1", editor_fixture::small_project("p1", "Shelves"));
        start_app(data / "data");
        ASSERT_NO_FATAL_FAILURE(open_p1());
        app->prefs().kept = "{}";
        state->seek(1);
        click("Text");
    }
    void TearDown() override {
        EditorGui::TearDown();
        kavro_text::live::set_world(nullptr);
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        press(label, role);
        frames(2);
    }
    // Shows shelf `name` through the side navigation: the button of that name in the column of "Text template"
    // (the left panel's own tabs and a title's page have an "Effects" too).
    void shelf(std::string_view name) {
        const auto* column = node("Text template", Role::Button);
        ASSERT_NE(column, nullptr);
        const ui::a11y::Node* found = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == name && n.role == Role::Button && std::abs(n.bounds.min_x - column->bounds.min_x) < 1) {
                found = &n;
            }
        }
        ASSERT_NE(found, nullptr) << "no shelf " << name;
        window.click(drive, found->bounds.center_x(), found->bounds.center_y());
        frames(2);
    }
    void search(std::string_view kind, std::string_view words) {
        click(fmt::format("Search {}", kind), Role::TextField);
        window.type_text(drive, words);
        frames(2);
    }
    bool shown(std::string_view label) { return node(label, Role::Button) != nullptr; }
    std::optional<std::string> look_of_title() const {
        for (const auto& o : state->doc.overlays) {
            if (const auto* recipe = kavro_core::edits::live_text::title_recipe(o)) {
                if (const auto g = kavro_text::model::glyphworks_graphic_of(*recipe)) return g->look_id;
            }
        }
        return std::nullopt;
    }
};

TEST_F(TextTabGui, ShelvesKeepTheirOwnSearchAndShowOnlyTheirKindOfLook) {
    shelf("Effects");
    EXPECT_EQ(state->text_ui.view, 2U);
    EXPECT_TRUE(shown("Neon sign"));
    EXPECT_TRUE(shown("Old tape"));
    EXPECT_FALSE(shown("Bold white")) << "styles are not effects";

    // A category chip narrows the shelf; search words narrow it further.
    click("Glow & Neon");
    EXPECT_FALSE(shown("Old tape"));
    EXPECT_TRUE(shown("Pink glow"));
    search("effect", "sign");
    EXPECT_TRUE(shown("Neon sign"));
    EXPECT_FALSE(shown("Pink glow"));

    // Another shelf has its own search, and the first keeps what was typed.
    shelf("Styles");
    EXPECT_TRUE(state->text_ui.search[3].empty());
    EXPECT_TRUE(shown("Bold white"));
    EXPECT_TRUE(shown("Red alert"));
    EXPECT_FALSE(shown("Neon sign"));
    search("style", "zzz");
    EXPECT_NE(node("Nothing matches"), nullptr);
    shelf("Effects");
    EXPECT_EQ(state->text_ui.search[2], "sign");
    EXPECT_EQ(state->text_ui.cat[2], "glow");
    EXPECT_TRUE(shown("Neon sign"));

    // A library chip that finds nothing says so.
    click("New");
    EXPECT_EQ(state->text_ui.order_chip[2], 1U);
    EXPECT_NE(node("Nothing matches"), nullptr) << "with search words";
    shelf("Styles");
    state->text_ui.search[3].clear();
    click("New");
    EXPECT_NE(node("Nothing new in the last 7 days."), nullptr);
}

TEST_F(TextTabGui, AStarredLookIsKeptUnderYoursAndItsStarThereLetsItGo) {
    shelf("Yours");
    EXPECT_NE(node("Saved presets and starred looks show here"), nullptr);
    shelf("Effects");
    click("Add Old tape to favourites");
    click("Add Neon sign to favourites");
    EXPECT_EQ(editor::favourites(state->text_ui.prefs), (std::vector<std::string>{"fx-neon", "fx-vhs"}));
    EXPECT_NE(node("Remove Neon sign from favourites"), nullptr) << "the star shows it is kept";

    // The Favourites chip follows the starring order.
    click("Favourites");
    const auto* neon = node("Neon sign", Role::Button);
    const auto* tape = node("Old tape", Role::Button);
    ASSERT_TRUE(neon != nullptr && tape != nullptr);
    EXPECT_LT(neon->bounds.min_x, tape->bounds.min_x) << "the newest star first";
    EXPECT_FALSE(shown("Pink glow"));

    shelf("Yours");
    EXPECT_NE(node("Favourites"), nullptr);
    EXPECT_TRUE(shown("Neon sign"));
    const std::size_t before = steps();
    click("Remove Neon sign from favourites");
    EXPECT_FALSE(shown("Neon sign")) << "unstarred, it leaves at once";
    EXPECT_TRUE(shown("Old tape"));
    EXPECT_EQ(steps(), before) << "stars are no project change";
    EXPECT_EQ(editor::favourites(state->text_ui.prefs), std::vector<std::string>{"fx-vhs"});
}

// The Default text box's hover text once stood next to the pointer, over the box's own name: it stands clear of the
// box (above it, where hover texts go), clear of the name and of the "+" badge, which the pointer reaches without
// the tip in the way.
TEST_F(TextTabGui, TheDefaultTextsHoverTextLeavesTheBoxInSight) {
    const auto* box = node("Default text", Role::Button);
    ASSERT_NE(box, nullptr);
    const ui::Rect card = box->bounds;
    for (const float y : {card.min_y + 8, card.center_y(), card.max_y - 8}) {
        SCOPED_TRACE(y);
        window.move_pointer(card.min_x + 30, y);
        frames(2);
        const ImGuiWindow* tip = nullptr;
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active) tip = w;
        }
        ASSERT_NE(tip, nullptr) << "the box has its hover text";
        EXPECT_TRUE(tip->Pos.y + tip->Size.y <= card.min_y || tip->Pos.y >= card.max_y)
            << "the tip stands clear of the box, not over it";
        EXPECT_NEAR(tip->Pos.x, card.min_x, 0.5f) << "aligned with the box, wherever the pointer is on it";
    }
}

TEST_F(TextTabGui, TheDefaultTextPreviewsThenAddsAndALookRestylesThePickedTitle) {
    click("Default text");
    ASSERT_TRUE(state->text_ui.demo);
    EXPECT_EQ(state->text_ui.demo->key, "default");
    EXPECT_TRUE(state->doc.overlays.empty()) << "a preview is no change";
    click("Default text");
    EXPECT_FALSE(state->text_ui.demo) << "a second click stops it";

    hover("Default text");
    one_step("Added a text on Overlay 1", [&] { click("Add Default text"); });
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    ASSERT_TRUE(state->editing.pick.overlay);

    // With the title picked, a look tile has no "+" and a click restyles the title at once.
    shelf("Effects");
    hover("Pink glow");
    EXPECT_FALSE(shown("Add Pink glow"));
    one_step("Changed a text", [&] { click("Pink glow"); });
    EXPECT_EQ(look_of_title(), std::optional<std::string>("fx-pink"));
    EXPECT_EQ(state->doc.overlays.size(), 1U);
    EXPECT_FALSE(state->text_ui.demo);

    // With nothing picked, a click previews and the "+" adds a second title in the look.
    state->editing.pick = {};
    frames(2);
    click("Neon sign");
    ASSERT_TRUE(state->text_ui.demo);
    EXPECT_EQ(state->text_ui.demo->key, "look:fx-neon");
    hover("Neon sign");
    one_step("Added a text on Overlay 2", [&] { click("Add Neon sign"); });
    EXPECT_FALSE(state->text_ui.demo);
    EXPECT_EQ(state->doc.overlays.size(), 2U);
}

TEST_F(TextTabGui, AChartTileAddsItsChartAtThePlayheadAndFindOpensTheBarAtTheTop) {
    shelf("Charts");
    for (const auto& c : editor::text::shelves::CHARTS) {
        EXPECT_TRUE(shown(fmt::format("Add {} at the playhead", editor::charts::type_name(c.kind)))) << c.kind;
    }
    one_step("Added Donut chart on Overlay 1", [&] { click("Add Donut chart at the playhead"); });
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    EXPECT_DOUBLE_EQ(state->doc.overlays[0].start, 1);

    const auto* tile = node("Add Bar chart at the playhead", Role::Button);
    ASSERT_NE(tile, nullptr);
    const float top = tile->bounds.min_y;
    click("Find and replace");
    EXPECT_TRUE(state->text_ui.find_open);
    ASSERT_NE(node("Find", Role::TextField), nullptr);
    EXPECT_NEAR(node("Add Bar chart at the playhead", Role::Button)->bounds.min_y - top,
                editor::text::find::OPEN_HEIGHT, 0.5)
        << "the shelf moves down under the bar";
    click("Find and replace");
    EXPECT_FALSE(state->text_ui.find_open) << "a second click closes it";
    EXPECT_EQ(node("Find", Role::TextField), nullptr);
}

// Looks put on a title are this computer's uses: the Used by me chip lists them and leaves the others out, and the
// record is kept in the data folder.
TEST_F(TextTabGui, UsedByMeListsTheLooksPutOnTitlesHere) {
    shelf("Effects");
    click("Used by me");
    EXPECT_FALSE(shown("Pink glow"));
    EXPECT_FALSE(shown("Neon sign"));
    click("All");
    shelf("Add text");
    hover("Default text");
    click("Add Default text");
    ASSERT_TRUE(state->editing.pick.overlay);
    shelf("Effects");
    one_step("Changed a text", [&] { click("Pink glow"); });
    one_step("Changed a text", [&] { click("Old tape"); });
    click("Used by me");
    EXPECT_TRUE(shown("Pink glow"));
    EXPECT_TRUE(shown("Old tape"));
    EXPECT_FALSE(shown("Neon sign")) << "never used here";
    const auto record = kavro_os::read_all(state->library.uses_file);
    ASSERT_TRUE(record);
    EXPECT_NE(record->find("fx-pink"), std::string::npos);
    EXPECT_NE(record->find("fx-vhs"), std::string::npos);
}

}  // namespace
