// The session alone, with no window, GUI or screen linked: a fixture project opened from the store, edited by the
// editing commands and saved writes exactly the file the editor writes for the same steps (the golden file
// session/tests/data/split_delete_undo_redo.json, which the editor's own test compares to as well).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_editor/editor/session.h"
#include "support/saving.h"

namespace session_save_test {
namespace {

namespace fs = std::filesystem;
using kavro_editor::editor::Session;
using kavro_editor::editor::edit::Saved;
using namespace session_saving;

TEST(SessionSave, SplitDeleteUndoRedoWritesTheEditorsFile) {
    kavro_test::TempDir root;
    lay_project(root.path(), "trip", fs::path(KAVRO_SESSION_TEST_DATA) / "trip.json");
    auto store = std::make_shared<CoreStore>(root.path());
    auto opened = store->open("trip");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    Session session("trip", kavro_core::editor_doc::EditorDoc::make(opened->take_project(), root.path() / "trip"));
    InlineSaves jobs;
    session.saves = {store, &jobs, {}, std::make_shared<kavro_editor::editor::edit::WriteLine>()};

    session.seek(2.5);
    ASSERT_TRUE(session.split_at_playhead());
    ASSERT_TRUE(session.delete_selection());
    ASSERT_TRUE(session.undo().has_value());
    ASSERT_TRUE(session.redo().has_value());
    ASSERT_TRUE(session.save_now());

    ASSERT_EQ(jobs.done.size(), 1u);
    const auto* saved = std::get_if<Saved>(&jobs.done.front());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(session.saved(*saved), std::nullopt);
    EXPECT_EQ(store->recorded.size(), 1u);
    const std::string written = kavro_test::slurp(root.path() / "trip" / "project.json");
    EXPECT_EQ(written, kavro_test::slurp(fs::path(KAVRO_SESSION_TEST_DATA) / "split_delete_undo_redo.json"))
        << "written:\n"
        << written;
}

}  // namespace
}  // namespace session_save_test
