/*
 * Runs the on-disk edit history of a project through recording, listing, reading, pointing at a
 * step and sweeping. Each test makes a temporary project, records steps at fixed times, and then
 * compares the files or damages them with `put` to see what the readers answer. The state under
 * test is a `history` folder with one gzip snapshot per step, an `index.json` listing the steps
 * and a `current.json` naming one of them. Readers combine the three: a step counts only if the
 * index is readable and its snapshot exists, and the pointer counts only if it names such a step.
 */
#include "kavro_core/history.h"

#include "support/gzip.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using namespace kavro_core;
using kavro_test::put;
using kavro_test::slurp;
using kavro_test::TempDir;

// The parse result is dereferenced unchecked, so the text passed in must be valid JSON.
json::Value doc(std::string_view text) { return *json::parse(text); }

utc::Time at_ms(std::int64_t ms) { return utc::from_unix_ms(ms); }

// With an empty `items` and no `overlays`, a step of this document counts 0 clips and 0 layers.
const json::Value SMALL = doc(R"({"id":"p","items":[],"duration":3})");

TEST(HistoryRecord, FirstStepMakesTheFolderSnapshotIndexAndPointer) {
    TempDir project;
    // The time is an argument, not read from a clock, which lets the id's front and the `at` text
    // be written out below.
    auto step = history::record(project.path(), {"Opened"}, SMALL, at_ms(1'741'083'630'123));
    ASSERT_TRUE(step) << step.error().text;
    // 13 digits of milliseconds, a dash and 6 more characters make 20; the last six are not
    // predicted here.
    EXPECT_EQ(step->id.size(), 20u);
    EXPECT_EQ(step->id.substr(0, 14), "1741083630123-");
    EXPECT_EQ(step->at, "2025-03-04T10:20:30.123Z");
    EXPECT_EQ(step->duration, 3.0);
    auto folder = project / "history";
    EXPECT_TRUE(std::filesystem::exists(folder / (step->id + ".json.gz")));
    EXPECT_EQ(slurp(folder / "current.json"), R"({"id":")" + step->id + R"("})");
    // The whole file is compared as text, which pins key order, the lack of blanks and the float
    // form: the document's duration 3 is stored as 3.0.
    EXPECT_EQ(slurp(folder / "index.json"),
              R"([{"id":")" + step->id +
                  R"(","at":"2025-03-04T10:20:30.123Z","labels":["Opened"],"clips":0,"layers":0,"duration":3.0}])");
    EXPECT_EQ(history::index(project.path()), std::vector<history::Step>{*step});
    EXPECT_EQ(history::current(project.path()), step->id);
    EXPECT_EQ(history::read(project.path(), step->id), SMALL);
}

TEST(HistoryRecord, CountsClipsLayersAndCutsLabels) {
    TempDir project;
    // Of the six items two are clips: the first, and the one whose `gap` is "yes", since only a
    // true `gap` marks a gap. The item without `visual`, the one with a null `visual` and the bare
    // 3 don't count. The two overlays give 2 layers.
    auto d =
        doc(R"({"items":[{"visual":{}},{"visual":{},"gap":true},{"visual":{},"gap":"yes"},{"x":1},{"visual":null},3],
                    "overlays":[{},{}],"duration":12})");
    std::vector<std::string> labels;
    // 25 labels go in and the first 20 are kept, so the last one left is "edit 19".
    for (int i = 0; i < 25; ++i) labels.push_back(fmt::format("edit {}", i));
    labels[0] = std::string(1100, 'a');
    std::string wide;
    // 120 of these make 240 bytes, still under the 1000 at which the label of 1100 letters is cut.
    for (int i = 0; i < 120; ++i) wide += "\xC3\xA9";  // é, two bytes each
    labels[1] = wide;
    auto step = history::record(project.path(), labels, d, at_ms(1000));
    ASSERT_TRUE(step);
    EXPECT_EQ(step->clips, 2u);
    EXPECT_EQ(step->layers, 2u);
    EXPECT_EQ(step->duration, 12.0);
    ASSERT_EQ(step->labels.size(), 20u);
    EXPECT_EQ(step->labels[0], std::string(1000, 'a'));
    EXPECT_EQ(step->labels[1], wide);
    // A step's label as long as the names of what it took make it is kept whole.
    const std::string long_label =
        "Closed every gap and the black at the end and shortened the text \u201cMake the batter and let it rest\u201d "
        "and the sound \u201csong30.m4a\u201d past the pictures\u2019 end, over 9 s of black";
    // Keeps the sample meaningful: if someone shortens the text to 120 bytes or less, the test
    // stops here.
    ASSERT_GT(long_label.size(), 120u);
    const auto whole = history::record(project.path(), {long_label}, d, at_ms(2000));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->labels, std::vector<std::string>{long_label});
    EXPECT_EQ(step->labels[19], "edit 19");
}

