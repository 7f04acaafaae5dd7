// Killing the editor while it edits in bursts and its autosave writes the project and its version history on jobs
// never leaves a damaged project: it opens as last saved, without falling back to its backup, and every version
// the history lists can be read. The child runs the editor's own autosave path against the real store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "../../kavro-core/tests/support/crash.h"
#include "../../kavro-core/tests/support/temp_dir.h"
#include "edit_fixture.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/project_store.h"

namespace edit_crash_test {

using namespace edit_fixture;
namespace fs = std::filesystem;

namespace {

constexpr const char* ID = "trip-1";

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
    EditorState state(ID, kavro_core::editor_doc::EditorDoc::make(opened->take_project(), root / ID), true);
    Instant now = Instant{} + 1000s;
    state.clock = [&now] { return now; };
    state.saves = {store, &jobs, {}, std::make_shared<edit::WriteLine>()};
    std::mt19937 random(static_cast<unsigned>(::getpid()));
    for (;;) {
        for (int i = 0; i < 3; ++i) {
            const int what = std::uniform_int_distribution<int>(0, 9)(random);
            if (state.doc.project.items.size() > 60) {
                (void)state.edit({.label = "Start again"}, [](edit::Snapshot s) {
                    auto cuts = std::move(s.items);
                    cuts.resize(12);
                    for (std::size_t c = 0; c < cuts.size(); ++c) {
                        Item& cut = cuts.edit(c);
                        cut.start = static_cast<double>(c) * 3;
                        cut.end = cut.start + 3;
                        cut.edit_shot().video_offset = 0;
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

}  // namespace

TEST(EditorCrash, KillingTheEditorWhileItsAutosaveWritesDamagesNothing) {
    const kavro_test::TempDir dir(kavro_test::crash::fast_base());
    const fs::path root = dir.path();
    const fs::path folder = root / ID;
    {
        Tracks t;
        for (int i = 0; i < 12; ++i) {
            t.cuts.push_back(clips::cut(i * 3.0, i * 3.0 + 3));
        }
        // The document alone: an editor would start media jobs, and a fork while one of their threads holds the
        // allocator's lock leaves that lock held in the child for ever.
        kavro_test::put(folder / "project.json", kavro_core::json::to_text(doc_of(std::move(t)).data()));
    }

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> writes_before(0, 4);
    std::uniform_int_distribution<int> extra_us(0, 20000);

    int damaged = 0;
    const int rounds = std::max(kavro_test::crash::rounds() / 5, 20);
    for (int round = 0; round < rounds; ++round) {
        const int status =
            kavro_test::crash::kill_after([&](int progress) { edit_until_killed(root, progress); },
                                          writes_before(random), std::chrono::microseconds(extra_us(random)));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the editor stopped by itself with " << WEXITSTATUS(status);
        damaged += !kavro_test::crash::readable(root, ID);
    }
    EXPECT_EQ(damaged, 0);
    EXPECT_FALSE(kavro_core::history::index(folder).empty()) << "versions were recorded between the kills";
}

}  // namespace edit_crash_test
