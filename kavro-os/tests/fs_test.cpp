#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

namespace {

using namespace kavro_os;

/// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir : public folders::TempFolder {
  public:
    TempDir() : TempFolder("kavro-os-test") {}
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool has_temp_files(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        if (is_temp_name(e.path().filename().native())) return true;
    }
    return false;
}

TEST(AtomicWrite, MakesMissingFoldersAndWritesTheBytes) {
    TempDir dir;
    fs::path target = dir.path() / "a" / "b" / "doc.json";
    ASSERT_TRUE(atomic_write(target, "hello"));
    EXPECT_EQ(slurp(target), "hello");
    EXPECT_FALSE(has_temp_files(target.parent_path()));
}

TEST(AtomicWrite, ReplacesByRenameSoAnOldLinkKeepsTheOldContent) {
    TempDir dir;
    fs::path target = dir.path() / "doc.json";
    ASSERT_TRUE(atomic_write(target, "one"));
    auto before = identity(target);
    ASSERT_TRUE(hard_link(target, dir.path() / "doc.bak"));
    ASSERT_TRUE(atomic_write(target, "two"));
    auto after = identity(target);
    EXPECT_EQ(slurp(target), "two");
    EXPECT_EQ(slurp(dir.path() / "doc.bak"), "one");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->len, after->len);
    EXPECT_NE(before->inode, after->inode);
    EXPECT_NE(*before, *after);
}

TEST(AtomicWrite, AFailedRenameLeavesNoTemporaryFile) {
    TempDir dir;
    // A non-empty folder standing at the target's place cannot be replaced by a file.
    fs::path target = dir.path() / "doc.json";
    fs::create_directories(target / "inside");
    auto r = atomic_write(target, "x");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().code, 0);
    EXPECT_NE(r.error().text.find("(os error"), std::string::npos) << r.error().text;
    EXPECT_FALSE(has_temp_files(dir.path()));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST(TempFile, IsNamedForItsTargetAndEitherTakesItsPlaceOrGoes) {
    TempDir dir;
    const fs::path target = dir.path() / "project.json";
    ASSERT_TRUE(atomic_write(target, "old"));
    fs::path left;
    {
        auto file = TempFile::create(target);
        ASSERT_TRUE(file) << file.error().text;
        left = file->path();
        EXPECT_EQ(left.parent_path(), dir.path());
        EXPECT_TRUE(left.filename().native().starts_with("project.json.kavro-")) << left;
        EXPECT_TRUE(is_temp_name(left.filename().native())) << left;
        ASSERT_TRUE(file->write("dropped"));
    }
    EXPECT_FALSE(fs::exists(left)) << "a file dropped before its commit is removed";
    EXPECT_EQ(slurp(target), "old");

    auto file = TempFile::create(target);
    ASSERT_TRUE(file);
    const fs::path written = file->path();
    ASSERT_TRUE(file->write("new"));
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(slurp(target), "new");
    EXPECT_FALSE(fs::exists(written));
    EXPECT_FALSE(has_temp_files(dir.path()));
}

TEST(TempName, KnowsOnlyThisProgramsOwnNaming) {
    struct Case {
        const char* name;
        bool ours;
        bool earlier = false;          ///< of the unmarked naming of earlier versions
        const char* target = nullptr;  ///< the file it stands in for, of either naming
    };
    const Case cases[] = {
        {"project.json.kavro-4242-0a1b2c3d.tmp", true, false, "project.json"},
        {"out.kavro.kavro-1-ffffffff.tmp", true, false, "out.kavro"},
        {"a.kavro-18446744073709551615-00000000.tmp", true, false, "a"},
        {"notes.tmp", false},
        {"project.json.bak", false},
        {"project.json", false},
        {"project.json.4242.0a1b2c3d.tmp", false, true, "project.json"},  // earlier versions' naming, unmarked
        {"prefs.json.18446744073709551615.ffffffff.tmp", false, true, "prefs.json"},
        {".4242.0a1b2c3d.tmp", false},  // no target before the process number
        {"project.json.4242.0A1B2C3D.tmp", false},
        {"project.json.4242.0a1b2c3.tmp", false},
        {"project.json.42x.0a1b2c3d.tmp", false},
        {"project.json..0a1b2c3d.tmp", false},
        {"project.json-4242.0a1b2c3d.tmp", false},
        {"out.kavro.part.Ab12Cd", false},     // a zip library's own temporary naming
        {".kavro-4242-0a1b2c3d.tmp", false},  // no target before the mark
        {"a.kavro--0a1b2c3d.tmp", false},
        {"a.kavro-x42-0a1b2c3d.tmp", false},
        {"a.kavro-184467440737095516150-0a1b2c3d.tmp", false},
        {"a.kavro-42-0A1B2C3D.tmp", false},
        {"a.kavro-42-0a1b2c3.tmp", false},
        {"a.kavro-42-0a1b2c3d0.tmp", false},
        {"a.kavro-42-0a1b2c3d.tmp.bak", false},
        {"a.kavro-42-0a1b2c3d.TMP", false},
        {"a.kavro-42-0a1b2c3d", false},
        {"a-42-0a1b2c3d.tmp", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_temp_name(c.name), c.ours);
        EXPECT_EQ(is_earlier_temp_name(c.name), c.earlier);
        const auto target = c.target ? std::optional<std::string_view>(c.target) : std::nullopt;
        EXPECT_EQ(temp_target(c.name, Earlier::Remove), target);
        EXPECT_EQ(temp_target(c.name), c.ours ? target : std::nullopt);
    }
}

