// The editor writes, for split at the playhead, delete, undo and redo run by their keys' actions, exactly the file
// the session writes alone (session/tests/session_save_test.cpp): both compare to the same golden file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "../../kavro-core/tests/support/temp_dir.h"
#include "../session/tests/support/saving.h"
#include "kavro_editor/editor/keys.h"
#include "kavro_editor/editor/state.h"
#include "kavro_test/paths.h"

namespace session_golden_test {
namespace {

namespace fs = std::filesystem;
using kavro_editor::editor::EditorState;
using kavro_editor::editor::edit::Saved;
using namespace session_saving;

TEST(EditorSave, SplitDeleteUndoRedoByKeysWritesTheSessionsFile) {
    kavro_test::TempDir root;
    lay_project(root.path(), "trip", fs::path(kavro_test::paths::SESSION_DATA) / "trip.json");
    auto store = std::make_shared<CoreStore>(root.path());
    auto opened = store->open("trip");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    EditorState state("trip", kavro_core::editor_doc::EditorDoc::make(opened->take_project(), root.path() / "trip"),
                      true);
    InlineSaves jobs;
    state.saves = {store, &jobs, {}, std::make_shared<kavro_editor::editor::edit::WriteLine>()};

    state.seek(2.5);
    for (const char* action : {"split", "delete", "undo", "redo"}) {
        SCOPED_TRACE(action);
        const std::size_t steps = state.editing.edit_count;
        (void)kavro_editor::editor::keys::run(state.key_parts(), action);
        EXPECT_EQ(state.editing.edit_count, steps + 1);
    }
    ASSERT_TRUE(state.save_now());

    ASSERT_EQ(jobs.done.size(), 1u);
    const auto* saved = std::get_if<Saved>(&jobs.done.front());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(state.saved(*saved), std::nullopt);
    EXPECT_EQ(kavro_test::slurp(root.path() / "trip" / "project.json"),
              kavro_test::slurp(fs::path(kavro_test::paths::SESSION_DATA) / "split_delete_undo_redo.json"));
}

// Every action of the key table has its row in the editor's command table (the session's or the screen's), under the
// key table's label; only "export" is the caller's own (it opens the export window).
TEST(EditorCommands, EveryKeyActionHasItsRow) {
    kavro_test::TempDir root;
    lay_project(root.path(), "trip", fs::path(kavro_test::paths::SESSION_DATA) / "trip.json");
    CoreStore store(root.path());
    auto opened = store.open("trip");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    EditorState state("trip", kavro_core::editor_doc::EditorDoc::make(opened->take_project(), root.path() / "trip"),
                      true);
    for (const auto& def : kavro_editor::editor::keymap::table()) {
        SCOPED_TRACE(def.id);
        const auto* row = state.command_table.find(def.id);
        if (def.id == "export") {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label, def.label);
    }
}

}  // namespace
}  // namespace session_golden_test
