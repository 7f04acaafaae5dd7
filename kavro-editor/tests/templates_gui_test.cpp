// Video templates as a user meets them: a project kept as a template from the editor's details panel, the
// templates page listing it, the filling window choosing files for its scenes, and the new project it makes.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/templates/page.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "kavro_text/live.h"
#include "support/dejavu_book.h"
#include "support/drive.h"

namespace fs = std::filesystem;
namespace json = kavro_core::json;
using namespace kavro_editor;
using namespace kavro_editor::app;
using Role = ui::a11y::Role;

namespace {

using support::ffmpeg;

class Templates : public support::AppFrames {
  protected:
    void SetUp() override {
        data = kavro_os::folders::fresh_temp_dir("kavro-templates");
        media = data / "media-in";
        fs::create_directories(media);
        clip = ffmpeg(media, "tone.mp4",
                      {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", "1.5", "-c:v", "libx264", "-pix_fmt",
                       "yuv420p"});
        red = ffmpeg(media, "red.png", {"-f", "lavfi", "-i", "color=c=red:size=360x640", "-frames:v", "1"});
        blue = ffmpeg(media, "blue.png", {"-f", "lavfi", "-i", "color=c=blue:size=360x640", "-frames:v", "1"});
    }
    void TearDown() override {
        app.reset();
        fs::remove_all(data);
    }

    void start(Dialogs dialogs) { start_on_store(data, std::move(dialogs)); }

    // A project of the clip and a picture, kept as a template from its details panel; back on the home page.
    std::string keep_a_template() {
        app->set_dialogs(Dialogs::canned({clip, red}, std::nullopt));
        click("choose files");
        step();
        EXPECT_NE(app->editor(), nullptr);
        if (app->editor() == nullptr) return {};
        const std::string name = app->editor()->doc.project.name;
        step();
        click("Save as template");
        EXPECT_TRUE(toasted("Saved as a template: " + name)) << ::testing::PrintToString(toast_texts());
        app->close_editor();
        step();
        return name;
    }

    fs::path data;
    fs::path media;
    fs::path clip;
    fs::path red;
    fs::path blue;
};

TEST_F(Templates, AKeptTemplateIsListedAndMakesAProjectFromChosenFiles) {
    start(Dialogs::canned({}, std::nullopt));
    const std::string name = keep_a_template();
    ASSERT_FALSE(name.empty());
    ASSERT_EQ(app->prefs().templates.size(), 1u);
    EXPECT_EQ(prefs::Prefs::load(data / "data").templates, app->prefs().templates) << "kept in the preferences file";
    const std::size_t projects_before = app->store().list().size();

    click("Templates");
    ASSERT_TRUE(std::holds_alternative<page::Templates>(app->page()));
    EXPECT_NE(node("Your templates \u00B7 1", Role::RadioButton), nullptr);
    EXPECT_NE(node("4:3 \u00B7 2 scenes \u00B7 0:05", Role::Label), nullptr)
        << "1.5 s clip and a 3 s picture: 4.5 s, to the nearest second";
    click("Use " + name);
    ASSERT_TRUE(app->templates_ui.filling.has_value());
    EXPECT_NE(node("Fill \u201c" + name + "\u201d", Role::Label), nullptr);
    EXPECT_NE(node("Scene 1 \u00B7 a clip \u00B7 1.5 s", Role::Label), nullptr);
    EXPECT_NE(node("Scene 2 \u00B7 a picture \u00B7 3.0 s", Role::Label), nullptr);
    const auto* make = node("Make the video", Role::Button);
    ASSERT_NE(make, nullptr);
    EXPECT_FALSE(make->enabled) << "nothing chosen yet";

    // One picture for the second scene: the first scene repeats it.
    app->set_dialogs(Dialogs::canned({data / "notes.txt", blue}, std::nullopt));
    click("Choose a file for scene 2");
    ASSERT_TRUE(app->templates_ui.filling);
    EXPECT_FALSE(app->templates_ui.filling->picks[0].has_value());
    EXPECT_EQ(app->templates_ui.filling->picks[1], blue);
    EXPECT_NE(node("blue.png", Role::Label), nullptr);
    click("Make the video");
    step();

    ASSERT_FALSE(app->templates_ui.filling.has_value()) << "the window closes";
    ASSERT_TRUE(std::holds_alternative<page::Project>(app->page())) << "the new project opens";
    ASSERT_NE(app->editor(), nullptr);
    EXPECT_EQ(app->store().list().size(), projects_before + 1);
    auto& state = *app->editor();
    const auto& items = state.doc.project.items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].shot().visual->kind, "image");
    EXPECT_EQ(items[1].shot().visual->kind, "image");
    EXPECT_NEAR(items[0].end, 1.5, 1e-9) << "a picture takes the whole scene";
    EXPECT_NEAR(items[1].end, 4.5, 1e-9);
    EXPECT_EQ(state.doc.frame(), "4:3") << "the template's frame, taken from the first clip of the kept project";
    EXPECT_FALSE(app->busy().has_value());
    const auto* bin = state.doc.project.extra.if_contains("bin");
    ASSERT_TRUE(bin != nullptr && bin->is_array());
    EXPECT_EQ(bin->as_array().size(), 1u) << "the picture is read once";
    EXPECT_EQ(state.undo(), "Made from the template \u201c" + name + "\u201d");
    EXPECT_TRUE(state.doc.project.items.empty()) << "one undo takes the whole fill back";
}