/// A file with `bytes` whose last write was `age` ago.
void aged_file(const fs::path& path, std::string_view bytes, std::chrono::seconds age) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

TEST(SweepTempFiles, RemovesOnlyOldFilesOfItsOwnNamingThatNoWriterHolds) {
    TempDir dir;
    const fs::path& d = dir.path();
    const auto old = std::chrono::minutes(2);
    aged_file(d / "project.json.kavro-4242-0a1b2c3d.tmp", "left by a kill", old);
    aged_file(d / "prefs.json.kavro-77-ffffffff.tmp", "x", std::chrono::seconds(30));
    for (const char* look_alike : {"notes.tmp", "project.json.bak", "project.json.4242.0a1b2c3d.tmp",
                                   "out.kavro.part.Ab12Cd", "a.kavro-42-0A1B2C3D.tmp"}) {
        aged_file(d / look_alike, "not ours", old);
    }
    // Of our naming, but no regular file here: a link (to an old file of ours) and a folder.
    aged_file(d / "elsewhere.kavro-1-00000000.tmp.keep", "pointed at", old);
    fs::create_symlink(d / "elsewhere.kavro-1-00000000.tmp.keep", d / "link.kavro-1-00000000.tmp");
    fs::create_directory(d / "folder.kavro-1-00000000.tmp");
    // Below the folder swept.
    fs::create_directory(d / "sub");
    aged_file(d / "sub" / "deep.kavro-1-00000000.tmp", "x", old);
    // Held by a live writer, its last write long ago.
    auto held = TempFile::create(d / "export.kavro");
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->write("still being written"));
    fs::last_write_time(held->path(), fs::file_time_type::clock::now() - std::chrono::hours(1));

    const Swept swept = sweep_temp_files(d, fs::file_time_type::clock::now());

    EXPECT_EQ(swept, (Swept{1, 14}));
    EXPECT_FALSE(fs::exists(d / "project.json.kavro-4242-0a1b2c3d.tmp"));
    EXPECT_TRUE(fs::exists(d / "prefs.json.kavro-77-ffffffff.tmp")) << "younger than a minute";
    for (const char* kept :
         {"notes.tmp", "project.json.bak", "project.json.4242.0a1b2c3d.tmp", "out.kavro.part.Ab12Cd",
          "a.kavro-42-0A1B2C3D.tmp", "elsewhere.kavro-1-00000000.tmp.keep", "link.kavro-1-00000000.tmp",
          "folder.kavro-1-00000000.tmp", "sub/deep.kavro-1-00000000.tmp"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(fs::exists(fs::symlink_status(d / kept)));
    }
    EXPECT_TRUE(fs::exists(held->path())) << "a live writer's lock keeps its file";
    EXPECT_EQ(sweep_temp_files(d / "missing", fs::file_time_type::clock::now()), Swept{});
}

TEST(SweepTempFiles, TakesTheEarlierNamingOnlyWhenAsked) {
    TempDir dir;
    const fs::path& d = dir.path();
    aged_file(d / "project.json.4242.0a1b2c3d.tmp", "left by an earlier version", std::chrono::minutes(2));
    aged_file(d / "prefs.json.77.ffffffff.tmp", "x", std::chrono::seconds(30));
    const auto now = fs::file_time_type::clock::now();
    EXPECT_EQ(sweep_temp_files(d, now), Swept{}) << "beside a user's files the unmarked naming stays";
    EXPECT_EQ(sweep_temp_files(d, now, Earlier::Remove), (Swept{1, 26}));
    EXPECT_FALSE(fs::exists(d / "project.json.4242.0a1b2c3d.tmp"));
    EXPECT_TRUE(fs::exists(d / "prefs.json.77.ffffffff.tmp")) << "younger than a minute";
}

