// Killing the editor while it edits in bursts and its autosave writes the project and its version history on jobs
// never leaves a damaged project: it opens as last saved, without falling back to its backup, and every version
// the history lists can be read. The child runs the editor's own autosave path against the real store.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "edit_fixture.h"
#include "kavro_core/history.h"
#include "kavro_core/store.h"
#include "kavro_core/utc.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_os/folders.h"

using namespace edit_fixture;
namespace fs = std::filesystem;

namespace {

constexpr const char* ID = "trip-1";

/// Kill rounds; KAVRO_CRASH_ROUNDS sets more for a longer soak (a quarter of it, as for the store's own test).
int rounds() {
    const char* env = std::getenv("KAVRO_CRASH_ROUNDS");
    const int n = env != nullptr ? std::atoi(env) / 4 : 0;
    return n > 0 ? n : 40;
}

/// Opens the project in an editor and edits it until killed: bursts of three edits (mostly splits, some undos and
/// redos, and twelve three-second cuts again once the track has grown long), each followed by the autosave a second
/// later; every finished write is handed back to the editor
/// as the frame loop does, and reported to the parent with one byte on `progress`.
[[noreturn]] void edit_until_killed(const fs::path& root, int progress) {
    auto store = kavro_editor::app::open_store(root);
    auto opened = store->open(ID);
    if (!opened) {
        _exit(5);
    }
    kavro_editor::app::Jobs jobs(kavro_editor::app::JobMode::Threads);
    EditorState state(ID, kavro_core::editor_doc::EditorDoc::make(std::move(opened->project), root / ID), true);
    Instant now = Instant{} + 1000s;
    state.clock = [&now] { return now; };
    state.saves = {store, &jobs, {}, std::make_shared<edit::WriteLine>()};
    std::mt19937 random(static_cast<unsigned>(::getpid()));
    for (;;) {
        for (int i = 0; i < 3; ++i) {
            const int what = std::uniform_int_distribution<int>(0, 9)(random);
            if (state.doc.project.items.size() > 60) {
                (void)state.edit("Start again", [](edit::Snapshot s) {
                    auto cuts = s.items.take();
                    cuts.resize(12);
                    for (std::size_t c = 0; c < cuts.size(); ++c) {
                        cuts[c].start = static_cast<double>(c) * 3;
                        cuts[c].end = cuts[c].start + 3;
                        cuts[c].video_offset = 0;
                    }
                    s.items = std::move(cuts);
                    return s;
                });
            } else if (what == 0) {
                (void)state.undo();
            } else if (what == 1) {
                (void)state.redo();
            } else {
                state.playhead = std::uniform_real_distribution<double>(0, state.doc.project.duration)(random);
                state.editing.pick = {};
                (void)state.split_at_playhead();
            }
            now += 300ms;
        }
        now += 1100ms;
        (void)state.autosave();
        (void)jobs.wait(std::chrono::milliseconds(5));
        for (auto& done : jobs.drain()) {
            if (const auto* saved = std::get_if<kavro_editor::app::done::Saved>(&done)) {
                if (state.saved(*saved)) {
                    _exit(6);  // a write failed
                }
                const char byte = 1;
                if (::write(progress, &byte, 1) != 1) {
                    _exit(4);
                }
            }
        }
    }
}

void spin_until(std::chrono::steady_clock::time_point until) {
    while (std::chrono::steady_clock::now() < until) {
    }
}

/// A folder in memory when the system has one: the rename under test is the same, and a real disk's flushes would
/// make the rounds slow.
fs::path fast_root() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
        fs::path dir = fs::path("/dev/shm") / fmt::format("kavro-edit-crash-{}", ::getpid());
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
        return dir;
    }
    return kavro_os::folders::fresh_temp_dir("kavro-edit-crash");
}

} // namespace

TEST(EditorCrash, KillingTheEditorWhileItsAutosaveWritesDamagesNothing) {
    const fs::path root = fast_root();
    const fs::path folder = root / ID;
    {
        Tracks t;
        for (int i = 0; i < 12; ++i) {
            t.cuts.push_back(clips::cut(i * 3.0, i * 3.0 + 3));
        }
        auto first = editor_of(std::move(t));
        fs::create_directories(folder);
        std::ofstream(folder / "project.json") << kavro_core::json::to_text(first->doc.data());
    }

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> writes_before(0, 4);
    std::uniform_int_distribution<int> extra_us(0, 20000);
    const auto clock = [] { return kavro_core::utc::from_unix_ms(1'741'083'630'123); };

    int damaged = 0;
    int killed_while_working = 0;
    for (int round = 0; round < rounds(); ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            edit_until_killed(root, fds[1]);
        }
        ::close(fds[1]);
        for (int k = writes_before(random); k > 0; --k) {
            char byte = 0;
            if (::read(fds[0], &byte, 1) != 1) {
                break;
            }
        }
        spin_until(std::chrono::steady_clock::now() + std::chrono::microseconds(extra_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the editor stopped by itself with " << WEXITSTATUS(status);
        killed_while_working += WTERMSIG(status) == SIGKILL;

        auto opened = kavro_core::store::Store(root, clock).open(ID);
        bool bad = !opened || std::find(opened->repairs.begin(), opened->repairs.end(),
                                        kavro_core::validate::Repair::BackupRestored) != opened->repairs.end();
        for (const auto& step : kavro_core::history::index(folder)) {
            bad = bad || !kavro_core::history::read(folder, step.id);
        }
        if (const auto current = kavro_core::history::current(folder)) {
            bad = bad || !kavro_core::history::read(folder, *current);
        }
        damaged += bad;
    }
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(killed_while_working, rounds());
    EXPECT_FALSE(kavro_core::history::index(folder).empty()) << "versions were recorded between the kills";
    std::error_code ec;
    fs::remove_all(root, ec);
}