TEST(HistoryRecord, KeepsTheNewest500AndDeletesTrimmedSnapshots) {
    TempDir project;
    // 500 steps already kept, written directly so the test needs one real record only.
    json::Array entries;
    // Ids run from 1000-aaaaaa to 1499-aaaaaa, oldest first, as the index file keeps them.
    for (int i = 0; i < 500; ++i) {
        std::string id = fmt::format("{}-aaaaaa", 1000 + i);
        // Each entry needs its snapshot on disk, because the index leaves out steps whose snapshot
        // is gone and the history would then not be full.
        put(project / "history" / (id + ".json.gz"), kavro_test::gzip_member("{}"));
        entries.push_back(
            *json::parse(fmt::format(R"({{"id":"{}","at":"t","labels":[],"clips":0,"layers":0,"duration":0.0}})", id)));
    }
    put(project / "history" / "index.json", json::to_text(entries));
    // This is step 501, so the oldest, 1000-aaaaaa, has to leave both the index and the folder.
    auto s = history::record(project.path(), {}, SMALL, at_ms(5000));
    ASSERT_TRUE(s);
    auto idx = history::index(project.path());
    ASSERT_EQ(idx.size(), 500u);
    EXPECT_EQ(idx.front().id, "1001-aaaaaa");
    EXPECT_EQ(idx.back(), *s);
    EXPECT_FALSE(std::filesystem::exists(project / "history" / "1000-aaaaaa.json.gz"));
    EXPECT_TRUE(std::filesystem::exists(project / "history" / "1001-aaaaaa.json.gz"));
    // `list` gives the newest step first, while `index` gives it last.
    EXPECT_EQ(history::list(project.path()).front(), *s);
}

TEST(HistoryRecord, StepsOfOneMillisecondKeepTheirOrder) {
    TempDir project;
    auto a = history::record(project.path(), {"a"}, SMALL, at_ms(5));
    auto b = history::record(project.path(), {"b"}, SMALL, at_ms(5));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->id, b->id);
    // Both ids begin with "5-", so their time part cannot tell which came first; the order has to
    // come from the place in the index.
    EXPECT_EQ(a->id.substr(0, 2), b->id.substr(0, 2));
    EXPECT_EQ(history::index(project.path()), (std::vector<history::Step>{*a, *b}));
}

