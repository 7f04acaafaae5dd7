// The editor screen drawn over fake services, headless: what the screen asks of the program around it (leaving the
// project, the look, files dropped on it) reaches the services it was given, and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor_fixture.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/services.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"

namespace editor_services_test {

using namespace kavro_editor;
namespace fs = std::filesystem;
namespace json = kavro_core::json;

namespace {

// Records what the screen asks; the open project is a small fixture until the screen leaves it.
struct FakeHost final : editor::Toasts, editor::Preferences, editor::OpenProject {
    // The fixture text has to parse and validate, since both results are dereferenced on the way
    // to the state. The project is moved out of the validation result into the document, and the
    // state then belongs to this host until close() drops it.
    FakeHost() {
        auto doc = json::parse(editor_fixture::small_project("trip-1", "Trip"));
        auto valid = kavro_core::validate::validate(*doc);
        state = std::make_unique<editor::EditorState>(
            "trip-1", kavro_core::editor_doc::EditorDoc::make(valid->take_project(), "/tmp/trip-1"), true);
    }

    // Copies the text, because a string_view may not outlive the call; the flag is not recorded.
    void toast(std::string_view text, bool) override { toasts.emplace_back(text); }

    prefs::Prefs& prefs() override { return kept; }
    // Counts the request and writes nothing, so a test can tell one save from two.
    void save() override { ++saves; }
    // Hands back a callable that does nothing rather than an empty std::function, which would
    // throw when called.
    std::function<void()> writer() const override {
        return [] {};
    }

    // Null once close() has run, which is how the screen finds out that no project is open.
    editor::EditorState* editor() override { return state.get(); }
    // Destroys the state at once, so a pointer obtained from editor() earlier is dangling when
    // this returns.
    void close() override {
        ++closes;
        state.reset();
    }
    void import_dialog() override {}
    void import_folder() override {}
    void import_tree(const fs::path& folder) override { trees.push_back(folder); }
    // Keeps one entry per call, not per file, so a test can see that files dropped together arrive
    // together.
    void import(std::vector<fs::path> files, bool place) override { imports.emplace_back(std::move(files), place); }
    void replace_clip(const editor::details::Target&) override {}
    kavro_media::import::ReadFiles read_one(const fs::path&) override { return {}; }
    void save_as_template() override {}
    const fs::path& data_folder() const override { return data; }
    std::optional<ui::Rect>& left_panel() override { return left; }

    std::unique_ptr<editor::EditorState> state;
    prefs::Prefs kept;
    int saves = 0;
    int closes = 0;
    std::vector<std::string> toasts;
    std::vector<fs::path> trees;
    std::vector<std::pair<std::vector<fs::path>, bool>> imports;
    // A member because data_folder() returns a reference to it.
    fs::path data = "/tmp/kavro-no-data";
    std::optional<ui::Rect> left;
};

// Each frame draws the editor screen over the whole window with the fake services.
class EditorOverFakes : public ::testing::Test, public kavro_os::window::App {
  protected:
    // Matches the size of the headless window below, so the centre of a node or panel is also the
    // pointer position that hits it.
    static constexpr ui::Rect SCREEN{0, 0, 1440, 900};

    void frame(kavro_os::window::Context& ctx) override {
        gui.begin_frame(ctx);
        // Fonts go in once, on the first frame, after begin_frame and before anything is drawn
        // with them.
        if (!fonts_done) {
            fonts::install(gui);
            fonts_done = true;
        }
        const ui::Ui root = ui::begin_root(gui);
        editor::view::editor(services, root, SCREEN);
        ui::end_root();
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }

    // Clicks the middle of the last node with this label; fails the test when none was drawn.
    void click(std::string_view label) {
        // Searches the nodes of what has already been drawn, so a test has to run a frame before
        // it clicks. The loop has no early exit, which is what makes the last match win.
        const ui::a11y::Node* found = nullptr;
        for (const auto& n : gui.a11y().nodes()) {
            if (n.label == label) {
                found = &n;
            }
        }
        // A fatal assertion leaves this helper only; the calling test carries on with its next
        // line.
        ASSERT_NE(found, nullptr) << "no node \"" << label << "\"";
        window.click(*this, found->bounds.center_x(), found->bounds.center_y());
    }

