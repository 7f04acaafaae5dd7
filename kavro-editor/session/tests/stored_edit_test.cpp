// An edit of a project no editor holds: the same step the open editor makes, in a session of its own, saved as the
// editor saves. The file it writes is the editor's, byte for byte; a step that changes nothing writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/stored_edit.h"
#include "kavro_test/paths.h"
#include "support/saving.h"

namespace stored_edit_test {
namespace {

namespace fs = std::filesystem;
namespace ed = kavro_editor::editor;
using namespace session_saving;

constexpr std::string_view LABEL = "AI \u00b7 Trip";

// The trip's first cut (0–4 s of three) made 3 s long; what follows it closes up.
ed::Snapshot first_cut_shorter(ed::Snapshot s) {
    s.items = kavro_core::own_track::trim_own_end(s.items, 0, 3);
    return s;
}

struct Folder {
    kavro_test::TempDir root;
    std::shared_ptr<CoreStore> store = std::make_shared<CoreStore>(root.path());
    Folder() { lay_project(root.path(), "trip", fs::path(kavro_test::paths::SESSION_DATA) / "trip.json"); }
    [[nodiscard]] std::string file() const { return kavro_test::slurp(root.path() / "trip" / "project.json"); }
};

TEST(StoredEdit, WritesTheFileTheEditorsSaveWritesForTheSameStep) {
    // The editor's way: the project open in a session, the step made and saved.
    Folder open;
    auto opened = open.store->open("trip");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    ed::Session session("trip",
                        kavro_core::editor_doc::EditorDoc::make(opened->take_project(), open.root.path() / "trip"));
    InlineSaves jobs;
    session.saves = {open.store, &jobs, {}, std::make_shared<ed::edit::WriteLine>()};
    ASSERT_TRUE(session.edit({.label = LABEL}, first_cut_shorter));
    ASSERT_TRUE(session.save_now());
    ASSERT_EQ(jobs.done.size(), 1u);
    EXPECT_EQ(session.saved(std::get<ed::edit::Saved>(jobs.done.front())), std::nullopt);

    Folder stored;
    const auto after = ed::edit_stored(*stored.store, "trip", LABEL, first_cut_shorter, ed::EditSwitches{});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->items, session.snapshot().items);
    EXPECT_EQ(stored.file(), open.file()) << "the same project whether or not the editor has it open";
    // The history leads back to the project as it was, as the editor's opening keeps it.
    EXPECT_EQ(open.store->recorded, (std::vector<std::vector<std::string>>{{std::string(LABEL)}}));
    EXPECT_EQ(stored.store->recorded, (std::vector<std::vector<std::string>>{{"Opened"}, {std::string(LABEL)}}));
}

TEST(StoredEdit, AStepThatChangesNothingOrAProjectThatIsNotThereWritesNothing) {
    const struct {
        const char* what;
        const char* id;
        ed::Change change;
    } cases[] = {
        {"nothing changed", "trip", [](ed::Snapshot s) { return s; }},
        {"no such project", "gone", first_cut_shorter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const std::string before = folder.file();
        EXPECT_FALSE(ed::edit_stored(*folder.store, c.id, LABEL, c.change, ed::EditSwitches{}));
        EXPECT_EQ(folder.file(), before);
        EXPECT_TRUE(folder.store->recorded.empty());
        EXPECT_FALSE(fs::exists(folder.root.path() / "gone"));
    }
}

}  // namespace
}  // namespace stored_edit_test