TEST(HistoryIndex, ADamagedIndexShowsAnEmptyHistoryAndTheNextRecordStartsAgain) {
    TempDir project;
    auto a = history::record(project.path(), {"a"}, SMALL, at_ms(5));
    ASSERT_TRUE(a);
    auto index_path = project / "history" / "index.json";
    // Dropping the outer brackets leaves the bare entry, so a valid step can be placed beside a
    // broken one in the cases below.
    const std::string entry_a = slurp(index_path).substr(1, slurp(index_path).size() - 2);
    struct Case {
        const char* name;
        std::string text;
    };
    // One bad entry voids the whole list: the third case still holds the valid entry of `a`, yet
    // nothing may be shown. No step is salvaged from a partly readable index.
    const Case cases[] = {
        {"not json", "[{"},
        {"not an array", "{}"},
        {"an entry without clips", R"([{"id":"x","at":"t","labels":[],"layers":0,"duration":1.0},)" + entry_a + "]"},
        {"a repeated key",
         R"([{"id":")" + a->id + R"(","id":"y","at":"t","labels":[],"clips":0,"layers":0,"duration":1.0}])"},
        {"a negative count",
         R"([{"id":")" + a->id + R"(","at":"t","labels":[],"clips":-1,"layers":0,"duration":1.0}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(index_path, c.text);
        EXPECT_TRUE(history::list(project.path()).empty());
        // `current.json` still names `a`, but with no listed step there is nothing for the pointer
        // to lead to.
        EXPECT_FALSE(history::current(project.path()));
    }
    // The entry reuses the id of `a` because its snapshot exists; an invented id would be left out
    // for that reason instead. The duration is an integer here and is accepted as well.
    put(index_path, R"([{"id":")" + a->id + R"(","at":"t","labels":[],"clips":0,"layers":0,"duration":1,"extra":1}])");
    EXPECT_EQ(history::list(project.path()).size(), 1u) << "unknown keys are ignored";

    put(index_path, "[{");
    auto b = history::record(project.path(), {"b"}, SMALL, at_ms(6));
    ASSERT_TRUE(b);
    // The new index starts from nothing: `a` doesn't come back, though its snapshot is still in
    // the folder.
    EXPECT_EQ(history::index(project.path()), std::vector<history::Step>{*b});
}

TEST(HistoryIndex, LeavesOutStepsWhoseSnapshotIsGoneOrWhoseIdIsInvalid) {
    TempDir project;
    auto a = history::record(project.path(), {"a"}, SMALL, at_ms(5));
    auto b = history::record(project.path(), {"b"}, SMALL, at_ms(6));
    ASSERT_TRUE(a && b);
    // Only the snapshot goes; `index.json` still lists the step, so the reader has to look at the
    // folder too.
    std::filesystem::remove(project / "history" / (a->id + ".json.gz"));
    EXPECT_EQ(history::index(project.path()), std::vector<history::Step>{*b});
    EXPECT_FALSE(history::read(project.path(), a->id));
    auto c = history::record(project.path(), {"c"}, SMALL, at_ms(7));
    ASSERT_TRUE(c);
    // The next record writes the index from the steps that still count, which is when the lost one
    // leaves the file.
    EXPECT_EQ(slurp(project / "history" / "index.json").find(a->id), std::string::npos);
}

TEST(HistoryRead, RefusesUnsafeIdsAndDamagedSnapshots) {
    TempDir project;
    // This file and `x.y` below are readable snapshots at the very paths those ids would lead to,
    // so the refusal must come from the id and not from a missing file.
    put(project / "secret.json.gz", kavro_test::gzip_member("{}"));
    put(project / "history" / "x.y.json.gz", kavro_test::gzip_member("{}"));
    for (std::string id : {std::string("../secret"), std::string("x.y"), std::string(41, 'a'), std::string()}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(history::read(project.path(), id));
    }
    put(project / "history" / "bad.json.gz", "not gzip");
    EXPECT_FALSE(history::read(project.path(), "bad"));
    auto packed = kavro_test::gzip_member(R"({"a":1})");
    // The last four bytes of a gzip member hold its length field. The packed data is complete
    // here, so the cut shows only if the trailer is read.
    put(project / "history" / "cut.json.gz", packed.substr(0, packed.size() - 4));
    EXPECT_FALSE(history::read(project.path(), "cut"));
    // Unpacks without trouble and fails one step later, as JSON.
    put(project / "history" / "text.json.gz", kavro_test::gzip_member("{"));
    EXPECT_FALSE(history::read(project.path(), "text"));
    // Two members one after another read as their joined text.
    put(project / "history" / "two.json.gz", kavro_test::gzip_member(R"({"a":)") + kavro_test::gzip_member("1}"));
    // The document is split in its middle, so neither member is JSON alone and they must be joined
    // before parsing.
    EXPECT_EQ(history::read(project.path(), "two"), doc(R"({"a":1})"));
}

TEST(HistoryCurrent, FollowsThePointerOnlyToListedSteps) {
    TempDir project;
    auto a = history::record(project.path(), {"a"}, SMALL, at_ms(5));
    auto b = history::record(project.path(), {"b"}, SMALL, at_ms(6));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(history::set_current(project.path(), a->id));
    EXPECT_EQ(history::current(project.path()), a->id);
    // Setting the pointer succeeds without checking that the step exists; the reader does that and
    // falls back to the newest step, `b`.
    ASSERT_TRUE(history::set_current(project.path(), "unknown"));
    EXPECT_EQ(history::current(project.path()), b->id);
    put(project / "history" / "current.json", "[");
    EXPECT_EQ(history::current(project.path()), b->id);
}

/// Every name in the folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    // The native file name is a `std::string` only where paths are made of `char`, as on POSIX
    // systems.
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().native());
    // Directory iteration has no defined order, so names are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
}