    // Members are initialised in declaration order: the window comes before the gui built on it,
    // and the services come last because they are put together from the host, dialogs, sheets,
    // gui, network and cloud above.
    kavro_os::window::Headless window{1440, 900};
    ui::Gui gui{window};
    bool fonts_done = false;
    FakeHost host;
    editor::Dialogs dialogs = editor::Dialogs::canned({}, std::nullopt);
    std::unique_ptr<services::Sheets> sheets = services::no_sheets();
    editor::Network net{
        nullptr, std::make_shared<kavro_net::keys::KeyStore>(std::make_shared<kavro_net::store::MemoryStore>()),
        nullptr, {},
        nullptr, {},
        {},      nullptr};
    std::unique_ptr<services::Cloud> cloud = services::no_cloud();
    // The one host is passed three times, once for each interface it implements, so all its
    // counters and lists sit in one object.
    editor::Services services{host, dialogs, host, *sheets, host, gui, net, *cloud};
};

}  // namespace

TEST_F(EditorOverFakes, TheLookIsSwitchedAndSavedThroughThePreferences) {
    // The button names the look it switches to, so the starting look decides which label to click.
    // If night starts true, the test clicks "Light mode", expects false and one save, then clicks
    // "Night mode" and expects true and two saves.
    const bool night = host.kept.night;
    window.frame(*this);
    click(night ? "Light mode" : "Night mode");
    EXPECT_EQ(host.kept.night, !night);
    EXPECT_EQ(host.saves, 1);
    // Draws again after the switch, so that the nodes searched next carry the other label.
    window.frame(*this);
    click(night ? "Night mode" : "Light mode");
    EXPECT_EQ(host.kept.night, night);
    EXPECT_EQ(host.saves, 2);
    EXPECT_EQ(host.closes, 0);
}

TEST_F(EditorOverFakes, TheWayBackLeavesTheProjectAndNothingMoreIsDrawn) {
    window.frame(*this);
    click("Projects");
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(host.state, nullptr);
    window.frame(*this);  // with no project the screen paints only its background
    // Still one: drawing without a project must not ask to close a second time.
    EXPECT_EQ(host.closes, 1);
    EXPECT_TRUE(host.toasts.empty());
}

TEST_F(EditorOverFakes, DroppedFilesGoToTheOpenProjectWhereTheyWereDropped) {
    // A directory that exists on disk, while the file paths in the cases are plain strings that
    // nothing here creates.
    const kavro_os::folders::TempFolder folder("kavro-services-drop");
    window.frame(*this);
    // Worked out from the same screen rectangle and state as the drawn frame, so the panel
    // rectangles agree with what is on screen.
    const auto g = editor::view::frame(SCREEN, *host.state);
    struct Case {
        std::string name;
        ui::Rect over;
        std::vector<std::string> paths;
        std::size_t trees;
        std::optional<bool> place;  ///< how the files were imported; none when no files were
    };
    // Over the timeline files are expected with place true, over the player with place false. A
    // folder goes to import_tree instead and is left out of the file list.
    const std::vector<Case> cases = {
        {"a picture over the timeline", g.timeline, {"/tmp/a.png"}, 0, true},
        {"two clips over the player", g.player, {"/tmp/a.mp4", "/tmp/b.mp4"}, 0, false},
        {"a folder over the media panel", g.left, {folder.path().string()}, 1, std::nullopt},
        {"a folder and a file over the timeline", g.timeline, {folder.path().string(), "/tmp/c.png"}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is shared by the cases, so what the previous one recorded has to go first.
        host.trees.clear();
        host.imports.clear();
        // The drop itself carries no position; the pointer has to be over the panel beforehand.
        window.move_pointer(c.over.center_x(), c.over.center_y());
        window.drop_files(*this, c.paths);
        EXPECT_EQ(host.trees.size(), c.trees);
        if (c.trees > 0) {
            EXPECT_EQ(host.trees.front(), folder.path());
        }
        // One import call is expected however many files were dropped, and none for a folder
        // alone. Being fatal, it also guards the front() calls below.
        ASSERT_EQ(host.imports.size(), c.place ? 1u : 0u);
        if (c.place) {
            EXPECT_EQ(host.imports.front().second, *c.place);
            // Folders are not counted among the files: the last case drops two paths, one of them
            // a folder, so 2 - 1 = 1 file is imported.
            EXPECT_EQ(host.imports.front().first.size(), c.paths.size() - c.trees);
        }
    }
}

}  // namespace editor_services_test