// A file of ours in a folder of others: only its own temporary files are its leftovers, never those of a neighbour
// that merely carry our mark.
TEST(SweepTempFiles, OfOneTargetTakesOnlyItsOwn) {
    TempDir dir;
    const fs::path& d = dir.path();
    const auto old = std::chrono::minutes(2);
    for (const char* name :
         {"Trip.kavro.kavro-4242-0a1b2c3d.tmp", "Trip.kavro.4242.0a1b2c3d.tmp", "notes.txt.kavro-4242-0a1b2c3d.tmp",
          "xTrip.kavro.kavro-4242-0a1b2c3d.tmp", "Trip.kavro.bak.kavro-4242-0a1b2c3d.tmp"}) {
        aged_file(d / name, "x", old);
    }
    const auto now = fs::file_time_type::clock::now();
    EXPECT_EQ(sweep_temp_files_of(d / "Trip.kavro", now), (Swept{1, 1}));
    EXPECT_EQ(sweep_temp_files_of(d / "Trip.kavro", now, Earlier::Remove), (Swept{1, 1}));
    for (const char* kept : {"notes.txt.kavro-4242-0a1b2c3d.tmp", "xTrip.kavro.kavro-4242-0a1b2c3d.tmp",
                             "Trip.kavro.bak.kavro-4242-0a1b2c3d.tmp"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(fs::exists(d / kept));
    }
}

TEST(SweepTempFiles, TheAgeCountsFromTheGivenMoment) {
    TempDir dir;
    const fs::path file = dir.path() / "a.json.kavro-1-00000000.tmp";
    aged_file(file, "x", std::chrono::seconds(0));
    const auto written = fs::last_write_time(file);
    EXPECT_EQ(remove_if_abandoned(file, written + ABANDONED_AFTER), Swept{}) << "a minute old is not older";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(remove_if_abandoned(file, written + ABANDONED_AFTER + std::chrono::seconds(1)), (Swept{1, 1}));
    EXPECT_FALSE(fs::exists(file));
}

TEST(AtomicWrite, AFolderWithoutWritePermissionFailsAtTheOpen) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempDir dir;
    fs::path locked = dir.path() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    auto r = atomic_write(locked / "doc.json", "x");
    fs::permissions(locked, fs::perms::owner_all);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, EACCES);
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST(AtomicWrite, ANameWithANulByteFails) {
    TempDir dir;
    std::string name = (dir.path() / "a").native();
    name.push_back('\0');
    name += "b";
    auto r = atomic_write(fs::path(name), "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "file name contained an unexpected NUL byte");
}

TEST(RandomHex, HasTwoLowercaseDigitsPerByte) {
    EXPECT_EQ(random_hex(0), "");
    std::string h = random_hex(4);
    ASSERT_EQ(h.size(), 8u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(random_hex(16), random_hex(16));
}

TEST(FolderBytes, AddsRegularFilesAndSkipsLinks) {
    TempDir dir;
    EXPECT_EQ(folder_bytes(dir.path() / "missing"), 0u);
    ASSERT_TRUE(atomic_write(dir.path() / "f" / "a.bin", std::string(10, 'a')));
    ASSERT_TRUE(atomic_write(dir.path() / "f" / "sub" / "b.bin", std::string(5, 'b')));
    ASSERT_TRUE(atomic_write(dir.path() / "big.bin", std::string(1000, 'c')));
    fs::create_symlink(dir.path() / "big.bin", dir.path() / "f" / "link");
    fs::create_directory_symlink(dir.path(), dir.path() / "f" / "loop");
    EXPECT_EQ(folder_bytes(dir.path() / "f"), 15u);
}

// A project keeps its voiceover under three names (the file and two restore points) and its previous save as a
// hard link: each file takes its room once, in one tree and across trees.
TEST(FolderBytes, CountsAFileWithSeveralNamesOnce) {
    TempDir dir;
    const fs::path a = dir.path() / "a";
    const fs::path b = dir.path() / "b";
    ASSERT_TRUE(atomic_write(a / "voiceover.wav", std::string(1000, 'v')));
    ASSERT_TRUE(atomic_write(a / "project.json", std::string(10, 'p')));
    fs::create_directories(a / "restore");
    ASSERT_TRUE(hard_link(a / "voiceover.wav", a / "restore" / "1.wav"));
    ASSERT_TRUE(hard_link(a / "voiceover.wav", a / "restore" / "2.wav"));
    ASSERT_TRUE(hard_link(a / "project.json", a / "project.json.bak"));
    ASSERT_TRUE(atomic_write(b / "own.mp4", std::string(100, 'o')));
    ASSERT_TRUE(hard_link(a / "voiceover.wav", b / "voice.wav"));
    fs::create_symlink(a / "voiceover.wav", b / "link.wav");

    const FolderSize one = measure_folder(a);
    const FolderSize other = measure_folder(b);
    EXPECT_EQ(one.bytes, 1010u);
    EXPECT_EQ(folder_bytes(a), 1010u);
    EXPECT_EQ(one.shared.size(), 2u) << "the voiceover and the project file";
    EXPECT_EQ(other.bytes, 1100u);
    EXPECT_EQ(bytes_together({&one, &other}), 1110u) << "the voiceover once for both";
    EXPECT_EQ(bytes_together({&one}), 1010u);
    EXPECT_EQ(bytes_together({}), 0u);
}

TEST(Identity, FollowsLinksAndIsAbsentForMissingFiles) {
    TempDir dir;
    EXPECT_FALSE(identity(dir.path() / "missing"));
    ASSERT_TRUE(atomic_write(dir.path() / "a", "abc"));
    fs::create_symlink(dir.path() / "a", dir.path() / "l");
    EXPECT_EQ(identity(dir.path() / "l"), identity(dir.path() / "a"));
    EXPECT_EQ(identity(dir.path() / "a")->len, 3u);
}

TEST(CopyFile, ReplacesTheDestinationAndReportsAMissingSource) {
    TempDir dir;
    ASSERT_TRUE(atomic_write(dir.path() / "a", "new"));
    ASSERT_TRUE(atomic_write(dir.path() / "b", "old"));
    ASSERT_TRUE(copy_regular(dir.path() / "a", dir.path() / "b"));
    EXPECT_EQ(slurp(dir.path() / "b"), "new");
    auto r = copy_regular(dir.path() / "missing", dir.path() / "c");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ENOENT);
}

TEST(DiskSpace, KnowsTheVolumeOfAnExistingPathOnly) {
    TempDir dir;
    auto space = disk_space(dir.path());
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0u);
    EXPECT_LE(space->free, space->total);
    EXPECT_FALSE(disk_space(dir.path() / "missing"));
}

}  // namespace

