/*
 * Calls Folders::resolve on a throwaway home directory and checks both the paths it returns and
 * what it moves on disk. A test starts from env(), overrides the fields it is about, lays out
 * folders or files under the home, then resolves for edition 0 or 1. Resolving is not a plain
 * lookup: it may migrate legacy folders, so whatever it should find must be created before the
 * call. The migration tests call it again on the same home to check what a later start does.
 */
#include "kavro_os/folders.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor_fixture.h"
#include "kavro_editor/app/folders.h"

namespace fs = std::filesystem;
using kavro_editor::app::FolderEnv;
using kavro_editor::app::Folders;

namespace {

struct Home : ::testing::Test {
    fs::path home = kavro_os::folders::fresh_temp_dir("kavro-folders-home");
    void SetUp() override {
        fs::remove_all(home);
        fs::create_directories(home);
    }
    void TearDown() override { fs::remove_all(home); }
    // Only the home is set here. A test that needs xdg_data_home, user_data or projects_root
    // assigns it on its own copy, so no real environment variable takes part.
    FolderEnv env() const { return {home.string(), std::nullopt, std::nullopt, std::nullopt}; }
    fs::path base() const { return home / ".local" / "share"; }
    fs::path docs() const { return home / "Documents"; }
};

}  // namespace

TEST_F(Home, DefaultsPerEdition) {
    // Each edition knows the other's projects folder, where a project restored from the account finds its files.
    EXPECT_EQ(Folders::resolve(env(), 0),
              (Folders{base() / "Kavro Editor", docs() / "Kavro Editor Projects", docs() / "Kavro AI Dev Projects"}));
    // Edition 1 gets the same two project folders as edition 0 in swapped order: its own comes
    // second and the other edition's third.
    EXPECT_EQ(Folders::resolve(env(), 1),
              (Folders{base() / "Kavro AI Dev", docs() / "Kavro AI Dev Projects", docs() / "Kavro Editor Projects"}));
    auto e = env();
    e.xdg_data_home = "/srv/xdg";
    EXPECT_EQ(Folders::resolve(e, 0).data, fs::path("/srv/xdg/Kavro Editor"));
    // xdg_data_home is still set on this copy, so only the projects path depends on the missing
    // home, and it becomes relative to the current directory.
    e.home.reset();
    EXPECT_EQ(Folders::resolve(e, 0).projects, fs::path("./Documents/Kavro Editor Projects"));
}

TEST_F(Home, VariablesAreUsedUnchangedAndStopMigration) {
    fs::create_directories(docs() / "Kavro Projects" / "a");
    auto e = env();
    e.user_data = "";
    const auto f = Folders::resolve(e, 0);
    EXPECT_EQ(f.data, fs::path(""));
    EXPECT_EQ(f.projects, docs() / "Kavro Editor Projects");
    EXPECT_TRUE(fs::exists(docs() / "Kavro Projects" / "a")) << "no migration with a variable set";

    e = env();
    e.projects_root = "/elsewhere";
    EXPECT_EQ(Folders::resolve(e, 0), (Folders{base() / "Kavro Editor", "/elsewhere"})) << "one folder for both";
}

TEST_F(Home, ProjectsRootFileIsTrimmedAndMustNameAFolder) {
    const auto data = home / "data";
    fs::create_directories(data);
    fs::create_directories(home / "chosen");
    auto e = env();
    e.user_data = data.string();
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before resolve reads it.
    std::ofstream(data / "projects-root.txt") << "   " << (home / "chosen").string() << "\n";
    EXPECT_EQ(Folders::resolve(e, 0).projects, home / "chosen");

    std::ofstream(data / "projects-root.txt") << (home / "missing").string();
    EXPECT_EQ(Folders::resolve(e, 0).projects, docs() / "Kavro Editor Projects");
    EXPECT_EQ(editor_fixture::read(data / "projects-root.txt"), (home / "missing").string())
        << "the file is left unchanged";

    // An unreadable file (a folder in its place) and an unreadable data folder fall back too.
    fs::remove(data / "projects-root.txt");
    fs::create_directories(data / "projects-root.txt");
    EXPECT_EQ(Folders::resolve(e, 0).projects, docs() / "Kavro Editor Projects");
    e.user_data = (home / "no" / "such" / "data").string();
    EXPECT_EQ(Folders::resolve(e, 0).projects, docs() / "Kavro Editor Projects");
}

TEST_F(Home, LegacyProjectsMoveWithoutOverwriting) {
    fs::create_directories(docs() / "Kavro Projects" / "a");
    fs::create_directories(docs() / "Kavro Projects" / "b");
    // Both sides hold "a" and only the legacy side holds "b", so the first call can move "b" but
    // must leave "a", which also keeps the legacy folder from being empty.
    fs::create_directories(docs() / "Kavro Editor Projects" / "a");
    (void)Folders::resolve(env(), 0);
    EXPECT_TRUE(fs::exists(docs() / "Kavro Editor Projects" / "b"));
    EXPECT_TRUE(fs::exists(docs() / "Kavro Projects" / "a")) << "a name the target has stays";
    fs::remove_all(docs() / "Kavro Editor Projects" / "a");
    (void)Folders::resolve(env(), 0);
    EXPECT_FALSE(fs::exists(docs() / "Kavro Projects")) << "the next start finishes and removes the empty folder";
}

TEST_F(Home, LegacyDataMovesOnceWithPathsRewritten) {
    const auto old_data = base() / "Kavro";
    const auto new_data = base() / "Kavro Editor";
    const auto old_projects = (docs() / "Kavro Projects").string();
    const auto new_projects = (docs() / "Kavro Editor Projects").string();
    fs::create_directories(old_data);
    std::ofstream(old_data / "kavro-editor.json")
        << "{\"exports\":[\"" << old_projects << "/out\",\"" << old_projects << "\"]}";
    std::ofstream(old_data / "projects-root.txt") << old_projects << "\n";
    std::ofstream(old_data / "mcp.sock") << "";
    (void)Folders::resolve(env(), 0);
    EXPECT_EQ(editor_fixture::read(new_data / "kavro-editor.json"),
              "{\"exports\":[\"" + new_projects + "/out\",\"" + new_projects + "\"]}");
    // The path is rewritten and the trailing newline is gone, so the comparison is exact.
    EXPECT_EQ(editor_fixture::read(new_data / "projects-root.txt"), new_projects);
    EXPECT_TRUE(fs::exists(old_data / "mcp.sock"));
    EXPECT_FALSE(fs::exists(new_data / "mcp.sock"));
    EXPECT_TRUE(fs::is_directory(old_data)) << "the legacy data folder itself stays";

    // With preferences already in the new folder the legacy folder is left alone.
    std::ofstream(old_data / "kavro-editor.json") << "{}";
    // This file shows whether a second migration ran: it would have moved away, as the first
    // call's files did.
    std::ofstream(old_data / "other") << "x";
    (void)Folders::resolve(env(), 0);
    EXPECT_TRUE(fs::exists(old_data / "other"));
}
