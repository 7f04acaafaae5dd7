// Joining the beta channel: the names and folders of a project backup, the backup run itself, and the beta window
// drawn by the application from the About page's switch (its jobs run inline).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/updates/beta.h"
#include "kavro_editor/updates/front.h"
#include "kavro_os/temp_folder.h"
#include "support/app_on_project.h"

using namespace kavro_editor;
namespace beta = kavro_editor::updates::beta;
namespace fs = std::filesystem;

namespace {
// Fills in a result by hand, so that the sentences of result_line can be checked without running a
// backup.
beta::Backup backup(const char* folder, std::vector<std::string> failed, std::size_t saved, bool stopped) {
    beta::Backup b;
    b.folder = folder;
    b.failed = std::move(failed);
    b.saved = saved;
    b.stopped = stopped;
    return b;
}
}  // namespace

TEST(BetaBackupNames, PackageNamesAreCleanedAndKeptApartIgnoringCase) {
    struct Case {
        const char* name;
        const char* want;
    };
    // The order of the rows matters, since each name is cleaned against those taken by the rows
    // above it. "TRIP" gets (3) because "Trip" and "trip (2)" already differ from it only by case.
    // " . " loses its spaces and dots, falls back to "Project" like the empty name before it, and
    // so becomes "Project (2)".
    const Case cases[] = {
        {"Trip", "Trip.kavro"},
        {"trip", "trip (2).kavro"},
        {"TRIP", "TRIP (3).kavro"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j.kavro"},
        {"  ..Holiday..  ", "Holiday.kavro"},
        {"tab\there", "tab-here.kavro"},
        {"", "Project.kavro"},
        {" . ", "Project (2).kavro"},
        {"Café \u00E9t\u00E9", "Café \u00E9t\u00E9.kavro"},
        {"C1\u0085end", "C1-end.kavro"},
    };
    // One list is shared by all rows; file_name both reads it and adds to it, which is how a later
    // row learns what is taken.
    std::vector<std::string> used;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(beta::file_name(c.name, used), c.want);
    }
    // Each call must record exactly one name, numbered or not, or a later project could be given a
    // name already in use.
    EXPECT_EQ(used.size(), std::size(cases));
}

