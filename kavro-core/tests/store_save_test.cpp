/*
 * Drives the store's open and save against real folders and then reads back what is on disk. A
 * test writes a project.json, and sometimes a backup or leftovers, under the fixture's root, calls
 * the store, and checks the returned error or repairs together with the files that appeared,
 * changed or stayed. Two pieces of state link the calls: the store's record of the file it last
 * read or wrote, which decides conflicts, and the fixture's clock, which stands still until a test
 * advances it and supplies the time stamps and the names of timed copies. A test that needs a
 * store with no memory of earlier calls builds a second one over the same root.
 */
#include "store_test_util.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using namespace store_test;
using kavro_test::put;
using kavro_test::slurp;
namespace fs = std::filesystem;

// The names are sorted because a directory iterator gives them in no fixed order. Time-stamped
// names then come oldest first, so a test can compare whole lists or take the last one as the
// newest.
std::vector<std::string> files_starting(const fs::path& folder, std::string_view prefix) {
    std::vector<std::string> out;
    // Iterating a missing folder would throw; an empty list lets a test ask about copies that were
    // not made.
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string n = e.path().filename().native();
        if (n.starts_with(prefix)) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(StoreOpen, RefusesBadIdsAndMissingProjects) {
    Fixture f;
    // The id is judged before the disk is looked at: "../x" and "" are no ids at all, while "abc"
    // is well formed and merely has no folder.
    EXPECT_EQ(f.store.open("../x").error(), store::errors::invalid_project());
    EXPECT_EQ(f.store.open("").error().code, "invalid-project");
    EXPECT_EQ(f.store.open("abc").error(), store::errors::not_found());
}

// What stays unwritten is project.json itself: its text and its mark are the same after the open.
// The damaged text is also copied aside under another name, which
// AFileOpenedFromItsBackupIsSetAsideToo checks.
TEST(StoreOpen, FallsBackToAValidBackupWithoutWriting) {
    Fixture f;
    put(f.root / "abc" / "project.json", "{ damaged");
    put(f.root / "abc" / "project.json.bak", project_text(Doc("abc")));
    auto before = fsx::mark_of(f.root / "abc" / "project.json");
    auto opened = f.store.open("abc");
    ASSERT_TRUE(opened) << opened.error().message;
    ASSERT_FALSE(opened->repairs.empty());
    EXPECT_EQ(opened->repairs.front(), validate::Repair::BackupRestored);
    EXPECT_EQ(validate::note(opened->repairs.front()), "The last save was damaged; the previous save was restored.");
    EXPECT_EQ(opened->project().id, "abc");
    EXPECT_EQ(slurp(f.root / "abc" / "project.json"), "{ damaged");
    EXPECT_EQ(fsx::mark_of(f.root / "abc" / "project.json"), before);
    // The record holds the mark of the damaged main file, not of the backup whose content was
    // returned, so it still describes the file that stands at project.json.
    EXPECT_EQ(f.store.seen("abc")->mark, before);
}

TEST(StoreOpen, BothFilesDamagedGiveTheReasonOfTheMainFile) {
    Fixture f;
    // The two files fail differently: "[]" is JSON but not a project, "{" is not JSON. That makes
    // it visible which of the two reasons is reported.
    put(f.root / "abc" / "project.json", "[]");
    put(f.root / "abc" / "project.json.bak", "{");
    // The expected reason comes from the validator itself, so rewording its message does not break
    // this test.
    auto direct = validate::validate(json::Value(json::Array()));
    ASSERT_FALSE(direct);
    EXPECT_EQ(f.store.open("abc").error(), store::errors::invalid(direct.error().message));
}

TEST(StoreOpen, AProjectWhoseIdIsNotItsFolderCannotBeOpenedOrSaved) {
    Fixture f;
    put(f.root / "abc" / "project.json", project_text(Doc("xyz")));
    EXPECT_EQ(f.store.open("abc").error(), store::errors::open_id_mismatch());
    // Here the document agrees with the file on disk, both saying "xyz", and the save is still
    // refused: the id must match the folder that is being saved to.
    EXPECT_EQ(f.store.save("abc", project(Doc("xyz"))).error(), store::errors::save_id_mismatch());
}

// Opening is the next thing that meets a project after a crash: it takes what killed writes left in the project's
// own folders, and nothing else.
TEST(StoreOpen, RemovesWhatKilledWritesLeftInTheProjectsOwnFolders) {
    // A leftover is removed only if its place, its name and its age all fit. The names in `left`
    // fit in all three; each of the others misses in at least one.
    Fixture f;
    place(f.root, Doc("abc"));
    place(f.root, Doc("other"));
    const fs::path p = f.root / "abc";
    const std::vector<std::string> left = {
        "project.json.kavro-4242-0a1b2c3d.tmp", "media/clip.mp4.kavro-4242-0a1b2c3e.tmp",
        "narration/take.wav.kavro-4242-0a1b2c3f.tmp", "history/index.json.kavro-4242-0a1b2c40.tmp",
        // earlier versions' unmarked naming, taken in the project's own folders
        "project.json.4242.0a1b2c3d.tmp", "history/index.json.4242.0a1b2c41.tmp"};
    // Near misses: a plain .tmp with no process number or hex part, the unmarked naming with
    // capital hex digits, and correctly marked names in folders that opening does not clean,
    // "media/sub" and "restore".
    const std::vector<std::string> kept = {"project.json.bak", "notes.tmp", "project.json.4242.0A1B2C3D.tmp",
                                           "media/sub/deep.json.kavro-1-00000000.tmp",
                                           "restore/2025-03-04T10-20-30-123Z.json.kavro-1-00000000.tmp"};
    for (const auto& name : left) put(p / name, "half");
    for (const auto& name : kept) put(p / name, "kept");
    put(f.root / "other" / "project.json.kavro-1-00000000.tmp", "another project's");
    // The order matters: everything written so far becomes two minutes old, past the one-minute
    // limit, and the file put next stays young. Ageing after that put would make it a leftover
    // too.
    kavro_test::age_all(f.root, std::chrono::minutes(2));
    put(p / "project.json.kavro-4243-00000000.tmp", "a save of this minute");

    auto opened = f.store.open("abc");
    ASSERT_TRUE(opened) << opened.error().message;
    // Clearing leftovers is not a repair of the project, so nothing is reported to the user.
    EXPECT_TRUE(opened->repairs.empty());
    for (const auto& name : left) EXPECT_FALSE(fs::exists(p / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(p / name)) << name;
    EXPECT_TRUE(fs::exists(p / "project.json.kavro-4243-00000000.tmp")) << "younger than a minute";
    EXPECT_TRUE(fs::exists(f.root / "other" / "project.json.kavro-1-00000000.tmp")) << "not the project opened";
}

TEST(StoreSave, WritesCompactJsonWithTheStoreClockAndKeepsTheBackup) {
    Fixture f;
    place(f.root, Doc("abc").name("Before"));
    auto first = slurp(f.root / "abc" / "project.json");
    ASSERT_TRUE(f.store.open("abc"));
    auto doc = project(Doc("abc").name("After"));
    // A createdAt that differs from the file's shows which of the two is written.
    doc.as_object()["createdAt"] = "1999-01-01T00:00:00.000Z";
    ASSERT_TRUE(f.store.save("abc", doc));
    auto written = on_disk(f.root / "abc" / "project.json");
    EXPECT_EQ(written["name"], "After");
    EXPECT_EQ(written["createdAt"], "2026-01-01T00:00:00.000Z") << "the file's createdAt wins";
    EXPECT_EQ(written["updatedAt"], "2025-03-04T10:20:30.123Z");
    // Writing the parsed document out again must give the same bytes, which proves the compact
    // form without spelling out the whole text here.
    EXPECT_EQ(slurp(f.root / "abc" / "project.json"), json::to_text(json::Value(written)));
    EXPECT_EQ(slurp(f.root / "abc" / "project.json.bak"), first);
    // The record moves on with the store's own save. If it kept the old updatedAt, the next save
    // would take this one for another writer's and report a conflict.
    EXPECT_EQ(f.store.seen("abc")->updated_at, "2025-03-04T10:20:30.123Z");
}

TEST(StoreSave, RefusesMissingFoldersBadIdsAndInvalidDocuments) {
    Fixture f;
    // Save does not create a missing project folder; it reports that the folder has moved.
    EXPECT_EQ(f.store.save("abc", project(Doc("abc"))).error(), store::errors::folder_moved());
    // "A" has no folder either, yet the answer is about the id, so the id check comes first.
    EXPECT_EQ(f.store.save("A", project(Doc("A"))).error(), store::errors::invalid_project());
    place(f.root, Doc("abc"));
    auto refused = f.store.save("abc", *json::parse("[]"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "project-invalid");
}

TEST(StoreSave, ConflictsOnlyWhenAnotherWriterChangedUpdatedAt) {
    Fixture f;
    place(f.root, Doc("abc"));
    // Opening makes the record that later saves are compared with; without one no save conflicts,
    // as the next test shows.
    ASSERT_TRUE(f.store.open("abc"));
    // Another program rewrites the file keeping "updatedAt": no conflict.
    place(f.root, Doc("abc").name("Elsewhere"));
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").name("Mine"))));
    // Another program rewrites it with a new "updatedAt": conflict, and nothing is written.
    place(f.root, Doc("abc").name("Elsewhere").updated_at("2030-01-01T00:00:00.000Z"));
    auto before = slurp(f.root / "abc" / "project.json");
    auto seen = f.store.seen("abc");
    EXPECT_EQ(f.store.save("abc", project(Doc("abc").name("Mine again"))).error(), store::errors::conflict());
    EXPECT_EQ(slurp(f.root / "abc" / "project.json"), before);
    // A refused save must not take over the updatedAt it met. If it did, simply trying again would
    // pass the check and overwrite the other writer's work.
    EXPECT_EQ(f.store.seen("abc"), seen);
}

TEST(StoreSave, WithoutARecordNeverConflictsAndKeepsTheFilesCreatedAt) {
    Fixture f;
    // The file's 2030 stamp is far ahead of the store's 2025 clock, and still there is no
    // conflict: nothing was opened, so there is nothing to compare it with.
    place(f.root, Doc("abc").updated_at("2030-01-01T00:00:00.000Z"));
    auto doc = project(Doc("abc"));
    doc.as_object()["createdAt"] = "ignored";
    ASSERT_TRUE(f.store.save("abc", doc));
    EXPECT_EQ(on_disk(f.root / "abc" / "project.json")["createdAt"], "2026-01-01T00:00:00.000Z");
    // An unreadable file on disk: the document's own createdAt is used.
    put(f.root / "abc" / "project.json", "{");
    // A new store is used because f.store has a record from the save above. This one knows the
    // project only from the damaged file, which has no createdAt to give.
    ASSERT_TRUE(store::Store(f.root, f.clock.fn()).save("abc", doc));
    EXPECT_EQ(on_disk(f.root / "abc" / "project.json")["createdAt"], "ignored");
}

TEST(StoreSave, EmptyingTheMainTrackKeepsTheNewestThreeCutsCopies) {
    Fixture f;
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        place(f.root, Doc("abc").cuts(2));
        // The store that saved in the round before remembers the clock's time as updatedAt, while
        // place has just put the default one back. Reusing it would end in a conflict instead of a
        // save.
        store::Store fresh(f.root, f.clock.fn());
        ASSERT_TRUE(fresh.save("abc", project(Doc("abc").cuts(0))));
        expected.push_back("project.json.cuts-" + store::point_id(*f.clock.now) + ".bak");
        // The copy's name comes from the clock, so without this step all five rounds would use one
        // name.
        f.clock.advance_ms(1000);
    }
    // Five rounds make copies stamped 10-20-30 to 10-20-34; the first two are pruned, leaving 32,
    // 33 and 34.
    expected.erase(expected.begin(), expected.begin() + 2);
    EXPECT_EQ(files_starting(f.root / "abc", "project.json.cuts-"), expected);
    EXPECT_EQ(slurp(f.root / "abc" / expected.back()), project_text(Doc("abc").cuts(2)));
    // A copy is a full copy, never a link to the saved file.
    EXPECT_EQ(fs::hard_link_count(f.root / "abc" / expected.back()), 1u);
    // Saving an empty track over an empty track keeps no copy.
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").cuts(0))));
    EXPECT_EQ(files_starting(f.root / "abc", "project.json.cuts-").size(), 3u);
}

TEST(StoreSave, KeepsARestorePointAtMostEveryTenMinutes) {
    Fixture f;
    place(f.root, Doc("abc"));
    // With a voiceover in the folder a restore point is a pair of files, so the counts below go up
    // in twos.
    put(f.root / "abc" / "voiceover.wav", "RIFF");
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc"))));
    // Saves fall at minutes 0, 5 and 11. The one at 5 is within ten minutes of the first point and
    // adds none; the one at 11 is past it and adds the second.
    f.clock.advance_ms(5 * 60'000);
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc"))));
    EXPECT_EQ(files_starting(f.root / "abc" / "restore", "2").size(), 2u) << "one point: .json and .wav";
    f.clock.advance_ms(6 * 60'000);
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc"))));
    auto points = files_starting(f.root / "abc" / "restore", "2");
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], "2025-03-04T10-20-30-123Z.json");
    EXPECT_EQ(points[1], "2025-03-04T10-20-30-123Z.wav");
}

TEST(StoreSave, PrunesRestorePointsToTheNewestTen) {
    Fixture f;
    place(f.root, Doc("abc"));
    fs::path restore = f.root / "abc" / "restore";
    // Eleven old points and the one this save makes are twelve, so the two oldest, seconds 00 and
    // 01, have to go and 02 is the first that stays.
    for (int i = 0; i < 11; ++i) {
        std::string id = fmt::format("2020-01-01T00-00-{:02}-000Z", i);
        put(restore / (id + ".json"), "{}");
        put(restore / (id + ".wav"), "RIFF");
    }
    // The name is no point id, so pruning must neither count it nor delete it.
    put(restore / "notes.txt", "kept");
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc"))));
    // The prefix "20" takes in both the 2020 points and the new one from 2025.
    auto points = files_starting(restore, "20");
    EXPECT_EQ(std::count_if(points.begin(), points.end(), [](auto& n) { return n.ends_with(".json"); }), 10);
    EXPECT_FALSE(fs::exists(restore / "2020-01-01T00-00-00-000Z.json"));
    // A pruned point loses its sound along with its document; otherwise .wav files would pile up
    // with nothing to restore them to.
    EXPECT_FALSE(fs::exists(restore / "2020-01-01T00-00-01-000Z.wav"));
    EXPECT_TRUE(fs::exists(restore / "2020-01-01T00-00-02-000Z.wav"));
    EXPECT_TRUE(fs::exists(restore / "notes.txt"));
}

TEST(StoreSave, KeepsAPreVersionCopyWhenTheFormatMovesOn) {
    Fixture f;
    // Schema 4 (own footage) over schema 1: copy labelled v4, no plain backup.
    place(f.root, Doc("abc"));
    auto schema1 = slurp(f.root / "abc" / "project.json");
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").own())));
    EXPECT_EQ(slurp(f.root / "abc" / "project.json.pre-v4.bak"), schema1);
    // The labelled copy takes the place of the plain backup for this one save, so the schema 1
    // text is kept under a single name.
    EXPECT_FALSE(fs::exists(f.root / "abc" / "project.json.bak"));
    // The next save at the same schema makes the plain backup again.
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").own())));
    EXPECT_TRUE(fs::exists(f.root / "abc" / "project.json.bak"));
}

// A higher version alone does not call for a labelled copy: 1 to 2 makes the ordinary backup,
// while 1 to 4 in the test above made a pre-v4 copy.
TEST(StoreSave, ASchemaTwoDocumentOverSchemaOneKeepsNoPreVersionCopy) {
    Fixture f;
    place(f.root, Doc("abc"));
    auto doc = project(Doc("abc"));
    doc.as_object()["schemaVersion"] = 2;
    ASSERT_TRUE(f.store.save("abc", doc));
    EXPECT_TRUE(files_starting(f.root / "abc", "project.json.pre-").empty());
    EXPECT_TRUE(fs::exists(f.root / "abc" / "project.json.bak"));
}

TEST(StoreCutsAndPoints, NamesAndPruningRules) {
    EXPECT_EQ(store::point_id(t0()), "2025-03-04T10-20-30-123Z");
    // The id has a fixed width and runs from year to milliseconds, so sorting by name is sorting
    // by time. It has no colons or dots, unlike the updatedAt form of the same moment.
    EXPECT_EQ(store::point_id(t0()).size(), 24u);
    kavro_test::TempDir dir;
    // Having no file to keep counts as success and creates nothing, so a caller can go on with its
    // write.
    EXPECT_TRUE(store::keep_pre_version(dir / "missing.json", "v5"));
    EXPECT_FALSE(fs::exists(dir / "missing.json.pre-v5.bak"));
    put(dir / "project.json", "one");
    put(dir / "project.json.bak", "old");
    put(dir / "project.json.pre-v5.bak", "older");
    // An earlier copy with the same label is replaced, "older" by "one", and the plain backup
    // holding "old" is removed.
    ASSERT_TRUE(store::keep_pre_version(dir / "project.json", "v5"));
    EXPECT_EQ(slurp(dir / "project.json.pre-v5.bak"), "one");
    EXPECT_FALSE(fs::exists(dir / "project.json.bak"));
}

}  // namespace

namespace {

// The text ends with a comma because Doc's extra text is placed among the other keys of the
// project object.
const std::string GLYPH_LAYER =
    R"("overlays":[{"id":"ov-1","start":0,"end":1,"lane":0,"visual":{"id":"g","kind":"image","graphic":{"kind":"glyphworks"}}}],)";

TEST(StoreSave, TheFirstSaveThatNeedsGlyphworksKeepsAPreGlyphworksCopy) {
    Fixture f;
    place(f.root, Doc("abc"));
    auto before = slurp(f.root / "abc" / "project.json");
    auto doc = project(Doc("abc").extra(GLYPH_LAYER));
    // These checks come first so that a failure below points at the save. The layer only shows a
    // glyphworks graphic; the requirement has to be present in the validated data.
    auto valid = validate::validate(doc);
    ASSERT_TRUE(valid) << valid.error().message;
    ASSERT_TRUE(store::requires_has(json::Value(valid->data()))) << json::to_text(json::Value(valid->data()));
    ASSERT_TRUE(f.store.save("abc", doc));
    EXPECT_EQ(slurp(f.root / "abc" / "project.json.pre-glyphworks.bak"), before);
    EXPECT_FALSE(fs::exists(f.root / "abc" / "project.json.bak"));
    // The file on disk now needs glyphworks as well, so this save crosses no boundary and makes
    // the plain backup.
    ASSERT_TRUE(f.store.save("abc", doc));
    EXPECT_TRUE(fs::exists(f.root / "abc" / "project.json.bak"));
}

TEST(StoreSave, ADocumentThatNeedsARepairIsNotSaved) {
    Fixture f;
    place(f.root, Doc("abc"));
    auto before = slurp(f.root / "abc" / "project.json");
    auto doc = project(Doc("abc"));
    // At 31 the validator would put the rate back to 30. Opening accepts such a mend, but a save
    // is refused with the repair's own sentence as the reason.
    doc.as_object()["options"].as_object()["frameRate"] = 31;
    EXPECT_EQ(f.store.save("abc", doc).error(),
              store::errors::not_saved("The saved frame rate was damaged, so the video is at 30 fps again."));
    // The refusal comes before any file work: the project file is unchanged and there is neither a
    // backup nor a restore point.
    EXPECT_EQ(slurp(f.root / "abc" / "project.json"), before);
    EXPECT_FALSE(fs::exists(f.root / "abc" / "project.json.bak"));
    EXPECT_FALSE(fs::exists(f.root / "abc" / "restore"));
}

}  // namespace

namespace {

// A project file whose main track breaks continuity in one way: cuts 0–2 and 2–4 of `Doc` changed by `damage`.
std::string damaged_text(const std::function<void(json::Array&, json::Object&)>& damage) {
    // The damage is done on the tree and written straight out without validating, so the fault
    // reaches the disk as it is. Both arguments of `damage` point into the same document, so
    // replacing "items" through the object would leave the array reference dangling.
    json::Value doc = project(Doc("abc").cuts(2));
    json::Object& o = doc.as_object();
    damage(o["items"].as_array(), o);
    return json::to_text(doc);
}

}  // namespace

TEST(StoreOpen, ADamagedTrackKeepsItsCutsAndTheFileAsItWasOutlivesLaterSaves) {
    struct Case {
        const char* what;
        std::function<void(json::Array&, json::Object&)> damage;
    };
    const auto start = [](json::Array& a, std::size_t k, double t) { a[k].as_object()["start"] = t; };
    // With cuts 0–2 and 2–4, setting the second start to 1 makes them overlap from 1 to 2, setting
    // it to 3 leaves a hole from 2 to 3, and ending the second cut at 2 gives it no length. The
    // later cases spoil the type or presence of a value instead of its time.
    const Case cases[] = {
        {"length past the cuts", [](json::Array&, json::Object& d) { d["duration"] = 8; }},
        {"length short of the cuts", [](json::Array&, json::Object& d) { d["duration"] = 1; }},
        {"overlapping cuts", [&](json::Array& a, json::Object&) { start(a, 1, 1); }},
        {"a negative start", [&](json::Array& a, json::Object&) { start(a, 0, -1); }},
        {"a cut of length 0", [&](json::Array& a, json::Object&) { a[1].as_object()["end"] = 2; }},
        {"a hole with no gap cut", [&](json::Array& a, json::Object&) { start(a, 1, 3); }},
        {"a length of 1e308", [](json::Array&, json::Object& d) { d["duration"] = 1e308; }},
        {"cuts written in reverse", [](json::Array& a, json::Object&) { std::reverse(a.begin(), a.end()); }},
        {"a cut without an end", [](json::Array& a, json::Object&) { a[1].as_object().erase("end"); }},
        {"a start written as text", [](json::Array& a, json::Object&) { a[0].as_object()["start"] = "0"; }},
        {"a cut written as a string", [](json::Array& a, json::Object&) { a[1] = "cut"; }},
        {"a length written as text", [](json::Array&, json::Object& d) { d["duration"] = "4"; }},
        {"a version written as text", [](json::Array&, json::Object& d) { d["schemaVersion"] = "1"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own root, so the count of files set aside is not mixed with another
        // case's.
        Fixture f;
        const fs::path folder = f.root / "abc";
        const std::string original = damaged_text(c.damage);
        put(folder / "project.json", original);
        auto opened = f.store.open("abc");
        ASSERT_TRUE(opened) << opened.error().message;
        EXPECT_FALSE(opened->repairs.empty());
        EXPECT_FALSE(opened->project().items.empty()) << "the cuts are kept";
        // The undamaged cuts end at 4, so a mended length must lie above 0 and at most at 4, even
        // where the file claimed 8 or 1e308.
        const double length = *json::num_of(opened->data(), "duration");
        EXPECT_GT(length, 0);
        EXPECT_LE(length, 4);
        // Opening again before a save sets the same file aside once.
        ASSERT_TRUE(f.store.open("abc"));
        const auto aside = files_starting(folder, "project.json.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(slurp(folder / aside[0]), original);

        // Two saves: the first writes the mended track, the second moves it into the backup.
        const json::Value mended(opened->data());
        ASSERT_TRUE(f.store.save("abc", mended));
        f.clock.advance_ms(1000);
        ASSERT_TRUE(f.store.save("abc", mended));
        EXPECT_EQ(files_starting(folder, "project.json.damaged-"), aside);
        EXPECT_EQ(slurp(folder / aside[0]), original);
        // After the second save neither file holds the damaged text, so the copy set aside is the
        // only place it survives.
        for (const char* name : {"project.json", "project.json.bak"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(on_disk(folder / name)["items"].as_array().empty());
        }
        // The mended project validates with no repairs, and therefore nothing further is set
        // aside.
        auto again = f.store.open("abc");
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->repairs.empty());
        EXPECT_EQ(files_starting(folder, "project.json.damaged-"), aside);
    }
}

// The copy holds the bytes of the damaged main file, not the backup's text that was opened, since
// a later save would replace exactly those bytes.
TEST(StoreOpen, AFileOpenedFromItsBackupIsSetAsideToo) {
    Fixture f;
    put(f.root / "abc" / "project.json", "{ damaged");
    put(f.root / "abc" / "project.json.bak", project_text(Doc("abc")));
    ASSERT_TRUE(f.store.open("abc"));
    const auto aside = files_starting(f.root / "abc", "project.json.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(slurp(f.root / "abc" / aside[0]), "{ damaged");
}

namespace {

// Walks the whole tree, passing itself as the test for array elements and for object values. Both
// signs of infinity count; strings, integers and other plain values end the walk with false.
bool holds_infinity(const json::Value& v) {
    if (v.is_double()) return std::isinf(v.get_double());
    if (v.is_array()) return std::any_of(v.get_array().begin(), v.get_array().end(), holds_infinity);
    if (v.is_object()) {
        const auto& o = v.get_object();
        return std::any_of(o.begin(), o.end(), [](const auto& kv) { return holds_infinity(kv.value()); });
    }
    return false;
}

}  // namespace

// A number too large to hold is JSON all the same: it costs only the part that holds it, and the project is listed
// and opens, saying what it left out.
TEST(StoreOpen, ANumberTooLargeToHoldCostsOnlyItsOwnPart) {
    struct Case {
        const char* what;
        std::function<void(json::Array&, json::Object&)> mark;  // puts "HUGE" where the number goes
        const char* huge;
        std::vector<validate::Repair> repairs;
    };
    // A number such as 1e400 does not fit in a double, so it cannot be put into the tree. A string
    // marks the place, and the number is written into the text afterwards.
    const json::Value huge("HUGE");
    // An unreadable start in the second cut leaves 0–2 against a length of 4, hence TrackLength.
    // An unreadable end in the first leaves a track that begins at 2, hence CutsApart. A bad
    // length touches no cut, and a bad value under an unknown key needs no repair.
    const Case cases[] = {
        {"a cut's start",
         [&](json::Array& a, json::Object&) { a[1].as_object()["start"] = huge; },
         "1e400",
         {validate::Repair::CutsUnreadable, validate::Repair::TrackLength}},
        {"a cut's end of -1e400",
         [&](json::Array& a, json::Object&) { a[0].as_object()["end"] = huge; },
         "-1e400",
         {validate::Repair::CutsUnreadable, validate::Repair::CutsApart}},
        {"the length",
         [&](json::Array&, json::Object& d) { d["duration"] = huge; },
         "1e999",
         {validate::Repair::LengthUnreadable}},
        {"a key the editor doesn't read", [&](json::Array&, json::Object& d) { d["later"] = huge; }, "2e308", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        std::string text = damaged_text(c.mark);
        // The six characters replaced are HUGE with its two quotation marks, so a bare number
        // stands in the file and not a string.
        text.replace(text.find("\"HUGE\""), 6, c.huge);
        put(f.root / "abc" / "project.json", text);
        std::vector<store::Unlisted> unlisted;
        EXPECT_EQ(names_of(f.store.list(&unlisted)), "abc");
        EXPECT_TRUE(unlisted.empty());
        auto opened = f.store.open("abc");
        ASSERT_TRUE(opened) << opened.error().message;
        EXPECT_EQ(opened->repairs, c.repairs);
        EXPECT_FALSE(opened->project().items.empty());
        if (!c.repairs.empty() && c.repairs.front() == validate::Repair::CutsUnreadable) {
            EXPECT_EQ(opened->unreadable_cuts.size(), 1u);
        }
        // JSON has no way to write infinity, so it must be gone from the opened data even under
        // the key that caused no repair.
        EXPECT_FALSE(holds_infinity(json::Value(opened->data()))) << "no writer may meet one";
        // A copy is set aside only when something was repaired, so the case with no repairs
        // expects none.
        EXPECT_EQ(files_starting(f.root / "abc", "project.json.damaged-").size(), c.repairs.empty() ? 0u : 1u);
    }
}