namespace {

TEST(NewFile, RefusesAnythingAlreadyThereLinksIncluded) {
    TempDir dir;
    auto f = NewFile::create(dir.path() / "a");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->write("abc"));
    ASSERT_TRUE(f->close());
    EXPECT_EQ(slurp(dir.path() / "a"), "abc");
    EXPECT_EQ(NewFile::create(dir.path() / "a").error().code, EEXIST);
    fs::create_symlink(dir.path() / "target", dir.path() / "link");
    EXPECT_FALSE(NewFile::create(dir.path() / "link"));
    EXPECT_FALSE(fs::exists(dir.path() / "target"));
}

}  // namespace

// Files the program did not write itself are read only when they are regular files of a bounded size: a FIFO
// would block the open forever and an endless device would be read until memory runs out.
TEST(ReadAll, RefusesWhatIsNoRegularFileOrTooLargeWithoutBlocking) {
    TempDir dir;
    const fs::path& d = dir.path();
    std::ofstream(d / "small") << "twelve bytes";
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", d / "zero");
    fs::create_directory(d / "folder");
    {
        std::ofstream(d / "huge").put('x');
        fs::resize_file(d / "huge", (std::uint64_t{300} << 20));  // sparse: costs no disk space
    }
    struct Case {
        const char* name;
        int code;  // 0: read
    };
    const Case cases[] = {
        {"small", 0}, {"fifo", EINVAL}, {"zero", EINVAL}, {"folder", EISDIR}, {"huge", EFBIG}, {"missing", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = read_all(d / c.name);
        if (c.code == 0) {
            ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
            EXPECT_EQ(*bytes, "twelve bytes");
        } else {
            ASSERT_FALSE(bytes.has_value());
            EXPECT_EQ(bytes.error().code, c.code) << bytes.error().text;
        }
    }
    EXPECT_EQ(read_all(d / "huge").error().text, "The file is larger than 256 MB, so it was not read.");
    // A caller's own bound: the file may be as large as it, not larger.
    EXPECT_EQ(read_all(d / "small", 12), "twelve bytes");
    EXPECT_EQ(read_all(d / "small", 11).error().code, EFBIG);
}
