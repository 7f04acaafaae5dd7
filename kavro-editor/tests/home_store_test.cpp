// The home screen over the program's own project store, with damaged and foreign folders in the projects root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "kavro_editor/app/app.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "support/drive.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using namespace kavro_editor::app;

namespace {

using support::Drive;

struct RealStore : ::testing::Test {
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-home-store");
    void SetUp() override { fs::create_directories(data / "projects"); }
    void TearDown() override { fs::remove_all(data); }
    void write(const fs::path& file, std::string_view text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
};

}  // namespace

TEST_F(RealStore, DamagedAndForeignFoldersNeverStopTheHomeScreen) {
    const auto made = open_store(data / "projects")->create_own_at("Kept", "9:16", 30.0);
    if (!made) {
        GTEST_SKIP() << "the project store is not in this build: " << made.error().message;
    }
    write(data / "projects" / "damaged" / "project.json", "{\"id\": \"damaged\", \"name\": ");
    write(data / "projects" / "foreign" / "notes.txt", "not a project");
    write(data / "projects" / "other-id" / "project.json", R"({"id": "someone-else", "name": "Stolen"})");
    write(data / "projects" / "stray.json", "{}");
    write(data / "projects" / "Bad Name!" / "project.json", "[]");

    kavro_os::window::Headless window(1440, 940);
    KavroApp app(Folders{data / "data", data / "projects"}, window, JobMode::Inline);
    Drive drive;
    drive.app = &app;
    window.frame(drive);
    window.frame(drive);
    ASSERT_EQ(app.home_projects().size(), 1u) << "only the readable project is listed";
    EXPECT_EQ(app.home_projects()[0].id, made->id);
    EXPECT_EQ(app.home_projects()[0].frame, std::optional<std::string>("9:16"));
    EXPECT_GT(app.home_projects()[0].folder_size.value_or(0), 0u);
    EXPECT_NE(app.a11y().find_label("Kept", ui::a11y::Role::Button), nullptr);

    // Trash and restore go through the same store (on jobs; the lists read after each show on the next frame).
    app.trash_projects({made->id});
    window.frame(drive);
    EXPECT_TRUE(app.home_projects().empty());
    ASSERT_EQ(app.trashed().size(), 1u);
    EXPECT_EQ(app.trashed()[0].days_left, 30u);
    app.restore(made->id);
    window.frame(drive);
    EXPECT_EQ(app.home_projects().size(), 1u);
    app.rename(made->id, "Renamed");
    window.frame(drive);
    EXPECT_EQ(app.home_projects()[0].name, "Renamed");
    EXPECT_TRUE(app.toasts().empty());
}

TEST_F(RealStore, AProjectsRootThatIsAFileGivesAnEmptyHome) {
    fs::remove_all(data / "projects");
    write(data / "projects", "a file where the folder should be");
    kavro_os::window::Headless window(1440, 940);
    KavroApp app(Folders{data / "data", data / "projects"}, window, JobMode::Inline);
    Drive drive;
    drive.app = &app;
    window.frame(drive);
    window.frame(drive);
    EXPECT_TRUE(app.home_projects().empty());
    EXPECT_NE(app.a11y().find_label("No projects yet"), nullptr);
    // Making a project there fails with a flagged toast, never a crash.
    const auto* button = app.a11y().find_label("New empty project", ui::a11y::Role::Button);
    ASSERT_NE(button, nullptr);
    window.click(drive, button->bounds.center_x(), button->bounds.center_y());
    window.frame(drive);  // made on a job: its result comes in the next frame
    ASSERT_EQ(app.toasts().size(), 1u);
    EXPECT_TRUE(app.toasts()[0].text.starts_with("That didn\u2019t work: ")) << app.toasts()[0].text;
    EXPECT_TRUE(app.toasts()[0].flagged);
}

// A FIFO, a link to /dev/zero, a 300 MB file and a folder named "project.json" in the projects root: none is
// read, start-up reaches its first frame and the good project is listed.
TEST_F(RealStore, HostileProjectFilesNeverHoldTheFirstFrame) {
    const auto made = open_store(data / "projects")->create_own_at("Kept", "9:16", 30.0);
    if (!made) {
        GTEST_SKIP() << "the project store is not in this build: " << made.error().message;
    }
    const fs::path root = data / "projects";
    for (const char* id : {"fifo", "zero", "huge", "folder"}) {
        fs::create_directories(root / id);
    }
    ASSERT_EQ(::mkfifo((root / "fifo" / "project.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root / "zero" / "project.json");
    write(root / "huge" / "project.json", "{}");
    fs::resize_file(root / "huge" / "project.json", std::uint64_t{300} << 20);  // sparse
    fs::create_directory(root / "folder" / "project.json");

    kavro_os::window::Headless window(1440, 940);
    KavroApp app(Folders{data / "data", root}, window, JobMode::Threads);
    app.use_onboarding({}, {});  // a first start with no models to fetch: the onboarding ends in its first frame
    Drive drive;
    drive.app = &app;
    window.frame(drive);
    EXPECT_TRUE(app.first_frame().has_value());
    ASSERT_TRUE(app.jobs().wait(std::chrono::seconds(30))) << "the listing finishes";
    window.frame(drive);
    ASSERT_EQ(app.home_projects().size(), 1u);
    EXPECT_EQ(app.home_projects()[0].id, made->id);
    EXPECT_NE(app.a11y().find_label("Kept", ui::a11y::Role::Button), nullptr);
}

// A project folder copied into the projects root while the program runs shows at the next listing; folders with a
// project file that cannot be listed each get one sentence on the home page, and their files stay as they were.
TEST_F(RealStore, ProjectsPlacedByHandShowAndTheOthersAreNamed) {
    const fs::path root = data / "projects";
    const auto made = open_store(root)->create_own_at("Made here", "16:9", 30.0);
    if (!made) {
        GTEST_SKIP() << "the project store is not in this build: " << made.error().message;
    }
    kavro_os::window::Headless window(1440, 940);
    KavroApp app(Folders{data / "data", root}, window, JobMode::Inline);
    Drive drive;
    drive.app = &app;
    window.frame(drive);
    ASSERT_EQ(app.home_projects().size(), 1u);

    // Copied in from elsewhere with its times kept, and a copy under a name that is no project id.
    std::string text = kavro_os::folders::read_text(root / made->id / "project.json").value_or("");
    const auto at = text.find(made->id);
    ASSERT_NE(at, std::string::npos);
    std::string copied = text;
    copied.replace(at, made->id.size(), "trip-from-laptop");
    write(root / "trip-from-laptop" / "project.json", copied);
    write(root / "Trip (copy)" / "project.json", copied);
    write(root / "half-written" / "project.json", "{\"schemaVersion\": 5, \"kind\": \"own\", \"id\": ");
    app.refresh();
    window.frame(drive);
    ASSERT_EQ(app.home_projects().size(), 2u);
    EXPECT_NE(app.a11y().find_label("Made here", ui::a11y::Role::Button), nullptr);
    const auto& unlisted = app.unlisted_projects();
    ASSERT_EQ(unlisted.size(), 2u);
    for (const auto& u : unlisted) {
        SCOPED_TRACE(u.folder);
        EXPECT_NE(app.a11y().find_label(u.sentence), nullptr) << "said on the home page: " << u.sentence;
        EXPECT_TRUE(u.sentence.starts_with("The folder \u201c" + u.folder + "\u201d")) << u.sentence;
    }
    EXPECT_EQ(kavro_os::folders::read_text(root / "Trip (copy)" / "project.json").value_or(""), copied);
    EXPECT_TRUE(app.toasts().empty());

    // With no listed project the empty home says it too.
    fs::remove_all(root / made->id);
    fs::remove_all(root / "trip-from-laptop");
    app.refresh();
    window.frame(drive);
    EXPECT_NE(app.a11y().find_label("No projects yet"), nullptr);
    EXPECT_NE(app.a11y().find_label(app.unlisted_projects().at(0).sentence), nullptr);
}

// Past the first three folders Home tells one by one, the others are named in one sentence, each by its name.
TEST_F(RealStore, EveryFolderLeftOutIsNamedOnHome) {
    const fs::path root = data / "projects";
    for (const char* name : {"broken-a", "broken-b", "broken-c", "broken-d", "broken-e"}) {
        write(root / name / "project.json", "{\"schemaVersion\": 5, \"kind\": \"own\", \"id\": ");
    }
    kavro_os::window::Headless window(1440, 940);
    KavroApp app(Folders{data / "data", root}, window, JobMode::Inline);
    Drive drive;
    drive.app = &app;
    window.frame(drive);
    const auto& unlisted = app.unlisted_projects();
    ASSERT_EQ(unlisted.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(app.a11y().find_label(unlisted[i].sentence), nullptr);
    const std::string more =
        fmt::format("2 more folders in the projects folder are not listed either: \u201c{}\u201d and \u201c{}\u201d.",
                    unlisted[3].folder, unlisted[4].folder);
    EXPECT_NE(app.a11y().find_label(more), nullptr) << more;
}

// Files picked on Home of which none can be taken leave no project behind: before, an empty project stayed on Home.
// Each file's reason is said, and a file that can be taken still makes its project.
TEST_F(RealStore, FilesOfWhichNoneIsTakenLeaveNoProjectBehind) {
    write(data / "in" / "text.mp4", "not a video");
    ASSERT_EQ(::mkfifo((data / "in" / "fifo.mp4").c_str(), 0600), 0);
    kavro_os::window::Headless window(1440, 940);
    KavroApp app(Folders{data / "data", data / "projects"}, window, JobMode::Inline);
    Drive drive;
    drive.app = &app;
    window.frame(drive);
    app.create_with_files({data / "in" / "text.mp4", data / "in" / "fifo.mp4"});
    for (int i = 0; i < 4; ++i) window.frame(drive);
    EXPECT_EQ(app.editor(), nullptr);
    std::size_t folders = 0;
    for (const auto& e : fs::directory_iterator(data / "projects")) folders += e.path().filename() != ".trash";
    EXPECT_EQ(folders, 0u);
    EXPECT_TRUE(app.store().trash_list().empty()) << "nor in the trash";
    ASSERT_EQ(app.toasts().size(), 2u);
    EXPECT_TRUE(app.toasts()[0].text.starts_with("text.mp4 wasn\u2019t added: ")) << app.toasts()[0].text;
    EXPECT_NE(app.toasts()[1].text.find("is a pipe"), std::string::npos) << app.toasts()[1].text;
}
