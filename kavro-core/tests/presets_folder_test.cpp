/*
 * Exercises the presets folder against a temporary data directory. open() takes the folder from
 * preset-folder.json or falls back to `presets` under the data directory; read() and write() then
 * work on presets.json in that folder. move_to() changes the folder, updates the handle it is
 * given and saves or deletes preset-folder.json. Tests of a move call open() again because only a
 * new handle shows what reached the disk. Errors are compared by their exact message.
 */
#include "kavro_core/presets_folder.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace kavro_core;
using namespace kavro_core::presets_folder;
using kavro_test::put;
using kavro_test::slurp;
using kavro_test::TempDir;
namespace fs = std::filesystem;

// The parse result is dereferenced without a check, so pass only text that holds a JSON object.
json::Object lists(std::string_view text) { return json::parse(text)->as_object(); }

TEST(PresetFolderOpen, UsesTheDefaultFolderUnlessAnAbsolutePathIsChosen) {
    TempDir data;
    auto p = open(data.path());
    EXPECT_EQ(p.folder, data / "presets");
    EXPECT_EQ(state(p), (FolderState{data / "presets", true, true}));
    // A relative path, a `~` that is not expanded, an empty path, cut-off JSON and an object
    // without `path` each fall back to the default instead of failing.
    for (const char* text : {R"({"path":"presets"})", R"({"path":"~/Presets"})", R"({"path":""})", "[", R"({"p":1})"}) {
        SCOPED_TRACE(text);
        put(data / "preset-folder.json", text);
        EXPECT_EQ(open(data.path()).folder, data / "presets");
    }
    put(data / "preset-folder.json", R"({"path":"/nowhere/at/all"})");
    auto chosen = open(data.path());
    EXPECT_EQ(chosen.folder, fs::path("/nowhere/at/all"));
    EXPECT_EQ(state(chosen), (FolderState{"/nowhere/at/all", false, false}));
    // An absolute choice is kept even though nothing exists there. Reading it is then an error,
    // not the empty object that a default folder without presets gives.
    EXPECT_FALSE(read(chosen));
    EXPECT_EQ(write(chosen, {}).error().message, "Couldn't find the presets folder.");
}

TEST(PresetFolderReadWrite, KeepsOnlyPresetKeysInFileOrder) {
    TempDir data;
    auto p = open(data.path());
    EXPECT_EQ(read(p), json::Object{});
    ASSERT_TRUE(write(p, lists(R"({"kavro.videoTemplates.v1":[1],"kavro.textPresets.v1":[]})")));
    // The whole text is compared, so the wrapper, the lack of whitespace and the key order all
    // count. The keys are given in non-alphabetical order, so sorting them would fail here.
    EXPECT_EQ(slurp(data / "presets" / "presets.json"),
              R"({"v":1,"keys":{"kavro.videoTemplates.v1":[1],"kavro.textPresets.v1":[]}})");
    auto back = read(p);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->begin()->key(), "kavro.videoTemplates.v1");

    // Reading drops a key it doesn't know and keeps the rest; writing such a key is refused, as
    // shown below.
    put(data / "presets" / "presets.json", R"({"v":1,"keys":{"kavro.textPresets.v1":[],"other":1}})");
    EXPECT_EQ(read(p), lists(R"({"kavro.textPresets.v1":[]})"));

    auto before = slurp(data / "presets" / "presets.json");
    // Key names are case-sensitive: `textpresets` is not `textPresets`. The refusal must come
    // before the file is touched.
    EXPECT_EQ(write(p, lists(R"({"kavro.textpresets.v1":[]})")).error().message, "Unknown presets list.");
    EXPECT_EQ(slurp(data / "presets" / "presets.json"), before);
}

