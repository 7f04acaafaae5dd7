// The session alone, with no window, GUI or screen linked: a fixture project opened from the store, edited by the
// editing commands and saved writes exactly the file the editor writes for the same steps (the golden file
// session/tests/data/split_delete_undo_redo.json, which the editor's own test compares to as well).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/caption_tracks.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/session.h"
#include "kavro_test/paths.h"
#include "support/saving.h"

namespace session_save_test {
namespace {

namespace fs = std::filesystem;
using kavro_editor::editor::Session;
namespace commands = kavro_editor::editor::commands;
using kavro_editor::editor::edit::Saved;
using namespace session_saving;

// Redo after undo should bring back the project as delete left it, so the run covers both the
// edits and the way history restores them. Any trace that undo or redo left in the project would
// show up in the saved text.
TEST(SessionSave, SplitDeleteUndoRedoWritesTheEditorsFile) {
    kavro_test::TempDir root;
    lay_project(root.path(), "trip", fs::path(kavro_test::paths::SESSION_DATA) / "trip.json");
    // The store is shared because the session's save settings keep it as well, while the test goes
    // on to read what it recorded.
    auto store = std::make_shared<CoreStore>(root.path());
    auto opened = store->open("trip");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    Session session("trip", kavro_core::editor_doc::EditorDoc::make(opened->take_project(), root.path() / "trip"));
    InlineSaves jobs;
    // The session gets a plain pointer to the save jobs, so the test can look into the same object
    // afterwards and find the finished save in its done list.
    session.saves = {store, &jobs, {}, std::make_shared<kavro_editor::editor::edit::WriteLine>()};

    commands::Table table;
    commands::add_editing(table);
    // Neither split nor delete is given a position, so the playhead has to be in place before the
    // first of them runs.
    session.seek(2.5);
    for (const char* id : {"split", "delete", "undo", "redo"}) {
        SCOPED_TRACE(id);
        const auto done = table.run(session, id);
        // The streamed error is evaluated only when the check fails, so error() is not called on a
        // result that holds a value.
        EXPECT_TRUE(done.has_value()) << done.error();
    }
    ASSERT_TRUE(session.save_now());

    // This has to stop the test on failure, since front() on an empty list below would be
    // undefined behaviour.
    ASSERT_EQ(jobs.done.size(), 1u);
    // A finished job is a variant. get_if gives null when it holds something other than Saved,
    // which the next assertion catches before the pointer is used.
    const auto* saved = std::get_if<Saved>(&jobs.done.front());
    ASSERT_NE(saved, nullptr);
    // The outcome is handed back to the session by the test itself; nullopt means the session had
    // nothing to report about it.
    EXPECT_EQ(session.saved(*saved), std::nullopt);
    EXPECT_EQ(store->recorded.size(), 1u);
    // The file is read back from disk and compared as plain text, so key order, spacing and number
    // form count as much as the values do.
    const std::string written = kavro_test::slurp(root.path() / "trip" / "project.json");
    EXPECT_EQ(written, kavro_test::slurp(fs::path(kavro_test::paths::SESSION_DATA) / "split_delete_undo_redo.json"))
        << "written:\n"
        << written;
}

// A file of 10,000 cues goes in as one step that undo takes back whole and redo puts back as it was, and the saved
// project reopens with every cue, word for word and time for time.
TEST(SessionSave, TenThousandImportedCuesUndoRedoAndReopen) {
    namespace cap = kavro_editor::editor::captions;
    namespace json = kavro_core::json;
    kavro_test::TempDir root;
    auto store = std::make_shared<CoreStore>(root.path());
    const auto made = store->create_own_at("Talk", "16:9", 30.0);
    ASSERT_TRUE(made) << made.error().message;
    auto opened = store->open(made->id);
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    Session session(made->id, kavro_core::editor_doc::EditorDoc::make(opened->take_project(), root.path() / made->id));
    InlineSaves jobs;
    session.saves = {store, &jobs, {}, std::make_shared<kavro_editor::editor::edit::WriteLine>()};

    constexpr int CUES = 10000;
    std::string srt;
    for (int k = 0; k < CUES; ++k) {
        // Cues start 3000 ms apart and last 2400 ms, so none overlap. The last starts at 9999 ×
        // 3000 = 29,997,000 ms, far inside the range of int.
        const int ms = k * 3000;
        // Adding 100, or 1000 for the milliseconds, and dropping the first digit pads with zeros:
        // 7 becomes 107 and then "07". For 29,997,000 ms the parts are 8, 19, 57 and 0, giving
        // "08:19:57,000".
        const auto clock = [](int t) {
            return std::to_string(t / 3600000 + 100).substr(1) + ":" + std::to_string(t / 60000 % 60 + 100).substr(1) +
                   ":" + std::to_string(t / 1000 % 60 + 100).substr(1) + "," +
                   std::to_string(t % 1000 + 1000).substr(1);
        };
        // The numbers in the file count from 1 but the texts count from 0, so the text matches the
        // row index checked later: row 7 reads "cue 7 said", and row 9999, divisible by 3, gets
        // the longer ending. The blank line ends each cue.
        srt += std::to_string(k + 1) + "\n" + clock(ms) + " --> " + clock(ms + 2400) + "\ncue " + std::to_string(k) +
               (k % 3 == 0 ? " has four words" : " said") + "\n\n";
    }
    const auto cues = cap::read_cues(srt, std::string("talk.srt"));
    ASSERT_TRUE(cues) << cues.error();
    ASSERT_EQ(cues->cues.size(), static_cast<std::size_t>(CUES));
    // Takes the caption settings as text, or an empty string when there are none. The session is
    // captured by reference, so each call reads the project as it stands at that moment, which
    // makes the before and after comparisons possible.
    const auto settings_text = [&session] {
        const auto held = kavro_core::caption_tracks::main_settings(session.doc.project.options);
        return held ? json::to_text(*held) : std::string();
    };
    const std::string before = settings_text();
    // The history is counted first because the check after the import is relative: exactly one
    // step more, whatever was there before.
    const auto steps = session.editing.history.undo_steps().size();

    ASSERT_TRUE(cap::import_cues(session, 0, cues->cues));
    EXPECT_EQ(session.messages.back(), "Read 10000 captions.");
    EXPECT_EQ(session.editing.history.undo_steps().size(), steps + 1);
    // This view is the reference for the whole test: the views after redo and after reopening are
    // compared with it.
    const cap::TrackView imported = cap::track_view(session, 0);
    ASSERT_EQ(imported.rows.size(), static_cast<std::size_t>(CUES));
    EXPECT_EQ(imported.rows[7].text, "cue 7 said");
    EXPECT_EQ(imported.rows[9999].text, "cue 9999 has four words");
    // A row's first is an index into the track's word list. Row 9999 starts at 29,997,000 ms,
    // which is 29997 seconds, a whole number that a double holds exactly, so plain equality works.
    EXPECT_EQ(imported.words.words[imported.rows[9999].first].start, 29997.0);
    const std::string after = settings_text();

    // Undo answers the label of the step it took back, which shows that the import was the latest
    // step.
    EXPECT_EQ(session.undo(), "Captions from a file");
    EXPECT_EQ(settings_text(), before);
    EXPECT_TRUE(cap::track_view(session, 0).rows.empty());
    EXPECT_TRUE(session.redo());
    EXPECT_EQ(settings_text(), after);
    const cap::TrackView redone = cap::track_view(session, 0);
    EXPECT_EQ(redone.words, imported.words);
    EXPECT_EQ(redone.rows, imported.rows);

    // Saving comes after the redo; saved between undo and redo, the file would hold no cues and
    // the reopening below would prove nothing.
    ASSERT_TRUE(session.save_now());
    ASSERT_EQ(jobs.done.size(), 1u);
    const auto* saved = std::get_if<Saved>(&jobs.done.front());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(session.saved(*saved), std::nullopt);
    auto reopened = store->open(made->id);
    ASSERT_TRUE(reopened.has_value()) << reopened.error().message;
    // A second session is built from what the store reads back, so its cues can only have come
    // through the saved file.
    Session again(made->id, kavro_core::editor_doc::EditorDoc::make(reopened->take_project(), root.path() / made->id));
    const cap::TrackView read = cap::track_view(again, 0);
    EXPECT_EQ(read.words, imported.words);
    EXPECT_EQ(read.rows, imported.rows);
    const auto written = kavro_core::caption_tracks::main_settings(again.doc.project.options);
    ASSERT_TRUE(written);
    EXPECT_EQ(json::to_text(*written), after);
}

// A command that does nothing is refused with the sentence a person sees: the session's own when it said one, the
// table's otherwise; one that ran carries what the session said.
TEST(SessionCommands, RefusalsCarryTheSentenceShown) {
    kavro_test::TempDir root;
    lay_project(root.path(), "trip", fs::path(kavro_test::paths::SESSION_DATA) / "trip.json");
    CoreStore store(root.path());
    auto opened = store.open("trip");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    Session session("trip", kavro_core::editor_doc::EditorDoc::make(opened->take_project(), root.path() / "trip"));
    commands::Table table;
    commands::add_editing(table);

    struct Case {
        const char* id;
        std::optional<std::string> refusal;  ///< none: done
    };
    // The order matters because the cases share one session: undo, redo and paste come while there
    // is no history and no copy yet, and selectAll comes before copy so that there is something to
    // copy.
    const Case cases[] = {
        {"noSuchAction", "There is no action \"noSuchAction\"."},
        {"curvePanel", "Curve speed: not in this build yet."},  // a page the editor screen opens
        {"freeze", "The frame couldn't be read, so nothing was changed."},
        {"undo", "There\u2019s nothing to undo."},
        {"redo", "There\u2019s nothing to redo."},
        {"paste", "Paste: there was nothing to act on."},
        {"selectAll", std::nullopt},
        {"copy", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto done = table.run(session, c.id);
        // This must be an assertion that ends the test, because error() below may be read only
        // when the command was refused.
        ASSERT_EQ(done.has_value(), !c.refusal);
        if (c.refusal) {
            EXPECT_EQ(done.error(), *c.refusal);
        }
    }
    // The copy of everything picked answers the text for the system clipboard.
    const auto copied = table.run(session, "copy");
    ASSERT_TRUE(copied && copied->clipboard);
    EXPECT_EQ(*copied->clipboard, session.editing.clipboard->copied_text());
    // Undo is enabled once there is a step to undo.
    const commands::Command* undo = table.find("undo");
    ASSERT_NE(undo, nullptr);
    // Selecting everything and copying it made no undo step, so the row is still disabled here.
    EXPECT_FALSE(undo->enabled(session));
    session.seek(2.5);
    ASSERT_TRUE(table.run(session, "split"));
    EXPECT_TRUE(undo->enabled(session));
}

// Rows that need no project (the application's) run with or without one and get the menu id's argument; rows of
// the project are refused without one; ids split at their first colon only.
TEST(SessionCommands, ApplicationRowsRunWithoutAProject) {
    kavro_test::TempDir root;
    lay_project(root.path(), "trip", fs::path(kavro_test::paths::SESSION_DATA) / "trip.json");
    CoreStore store(root.path());
    auto opened = store.open("trip");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    Session session("trip", kavro_core::editor_doc::EditorDoc::make(opened->take_project(), root.path() / "trip"));
    commands::Table table;
    commands::add_editing(table);
    // The row added below writes into this list through a reference, so the list has to outlive
    // every run of that row.
    std::vector<std::string> tails;
    table.add({"new", "New project", {}, commands::AppRun([&](const commands::Args& a) -> commands::Result {
                   tails.emplace_back(a.tail);
                   return commands::Done{};
               })});

    EXPECT_TRUE(table.find("new")->needs_no_session());
    EXPECT_FALSE(table.find("undo")->needs_no_session());
    // A known row that needs a project and an id that isn't in the table are refused with
    // different sentences.
    EXPECT_EQ(table.run_without_session("undo").error(), "No project is open in the editor.");
    EXPECT_EQ(table.run_without_session("nope").error(), "There is no action \"nope\".");
    const auto [head, tail] = commands::head_and_tail("new:9:16");
    EXPECT_EQ(head, "new");
    EXPECT_EQ(tail, "9:16");
    EXPECT_TRUE(table.run_without_session(head, {0, tail}));
    EXPECT_TRUE(table.run(session, "new"));
    // One entry per run, in order: the tail passed without a session, then the empty tail of the
    // run with a session, which was given no arguments.
    EXPECT_EQ(tails, (std::vector<std::string>{"9:16", ""}));
    // An id without a colon is all head, with an empty tail.
    EXPECT_EQ(commands::head_and_tail("undo"), (std::pair<std::string_view, std::string_view>{"undo", ""}));
}

// The rows only the context menus have act on the menu's target, and on nothing without the right one.
TEST(SessionCommands, MenuRowsActOnTheMenusTarget) {
    kavro_test::TempDir root;
    lay_project(root.path(), "trip", fs::path(kavro_test::paths::SESSION_DATA) / "trip.json");
    CoreStore store(root.path());
    auto opened = store.open("trip");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    Session session("trip", kavro_core::editor_doc::EditorDoc::make(opened->take_project(), root.path() / "trip"));
    commands::Table table;
    commands::add_editing(table);
    using Kind = kavro_editor::editor::menus::MenuTarget::Kind;
    const kavro_editor::editor::menus::MenuTarget caption{Kind::Caption, 2, {}};
    const kavro_editor::editor::menus::MenuTarget cut{Kind::Cut, 0, {}};
    const kavro_editor::editor::menus::MenuTarget music{Kind::Music, 0, "no-such-clip"};

    // With the cuts picked first, the later check that the caption replaced them has something to
    // lose.
    session.select_all();
    const auto picked = session.editing.pick;
    // The cast gives both list entries the same pointer type; a bare nullptr beside &cut would
    // leave the list's type undeducible.
    for (const auto* target : {static_cast<const kavro_editor::editor::menus::MenuTarget*>(nullptr), &cut}) {
        ASSERT_TRUE(table.run(session, "editCaptions", {0, {}, target}));
        EXPECT_EQ(session.editing.pick, picked) << "not a caption: the pick stays";
    }
    ASSERT_TRUE(table.run(session, "editCaptions", {0, {}, &caption}));
    // The picked row is the index the target carries, 2, and picking it drops the cuts picked
    // before.
    EXPECT_EQ(session.editing.pick.caption_row, 2u);
    EXPECT_TRUE(session.editing.pick.cuts().empty());

    // One target is of the wrong kind, the other of the right kind with an id that no clip has.
    // Both runs count as done, yet neither may change the project.
    for (const auto* target : {&cut, &music}) {
        ASSERT_TRUE(table.run(session, "clearBeats", {0, {}, target}));
    }
    EXPECT_TRUE(session.editing.history.undo_steps().empty()) << "no music clip of that id: no step";
}

}  // namespace
}  // namespace session_save_test
