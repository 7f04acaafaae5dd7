/*
 * Runs a shelf and a project store over one root folder and checks the folders, marks and rows
 * they leave. Trashing moves a project's folder into .trash and writes a mark with its deletion
 * time and name; listing the trash reads both, purges what is past its keep time and writes a mark
 * where none is there. Restoring moves the folder back and removes the mark. The shelf takes its
 * time from the fixture's clock, so stamps and days left can be compared exactly.
 */
#include "kavro_core/shelf.h"

#include "store_test_util.h"

#include <filesystem>
#include <regex>

namespace {

using namespace store_test;
using kavro_test::put;
using kavro_test::slurp;
namespace fs = std::filesystem;

struct ShelfFixture : Fixture {
    // Shares the root with the fixture's store, so each sees what the other did. The base is built
    // first, so root and clock are ready here.
    shelf::Shelf shelf{root, clock.fn()};
};

using Ids = std::vector<std::string>;

// The limit is 500 ids, and an empty list gets the same error as one too long. One bad id refuses
// the whole list.
TEST(ShelfCheckIds, RefusesEmptyTooManyAndBadIds) {
    EXPECT_EQ(shelf::check_ids(Ids{}).error(), store::errors::pick_a_project());
    EXPECT_EQ(shelf::check_ids(Ids(501, "ok")).error(), store::errors::pick_a_project());
    EXPECT_TRUE(shelf::check_ids(Ids(500, "ok")));
    EXPECT_EQ(shelf::check_ids(Ids{"ok", "../x"}).error(), store::errors::invalid_project());
}

TEST(ShelfTrash, MovesTheFolderAndWritesAMark) {
    ShelfFixture f;
    place(f.root, Doc("abc").name("Trip"));
    // An id with no project is passed over and the call still succeeds.
    ASSERT_TRUE(f.shelf.trash(Ids{"abc", "missing"}));
    EXPECT_FALSE(fs::exists(f.root / "abc"));
    EXPECT_TRUE(fs::exists(f.root / ".trash" / "abc" / "project.json"));
    EXPECT_EQ(slurp(f.shelf.mark_file("abc")), R"({"deletedAt":"2025-03-04T10:20:30.123Z","name":"Trip"})");
    EXPECT_TRUE(f.store.list().empty());

    auto rows = f.shelf.trash_list();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "abc");
    EXPECT_EQ(rows[0].name, "Trip");
    EXPECT_EQ(rows[0].deleted_at, "2025-03-04T10:20:30.123Z");
    EXPECT_EQ(rows[0].days_left, 30u);
    EXPECT_EQ(rows[0].duration, 2.0);
    // The size is that of the trashed folder; the mark isn't counted in it.
    EXPECT_EQ(rows[0].bytes, fs::file_size(f.root / ".trash" / "abc" / "project.json"));
}

TEST(ShelfTrash, TrashingAnIdAgainDeletesTheOlderTrashedCopy) {
    ShelfFixture f;
    place(f.root, Doc("abc").name("First"));
    put(f.root / "abc" / "media" / "old.png", "old");
    ASSERT_TRUE(f.shelf.trash(Ids{"abc"}));
    place(f.root, Doc("abc").name("Second"));
    ASSERT_TRUE(f.shelf.trash(Ids{"abc"}));
    // The second copy replaces the first and isn't merged into it, or the first one's media would
    // still be here.
    EXPECT_FALSE(fs::exists(f.root / ".trash" / "abc" / "media" / "old.png"));
    EXPECT_EQ(f.shelf.trash_list().at(0).name, "Second");
}

// The text doesn't parse, so the name falls back to the id and the duration to 0; the project can
// still be trashed and listed.
TEST(ShelfTrash, AnUnreadableProjectIsTrashedUnderItsId) {
    ShelfFixture f;
    put(f.root / "abc" / "project.json", "{");
    ASSERT_TRUE(f.shelf.trash(Ids{"abc"}));
    EXPECT_EQ(slurp(f.shelf.mark_file("abc")), R"({"deletedAt":"2025-03-04T10:20:30.123Z","name":"abc"})");
    auto rows = f.shelf.trash_list();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "abc");
    EXPECT_EQ(rows[0].duration, 0.0);
}

