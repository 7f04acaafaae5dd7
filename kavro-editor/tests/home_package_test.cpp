// Project packages from the home screen over the program's own project store: export from a card's menu, open
// from the new-project card, refusals of damaged packages and packages of the other edition. Dialogs answer from
// canned paths and jobs run inline, so every result arrives in the frame after the one that started it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "kavro_core/shelf.h"
#include "kavro_core/store.h"
#include "kavro_core/transfer.h"
#include "kavro_core/utc.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/headless.h"
#include "support/drive.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using namespace kavro_editor::app;
using Role = ui::a11y::Role;

namespace {

constexpr std::string_view OPEN_PACKAGE = "open a .kavro project";
constexpr std::string_view PICTURE = "\x89PNG\r\n\x1a\n not really a picture, but bytes to carry";

std::string read_all(const fs::path& file) { return kavro_os::read_all(file).value_or(std::string{}); }

void write_all(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every path below `root`, relative to it, hidden working folders included.
std::set<std::string> tree_of(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        out.insert(fs::relative(it->path(), root).string());
    }
    return out;
}

class Packages : public support::AppFrames {
  protected:
    void SetUp() override {
        base = kavro_os::folders::fresh_temp_dir("kavro-home-packages");
        projects = base / "projects";
        out = base / "out";
        fs::create_directories(projects);
        fs::create_directories(out);
    }
    void TearDown() override {
        app.reset();
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    void start() {
        app = std::make_unique<KavroApp>(Folders{base / "data", projects}, window, JobMode::Inline);
        first_frames();
    }
    std::size_t count(std::string_view label, Role role) {
        const auto& nodes = app->a11y().nodes();
        return static_cast<std::size_t>(std::count_if(
            nodes.begin(), nodes.end(), [&](const auto& n) { return n.label == label && n.role == role; }));
    }
    // Clicks without a further frame, so that what the click started is still showing.
    void press(std::string_view label) {
        const auto* n = node(label, Role::Button);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(*this, n->bounds.center_x(), n->bounds.center_y());
    }
    // Opens the package through the new-project card's link; the job's result is applied in the next frame.
    void open_package(const fs::path& package) {
        app->set_dialogs(Dialogs::canned({}, std::nullopt, package));
        press(OPEN_PACKAGE);
        EXPECT_NE(node("Opening the project file\u2026", Role::Label), nullptr) << "the status shows while it runs";
        step();
        // The import is done; the opened project's first saved version may still be written by its own job.
        EXPECT_EQ(app->busy(), std::nullopt);
    }

    fs::path base, projects, out;
};

}  // namespace

TEST_F(Packages, ExportFromTheCardMenuThenOpenTheFileBackAsASecondProject) {
    kavro_core::store::Store store(projects, kavro_core::utc::system_clock());
    const auto made = store.create_own_at("Beach day", "9:16", 30.0);
    ASSERT_TRUE(made) << made.error().message;
    ASSERT_TRUE(store.write_asset(made->id, "media/clip-1.png", PICTURE));
    start();
    ASSERT_EQ(app->home_projects().size(), 1u);

    // Export: the save dialog's canned folder gets the offered file name.
    app->set_dialogs(Dialogs::canned({}, out));
    right_click("Beach day");
    press("Export project\u2026");
    EXPECT_NE(node("Exporting Beach day\u2026", Role::Label), nullptr);
    step();
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"Beach day was exported."});
    EXPECT_FALSE(app->toasts()[0].flagged);
    const fs::path package = out / "Beach day.kavro";
    ASSERT_TRUE(fs::is_regular_file(package));
    EXPECT_EQ(tree_of(out), std::set<std::string>{"Beach day.kavro"}) << "no partial file is left beside it";

    // Open it back: the original still holds its id, so the copy gets a new one and the same name, and opens.
    const auto before = tree_of(projects);
    open_package(package);
    const auto* shown = std::get_if<page::Project>(&app->page());
    ASSERT_NE(shown, nullptr) << "the imported project opens";
    const std::string copy = shown->id;
    EXPECT_NE(copy, made->id);
    EXPECT_TRUE(copy.starts_with("beach-day-")) << copy;
    EXPECT_EQ(copy.size(), std::string("beach-day-").size() + 6) << copy;
    EXPECT_EQ(read_all(projects / copy / "media" / "clip-1.png"), PICTURE) << "media travel byte for byte";
    EXPECT_TRUE(std::none_of(before.begin(), before.end(), [&](const std::string& p) { return p.starts_with(copy); }));

    app->close_editor();
    step();
    ASSERT_EQ(app->home_projects().size(), 2u);
    EXPECT_EQ(app->home_projects()[0].name, "Beach day");
    EXPECT_EQ(app->home_projects()[1].name, "Beach day");
    EXPECT_EQ(count("Beach day", Role::Button), 2u) << "both cards are in the grid";
    const auto after = tree_of(projects);
    EXPECT_FALSE(
        std::any_of(after.begin(), after.end(), [](const std::string& p) { return p.starts_with(".import-"); }));
}

