// The content library index's items as the library tabs read them: which items count, their facts, and the preview
// picture each names.
#include <gtest/gtest.h>

#include <fstream>

#include "kavro_core/library/index_items.h"
#include "kavro_os/temp_folder.h"

namespace {

namespace lib = kavro_core::library;
namespace json = kavro_core::json;

std::vector<std::string> ids(const std::vector<lib::IndexItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.app_id);
    return out;
}

// The result keeps the order of the index, and a2 is missing from it only because an earlier entry
// has the same app id. A shown of false hides an item, but the number 0 does not, so zero stays
// in.
TEST(IndexItems, TakesShownItemsOfTheKindOncePerAppId) {
    const auto index = json::parse(R"({"items": [
        {"appId": "glow", "kind": "effect", "id": "a1", "name": "Glow", "group": "light", "version": 3},
        {"appId": "glow", "kind": "effect", "id": "a2", "name": "Second glow"},
        {"appId": "hidden", "kind": "effect", "shown": false},
        {"appId": "shown", "kind": "effect", "shown": true, "featured": true},
        {"appId": "zero", "kind": "effect", "shown": 0, "featured": "yes", "version": -1},
        {"appId": "half", "kind": "effect", "version": 2.5, "name": 7, "group": ["x"]},
        {"appId": "dissolve", "kind": "transition"},
        {"appId": 12, "kind": "effect"},
        {"kind": "effect", "id": "no-app"},
        "not an object",
        {"appId": "qm:warm", "kind": "effect", "featured": false}]})");
    // Stops the test when the text above does not parse, because the index is dereferenced next.
    ASSERT_TRUE(index);
    const auto items = lib::index_items(*index, "effect");
    EXPECT_EQ(ids(items), (std::vector<std::string>{"glow", "shown", "zero", "half", "qm:warm"}));
    // This has to be an ASSERT: the checks below go up to items[4], which would read past the end
    // of a shorter list.
    ASSERT_EQ(items.size(), 5U);
    EXPECT_EQ(items[0], (lib::IndexItem{"glow", "a1", 3, "Glow", "light", std::nullopt})) << "the first one wins";
    EXPECT_EQ(items[1].featured, true);
    EXPECT_EQ(items[2].featured, std::nullopt) << "a featured that is not a boolean says nothing";
    EXPECT_EQ(items[2].version, 1U) << "a negative version counts as 1";
    // The version 2.5 is no whole number and falls back to 1, just as -1 does. The missing id
    // reads as empty too.
    EXPECT_EQ(items[3], (lib::IndexItem{"half", "", 1, "", "", std::nullopt})) << "wrong types read as empty";
    EXPECT_EQ(items[4].featured, false);
    EXPECT_EQ(ids(lib::index_items(*index, "transition")), std::vector<std::string>{"dissolve"});

    // All four texts are valid JSON without an items array. Each must give an empty list rather
    // than a failure.
    for (const char* text : {R"([])", R"({"items": {}})", R"({"other": []})", R"(3)"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(lib::index_items(*json::parse(text), "effect").empty());
    }
}

TEST(IndexItems, APreviewIsTheItemsWebpFileOfItsVersion) {
    const kavro_os::folders::TempFolder folder("kavro-index-items");
    std::filesystem::create_directories(folder / "previews");
    // The file name is the item id, an @ and the version. There is no fallback to another version:
    // version 2 finds nothing although 1 and 3 are there.
    std::ofstream(folder / "previews" / "a1@3.webp") << "webp";
    std::ofstream(folder / "previews" / "a1@1.webp") << "webp";
    // A folder whose name fits, so a check for mere existence would wrongly accept the id dir.
    std::filesystem::create_directories(folder / "previews" / "dir@1.webp");
    // This is where the id ../outside would lead if it were joined to the previews path. The file
    // exists, so the nullopt expected for that id cannot come from a missing file.
    std::ofstream(folder / "outside@1.webp") << "webp";
    const struct {
        lib::IndexItem item;
        std::optional<std::filesystem::path> picture;
    } cases[] = {
        {{"glow", "a1", 3, "", "", std::nullopt}, folder / "previews" / "a1@3.webp"},
        {{"glow", "a1", 1, "", "", std::nullopt}, folder / "previews" / "a1@1.webp"},
        {{"glow", "a1", 2, "", "", std::nullopt}, std::nullopt},
        {{"glow", "dir", 1, "", "", std::nullopt}, std::nullopt},
        {{"glow", "../outside", 1, "", "", std::nullopt}, std::nullopt},
        {{"glow", "", 1, "", "", std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.item_id + "@" + std::to_string(c.item.version));
        EXPECT_EQ(lib::preview_of(c.item, folder.path()), c.picture);
    }
    // The first case finds its picture when the folder is given, so the empty path alone makes the
    // difference here.
    EXPECT_EQ(lib::preview_of(cases[0].item, {}), std::nullopt) << "no library folder";
}

}  // namespace