TEST(ShelfTrashList, PurgesAfterThirtyDaysAndCountsDaysLeft) {
    ShelfFixture f;
    const std::int64_t now = utc::unix_ms(t0());
    struct Case {
        const char* id;
        std::int64_t ago_ms;
        std::optional<std::uint64_t> days_left;  ///< none: purged
    };
    // An age of exactly KEEP_MS is still listed with 0 days left; one millisecond more is purged.
    // A part of a day counts as a whole one: after 29 days and 23 hours one hour is left, which
    // gives 1.
    const Case cases[] = {
        {"over", shelf::KEEP_MS + 1, std::nullopt},
        {"exact", shelf::KEEP_MS, 0},
        {"almost", 29 * 86'400'000LL + 23 * 3'600'000LL, 1},
        {"fresh", 0, 30},
    };
    for (const auto& c : cases) {
        place(f.root / ".trash", Doc(c.id));
        json::Object mark;
        mark["deletedAt"] = utc::rfc3339_ms(utc::from_unix_ms(now - c.ago_ms));
        mark["name"] = c.id;
        // Marks are written by hand to set each age, as the clock stands still.
        put(f.shelf.mark_file(c.id), json::to_text(mark));
    }
    auto rows = f.shelf.trash_list();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto row = std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.id == c.id; });
        if (!c.days_left) {
            EXPECT_EQ(row, rows.end());
            EXPECT_FALSE(fs::exists(f.root / ".trash" / c.id));
            EXPECT_FALSE(fs::exists(f.shelf.mark_file(c.id)));
        } else {
            ASSERT_NE(row, rows.end());
            EXPECT_EQ(row->days_left, *c.days_left);
        }
    }
    // The latest deletion comes first.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "fresh");
    EXPECT_EQ(rows[2].id, "exact");
}

TEST(ShelfTrashList, AFolderWithoutAUsableMarkStartsItsThirtyDays) {
    ShelfFixture f;
    place(f.root / ".trash", Doc("abc").name("Trip"));
    place(f.root / ".trash", Doc("bad-mark"));
    // A time that can't be read counts as no time, so the thirty days start now and the folder
    // isn't purged.
    put(f.shelf.mark_file("bad-mark"), R"({"deletedAt":"yesterday","name":"Kept name"})");
    place(f.root / ".trash", Doc("offset"));
    put(f.shelf.mark_file("offset"), R"({"deletedAt":"2025-03-04T12:20:30+02:00"})");
    // The folder's name is no valid id, so it gets no row and three are listed.
    put(f.root / ".trash" / "Not An Id" / "project.json", "{}");
    auto rows = f.shelf.trash_list();
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.days_left, 30u);
    }
    EXPECT_EQ(slurp(f.shelf.mark_file("abc")), R"({"deletedAt":"2025-03-04T10:20:30.123Z","name":"abc"})");
    auto offset = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.id == "offset"; });
    // 12:20:30 at +02:00 is 10:20:30 UTC, and the row gives it in UTC with milliseconds. That is
    // 123 ms before the clock's time, so the days left still round up to 30.
    EXPECT_EQ(offset->deleted_at, "2025-03-04T10:20:30.000Z");
    // The name comes from the readable project before the mark.
    auto abc = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.id == "abc"; });
    EXPECT_EQ(abc->name, "Trip");
}

// Both projects hold the same thumbnail; own() alone makes the difference.
TEST(ShelfTrashList, ThumbnailOnlyForOwnFootage) {
    ShelfFixture f;
    place(f.root / ".trash", Doc("own").own().thumbnail("data:image/png;base64,AAAA", "local"));
    place(f.root / ".trash", Doc("script").thumbnail("data:image/png;base64,AAAA", "local"));
    for (auto& r : f.shelf.trash_list()) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.thumbnail.has_value(), r.id == "own");
    }
}