// Killed records leave snapshots the index never came to list, and temporary files; a sweep takes only those of the
// history's own naming, long unwritten, and never a snapshot the index or the pointer names.
TEST(HistorySweep, RemovesOldUnlistedSnapshotsAndTemporaryFilesOnly) {
    TempDir project;
    auto a = history::record(project.path(), {"a"}, SMALL, at_ms(5));
    auto b = history::record(project.path(), {"b"}, SMALL, at_ms(6));
    ASSERT_TRUE(a && b);
    const auto folder = project / "history";
    const std::string snapshot = kavro_test::gzip_member("{}");
    put(folder / "1741083630999-abcdef.json.gz", snapshot);  // left by a killed record
    put(folder / "index.json.kavro-4242-0a1b2c3d.tmp", "[");
    put(folder / "index.json.4242.0a1b2c3d.tmp", "[");  // an earlier version's unmarked naming
    put(folder / "7-000000.json.gz", snapshot);         // named by the pointer only
    ASSERT_TRUE(history::set_current(project.path(), "7-000000"));
    // Each name misses the history's own patterns by a little: capital hex digits, no `.gz`,
    // letters or nothing where the time belongs, or five characters in place of six. All are aged
    // too, so only their names can save them.
    const std::vector<std::string> look_alikes = {
        "notes.json.gz",    "1-ABCDEF.json.gz", "1-abcdef.json",
        "x-abcdef.json.gz", "1-abcde.json.gz",  "-abcdef.json.gz",
        "index.json.bak",   "notes.tmp",        "index.json.4242.0A1B2C3D.tmp"};
    for (const auto& name : look_alikes) put(folder / name, snapshot);
    // Ages what is in the folder at this point. The two files written after it must stay below
    // this line, or they would count as old.
    kavro_test::age_all(folder, std::chrono::minutes(2));
    put(folder / "1741083631000-012345.json.gz", snapshot);  // a record about to list it
    put(folder / "current.json.kavro-4242-ffffffff.tmp", "{");

    const auto swept = history::sweep(project.path(), std::filesystem::file_time_type::clock::now());

    // The three are the unlisted old snapshot and the two old temporary files of `index.json`.
    EXPECT_EQ(swept.files, 3u);
    std::vector<std::string> kept = look_alikes;
    kept.insert(kept.end(), {a->id + ".json.gz", b->id + ".json.gz", "7-000000.json.gz", "1741083631000-012345.json.gz",
                             "current.json.kavro-4242-ffffffff.tmp", "index.json", "current.json"});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names_in(folder), kept);
    EXPECT_EQ(history::index(project.path()), (std::vector<history::Step>{*a, *b}));
}

TEST(HistorySweep, KeepsEverySnapshotWhileTheIndexCannotBeRead) {
    struct Case {
        const char* name;
        std::optional<std::string> index;  // none: no index at all
    };
    // The last case is valid JSON with an entry that lacks its other members, which makes the
    // index as unreadable as broken text does.
    const Case cases[] = {{"missing", std::nullopt}, {"not json", "[{"}, {"a bad entry", R"([{"id":"x"}])"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir project;
        const auto folder = project / "history";
        put(folder / "1741083630999-abcdef.json.gz", kavro_test::gzip_member("{}"));
        put(folder / "index.json.kavro-1-00000000.tmp", "[");
        if (c.index) put(folder / "index.json", *c.index);
        kavro_test::age_all(folder, std::chrono::minutes(2));
        // One file, the temporary one: its name alone marks it as left over. Whether the snapshot
        // is still wanted only an index could say, so it stays.
        EXPECT_EQ(history::sweep(project.path(), std::filesystem::file_time_type::clock::now()).files, 1u);
        EXPECT_TRUE(std::filesystem::exists(folder / "1741083630999-abcdef.json.gz"));
        EXPECT_FALSE(std::filesystem::exists(folder / "index.json.kavro-1-00000000.tmp"));
    }
}

}  // namespace

#include "kavro_core/store.h"

namespace {

// The unnamed namespace is the same one as above within this source file, so `TempDir`, `put` and
// the other names declared there are visible here.
TEST(HistoryIndex, ADamagedHistoryDoesNotStopOpeningTheProject) {
    TempDir root;
    store::Store store(root.path(), [] { return utc::from_unix_ms(0); });
    auto made = store.create_own_at("Clip", std::nullopt, std::nullopt);
    ASSERT_TRUE(made);
    // Both files are damaged, so neither the index nor the pointer can stand in for the other.
    put(made->folder / "history" / "index.json", "\x01not json");
    put(made->folder / "history" / "current.json", "{");
    EXPECT_TRUE(store.open(made->id));
    EXPECT_TRUE(history::list(made->folder).empty());
    EXPECT_FALSE(history::current(made->folder));
    // Recording on top of the damage replaces both files, after which the pointer leads to the new
    // step.
    auto step =
        history::record(made->folder, {"Opened"}, json::Value(store.open(made->id)->data()), utc::from_unix_ms(0));
    ASSERT_TRUE(step);
    EXPECT_EQ(history::current(made->folder), step->id);
}

}  // namespace
