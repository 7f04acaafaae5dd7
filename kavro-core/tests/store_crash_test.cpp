// Crash safety of saves: a child process saves over and over and is killed at random moments; a child that edits
// in bursts while its saves and version-history steps are written on a thread of their own, as the editor's
// autosave does, is killed the same way; a full disk makes a save fail without touching the saved file.
#include "store_test_util.h"
#include "support/crash.h"

#include "kavro_core/editor_doc.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/history.h"

#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace {

using namespace store_test;
using kavro_test::put;
using kavro_test::slurp;
using kavro_test::crash::fast_base;
namespace fs = std::filesystem;

/// Saves the two versions in turn until killed, writing one byte to `progress` after each save.
[[noreturn]] void save_forever(const fs::path& root, const json::Value& a, const json::Value& b, int progress) {
    store::Store store(root, [] { return t0(); });
    for (std::uint64_t i = 0;; ++i) {
        if (!store.save("crash", i % 2 == 0 ? a : b)) _exit(3);
        char byte = 1;
        if (::write(progress, &byte, 1) != 1) _exit(4);
    }
}

TEST(StoreCrash, AKilledSaveLeavesOneOfTheTwoVersions) {
    kavro_test::TempDir dir(fast_base());
    const fs::path root = dir / "projects";
    const json::Value a = project(Doc("crash").name("Version A").cuts(3));
    const json::Value b = project(Doc("crash").name("Version B with a longer name").cuts(40));
    place(root, Doc("crash").cuts(3));
    // The exact bytes each version leaves, from saves that were not interrupted (the clock is fixed).
    store::Store writer(root, [] { return t0(); });
    ASSERT_TRUE(writer.save("crash", a));
    const std::string text_a = slurp(root / "crash" / "project.json");
    ASSERT_TRUE(writer.save("crash", b));
    const std::string text_b = slurp(root / "crash" / "project.json");
    ASSERT_NE(text_a, text_b);

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> saves_before(0, 3);
    std::uniform_int_distribution<int> extra_us(0, 3000);

    int from_backup = 0;
    int corrupt = 0;
    const int rounds = kavro_test::crash::rounds();
    for (int round = 0; round < rounds; ++round) {
        // Let the child finish a few saves, then kill it somewhere inside a later one.
        const int status =
            kavro_test::crash::kill_after([&](int progress) { save_forever(root, a, b, progress); },
                                          saves_before(random), std::chrono::microseconds(extra_us(random)));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);

        const std::string now = slurp(root / "crash" / "project.json");
        if (now == text_a || now == text_b) continue;
        // The open rule: a damaged file opens from its backup.
        const std::string backup = slurp(root / "crash" / "project.json.bak");
        auto opened = store::Store(root, [] { return t0(); }).open("crash");
        if ((backup == text_a || backup == text_b) && opened &&
            opened->repairs.front() == validate::Repair::BackupRestored) {
            ++from_backup;
        } else {
            ++corrupt;
        }
    }
    // Temporary files left beside the project show kills that landed inside a write.
    RecordProperty("interrupted_writes", static_cast<int>(kavro_test::temp_files_below(root / "crash").size()));
    EXPECT_EQ(corrupt, 0);
    EXPECT_EQ(from_backup, 0) << "an atomic write never leaves a damaged project.json";
    auto opened = store::Store(root, [] { return t0(); }).open("crash");
    ASSERT_TRUE(opened) << opened.error().message;
}

/// Saves the two versions in turn and records each as a version of the history until killed, writing one byte to
/// `progress` after each pair of writes.
[[noreturn]] void save_and_record_forever(const fs::path& root, const json::Value& a, const json::Value& b,
                                          int progress) {
    store::Store store(root, [] { return t0(); });
    for (std::uint64_t i = 0;; ++i) {
        const json::Value& version = i % 2 == 0 ? a : b;
        if (!store.save("crash", version)) _exit(3);
        if (!history::record(root / "crash", {"Split cut 1"}, version, t0())) _exit(7);
        char byte = 1;
        if (::write(progress, &byte, 1) != 1) _exit(4);
    }
}