TEST_F(Packages, DamagedPackagesAreRefusedAndLeaveTheProjectsRootAsItWas) {
    kavro_core::store::Store store(projects, kavro_core::utc::system_clock());
    const auto made = store.create_own_at("Kept", "16:9", 30.0);
    ASSERT_TRUE(made);
    ASSERT_TRUE(store.write_asset(made->id, "media/clip-1.png", PICTURE));
    const fs::path good = out / "good.kavro";
    ASSERT_TRUE(kavro_core::transfer::export_project(projects / made->id, good));
    const std::string bytes = read_all(good);
    const auto data_at = bytes.find("not really a picture");
    ASSERT_NE(data_at, std::string::npos) << "pictures are stored uncompressed";

    std::string flipped = bytes;
    flipped[data_at] = static_cast<char>(flipped[data_at] ^ 0x20);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text.kavro", "just some words, no archive", "This file is not a Kavro project (it could not be read)."},
        {"empty.kavro", "", "This file is not a Kavro project (it could not be read)."},
        {"cut.kavro", bytes.substr(0, bytes.size() / 2), "This file is not a Kavro project (it could not be read)."},
        {"flipped.kavro", flipped, "This file is not a Kavro project (it is damaged)."},
    };
    start();
    const auto before = tree_of(projects);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_all(out / c.name, c.bytes);
        open_package(out / c.name);
        EXPECT_EQ(app->page(), Page(page::Home{}));
        ASSERT_FALSE(app->toasts().empty());
        EXPECT_EQ(app->toasts().back().text, fmt::format("That didn\u2019t work: {}", c.reason));
        EXPECT_TRUE(app->toasts().back().flagged);
        step();
        EXPECT_NE(node(app->toasts().back().text, Role::Label), nullptr) << "the refusal shows";
        EXPECT_EQ(tree_of(projects), before);
        EXPECT_EQ(app->home_projects().size(), 1u);
    }

    // A cancelled dialog (nothing canned) starts nothing.
    app->set_dialogs(Dialogs::canned({}, std::nullopt));
    press(OPEN_PACKAGE);
    EXPECT_EQ(app->busy(), std::nullopt);
    EXPECT_EQ(app->jobs().running(), 0u);
}

TEST_F(Packages, AProjectOfTheOtherEditionIsNotKept) {
    kavro_core::store::Store store(projects, kavro_core::utc::system_clock());
    const auto script = store.create("From a script");
    ASSERT_TRUE(script);
    const fs::path package = out / "script.kavro";
    ASSERT_TRUE(kavro_core::transfer::export_project(projects / script->id, package));
    fs::remove_all(projects / script->id);
    start();
    const auto before = tree_of(projects);

    open_package(package);
    EXPECT_EQ(app->page(), Page(page::Home{}));
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"This project was made in Kavro AI \u2014 open it there."});
    EXPECT_FALSE(app->toasts()[0].flagged);
    auto after = tree_of(projects);
    after.erase(".trash");  // the trash folder it passed through may stay, empty
    EXPECT_EQ(after, before) << "no folder is left behind";
    EXPECT_TRUE(app->trashed().empty());
    EXPECT_TRUE(kavro_core::shelf::Shelf(projects, kavro_core::utc::system_clock()).trash_list().empty())
        << "nor an entry in the trash";
}

TEST_F(Packages, AnExportThatCannotBeWrittenSaysWhy) {
    kavro_core::store::Store store(projects, kavro_core::utc::system_clock());
    ASSERT_TRUE(store.create_own_at("Trip", "1:1", 30.0));
    start();
    app->set_dialogs(Dialogs::canned({}, out / "no-such-folder"));
    right_click("Trip");
    press("Export project\u2026");
    step();
    ASSERT_EQ(app->toasts().size(), 1u);
    EXPECT_TRUE(app->toasts()[0].text.starts_with("That didn\u2019t work: The project could not be exported: "))
        << app->toasts()[0].text;
    EXPECT_TRUE(app->toasts()[0].flagged);
    EXPECT_FALSE(fs::exists(out / "no-such-folder"));
}