TEST_F(Templates, AChosenFileThatVanishedIsSaidOnceAndTheOtherFilesFillItsScene) {
    start(Dialogs::canned({}, std::nullopt));
    const std::string name = keep_a_template();
    ASSERT_FALSE(name.empty());
    click("Templates");
    click("Use " + name);
    const fs::path gone = media / "gone.png";
    fs::copy_file(red, gone);
    app->set_dialogs(Dialogs::canned({gone, blue, clip}, std::nullopt));
    click("Choose several\u2026");
    ASSERT_TRUE(app->templates_ui.filling);
    EXPECT_EQ(app->templates_ui.filling->picks, (std::vector<std::optional<fs::path>>{gone, blue}))
        << "the empty scenes take the files in order; the third is left over";
    fs::remove(gone);
    click("Make the video");
    step();

    ASSERT_NE(app->editor(), nullptr);
    std::size_t said = 0;
    for (const auto& t : toast_texts()) {
        if (t.find("gone.png") != std::string::npos) ++said;
    }
    EXPECT_EQ(said, 1u) << ::testing::PrintToString(toast_texts());
    const auto& items = app->editor()->doc.project.items;
    ASSERT_EQ(items.size(), 2u) << "the vanished file's scene repeats the other file";
    EXPECT_EQ(items[0].shot().visual->id, items[1].shot().visual->id);
}

TEST_F(Templates, TheFillingWindowClearsCancelsAndTheTemplateCanBeRemoved) {
    start(Dialogs::canned({}, std::nullopt));
    const std::string name = keep_a_template();
    ASSERT_FALSE(name.empty());
    click("Templates");
    click("Use " + name);
    app->set_dialogs(Dialogs::canned({red}, std::nullopt));
    click("Choose a file for scene 1");
    ASSERT_NE(node("Empty scene 1", Role::Button), nullptr);
    click("Empty scene 1");
    EXPECT_FALSE(app->templates_ui.filling->picks[0].has_value());
    EXPECT_EQ(node("Empty scene 1", Role::Button), nullptr) << "the clear button goes with the file";

    // While the window is open the page behind it does not react.
    const auto* remove = node("Remove the template " + name, Role::Button);
    ASSERT_NE(remove, nullptr);
    window.click(*this, remove->bounds.center_x(), remove->bounds.center_y());
    step();
    EXPECT_EQ(app->prefs().templates.size(), 1u);

    window.press_combo(*this, "Escape");
    step();
    EXPECT_FALSE(app->templates_ui.filling.has_value()) << "Escape closes without making anything";
    click("Remove the template " + name);
    EXPECT_TRUE(app->prefs().templates.empty());
    EXPECT_TRUE(prefs::Prefs::load(data / "data").templates.empty()) << "saved at once";
    EXPECT_NE(node("Your templates \u00B7 0", Role::RadioButton), nullptr);
}

TEST_F(Templates, AProjectWithoutPicturesOrClipsIsNotKept) {
    start(Dialogs::canned({}, std::nullopt));
    click("New empty project");
    ASSERT_NE(app->editor(), nullptr);
    step();
    EXPECT_EQ(node("Save as template", Role::Button), nullptr) << "offered only when there is a scene";
    app->save_as_template();
    EXPECT_TRUE(toasted("Only a video of your own with pictures or clips can be a template."));
    EXPECT_TRUE(app->prefs().templates.empty());
}