TEST(PresetFolderReadWrite, SetsADamagedFileAside) {
    TempDir data;
    auto p = open(data.path());
    for (const char* text : {"", "{"}) {
        SCOPED_TRACE(text);
        put(data / "presets" / "presets.json", text);
        // Reading renames the damaged file and reports no presets, so the second read below simply
        // finds no file.
        EXPECT_EQ(read(p), json::Object{});
        EXPECT_FALSE(fs::exists(data / "presets" / "presets.json"));
        EXPECT_EQ(read(p), json::Object{});
        bool aside = false;
        for (const auto& e : fs::directory_iterator(data / "presets")) {
            aside |= e.path().filename().string().starts_with("presets.json.damaged-");
            // Emptying the folder keeps the file set aside in the first pass from satisfying the
            // check in the second.
            fs::remove(e.path());
        }
        EXPECT_TRUE(aside);
    }
}

TEST(PresetFolderReadWrite, RefusesMoreThan8MB) {
    TempDir data;
    auto p = open(data.path());
    // {"v":1,"keys":{"kavro.textPresets.v1":"…"}} is 41 bytes around the text.
    const std::string shell = R"({"v":1,"keys":{"kavro.textPresets.v1":""}})";
    // The limit covers the whole file, wrapper included. An `x` needs no escaping in JSON, so each
    // one adds exactly one byte.
    std::size_t fill = MAX_PRESETS_BYTES - shell.size();
    json::Object exact;
    exact["kavro.textPresets.v1"] = std::string(fill, 'x');
    ASSERT_TRUE(write(p, exact));
    // The limit is inclusive: exactly MAX_PRESETS_BYTES is accepted, one byte more is refused.
    EXPECT_EQ(fs::file_size(data / "presets" / "presets.json"), MAX_PRESETS_BYTES);
    json::Object over;
    over["kavro.textPresets.v1"] = std::string(fill + 1, 'x');
    EXPECT_EQ(write(p, over).error().message, "Your presets are too big to keep (8 MB at most).");
}

TEST(PresetFolderPaths, SameAndInsideCompareComponents) {
    EXPECT_TRUE(same("/a/b", "/a//b/"));
    EXPECT_TRUE(same("/a/./b", "/a/b"));
    // `..` is not resolved: if /a were a symbolic link, /a/../b could be somewhere other than /b.
    EXPECT_FALSE(same("/a/../b", "/b"));
    EXPECT_FALSE(same("/a", "a"));
    EXPECT_TRUE(inside("/a", "/a/b"));
    // The outer folder comes first, and a folder is not inside itself, even with a trailing slash.
    EXPECT_FALSE(inside("/a", "/a/"));
    EXPECT_FALSE(inside("/a/b", "/a"));
    // A plain string prefix test would wrongly accept this one.
    EXPECT_FALSE(inside("/a", "/ab"));
}

TEST(PresetFolderMove, RefusesRelativeTargetsAndNestedFolders) {
    TempDir data;
    auto p = open(data.path());
    EXPECT_EQ(move_to(p, "presets/new").error().message, "Choose a folder.");
    EXPECT_EQ(move_to(p, "").error().message, "Choose a folder.");
    // The trailing slash doesn't make it a different folder, so this is no move and no error.
    EXPECT_EQ(move_to(p, (data / "presets").native() + "/"), MoveOutcome::Unchanged);
    EXPECT_EQ(move_to(p, data / "presets" / "sub").error().message, "Choose a folder outside the presets folder.");
    // Nesting is refused both ways: a target inside the current folder, and a target that contains
    // it.
    EXPECT_EQ(move_to(p, data.path()).error().message, "Choose a folder outside the presets folder.");
    // Neither a refusal nor an unchanged folder may save a choice.
    EXPECT_FALSE(fs::exists(data / "preset-folder.json"));
}