/// Tells the moment a temporary file of the program's naming is made in one of a few folders, from the system's
/// notices of new files.
class TempFileWatch {
  public:
    explicit TempFileWatch(const std::vector<fs::path>& folders)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), folders_(folders) {
        for (const auto& folder : folders_) watches_.push_back(::inotify_add_watch(fd_, folder.c_str(), IN_CREATE));
    }
    ~TempFileWatch() { ::close(fd_); }
    TempFileWatch(const TempFileWatch&) = delete;
    TempFileWatch& operator=(const TempFileWatch&) = delete;

    [[nodiscard]] bool watching() const {
        return fd_ >= 0 && std::find(watches_.begin(), watches_.end(), -1) == watches_.end();
    }
    /// Whether a temporary file made since the last call is still there (a write is under way).
    bool made() {
        alignas(inotify_event) char buf[4096];
        bool found = false;
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto folder = std::find(watches_.begin(), watches_.end(), event->wd) - watches_.begin();
                if (event->len == 0 || folder >= static_cast<std::ptrdiff_t>(folders_.size())) continue;
                const std::string name = event->name;
                std::error_code ec;
                found = found || (kavro_os::is_temp_name(name) &&
                                  fs::exists(folders_[static_cast<std::size_t>(folder)] / name, ec));
            }
        }
        return found;
    }

  private:
    int fd_;
    std::vector<fs::path> folders_;
    std::vector<int> watches_;
};

/// The history's snapshots that its index does not list.
std::vector<std::string> unlisted_snapshots(const fs::path& folder) {
    std::set<std::string> listed;
    for (const auto& step : history::index(folder)) listed.insert(step.id + ".json.gz");
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder / "history")) {
        const std::string name = e.path().filename().native();
        if (name.ends_with(".json.gz") && !listed.contains(name)) out.push_back(name);
    }
    return out;
}

// What a crash-prone machine goes through: saves killed midway, over and over, then the program starts again and
// opens the project. The opening leaves no temporary file and no unlisted snapshot behind.
TEST(StoreCrash, OpeningAfterFiftyKilledSavesLeavesNoTemporaryFile) {
    kavro_test::TempDir dir(fast_base());
    const fs::path root = dir / "projects";
    const fs::path folder = root / "crash";
    place(root, Doc("crash").cuts(3));
    const json::Value a = project(Doc("crash").name("Version A").cuts(600));
    const json::Value b = project(Doc("crash").name("Version B").cuts(601));

    fs::create_directories(folder / "history");
    // The writes are far shorter than the rest of a save (checking the document, making its text), so a kill at a
    // random moment rarely lands inside one: the kill comes the moment a write has made its temporary file.
    TempFileWatch watch({folder, folder / "history"});
    ASSERT_TRUE(watch.watching());

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> writes_before(0, 2);
    // A write the watch misses (its notice read only after the rename, on a busy machine) is followed by the
    // child's next ones; a child that has finished this many more saves with every write missed is killed
    // wherever it is.
    constexpr int MISSED_SAVES = 20;
    int unwatched_kills = 0;
    for (int round = 0; round < 50; ++round) {
        bool missed = false;
        const int status = kavro_test::crash::kill_when(
            [&](int progress) { save_and_record_forever(root, a, b, progress); }, writes_before(random),
            [&](int reports) {
                if (watch.made()) return true;
                missed = reports >= MISSED_SAVES;
                return missed;
            });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
        unwatched_kills += missed;
    }
    const auto left = kavro_test::temp_files_below(folder);
    RecordProperty("temporary_files_left", static_cast<int>(left.size()));
    RecordProperty("kills_after_missed_writes", unwatched_kills);
    RecordProperty("unlisted_snapshots_left", static_cast<int>(unlisted_snapshots(folder).size()));
    EXPECT_GE(left.size(), 25u) << "most of the kills land inside a write";

    // The program starts again later: by then the last of the killed writes is more than a minute old.
    kavro_test::age_all(folder, std::chrono::minutes(2));
    auto opened = store::Store(root, [] { return t0(); }).open("crash");
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(kavro_test::temp_files_below(folder), std::vector<std::string>{});
    EXPECT_EQ(unlisted_snapshots(folder), std::vector<std::string>{});
    EXPECT_TRUE(kavro_test::crash::readable(root, "crash"));
    EXPECT_FALSE(history::index(folder).empty());
}

