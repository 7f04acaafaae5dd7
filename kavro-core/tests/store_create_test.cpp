/*
 * Drives a store through creating, renaming and restoring projects and writing assets, then reads
 * the resulting files back from disk, so both the returned value and the stored bytes are checked.
 * Tests that touch the disk build their own Fixture, whose `root` is the folder the store works
 * in, so no project carries over from one test to the next. Where a test expects a refusal to
 * leave `root` unmade, that check has to come before any call that succeeds. Documents are either
 * made by the store itself or put in place beforehand with `place` and `put`.
 */
#include "store_test_util.h"

#include "kavro_core/requires.h"

#include <filesystem>
#include <regex>

namespace {

using namespace store_test;
using kavro_test::keys_of;
using kavro_test::put;
using kavro_test::slurp;
namespace fs = std::filesystem;

// One code point that takes four bytes in UTF-8 and two units in UTF-16, so it tells the possible
// ways of counting a name's length apart.
const std::string EMOJI = "\xF0\x9F\x98\x80";

TEST(StoreCreate, AppliesTheNameRule) {
    Fixture f;
    // A name of spaces alone counts as empty, since names are trimmed before they are judged.
    EXPECT_EQ(f.store.create("   ").error(), store::errors::invalid_name());
    EXPECT_EQ(f.store.create(std::string(101, 'a')).error(), store::errors::invalid_name());
    EXPECT_FALSE(fs::exists(f.root));
    std::string emoji;
    // Fifty of these are 200 bytes, 50 code points and 100 UTF-16 units. The name is accepted, and
    // one more letter is refused, so the limit of 100 counts UTF-16 units: bytes would refuse the
    // first name, code points would allow the second.
    for (int i = 0; i < 50; ++i) emoji += EMOJI;
    EXPECT_TRUE(f.store.create(emoji));
    EXPECT_EQ(f.store.create(emoji + "a").error(), store::errors::invalid_name());
}

TEST(StoreCreate, MakesAScriptProjectFolder) {
    Fixture f;
    auto h = f.store.create("  Trip ");
    ASSERT_TRUE(h) << h.error().message;
    // The id is the trimmed name in lower case, a hyphen and six hexadecimal digits; the digits
    // differ between runs, hence the pattern.
    EXPECT_TRUE(std::regex_match(h->id, std::regex("trip-[0-9a-f]{6}")));
    EXPECT_EQ(h->name, "Trip");
    EXPECT_EQ(h->folder, f.root / h->id);
    for (const char* sub : {"media", "cache", "exports"}) EXPECT_TRUE(fs::is_directory(h->folder / sub)) << sub;
    auto doc = on_disk(h->folder / "project.json");
    // The members are compared as one joined string, so their order in the file is pinned as well
    // as their presence.
    EXPECT_EQ(keys_of(doc),
              "schemaVersion,id,name,createdAt,updatedAt,script,options,phrases,keywords,words,candidatesByPhrase,seed,"
              "items,duration");
    EXPECT_EQ(doc["schemaVersion"], 1);
    EXPECT_EQ(doc["name"], "Trip");
    EXPECT_EQ(doc["createdAt"], "2025-03-04T10:20:30.123Z");
    EXPECT_EQ(doc["updatedAt"], doc["createdAt"]);
    EXPECT_EQ(keys_of(doc["options"].as_object()), "orientation,quality,mix,voice,cutLengthMode");
    // Comparing text rather than values also pins how numbers are written: 0.0 and 1.0 keep their
    // decimal point.
    EXPECT_EQ(json::to_text(doc["options"].as_object()["voice"]),
              R"({"voiceId":"","modelId":"eleven_multilingual_v2","outputFormat":"mp3_44100_128","stability":0.5,)"
              R"("similarityBoost":0.75,"style":0.0,"speed":1.0,"useSpeakerBoost":true})");
    // Creating a project is enough for the store to know it; no open or list has to come first.
    EXPECT_TRUE(f.store.seen(h->id));
    auto opened = f.store.open(h->id);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_TRUE(opened->repairs.empty());
    EXPECT_EQ(names_of(f.store.list()), h->id);
}

TEST(StoreCreate, OwnFootageFramesAndRates) {
    struct Case {
        std::optional<std::string_view> frame;
        std::optional<double> rate;
        std::string orientation;
        std::string frame_keys;  ///< the options' last member and its value
    };
    // The two plain frames, 9:16 and 16:9, are told by the orientation alone, so `canvas` stays
    // last; 4:5 and 1:1 add a `frame` member. Without a frame, `frameOriginal` is set. A rate of
    // 24 is stored, while 30 and 31 leave no rate as the last member, and 31 does not make the
    // call fail.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "landscape", R"("frameOriginal":true)"},
        {"9:16", std::nullopt, "portrait", R"("canvas":{"background":"black"})"},
        {"16:9", std::nullopt, "landscape", R"("canvas":{"background":"black"})"},
        {"4:5", std::nullopt, "portrait", R"("frame":"4:5")"},
        {"1:1", std::nullopt, "landscape", R"("frame":"1:1")"},
        {std::nullopt, 30.0, "landscape", R"("frameOriginal":true)"},
        {std::nullopt, 31.0, "landscape", R"("frameOriginal":true)"},
        {std::nullopt, 24.0, "landscape", R"("frameRate":24.0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.frame.value_or("-"), c.rate.value_or(0)));
        // A fresh store for each row, so the repeated name "Clip" never meets an earlier project.
        Fixture f;
        auto h = f.store.create_own_at("Clip", c.frame, c.rate);
        ASSERT_TRUE(h) << h.error().message;
        auto doc = on_disk(h->folder / "project.json");
        EXPECT_EQ(doc.begin()->key(), "schemaVersion");
        EXPECT_EQ(doc["kind"], "own");
        auto& options = doc["options"].as_object();
        EXPECT_EQ(options["orientation"], json::Value(c.orientation));
        auto last = std::prev(options.end());
        // Rebuilds the last member as JSON text, for example "frame":"4:5", to match the table. A
        // new option written after these would break every row.
        EXPECT_EQ(fmt::format("\"{}\":{}", std::string(last->key()), json::to_text(last->value())), c.frame_keys);
        json::Value whole(doc);
        // The version and the `requires` member are derived from the content: the list is worked
        // out again from the finished document, and the member may be there only when that list is
        // not empty.
        auto required = requires_::requires_of(whole, {});
        EXPECT_EQ(doc["schemaVersion"], requires_::schema_version_of(whole, required));
        EXPECT_EQ(doc.contains("requires"), !required.empty());
    }
}

TEST(StoreCreate, OwnFootageRefusesAnUnknownFrame) {
    Fixture f;
    EXPECT_EQ(f.store.create_own_at("Clip", "wide", std::nullopt).error(), store::errors::invalid_options());
    EXPECT_FALSE(fs::exists(f.root));
}

TEST(StoreAssets, PathRule) {
    // `voiceover.wav` is accepted at the top level, though `clip.mp4` is not; the other accepted
    // paths lie below a known folder, at any depth shown.
    for (std::string ok : {"media/clip.mp4", "narration/line-3.wav", "voiceover.wav", "exports/a/b.mp4"}) {
        EXPECT_TRUE(store::is_valid_asset_path(ok)) << ok;
    }
    // `mediax/a` makes sure the folder name is matched whole, not as a prefix.
    for (std::string bad : {"clip.mp4", "/media/a", "media//a", "media/../project.json", "media/", "media\\a",
                            "history/x", "restore/a.json", "", "..", "media/..", "mediax/a"}) {
        EXPECT_FALSE(store::is_valid_asset_path(bad)) << bad;
    }
    // "media/" is 6 characters, so 194 more make 200, the longest path allowed; 195 make 201.
    EXPECT_TRUE(store::is_valid_asset_path("media/" + std::string(194, 'a')));
    EXPECT_FALSE(store::is_valid_asset_path("media/" + std::string(195, 'a')));
}

TEST(StoreAssets, WritesIntoTheProjectFolderOnly) {
    Fixture f;
    place(f.root, Doc("abc"));
    // The folder `media/sub` does not exist yet; the write makes it.
    ASSERT_TRUE(f.store.write_asset("abc", "media/sub/a.png", "png"));
    EXPECT_EQ(slurp(f.root / "abc" / "media" / "sub" / "a.png"), "png");
    EXPECT_EQ(f.store.write_asset("abc", "../x", "x").error(), store::errors::invalid_path());
    EXPECT_EQ(f.store.write_asset("nope", "media/a", "x").error(), store::errors::folder_moved());
    EXPECT_EQ(f.store.write_asset("..", "media/a", "x").error(), store::errors::invalid_project());
    // Unlike creating or renaming, writing an asset does not make the store remember the project.
    EXPECT_FALSE(f.store.seen("abc"));
}

TEST(StoreRename, RenamesAndKeepsTheOldFileAsBackup) {
    Fixture f;
    place(f.root, Doc("abc").name("Old"));
    // Read before the rename, because afterwards this text is found only in the backup.
    auto old_text = slurp(f.root / "abc" / "project.json");
    EXPECT_EQ(f.store.rename("abc", " ").error(), store::errors::invalid_name());
    EXPECT_EQ(f.store.rename("nope", "New").error(), store::errors::folder_moved());
    ASSERT_TRUE(f.store.rename("abc", "  New  "));
    auto doc = on_disk(f.root / "abc" / "project.json");
    EXPECT_EQ(doc["name"], "New");
    EXPECT_EQ(doc["updatedAt"], "2025-03-04T10:20:30.123Z");
    EXPECT_EQ(slurp(f.root / "abc" / "project.json.bak"), old_text);
    EXPECT_EQ(f.store.seen("abc")->updated_at, "2025-03-04T10:20:30.123Z");
    // The backup still holds a good document here, yet renaming reports the damaged file instead
    // of falling back to it.
    put(f.root / "abc" / "project.json", "{");
    EXPECT_EQ(f.store.rename("abc", "Again").error().code, "project-invalid");
}

TEST(StoreRestore, UsesTheDocumentsIdAndLeavesNoStagingFolder) {
    Fixture f;
    auto r = f.store.restore_from_account(project(Doc("abc").name("Trip")));
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(*r, (store::Restored{"abc", "Trip", false}));
    // The cleaned document as validation rebuilds it, indented.
    auto cleaned = validate::validate(project(Doc("abc").name("Trip")));
    ASSERT_TRUE(cleaned);
    // What lands on disk is the validated document's text, not the text of the one handed in.
    EXPECT_EQ(slurp(f.root / "abc" / "project.json"), json::to_pretty(json::Value(cleaned->data())));
    for (const char* sub : {"media", "cache", "exports"}) EXPECT_TRUE(fs::is_directory(f.root / "abc" / sub));

    // No staging folder is left behind.
    for (const auto& e : fs::directory_iterator(f.root)) EXPECT_NE(e.path().filename().native()[0], '.');
}

// Restoring the project that is already here makes nothing and says so; a copy is made only when asked for, under
// a new id and named as a copy, so that the backup keeps it apart from the first on the account.
TEST(StoreRestore, TheOneHereIsAnsweredAndACopyIsMadeOnlyWhenAskedFor) {
    Fixture f;
    ASSERT_TRUE(f.store.restore_from_account(project(Doc("abc").name("Trip"))));
    const std::string first = slurp(f.root / "abc" / "project.json");

    auto again = f.store.restore_from_account(project(Doc("abc").name("Trip")));
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(*again, (store::Restored{"abc", "Trip", false, true}));
    EXPECT_EQ(std::distance(fs::directory_iterator(f.root), fs::directory_iterator()), 1) << "nothing is made";
    EXPECT_EQ(slurp(f.root / "abc" / "project.json"), first);

    // The order matters: the second pass finds "Trip (copy)" already taken by the first and so
    // gets the number 2.
    for (const char* expected : {"Trip (copy)", "Trip (copy 2)"}) {
        SCOPED_TRACE(expected);
        auto copy = f.store.restore_from_account(project(Doc("abc").name("Trip")), store::RestoreAs::Copy);
        ASSERT_TRUE(copy) << copy.error().message;
        EXPECT_TRUE(copy->new_id);
        EXPECT_FALSE(copy->here);
        EXPECT_EQ(copy->name, expected);
        // The middle part leaves room for the copy's number, as in trip-copy-2-, before the six
        // digits.
        EXPECT_TRUE(std::regex_match(copy->id, std::regex("trip-copy[-0-9a-z]*-[0-9a-f]{6}"))) << copy->id;
        // The id inside the document has to be rewritten too, so that it agrees with the new
        // folder's name.
        EXPECT_EQ(on_disk(f.root / copy->id / "project.json")["id"], json::Value(copy->id));
        EXPECT_EQ(on_disk(f.root / copy->id / "project.json")["name"], json::Value(expected));
        // This is not the fixture's clock time that creating and renaming write, so making a copy
        // does not count as an update.
        EXPECT_EQ(on_disk(f.root / copy->id / "project.json")["updatedAt"], "2026-01-02T00:00:00.000Z");
    }
    EXPECT_EQ(slurp(f.root / "abc" / "project.json"), first) << "the one here is left as it was";
    for (const auto& e : fs::directory_iterator(f.root)) EXPECT_NE(e.path().filename().native()[0], '.');
}

TEST(StoreRestore, RefusesAnUnreadableDocumentAndMakesNothing) {
    Fixture f;
    // An empty array is valid JSON but no project, so the refusal comes from the document's shape,
    // not from parsing.
    EXPECT_EQ(f.store.restore_from_account(*json::parse("[]")).error(), store::errors::restore_unreadable());
    EXPECT_FALSE(fs::exists(f.root));
}

}  // namespace

