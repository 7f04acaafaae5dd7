/*
 * Checks the byte-size wording, the remembered projects root, cache cleaning, disk usage totals
 * and the storage meter by comparing results with fixed numbers. Each test that touches the disk
 * works on real files inside its own temporary folder, so no test depends on what another left
 * behind. The cache and usage tests build their files through one helper that sets size and age,
 * and then compare byte totals that can be added up by hand. The wording and meter tests are
 * tables of inputs and expected results and need no files.
 */
#include <gtest/gtest.h>
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "kavro_editor/frame.h"
#include "kavro_editor/home/view.h"
#include "kavro_editor/storage.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

// One rule for every byte count the program shows, the free space of the home screen and of the settings alike:
// decimal units, one decimal below 9.95.
TEST(SizeWords, DecimalUnitsEverywhere) {
    // The values sit on the edges: 609 stays in bytes while 610 moves to KB, and 9'950 is 9.95 KB,
    // which already loses its decimal and rounds to 10. 75'000'000'000 tells decimal from binary
    // units, since dividing by 1024 three times would give about 70.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {609, "609 B"},
        {610, "0.6 KB"},
        {9'950, "10 KB"},
        {1'048'576, "1.0 MB"},
        {75'000'000'000, "75 GB"},
        {2'500'000'000, "2.5 GB"},
    };
    for (const auto& [bytes, words] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(storage::size_words(bytes), words);
        EXPECT_EQ(home::view::size_words(bytes), words) << "the home screen says the same";
    }
}

TEST(ChosenRoot, TrimmedExistingFolderOnly) {
    const kavro_os::folders::TempFolder data_folder("kavro-chosen-root");
    const std::filesystem::path& data = data_folder.path();
    // Starts from nothing, so the first check really sees no projects-root.txt; the next line
    // makes the data folder again as the parent of "my projects".
    fs::remove_all(data);
    fs::create_directories(data / "my projects");
    EXPECT_EQ(storage::chosen_root(data), std::nullopt) << "no file";

    // The unnamed stream closes at the end of the statement, so the text is on disk before
    // chosen_root reads it. Opening it again further down truncates the file, so each case
    // replaces the last one.
    std::ofstream(data / "projects-root.txt") << "  " << (data / "my projects").string() << "\n";
    EXPECT_EQ(storage::chosen_root(data), data / "my projects");

    std::ofstream(data / "projects-root.txt") << (data / "gone").string();
    EXPECT_EQ(storage::chosen_root(data), std::nullopt) << "a folder that does not exist";

    std::ofstream(data / "projects-root.txt") << " \n\t";
    EXPECT_EQ(storage::chosen_root(data), std::nullopt) << "only white space";

    // The file has to go first: create_directories cannot make a folder where a regular file has
    // the name.
    fs::remove(data / "projects-root.txt");
    fs::create_directories(data / "projects-root.txt");
    EXPECT_EQ(storage::chosen_root(data), std::nullopt) << "unreadable: a folder in the file's place";
}

namespace {

// A file of `bytes` bytes last changed `age` ago.
void aged(const fs::path& p, std::size_t bytes, std::chrono::hours age) {
    fs::create_directories(p.parent_path());
    // The stream must be closed before the time is set below, because a later flush would move the
    // change time back to the present.
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

// Sorted because directory iteration has no fixed order. Duplicates are kept, so a file reached by
// two paths would show up twice.
std::vector<std::string> names_of(const std::vector<storage::FileEntry>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.path.filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(ChooseRoot, WritesThePathThatChosenRootReadsBack) {
    const kavro_os::folders::TempFolder base_folder("kavro-choose-root");
    const std::filesystem::path& base = base_folder.path();
    fs::create_directories(base / "Videos");
    const fs::path data = base / "new" / "data";
    ASSERT_TRUE(storage::choose_root(data, base / "Videos")) << "the data folder is made";
    EXPECT_EQ(storage::chosen_root(data), base / "Videos");
    // A regular file cannot have children, so creating "blocker/data" must fail whatever rights
    // the user has.
    std::ofstream(base / "blocker") << "a file where the data folder should be";
    const auto refused = storage::choose_root(base / "blocker" / "data", base / "Videos");
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().message.empty()) << "the reason is given to the caller";
}

TEST(CleanCache, OldFilesFirstThenTheOldestUntilWithinTheLimit) {
    const kavro_os::folders::TempFolder cache_folder("kavro-clean-cache");
    const std::filesystem::path& cache = cache_folder.path();
    aged(cache / "old.bin", 100, std::chrono::hours(24 * 40));
    aged(cache / "a" / "week.bin", 200, std::chrono::hours(24 * 7));
    aged(cache / "a" / "b" / "new.bin", 300, std::chrono::hours(1));
    // Following this link would list week.bin and new.bin twice and break the name comparison
    // below.
    fs::create_directory_symlink(cache / "a", cache / "link");  // neither followed nor deleted
    // One reference time serves all the calls, so the ages do not drift while the test runs.
    const auto now = fs::file_time_type::clock::now();
    EXPECT_EQ(names_of(storage::files(cache)), (std::vector<std::string>{"new.bin", "old.bin", "week.bin"}));

    // An age of 0 switches the age rule off. The limit of 5 is not in bytes, as the 600 bytes held
    // here fit within it.
    EXPECT_EQ(storage::clean_cache(cache, 0, 5, now), 0u) << "no age and room enough: nothing goes";
    EXPECT_EQ(storage::clean_cache(cache, 30, 5, now), 100u) << "older than 30 days";
    EXPECT_EQ(names_of(storage::files(cache)), (std::vector<std::string>{"new.bin", "week.bin"}));
    // What is left is 200 + 300 bytes; the result is the number of bytes deleted by this call
    // alone.
    EXPECT_EQ(storage::clean_cache(cache, 0, 0, now), 500u) << "a limit of 0 deletes every file";
    EXPECT_TRUE(storage::files(cache).empty());
    EXPECT_TRUE(fs::is_directory(cache / "a" / "b")) << "folders stay";
    EXPECT_TRUE(fs::is_symlink(cache / "link"));
}

TEST(ClearCache, RemovesEverythingInsideAndCountsWhatItHeld) {
    const kavro_os::folders::TempFolder base_folder("kavro-clear-cache");
    const std::filesystem::path& base = base_folder.path();
    const fs::path cache = base / "cache";
    aged(cache / "a.bin", 10, std::chrono::hours(1));
    aged(cache / "sub" / "b.bin", 20, std::chrono::hours(1));
    aged(base / "outside.bin", 30, std::chrono::hours(1));
    fs::create_symlink(base / "outside.bin", cache / "link");
    // 10 + 20 bytes; counting the link's target as well would give 60.
    EXPECT_EQ(storage::clear_cache(cache), 30u);
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_TRUE(fs::is_empty(cache)) << "the link entry goes too";
    EXPECT_TRUE(fs::exists(base / "outside.bin")) << "what a link points at stays";
    // A missing folder counts as an empty one.
    EXPECT_EQ(storage::clear_cache(base / "missing"), 0u);
}

TEST(Usage, CountsProjectsCacheLibraryAndPlaybackCopies) {
    const kavro_os::folders::TempFolder base_folder("kavro-usage");
    const std::filesystem::path& base = base_folder.path();
    aged(base / "projects" / "p1" / "project.json", 100, std::chrono::hours(1));
    aged(base / "projects" / "p1" / "cache" / "proxy-1.mp4", 50, std::chrono::hours(1));
    aged(base / "projects" / "p1" / "cache" / "proxy-2.part.mp4", 7, std::chrono::hours(1));
    aged(base / "data" / "cache" / "c.bin", 20, std::chrono::hours(1));
    aged(base / "data" / "library" / "l.bin", 30, std::chrono::hours(1));
    // The previous save and a restore point are hard links to the project file: it takes its room once.
    fs::create_directories(base / "projects" / "p1" / "restore");
    fs::create_hard_link(base / "projects" / "p1" / "project.json", base / "projects" / "p1" / "project.json.bak");
    fs::create_hard_link(base / "projects" / "p1" / "project.json", base / "projects" / "p1" / "restore" / "1.json");
    const auto u = storage::usage(base / "projects", base / "data");
    // 100 + 50 + 7: the project's own cache and the unfinished copy count here. Counting the two
    // hard links as files of their own would give 357.
    EXPECT_EQ(u.projects, 157u);
    EXPECT_EQ(u.cache, 20u);
    EXPECT_EQ(u.library, 30u);
    // These 50 bytes are also part of the projects figure, so adding the two would count them
    // twice.
    EXPECT_EQ(u.copies, 50u) << "a copy still being written is not one yet";
    // Depends on the machine's disk, so no exact figure can be expected.
    EXPECT_GT(u.free, 0u);
    // The first three values are projects, cache and library; the text has no figure for playback
    // copies.
    EXPECT_EQ(storage::usage_words({2048, 0, 1'048'576, 0, 0}),
              "Projects 2.0 KB \u00B7 Cache 0 B \u00B7 Library 1.0 MB \u00B7 0 B free");
}

// What removing the library's downloads says it did: what went, and the starter library that comes back at once.
TEST(RemoveDownloads, SaysWhatWentAndWhatCameBack) {
    // The freed room is before minus after: 50'000'000 - 7'600'000 = 42'400'000, shown as 42 MB.
    // Equal sizes give the wording without freed room, and an after of 0 leaves the starter
    // library out.
    const struct {
        std::uint64_t before, after;
        const char* said;
    } cases[] = {
        {7'600'000, 7'600'000,
         "Library removed \u2014 the starter library (7.6 MB) is back, so no room was freed; items download again "
         "when used"},
        {50'000'000, 7'600'000,
         "Downloaded library removed \u2014 42 MB freed; the starter library (7.6 MB) is back, and items download "
         "again when used"},
        {3'000, 0, "Downloaded library removed \u2014 3.0 KB freed; items download again when used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(storage::downloads_removed(c.before, c.after), c.said);
    }
}

// The rail's meter measures one thing: the projects, whose size stands above it, against the room they have.
TEST(StorageMeter, TheBarMeasuresTheProjectsItsFigureNames) {
    // The width is 56 times projects / (projects + free), with 0.02 as the least share.
    // 184'600'000 bytes beside 20 GiB free is under 0.01, so it is raised to 0.02; 30 against 10
    // gives 0.75, a width of 42. With both at 0 the share would be 0 / 0, and the expected bar is
    // full.
    const struct {
        std::uint64_t projects;
        std::uint64_t free;
        float width;
    } cases[] = {
        {0, 20ull << 30, 56 * 0.02f},            // a fresh folder: an empty bar, however full the disk is
        {184'600'000, 20ull << 30, 56 * 0.02f},  // a small share: the least
        {30ull << 30, 10ull << 30, 56 * 0.75f},  // three quarters of the room is theirs
        {1 << 20, 0, 56},                        // no room left
        {0, 0, 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.projects << " of " << c.free);
        EXPECT_FLOAT_EQ(frame::meter_width(c.projects, c.free), c.width);
    }
    EXPECT_EQ(frame::meter_words(0, 20'000'000'000), "Projects 0 B \u00b7 20 GB free on this disk");
}