TEST(TemplateFiling, CardSizeAndFileNames) {
    const ui::Rect screen{0, 0, 1440, 940};
    EXPECT_EQ(templates::filling_card(screen, 12).height(), 586) << "at most eight rows show";
    EXPECT_EQ(templates::filling_card(screen, 3).width(), 560);
    EXPECT_EQ(templates::filling_card({0, 0, 500, 900}, 3).width(), 460);
    EXPECT_EQ(templates::file_name("/a/b/clip.mp4"), "clip.mp4");
    EXPECT_EQ(templates::file_name("/"), "");
    EXPECT_EQ(templates::file_name("a/.."), "");
    const std::string id = templates::new_template_id();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.rfind("tpl-", 0), 0u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 4), std::string::npos);
}

TEST(TemplateFiling, SeveralFillsOnlyEmptyScenesAndChooseTakesTheFirstMediaFile) {
    templates::VideoTemplate t;
    t.slots.resize(3);
    auto f = templates::Filling::of(t);
    f.picks[1] = "/m/kept.png";
    EXPECT_TRUE(templates::fill_several(f, {"/m/a.txt", "/m/a.png", "/m/b.mp4", "/m/c.jpg"}));
    EXPECT_EQ(f.picks, (std::vector<std::optional<fs::path>>{fs::path("/m/a.png"), fs::path("/m/kept.png"),
                                                             fs::path("/m/b.mp4")}));
    EXPECT_FALSE(templates::choose_for(f, 0, {"/m/notes.txt"})) << "no media file: nothing changes";
    EXPECT_TRUE(templates::choose_for(f, 0, {"/m/x.txt", "/m/first.webp", "/m/second.png"}));
    EXPECT_EQ(f.picks[0], fs::path("/m/first.webp"));
    EXPECT_FALSE(templates::choose_for(f, 7, {"/m/a.png"}));
    f.picks[2] = "/m//first.webp";
    EXPECT_EQ(templates::distinct_picks(f), (std::vector<fs::path>{"/m/first.webp", "/m/kept.png"}))
        << "the same path written twice is read once";
}

// The text world with the program's own templates, for the intros and endings tab.
class TextIntros : public Templates {
  protected:
    void SetUp() override {
        Templates::SetUp();
        kavro_text::live::install_graphic_reader();
        kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
            kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), {})));
    }
    void TearDown() override {
        Templates::TearDown();
        kavro_text::live::set_world(nullptr);
    }
};

TEST_F(TextIntros, AnIntroOrAnEndingMakesAVideoOfTheChosenFilesWithTheTemplateAtItsStartOrEnd) {
    start(Dialogs::canned({}, std::nullopt));
    click("Templates");
    click("Intros & endings \u00B7 4");
    EXPECT_EQ(app->templates_ui.tab, 1u);
    EXPECT_NE(node("Use Welcome", Role::Button), nullptr);
    EXPECT_NE(node("Use Thanks for watching", Role::Button), nullptr);

    // A choice without pictures or videos makes nothing.
    const std::size_t projects_before = app->store().list().size();
    app->set_dialogs(Dialogs::canned({data / "notes.txt"}, std::nullopt));
    click("Use Welcome");
    step();
    EXPECT_EQ(app->store().list().size(), projects_before);
    EXPECT_EQ(app->editor(), nullptr);

    struct Case {
        std::string_view name;
        double from;  // where the template's first layer starts in a video of two 3 s pictures
        double to;
    };
    const Case cases[] = {{"Welcome", 0, 3}, {"Thanks for watching", 2, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        click("Templates");
        app->set_dialogs(Dialogs::canned({red, data / "notes.txt", blue}, std::nullopt));
        click(fmt::format("Use {}", c.name));
        step();
        ASSERT_TRUE(std::holds_alternative<page::Project>(app->page())) << "the new project opens";
        ASSERT_NE(app->editor(), nullptr);
        auto& state = *app->editor();
        ASSERT_EQ(state.doc.project.items.size(), 2u) << "the pictures make the video";
        EXPECT_NEAR(state.doc.project.items.back().end, 6, 1e-9);
        ASSERT_FALSE(state.doc.overlays.empty());
        double first = 1e9, last = 0;
        for (const auto& o : state.doc.overlays) {
            first = std::min(first, o.start);
            last = std::max(last, o.end);
            EXPECT_EQ(o.group(), state.doc.overlays[0].group());
        }
        EXPECT_NEAR(first, c.from, 1e-9);
        EXPECT_NEAR(last, c.to, 1e-9);
        EXPECT_EQ(state.undo(), fmt::format("Added the {} template", c.name));
        EXPECT_TRUE(state.doc.overlays.empty()) << "one undo takes the template back";
        EXPECT_EQ(state.doc.project.items.size(), 2u) << "the pictures stay";
        app->close_editor();
        step();
    }
}

}  // namespace