namespace {

// Builds a document that validation can mend but does not accept as it stands: the frame rate of
// 31 is dropped by the repair.
json::Value needs_repair(const std::string& id) {
    auto doc = project(Doc(id));
    doc.as_object()["options"].as_object()["frameRate"] = 31;
    return doc;
}

TEST(StoreRename, WritesTheRepairedDocument) {
    Fixture f;
    // Written straight to disk, so the unrepaired value is really in the file when the rename
    // reads it.
    put(f.root / "abc" / "project.json", json::to_text(needs_repair("abc")));
    ASSERT_TRUE(f.store.rename("abc", "Renamed"));
    auto doc = on_disk(f.root / "abc" / "project.json");
    EXPECT_EQ(doc["name"], "Renamed");
    EXPECT_FALSE(doc["options"].as_object().contains("frameRate"));
    // An empty list of repairs shows the mended document was saved, not just mended in memory.
    EXPECT_TRUE(f.store.open("abc")->repairs.empty());
}

// Renaming mends the same document, but restoring is strict and turns it down.
TEST(StoreRestore, RefusesADocumentThatNeedsARepair) {
    Fixture f;
    EXPECT_EQ(f.store.restore_from_account(needs_repair("abc")).error(), store::errors::restore_unreadable());
    EXPECT_FALSE(fs::exists(f.root / "abc"));
}

}  // namespace