/// Edits the project in bursts of three splits until killed. After each burst the document and the names of its
/// edits go to a writer thread, which saves the project and records a version of the history, then writes one
/// byte to `progress`; a burst that comes while the writer is busy replaces the one waiting, as a later autosave
/// would.
[[noreturn]] void edit_and_autosave(const fs::path& root, int progress) {
    store::Store store(root, [] { return t0(); });
    auto opened = store.open("crash");
    if (!opened) _exit(5);
    auto doc = editor_doc::EditorDoc::make(opened->take_project(), root / "crash");

    std::mutex mutex;
    std::condition_variable due;
    std::optional<std::pair<json::Value, std::vector<std::string>>> waiting;
    std::thread writer([&] {
        for (;;) {
            std::unique_lock lock(mutex);
            due.wait(lock, [&] { return waiting.has_value(); });
            auto [data, names] = std::move(*waiting);
            waiting.reset();
            lock.unlock();
            if (!store.save("crash", data)) _exit(6);
            if (!history::record(root / "crash", names, data, t0())) _exit(7);
            char byte = 1;
            if (::write(progress, &byte, 1) != 1) _exit(4);
        }
    });
    writer.detach();

    std::mt19937 random(static_cast<unsigned>(::getpid()));
    for (;;) {
        std::vector<std::string> names;
        for (int edit = 0; edit < 3; ++edit) {
            auto& items = doc.project.items;
            if (items.size() > 80) items.resize(10);
            const std::size_t i = std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random);
            const double t = items[i].start +
                             (items[i].end - items[i].start) * std::uniform_real_distribution<double>(0.2, 0.8)(random);
            items = edits::cuts::split_at_frame(std::move(items), i, t, 30);
            doc.project.duration = items.back().end;
            names.push_back(fmt::format("Split cut {}", i + 1));
        }
        json::Value data = doc.data();
        {
            std::lock_guard lock(mutex);
            waiting.emplace(std::move(data), std::move(names));
        }
        due.notify_one();
    }
}

TEST(StoreCrash, KillingABurstOfEditsWhileItsAutosaveRunsDamagesNothing) {
    kavro_test::TempDir dir(fast_base());
    const fs::path root = dir / "projects";
    const fs::path folder = root / "crash";
    place(root, Doc("crash").cuts(10));

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> saves_before(0, 4);
    std::uniform_int_distribution<int> extra_us(0, 20000);

    int corrupt = 0;
    const int rounds = std::max(kavro_test::crash::rounds() / 4, 20);
    for (int round = 0; round < rounds; ++round) {
        const int status =
            kavro_test::crash::kill_after([&](int progress) { edit_and_autosave(root, progress); },
                                          saves_before(random), std::chrono::microseconds(extra_us(random)));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
        // The project opens as it was last saved, and every version the history lists can be read.
        corrupt += !kavro_test::crash::readable(root, "crash");
    }
    RecordProperty("versions", static_cast<int>(history::index(folder).size()));
    EXPECT_EQ(corrupt, 0);
    EXPECT_FALSE(history::index(folder).empty()) << "saves were made between the kills";
}

/// A small file system of its own, mounted for one test (root only).
class SmallDisk {
  public:
    explicit SmallDisk(const fs::path& at) : at_(at) {
        fs::create_directories(at_);
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    [[nodiscard]] bool mounted() const { return mounted_; }

  private:
    fs::path at_;
    bool mounted_ = false;
};

TEST(StoreCrash, AFullDiskFailsTheSaveAndKeepsTheSavedFile) {
    kavro_test::TempDir dir;
    SmallDisk disk(dir / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs (running as uid " << ::geteuid() << ")";
    fs::path root = dir / "disk" / "projects";
    store::Store store(root, [] { return t0(); });
    place(root, Doc("full").cuts(2));
    ASSERT_TRUE(store.save("full", project(Doc("full").cuts(2))));
    const std::string saved = slurp(root / "full" / "project.json");
    // Fill the disk, leaving less room than the next document needs.
    {
        std::FILE* filler = std::fopen((dir / "disk" / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    auto r = store.save("full", project(Doc("full").name("A much larger project").cuts(300)));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "save-failed");
    EXPECT_NE(r.error().message.find("No space left on device"), std::string::npos) << r.error().message;
    EXPECT_EQ(slurp(root / "full" / "project.json"), saved);
    EXPECT_EQ(kavro_test::temp_files_below(root / "full"), std::vector<std::string>{});
    auto opened = store.open("full");
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_TRUE(opened->repairs.empty());
}

}  // namespace