TEST(BetaBackupNames, FoldersSizesAndSentences) {
    kavro_os::folders::TempFolder home{"kavro-beta-home"};
    const fs::path base = home.path();
    EXPECT_EQ(beta::backup_folder(base, "2026-03-01"), base / "Kavro backup 2026-03-01");
    fs::create_directories(base / "Kavro backup 2026-03-01");
    // Whatever holds the name counts as taken, not just a folder: the plain name is a folder and
    // (2) is a file, so the next free one is (3).
    std::ofstream(base / "Kavro backup 2026-03-01 (2)") << "a file is in the way too";
    EXPECT_EQ(beta::backup_folder(base, "2026-03-01"), base / "Kavro backup 2026-03-01 (3)");

    // Sizes are in decimal units and whole megabytes round up, so a single byte already reads 1 MB
    // and only zero reads 0 MB. The unit is picked before rounding: 999,999,999 bytes is still
    // under a gigabyte and reads 1000 MB.
    EXPECT_EQ(beta::size_text(0), "0 MB");
    EXPECT_EQ(beta::size_text(1), "1 MB");
    EXPECT_EQ(beta::size_text(1'000'000), "1 MB");
    EXPECT_EQ(beta::size_text(999'999'999), "1000 MB");
    EXPECT_EQ(beta::size_text(2'500'000'000), "2.5 GB");
    // Room is asked for beyond the projects' own size: 100 MB of projects passes with exactly 150
    // MB free and is refused with one byte less. The sentence rounds that 149,999,999 up, hence
    // its "150 MB is free".
    EXPECT_FALSE(beta::room_error(100'000'000, 150'000'000));
    EXPECT_EQ(beta::room_error(100'000'000, 149'999'999),
              "There isn\u2019t enough room there: the projects need 100 MB, 150 MB is free. Choose another place.");

    // HOME belongs to the whole process, so it is put back at the end for the tests that run after
    // this one. Its text is copied first, because setenv may invalidate the pointer getenv
    // returned.
    const char* old_home = std::getenv("HOME");
    const std::string kept = old_home ? old_home : "";
    setenv("HOME", base.c_str(), 1);
    EXPECT_EQ(beta::desktop(), base) << "no Desktop folder: the home";
    fs::create_directories(base / "Desktop");
    EXPECT_EQ(beta::desktop(), base / "Desktop");
    EXPECT_EQ(beta::shown_path(base / "Desktop" / "Kavro backup 2026-03-01"), "Desktop \u203A Kavro backup 2026-03-01");
    // Only paths below the home are shortened; others are shown as they are.
    EXPECT_EQ(beta::shown_path("/elsewhere/x"), "/elsewhere/x");
    EXPECT_EQ(beta::shown_path(base), base.string()) << "the home itself is not inside it";
    if (old_home) {
        setenv("HOME", kept.c_str(), 1);
    } else {
        unsetenv("HOME");
    }

    // The count picks "project" or "projects", failures follow by name in a second sentence, and a
    // stopped run puts "Stopped" in front of what it did save.
    EXPECT_EQ(beta::result_line(backup("/b", {}, 3, false)), "3 projects saved in /b");
    EXPECT_EQ(beta::result_line(backup("/b", {"Trip", "Old"}, 1, false)),
              "1 project saved in /b. Not saved: Trip, Old.");
    EXPECT_EQ(beta::result_line(backup("/b", {}, 2, true)), "Stopped \u2014 2 projects saved in /b");
}

// The backup target is a temporary folder of its own, so a test can check that nothing was written
// to it.
struct BetaChannel : support::AppOnProject {
    kavro_os::folders::TempFolder target{"kavro-beta-target"};
    const ui::a11y::Node* node(std::string_view label) { return support::last_node(app->a11y(), label); }
    // Clicks the middle of the labelled node and draws a frame, so the next lookup sees the
    // result. A failed ASSERT here ends only this helper, not the test that called it.
    void click(std::string_view label) {
        const auto* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    // The cast is to a reference, so it throws std::bad_cast if the application holds another kind
    // of updates object.
    updates::Updates& front() { return dynamic_cast<updates::Updates&>(app->updates()); }
};

TEST_F(BetaChannel, BackUpRunWritesEveryProjectAndNamesThoseItCouldNot) {
    // A second project with the title "Trip" forces a numbered package name, and an empty folder
    // stands for a project that can't be packed.
    editor_fixture::write_project(projects, "trip-2", editor_fixture::small_project("trip-2", "Trip"));
    fs::create_directories(projects / "broken");
    // The broken project sits in the middle, so the package of the last one proves that a failure
    // doesn't end the run.
    beta::Projects list{{projects / "trip-1", "Trip"}, {projects / "broken", "Broken"}, {projects / "trip-2", "Trip"}};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    const beta::Backup made = beta::back_up(list, target.path() / "Kavro backup", done, stop);
    EXPECT_EQ(made.saved, 2u);
    EXPECT_EQ(made.failed, std::vector<std::string>{"Broken"});
    // The progress counter includes projects that failed: two saved and one not make 3.
    EXPECT_EQ(done.load(), 3u);
    EXPECT_TRUE(fs::is_regular_file(target.path() / "Kavro backup" / "Trip.kavro"));
    EXPECT_TRUE(fs::is_regular_file(target.path() / "Kavro backup" / "Trip (2).kavro"));
    EXPECT_FALSE(fs::exists(target.path() / "Kavro backup" / "Broken.kavro")) << "its partial file is removed";

    // Stopped before the first project: nothing is written and the run says so.
    stop = true;
    // The counter still holds 3 from the run above; it is cleared so that the zero checked below
    // speaks for this run.
    done = 0;
    const beta::Backup stopped = beta::back_up(list, target.path() / "again", done, stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.saved, 0u);
    EXPECT_EQ(done.load(), 0u);

    // A folder that cannot be made (a file is in its place) is one sentence.
    std::ofstream(target.path() / "file") << "x";
    // The stop flag is cleared so that the folder alone can be what ends this run.
    stop = false;
    const beta::Backup refused = beta::back_up(list, target.path() / "file" / "sub", done, stop);
    // With no folder, failed holds one sentence in place of project names, although three projects
    // were asked for. This is an ASSERT because the next line indexes the entry.
    ASSERT_EQ(refused.failed.size(), 1u);
    EXPECT_TRUE(refused.failed[0].starts_with("the folder couldn\u2019t be made: ")) << refused.failed[0];
}

TEST_F(BetaChannel, TheSwitchOpensTheWindowWhichBacksUpThenJoinsAndTheSwitchLeaves) {
    ASSERT_FALSE(app->beta_on());
    app->beta_switch(true);
    frame();
    frame();
    EXPECT_FALSE(app->beta_on()) << "opening the window changes nothing yet";
    ASSERT_NE(node("Try new features early"), nullptr);
    EXPECT_NE(node("Back up your projects first, so nothing is at risk."), nullptr);

    // The backup goes into the chosen folder.
    app->update_window().beta.folder = target.path();
    frame();
    // The button's label carries the total size; the small test project is under a megabyte and
    // rounds up to 1 MB.
    const auto* button = node("Back up my projects \u00B7 1 MB");
    ASSERT_NE(button, nullptr);
    click("Back up my projects \u00B7 1 MB");
    // The result appears while frames are drawn, so the test draws until it is there; it is
    // dereferenced right after.
    ASSERT_TRUE(frames_until([&] { return app->update_window().beta.result.has_value(); }));
    // A reference into the window's state, not a copy, so it is read before the click that closes
    // the window.
    const beta::Backup& done = *app->update_window().beta.result;
    EXPECT_EQ(done.saved, 1u);
    EXPECT_TRUE(done.failed.empty());
    EXPECT_TRUE(fs::is_regular_file(done.folder / "Trip.kavro"));
    // The backup makes its own folder inside the chosen one and doesn't write packages straight
    // into it.
    EXPECT_EQ(done.folder.parent_path(), target.path());
    frame();
    EXPECT_NE(node(beta::result_line(done)), nullptr);

    click("Turn on beta updates");
    // Joining has to reach three places: the application, its updates object and the preferences,
    // which are loaded afresh from the folder to show they were stored.
    EXPECT_TRUE(app->beta_on());
    EXPECT_TRUE(front().beta());
    EXPECT_TRUE(prefs::beta_updates(prefs::Prefs::load(data / "data"))) << "saved in the preferences";
    frame();
    EXPECT_EQ(node("Try new features early"), nullptr);

    // Leaving needs no window.
    app->beta_switch(false);
    frame();
    EXPECT_FALSE(app->beta_on());
    EXPECT_FALSE(prefs::beta_updates(prefs::Prefs::load(data / "data")));
    EXPECT_EQ(node("Try new features early"), nullptr);
}

TEST_F(BetaChannel, TooLittleRoomSaysSoAndEscapeOrCancelCloseWithoutJoining) {
    app->beta_switch(true);
    auto& state = app->update_window().beta;
    state.folder = target.path();
    state.total_bytes = std::uint64_t{1} << 60;  // more than any disk
    frame();
    frame();
    // The label is built from the same total that was set above, so it matches the button whatever
    // that size reads as.
    click(fmt::format("Back up my projects \u00B7 {}", beta::size_text(*state.total_bytes)));
    // The room is checked before a job starts, so the refusal is there right after the click, with
    // no job and no folder made.
    ASSERT_TRUE(state.error.has_value());
    EXPECT_TRUE(state.error->starts_with("There isn\u2019t enough room there")) << *state.error;
    EXPECT_FALSE(state.job.has_value());
    frame();
    EXPECT_NE(node(*state.error), nullptr);
    EXPECT_TRUE(fs::is_empty(target.path())) << "no folder is made";

    click("Cancel");
    EXPECT_FALSE(state.open);
    EXPECT_FALSE(app->beta_on());
    // The window is opened again so that Escape is tried on its own, apart from Cancel.
    app->beta_switch(true);
    frame();
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(app->update_window().beta.open);
    EXPECT_FALSE(app->beta_on());
}
