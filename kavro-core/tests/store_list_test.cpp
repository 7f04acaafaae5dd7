#include "store_test_util.h"

#include "fixtures.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

namespace {

using namespace store_test;
using kavro_test::put;
namespace fs = std::filesystem;

TEST(StoreList, AnEmptyOrMissingRootListsNothing) {
    Fixture f;
    EXPECT_TRUE(f.store.list().empty());
    fs::create_directories(f.root);
    EXPECT_TRUE(f.store.list().empty());
}

TEST(StoreList, ListsOnlyProjectFoldersWhoseFileMatchesTheirName) {
    Fixture f;
    place(f.root, Doc("abc-1"));
    for (const char* bad : {"My Project", ".trash", "-abc", "ABC"}) {
        put(f.root / bad / "project.json", project_text(Doc(bad)));
    }
    put(f.root / "other" / "project.json", project_text(Doc("xyz")));
    put(f.root / "damaged" / "project.json", "{");
    put(f.root / "loose-file", "x");
    fs::create_directory_symlink(f.root / "abc-1", f.root / "linked");
    EXPECT_EQ(names_of(f.store.list()), "abc-1");

    put(f.root / "damaged" / "project.json", project_text(Doc("damaged").updated_at("2026-02-01T00:00:00.000Z")));
    EXPECT_EQ(names_of(f.store.list()), "damaged,abc-1");
}

// Each folder with a project file that the list leaves out is named with one sentence saying why; folders that
// hold no project file, hidden ones and links are not named, and nothing on disk changes.
TEST(StoreList, NamesTheFoldersWithAProjectFileThatItLeavesOut) {
    Fixture f;
    place(f.root, Doc("abc-1"));
    put(f.root / "My Trip" / "project.json", project_text(Doc("my-trip")));
    put(f.root / ".trash" / "x" / "project.json", project_text(Doc("x")));
    put(f.root / ".staging" / "project.json", project_text(Doc("staging")));
    put(f.root / "other" / "project.json", project_text(Doc("xyz")));
    put(f.root / "damaged" / "project.json", "{");
    put(f.root / "saved-before" / "project.json", "{");
    put(f.root / "saved-before" / "project.json.bak",
        project_text(Doc("saved-before").updated_at("2025-11-01T00:00:00.000Z")));
    json::Value bad_length = project(Doc("bad-cut").updated_at("2025-12-01T00:00:00.000Z"));
    bad_length.as_object()["duration"] = "2";
    put(f.root / "bad-cut" / "project.json", json::to_text(bad_length));
    put(f.root / "old-format" / "project.json", R"({"schemaVersion": 99, "id": "old-format"})");
    put(f.root / "notes" / "readme.txt", "not a project");
    fs::create_directory_symlink(f.root / "abc-1", f.root / "linked");
    std::vector<kavro_core::store::Unlisted> unlisted;
    // A file that can't be opened is listed by a backup that opens, and one with a value that can't be read is
    // listed as it opens, mended.
    EXPECT_EQ(names_of(f.store.list(&unlisted)), "abc-1,bad-cut,saved-before");
    std::map<std::string, std::string> said;
    for (const auto& u : unlisted) said[u.folder] = u.sentence;
    const std::map<std::string, std::string> want{
        {"My Trip",
         "The folder \u201cMy Trip\u201d in the projects folder isn\u2019t listed: a project folder\u2019s "
         "name must be its project id (small letters, digits and \u201c-\u201d)."},
        {"other",
         "The folder \u201cother\u201d in the projects folder isn\u2019t listed: the project id in its "
         "project.json is not the folder\u2019s name."},
        {"damaged",
         "The folder \u201cdamaged\u201d in the projects folder isn\u2019t listed: its project.json isn\u2019t a "
         "project file Kavro can read, and it has no backup that reads. To open it, put back a copy of its "
         "project.json (from a backup of this computer, or the copy you sent), or move the folder out of the "
         "projects folder."},
        {"old-format",
         "The folder \u201cold-format\u201d in the projects folder isn\u2019t listed: its project.json "
         "can\u2019t be opened: unsupported version 99."},
    };
    EXPECT_EQ(said, want);
    EXPECT_EQ(unlisted.size(), want.size()) << "each folder once";
    EXPECT_EQ(kavro_test::slurp(f.root / "damaged" / "project.json"), "{") << "nothing is repaired or moved";

    // Repaired, the folder is listed and no longer named.
    put(f.root / "damaged" / "project.json", project_text(Doc("damaged").updated_at("2026-02-01T00:00:00.000Z")));
    EXPECT_EQ(names_of(f.store.list(&unlisted)), "damaged,abc-1,bad-cut,saved-before");
    EXPECT_EQ(unlisted.size(), 3u);
}

TEST(StoreList, SortsNewestFirstAndKeepsTies) {
    Fixture f;
    place(f.root, Doc("old").updated_at("2025-01-01T00:00:00.000Z"));
    place(f.root, Doc("new").updated_at("2025-01-02T00:00:00.000Z"));
    auto list = f.store.list();
    EXPECT_EQ(names_of(list), "new,old");
}

TEST(StoreList, ReadsAFileAgainOnlyWhenItsMarkChanged) {
    Fixture f;
    place(f.root, Doc("a").name("First"));
    ASSERT_EQ(f.store.list().at(0).name, "First");
    // Rewritten in place with the same size and time stamp: the mark is unchanged, so the cached row stays.
    fs::path path = f.root / "a" / "project.json";
    auto stamp = fs::last_write_time(path);
    {
        std::string text = project_text(Doc("a").name("Other"));
        std::FILE* out = std::fopen(path.c_str(), "r+");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    fs::last_write_time(path, stamp);
    EXPECT_EQ(f.store.list().at(0).name, "First");
    // A new time stamp is noticed.
    fs::last_write_time(path, stamp + std::chrono::seconds(1));
    EXPECT_EQ(f.store.list().at(0).name, "Other");
}

TEST(StoreSummary, TakesThumbnailFrameAndCountsFromTheProject) {
    Fixture f;
    const std::string embedded = "data:image/png;base64,AAAA";
    place(f.root, Doc("script").cuts(2));
    place(f.root, Doc("own-local").cuts(3).own().thumbnail(embedded, "local"));
    place(f.root, Doc("own-big").cuts(1).own().thumbnail("data:image/" + std::string(273'121, 'a'), "local"));
    std::map<std::string, store::Summary> rows;
    for (auto& s : f.store.list()) rows[s.id] = s;
    ASSERT_EQ(rows.size(), 3u);

    const auto& script = rows["script"];
    EXPECT_EQ(script.thumbnail, "https://example.com/1-small.jpg");
    // A made video is listed with its shape and cuts, as the editor's home shows it; a script with no video has none.
    EXPECT_EQ(script.frame, "9:16");
    EXPECT_EQ(script.clips, 2u);
    EXPECT_FALSE(script.frame_original);
    EXPECT_FALSE(script.own);
    EXPECT_TRUE(script.has_items);
    EXPECT_EQ(script.duration, 4.0);

    const auto& own = rows["own-local"];
    EXPECT_EQ(own.thumbnail, embedded);
    EXPECT_EQ(own.frame, "9:16");
    EXPECT_EQ(own.clips, 3u);
    EXPECT_TRUE(own.own);
    EXPECT_EQ(own.name, "Demo");
    EXPECT_EQ(own.created_at, "2026-01-01T00:00:00.000Z");

    EXPECT_EQ(rows["own-big"].thumbnail, std::nullopt);

    place(f.root, Doc("draft").cuts(0));
    for (auto& s : f.store.list()) rows[s.id] = s;
    EXPECT_EQ(rows["draft"].frame, std::nullopt);
    EXPECT_EQ(rows["draft"].clips, std::nullopt);
}

TEST(StoreSummary, ALyricVideoIsMarkedWhenItsVideoIsThere) {
    Fixture f;
    const std::string lyric = R"("kind":"lyric","lyric":{"song":{},"lines":[],"photos":[],"video":{"path":"v.mp4"}},)";
    place(f.root, Doc("with-video").extra(lyric));
    place(f.root, Doc("no-video").extra(R"("kind":"lyric","lyric":{"song":{},"lines":[],"photos":[],"video":null},)"));
    std::map<std::string, store::Summary> rows;
    for (auto& s : f.store.list()) rows[s.id] = s;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows["with-video"].lyric_video);
    EXPECT_FALSE(rows["no-video"].lyric_video);
    EXPECT_FALSE(rows["with-video"].own);
}

TEST(StoreGlance, ShowsUpToEightEmbeddedPicturesOfOwnFootage) {
    Fixture f;
    place(f.root, Doc("own").cuts(12).own().thumbnail("data:image/png;base64,AAAA", "local"));
    place(f.root, Doc("script").cuts(2));
    EXPECT_EQ(f.store.glance("own").size(), 8u);
    EXPECT_TRUE(f.store.glance("script").empty());
    EXPECT_TRUE(f.store.glance("missing").empty());
    EXPECT_TRUE(f.store.glance("../own").empty());
}

TEST(StoreGlance, AListedProjectAnswersWhatListingReadUntilItsFileChanges) {
    Fixture f;
    place(f.root, Doc("own").cuts(12).own().thumbnail("data:image/png;base64,AAAA", "local"));
    const auto before = f.store.glance("own");
    ASSERT_EQ(before.size(), 8u);
    (void)f.store.list();
    EXPECT_EQ(f.store.glance("own"), before);

    const std::string other = "data:image/png;base64,BBBBBBBB";
    place(f.root, Doc("own").cuts(3).own().thumbnail(other, "local"));
    EXPECT_EQ(f.store.glance("own"), std::vector<std::string>(3, other));
    (void)f.store.list();
    EXPECT_EQ(f.store.glance("own"), std::vector<std::string>(3, other));

    place(f.root, Doc("own").cuts(3).thumbnail(other, "local"));  // no longer own footage
    EXPECT_TRUE(f.store.glance("own").empty());
}

TEST(StoreRemember, RecordsWhatWasReadOrWritten) {
    Fixture f;
    place(f.root, Doc("a"));
    fs::path path = f.root / "a" / "project.json";
    struct Case {
        const char* doc;
        std::uint8_t schema;
        bool glyphworks;
        bool items;
    };
    const Case cases[] = {
        {R"({"schemaVersion":"5"})", 0, false, false},
        {R"({"schemaVersion":300,"requires":["glyphworks"],"items":[1]})", 44, true, true},
        {R"({"schemaVersion":-1,"requires":"glyphworks","items":[]})", 0, false, false},
        {R"({"schemaVersion":5.0,"updatedAt":"u","createdAt":"c"})", 5, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        f.store.remember("a", path, *json::parse(c.doc), std::nullopt);
        auto seen = f.store.seen("a");
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->schema_version, c.schema);
        EXPECT_EQ(seen->glyphworks_required, c.glyphworks);
        EXPECT_EQ(seen->had_items, c.items);
        EXPECT_EQ(seen->mark, fsx::mark_of(path));
    }
    f.store.remember("a", path, *json::parse("{}"), true);
    EXPECT_TRUE(f.store.seen("a")->had_items);
}

}  // namespace

namespace {

// A valid project whose one unknown key holds `n` copies of `element`: a short text whose tree would take many
// times it (a list of zeros some thirty times when read whole; a list of lists of a zero over twelve in pieces).
std::string dense_text(const char* id, std::string_view element, std::size_t n) {
    std::string list;
    list.reserve(n * (element.size() + 1));
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) list += ',';
        list += element;
    }
    return project_text(Doc(id).extra(R"("noise":[)" + list + "],"));
}

// A FIFO, a link to an endless device, files above the read limit, texts whose trees would take far more than
// their size (one read whole, one large enough to be read in pieces) and a folder, each standing as the
// "project.json" of a project folder.
void place_hostile(const fs::path& root) {
    for (const char* id : {"fifo", "zero", "huge", "over", "folder"}) fs::create_directories(root / id);
    ASSERT_EQ(::mkfifo((root / "fifo" / "project.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root / "zero" / "project.json");
    put(root / "huge" / "project.json", project_text(Doc("huge")));
    fs::resize_file(root / "huge" / "project.json", std::uint64_t{300} << 20);  // sparse
    put(root / "over" / "project.json", project_text(Doc("over")));
    fs::resize_file(root / "over" / "project.json", (std::uint64_t{64} << 20) + 1);
    put(root / "dense" / "project.json", dense_text("dense", "0", 200'000));
    put(root / "dense-pieces" / "project.json", dense_text("dense-pieces", "[0]", 2'500'000));
    fs::create_directory(root / "folder" / "project.json");
}

// What each file is, to see that nothing changed it.
std::map<std::string, std::string> contents_of(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const char* id : {"dense", "dense-pieces"}) out[id] = kavro_test::slurp(root / id / "project.json");
    for (const char* id : {"huge", "over"}) out[id] = std::to_string(fs::file_size(root / id / "project.json"));
    return out;
}

}  // namespace

TEST(StoreList, HostileProjectFilesAreSkippedWithoutBlockingAndRefusedOnOpen) {
    Fixture f;
    place(f.root, Doc("good-1"));
    place_hostile(f.root);
    const auto before = contents_of(f.root);
    EXPECT_EQ(names_of(f.store.list()), "good-1");
    struct Case {
        const char* id;
        const char* message;
    };
    const Case cases[] = {
        {"fifo", "This project file can't be opened: it is not a file."},
        {"zero", "This project file can't be opened: it is not a file."},
        {"folder", "This project file can't be opened: it is not a file."},
        {"huge", "This project file can't be opened: it is larger than 64 MB."},
        {"over", "This project file can't be opened: it is larger than 64 MB."},
        {"dense", "This project file can't be opened: it holds more than a project can."},
        {"dense-pieces", "This project file can't be opened: it holds more than a project can."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto opened = f.store.open(c.id);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().message, c.message);
        EXPECT_TRUE(f.store.glance(c.id).empty());
    }
    EXPECT_TRUE(f.store.open("good-1").has_value());
    EXPECT_EQ(contents_of(f.root), before) << "a file that was refused is left as it was";
}

// A project file Kavro may not read is said as one, in the list and when it is opened, not as a file that is no
// project. Root reads whatever the access bits say, so the reads run on a thread that takes another file-system
// user first (on Linux a thread's own); any other user is held to the bits already.
TEST(StoreList, AProjectFileKavroMayNotReadIsSaidAsOne) {
    Fixture f;
    place(f.root, Doc("locked-1"));
    // The folders may be listed and searched by anyone, so that only the file's own bits stand in the way.
    for (const fs::path& p : {f.dir.path(), f.root, f.root / "locked-1"}) {
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    }
    fs::permissions(f.root / "locked-1" / "project.json", fs::perms::none);
    const auto as_other_user = [](const std::function<void()>& read) {
        std::thread([&] {
            if (::geteuid() == 0) ::setfsuid(65534);
            read();
        }).join();
    };
    std::vector<kavro_core::store::Unlisted> unlisted;
    std::optional<kavro_core::store::StoreError> refused;
    as_other_user([&] {
        EXPECT_EQ(names_of(f.store.list(&unlisted)), "");
        auto opened = f.store.open("locked-1");
        if (!opened) refused = opened.error();
    });
    ASSERT_EQ(unlisted.size(), 1U);
    EXPECT_EQ(unlisted[0].sentence,
              "The folder \u201clocked-1\u201d in the projects folder isn\u2019t listed: its project.json "
              "can\u2019t be opened: Kavro isn\u2019t allowed to read it.");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "This project file can't be opened: Kavro isn\u2019t allowed to read it.");
    fs::permissions(f.root / "locked-1" / "project.json", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(f.store.open("locked-1").has_value()) << "nothing was changed by the refusals";
}

namespace {

// Projects as large as real ones get, read whole and in pieces: the largest lists (cuts, layers, a five-hour
// transcript's words) and a five-hour screen recording zoomed every 2 s on one clip.
TEST(StoreOpen, ProjectsAsLargeAsRealOnesOpen) {
    std::string zooms = R"("screen":{"zooms":[)";
    for (int i = 0; i < 9'000; ++i) {
        if (i > 0) zooms += ',';
        zooms += fmt::format(R"({{"id":"z{:06}","start":{},"end":{},"scale":1.8,"x":0.412,"y":0.618,"auto":true}})", i,
                             i * 2.0, i * 2.0 + 1.2);
    }
    zooms += "]},";
    struct Case {
        const char* name;
        kavro_core::fixtures::LargeSizes sizes;
    };
    for (const Case& c :
         {Case{"read whole", {5'000, 2'000, 500, 45'000}}, Case{"in pieces", {12'000, 2'000, 500, 45'000}}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::string text = kavro_core::fixtures::large_project_text(c.sizes);
        text.insert(text.find(R"("keyword":"sea")"), zooms);
        ASSERT_EQ(text.size() >= kavro_core::json::SPLIT_BYTES, std::string_view(c.name) == "in pieces");
        put(f.root / "large-1" / "project.json", text);
        auto opened = f.store.open("large-1");
        ASSERT_TRUE(opened.has_value()) << opened.error().message;
        EXPECT_EQ(opened->project().items.size(), static_cast<std::size_t>(c.sizes.cuts));
    }
}

}  // namespace
