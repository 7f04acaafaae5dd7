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

namespace session_golden_test {
namespace {

namespace fs = std::filesystem;
using kavro_editor::editor::EditorState;
using kavro_editor::editor::edit::Saved;
using namespace session_saving;

TEST(EditorSave, SplitDeleteUndoRedoByKeysWritesTheSessionsFile) {
    kavro_test::TempDir root;
    lay_project(root.path(), "trip", fs::path(KAVRO_SESSION_TEST_DATA) / "trip.json");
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
        (void)kavro_editor::editor::keys::run(state, action);
        EXPECT_EQ(state.editing.edit_count, steps + 1);
    }
    ASSERT_TRUE(state.save_now());

    ASSERT_EQ(jobs.done.size(), 1u);
    const auto* saved = std::get_if<Saved>(&jobs.done.front());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(state.saved(*saved), std::nullopt);
    EXPECT_EQ(kavro_test::slurp(root.path() / "trip" / "project.json"),
              kavro_test::slurp(fs::path(KAVRO_SESSION_TEST_DATA) / "split_delete_undo_redo.json"));
}

}  // namespace
}  // namespace session_golden_test