TEST(ShelfRestore, MovesBackAndRefusesToOverwrite) {
    ShelfFixture f;
    place(f.root, Doc("abc"));
    ASSERT_TRUE(f.shelf.trash(Ids{"abc"}));
    place(f.root, Doc("abc").name("New one"));
    EXPECT_EQ(f.shelf.restore(Ids{"abc"}).error(), store::errors::project_exists());
    // A refused restore leaves the trashed copy where it was, so it can be restored once the place
    // is free.
    EXPECT_TRUE(fs::exists(f.root / ".trash" / "abc"));
    fs::remove_all(f.root / "abc");
    ASSERT_TRUE(f.shelf.restore(Ids{"abc"}));
    EXPECT_TRUE(fs::exists(f.root / "abc" / "project.json"));
    EXPECT_FALSE(fs::exists(f.shelf.mark_file("abc")));
    auto missing = f.shelf.restore(Ids{"zzz"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "shelf-failed");
    // Error 2 is the system's "no such file or directory": unlike trash, restore fails on an id it
    // can't find.
    EXPECT_NE(missing.error().message.find("os error 2"), std::string::npos) << missing.error().message;
}

TEST(ShelfEmptyTrash, SucceedsWithOrWithoutATrash) {
    ShelfFixture f;
    EXPECT_TRUE(f.shelf.empty_trash());
    place(f.root, Doc("abc"));
    ASSERT_TRUE(f.shelf.trash(Ids{"abc"}));
    EXPECT_TRUE(f.shelf.empty_trash());
    // The .trash folder itself goes, not just what is in it.
    EXPECT_FALSE(fs::exists(f.root / ".trash"));
}

TEST(ShelfDuplicate, CopiesUnderTheFirstFreeCopyName) {
    ShelfFixture f;
    place(f.root, Doc("trip").name("Trip"));
    place(f.root, Doc("trip-1").name("Trip (1)"));
    fs::path src = f.root / "trip";
    put(src / "media" / "a.png", "png");
    put(src / "restore" / "x.json", "{}");
    put(src / "history" / "index.json", "[]");
    put(src / "exports" / "out.mp4", "mp4");
    put(src / "project.json.bak", "{}");
    // A link to a file outside the project, which the copy must leave out.
    fs::create_symlink("/etc/passwd", src / "media" / "link");
    auto copy = f.shelf.duplicate(f.store, "trip");
    ASSERT_TRUE(copy) << copy.error().message;
    EXPECT_EQ(copy->name, "Trip (2)");
    // "Trip (1)" is taken, so the copy is number 2, and its id carries that number and six hex
    // digits.
    EXPECT_TRUE(std::regex_match(copy->id, std::regex("trip-2-[0-9a-f]{6}")));
    fs::path dst = copy->folder;
    EXPECT_EQ(slurp(dst / "media" / "a.png"), "png");
    EXPECT_FALSE(fs::exists(dst / "restore"));
    EXPECT_FALSE(fs::exists(dst / "history"));
    // The exports folder is there in the copy, but the source's out.mp4 is not.
    EXPECT_TRUE(fs::is_directory(dst / "exports"));
    EXPECT_TRUE(fs::is_empty(dst / "exports"));
    EXPECT_FALSE(fs::exists(dst / "project.json.bak"));
    // symlink_status looks at the link itself; a plain exists would follow it and answer for its
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dst / "media" / "link")));
    auto doc = json::parse(slurp(dst / "project.json"))->as_object();
    EXPECT_EQ(doc["id"], json::Value(copy->id));
    EXPECT_EQ(doc["name"], "Trip (2)");
    EXPECT_EQ(doc["createdAt"], "2025-03-04T10:20:30.123Z");
    EXPECT_EQ(doc["updatedAt"], "2025-03-04T10:20:30.123Z");
    EXPECT_EQ(slurp(src / "project.json"), project_text(Doc("trip").name("Trip")));
    // No entry with a leading dot may stay in the root once the copy is done.
    for (const auto& e : fs::directory_iterator(f.root)) EXPECT_NE(e.path().filename().native()[0], '.');
}

// A malformed id has its own error, while a project that isn't there and one that can't be read
// both count as gone.
TEST(ShelfDuplicate, RefusesBadIdsAndUnreadableProjects) {
    ShelfFixture f;
    EXPECT_EQ(f.shelf.duplicate(f.store, "A").error(), store::errors::invalid_project());
    EXPECT_EQ(f.shelf.duplicate(f.store, "abc").error(), store::errors::gone());
    put(f.root / "abc" / "project.json", "{");
    EXPECT_EQ(f.shelf.duplicate(f.store, "abc").error(), store::errors::gone());
}

TEST(ShelfSizes, MeasuresEachProjectFolder) {
    ShelfFixture f;
    place(f.root, Doc("abc"));
    put(f.root / "abc" / "media" / "a.bin", std::string(100, 'a'));
    auto sizes = f.shelf.sizes(f.store.list());
    // Files in subfolders count too: the 100 bytes in media are added to project.json.
    EXPECT_EQ(sizes.at("abc"), 100 + fs::file_size(f.root / "abc" / "project.json"));
}

TEST(ShelfDiskSpace, KnowsExistingPathsOnly) {
    kavro_test::TempDir dir;
    auto space = shelf::disk_space(dir.path());
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0u);
    EXPECT_FALSE(shelf::disk_space(dir / "missing"));
}

}  // namespace