TEST(PresetFolderMove, CarriesPresetsAndBrandKitAndRemovesAnEmptyDefault) {
    TempDir data;
    auto p = open(data.path());
    ASSERT_TRUE(write(p, lists(R"({"kavro.textPresets.v1":[1]})")));
    put(data / "presets" / "brand" / "kit.json", "{}");
    put(data / "presets" / "brand" / "logo.png", "png");
    fs::path target = data / "chosen";
    EXPECT_EQ(move_to(p, target), MoveOutcome::Moved);
    EXPECT_EQ(p.folder, target);
    EXPECT_EQ(slurp(data / "preset-folder.json"), "{\n  \"path\": \"" + target.native() + "\"\n}");
    EXPECT_EQ(slurp(target / "brand" / "logo.png"), "png");
    // Once presets.json and brand have gone, nothing is left in the default folder, so it goes
    // too.
    EXPECT_FALSE(fs::exists(data / "presets"));
    // Opening afresh goes through the saved choice, not through the handle that move_to() updated.
    EXPECT_EQ(read(open(data.path())), lists(R"({"kavro.textPresets.v1":[1]})"));

    // Back to the default folder: the choice is forgotten and the chosen folder keeps its other files.
    put(target / "notes.txt", "mine");
    EXPECT_EQ(move_to(p, data / "presets"), MoveOutcome::Moved);
    EXPECT_FALSE(fs::exists(data / "preset-folder.json"));
    EXPECT_TRUE(fs::exists(data / "presets" / "presets.json"));
    EXPECT_TRUE(fs::exists(data / "presets" / "brand" / "kit.json"));
    // Only presets.json and brand leave the chosen folder; a file that isn't part of the presets
    // stays, and so does the folder.
    EXPECT_FALSE(fs::exists(target / "presets.json"));
    EXPECT_FALSE(fs::exists(target / "brand"));
    EXPECT_TRUE(fs::exists(target / "notes.txt"));
}

TEST(PresetFolderMove, AdoptsAFolderThatAlreadyHoldsPresets) {
    TempDir data;
    auto p = open(data.path());
    ASSERT_TRUE(write(p, lists(R"({"kavro.textPresets.v1":["old"]})")));
    put(data / "other" / "presets.json", R"({"v":1,"keys":{"kavro.captionPresets.v1":["there"]}})");
    // A presets.json already in the target wins: the lists are neither merged nor overwritten, and
    // the old file stays where it was.
    EXPECT_EQ(move_to(p, data / "other"), MoveOutcome::UsedExisting);
    EXPECT_TRUE(fs::exists(data / "presets" / "presets.json"));
    EXPECT_EQ(read(open(data.path())), lists(R"({"kavro.captionPresets.v1":["there"]})"));
    // Going back finds the old lists still in the default folder and adopts them.
    EXPECT_EQ(move_to(p, data / "presets"), MoveOutcome::UsedExisting);
    EXPECT_EQ(read(open(data.path())), lists(R"({"kavro.textPresets.v1":["old"]})"));
}

TEST(PresetFolderMove, FromAMissingChosenFolderStartsEmpty) {
    TempDir data;
    put(data / "preset-folder.json", R"({"path":")" + (data / "gone").native() + R"("})");
    auto p = open(data.path());
    // A missing source is not an error here, unlike for read() and write(), so a user whose folder
    // is gone can still choose another.
    EXPECT_EQ(move_to(p, data / "fresh"), MoveOutcome::Moved);
    // is_empty() throws for a path that doesn't exist, so this also shows that the target was
    // created, with no presets.json in it.
    EXPECT_TRUE(fs::is_empty(data / "fresh"));
    EXPECT_EQ(read(open(data.path())), json::Object{});
}

TEST(CopyDir, CopiesTreesFollowingLinks) {
    TempDir dir;
    put(dir / "from" / "a.txt", "a");
    put(dir / "from" / "sub" / "b.txt", "b");
    put(dir / "elsewhere.txt", "linked");
    fs::create_symlink(dir / "elsewhere.txt", dir / "from" / "link.txt");
    // An existing file in the target is overwritten.
    put(dir / "to" / "a.txt", "old");
    ASSERT_TRUE(copy_dir(dir / "from", dir / "to"));
    EXPECT_EQ(slurp(dir / "to" / "a.txt"), "a");
    EXPECT_EQ(slurp(dir / "to" / "sub" / "b.txt"), "b");
    EXPECT_EQ(slurp(dir / "to" / "link.txt"), "linked");
    // The link arrives as a regular file with the linked content, so the copy doesn't depend on
    // elsewhere.txt.
    EXPECT_FALSE(fs::is_symlink(dir / "to" / "link.txt"));
    EXPECT_FALSE(copy_dir(dir / "missing", dir / "to2"));
}

}  // namespace
