// The media bin's folder rules, entry facts, sound list repair and orders.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kavro_core/bin_folders.h"
#include "kavro_core/text.h"

namespace bf = kavro_core::bin_folders;
namespace json = kavro_core::json;

namespace {

// The result is dereferenced without a check, so the text must be valid JSON.
json::Value parse(std::string_view text) { return *json::parse(text); }

// A chain of `n` nested folders f-level01 > f-level02 > …
bf::Folders chain(std::size_t n) {
    // Folder k sits at index k - 1 and has the folder before it as parent. The two-digit padding
    // keeps the ids equally long on both sides of ten.
    bf::Folders out;
    for (std::size_t k = 1; k <= n; ++k) {
        out.push_back({fmt::format("f-level{:02}", k), fmt::format("L{}", k),
                       k == 1 ? std::nullopt : std::optional(fmt::format("f-level{:02}", k - 1))});
    }
    return out;
}

}  // namespace

TEST(BinFolders, StoredListsAreRepaired) {
    struct Case {
        const char* name;
        const char* stored;
        bf::Folders want;
    };
    // The second list loses a number, a repeated id, an id with capitals, a blank name and an
    // entry without a parent key, so a top-level folder has to say null. An unknown parent costs a
    // folder its place but not its existence. For the cycle, A is met first and moves to the top,
    // which lets B keep A as its parent.
    const Case cases[] = {
        {"not an array", R"({"id": "f-aaaaaa"})", {}},
        {"bad entries dropped, first id wins, names cleaned",
         R"([1, {"id": "f-aaaaaa", "name": "  Trip \t  2024 ", "parent": null},
             {"id": "f-aaaaaa", "name": "Again", "parent": null}, {"id": "f-BAD123", "name": "x", "parent": null},
             {"id": "f-bbbbbb", "name": "   ", "parent": null}, {"id": "f-cccccc", "name": "No parent key"}])",
         {{"f-aaaaaa", "Trip 2024", std::nullopt}}},
        {"dangling parent goes to the top",
         R"([{"id": "f-aaaaaa", "name": "A", "parent": "f-gone00"}])",
         {{"f-aaaaaa", "A", std::nullopt}}},
        {"a cycle is cut at its first folder",
         R"([{"id": "f-aaaaaa", "name": "A", "parent": "f-bbbbbb"}, {"id": "f-bbbbbb", "name": "B", "parent": "f-aaaaaa"}])",
         {{"f-aaaaaa", "A", std::nullopt}, {"f-bbbbbb", "B", "f-aaaaaa"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = parse(c.stored);
        EXPECT_EQ(bf::sanitize_folders(&v), c.want);
    }
    EXPECT_TRUE(bf::sanitize_folders(nullptr).empty());
}

TEST(BinFolders, ATreeDeeperThanTenLevelsIsLiftedToLevelTen) {
    // The stored form comes from write_folders, so this also shows that the writer's output can be
    // read back.
    const auto stored = json::Value(bf::write_folders(chain(14)));
    const auto repaired = bf::sanitize_folders(&stored);
    ASSERT_EQ(repaired.size(), 14u);
    for (const auto& f : repaired) {
        // The path includes the folder itself, so its length is the folder's level.
        EXPECT_LE(bf::folder_path(repaired, f.id).size(), bf::MAX_DEPTH) << f.id;
    }
    // Level 14 ends at level 10, and no folder is dropped to get there.
    EXPECT_EQ(bf::folder_path(repaired, std::string("f-level14")).size(), 10u);
    EXPECT_EQ(bf::folder_path(repaired, std::string("f-level09")).size(), 9u) << "shallow folders stay";
}

TEST(BinFolders, NewFoldersKeepTheLimitsAndGetUniqueNames) {
    bf::Folders folders;
    // A new list comes back, or nothing when the folder is refused. The result has to be passed on
    // to the next call for the folder to count.
    auto made = bf::new_folder(folders, "Clips", std::nullopt, "f-aaaaaa");
    ASSERT_TRUE(made);
    made = bf::new_folder(*made, "clips", std::nullopt, "f-bbbbbb");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->back().name, "clips 2") << "names are unique among a parent's folders, letter case aside";
    // The refused results are not assigned, so made still holds the same two folders for each of
    // these checks.
    EXPECT_FALSE(bf::new_folder(*made, "X", std::nullopt, "f-aaaaaa")) << "a taken id";
    EXPECT_FALSE(bf::new_folder(*made, "X", std::string("f-nowhere"), "f-cccccc")) << "an unknown parent";
    EXPECT_FALSE(bf::new_folder(*made, " \t", std::nullopt, "f-cccccc")) << "an empty name";

    const auto ten = chain(10);
    // Under level 10 the folder would be at level 11; under level 09 it lands on level 10, the
    // deepest allowed.
    EXPECT_FALSE(bf::new_folder(ten, "Deep", std::string("f-level10"), "f-cccccc")) << "an eleventh level";
    EXPECT_TRUE(bf::new_folder(ten, "Deep", std::string("f-level09"), "f-cccccc"));

    bf::Folders many;
    for (int k = 0; k < 200; ++k) {
        // The list is filled directly, past the rule for unique names, because the count alone
        // matters here.
        many.push_back({fmt::format("f-n{:05}", k), "n", std::nullopt});
    }
    EXPECT_FALSE(bf::new_folder(many, "One more", std::nullopt, "f-cccccc")) << "the 201st folder";
    // A made-up id has to pass the same check that stored ids go through, or a new folder would be
    // lost on the next read.
    EXPECT_TRUE(bf::is_folder_id(bf::random_folder_id()));
}

// A name is cut to 60 UTF-16 units counted as every other length is: each byte of a malformed sequence is one
// U+FFFD, so the cut name is never longer than the limit by that count.
TEST(BinFolders, MalformedBytesOfANameCountOneUnitEach) {
    struct Case {
        const char* what;
        std::string bad;
        std::string replaced;
    };
    const Case cases[] = {
        {"cut-off three-byte sequence", "\xE2\x82", "\uFFFD\uFFFD"},
        {"cut-off four-byte sequence", "\xF0\x9F\x98", "\uFFFD\uFFFD\uFFFD"},
        {"lone continuation byte", "\x80", "\uFFFD"},
        {"overlong form", "\xC0\xAF", "\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad bytes come first and 60 letters follow, so the name is over the limit in each
        // case and the cut falls among the letters.
        const std::string name = bf::clean_name(c.bad + std::string(bf::MAX_NAME, 'a'));
        // For the cut-off three-byte sequence, two bytes become two replacement characters, which
        // leaves room for 60 - 2 = 58 letters. Were the sequence counted as one unit, 59 letters
        // would stay and the name would be 61 units long.
        EXPECT_EQ(name, c.replaced + std::string(bf::MAX_NAME - kavro_core::text::utf16_length(c.bad), 'a'));
        EXPECT_EQ(kavro_core::text::utf16_length(name), bf::MAX_NAME);
    }
}

TEST(BinFolders, MovesRefuseCyclesAndDepthAndDeletesLiftTheChildren) {
    const auto folders = chain(4);
    EXPECT_FALSE(bf::move_folder(folders, "f-level01", std::string("f-level03"))) << "into its own grandchild";
    EXPECT_FALSE(bf::move_folder(folders, "f-level01", std::string("f-level01"))) << "into itself";
    // A move to the present parent succeeds with an unchanged list, unlike the refusals above,
    // which give nothing.
    EXPECT_EQ(bf::move_folder(folders, "f-level02", std::string("f-level01")), folders) << "already there";
    const auto moved = bf::move_folder(folders, "f-level03", std::nullopt);
    ASSERT_TRUE(moved);
    // Index 2 is still f-level03: a move changes the parent and leaves the list order alone.
    EXPECT_FALSE((*moved)[2].parent);

    auto deep = chain(9);
    deep.push_back({"f-other1", "Other", std::nullopt});
    deep.push_back({"f-other2", "Other 2", "f-other1"});
    // The whole subtree counts for depth. Below f-level09 the moved folder would be at level 10
    // and its child at 11, while the child moved alone, as next, fits at level 10.
    EXPECT_FALSE(bf::move_folder(deep, "f-other1", std::string("f-level09"))) << "its child would reach level 11";
    EXPECT_TRUE(bf::move_folder(deep, "f-other2", std::string("f-level09")));

    // The second value is the deleted folder's parent, the same place its children are lifted to.
    const auto [left, parent] = bf::delete_folder(folders, "f-level02");
    EXPECT_EQ(parent, std::optional<std::string>("f-level01"));
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[1].parent, std::optional<std::string>("f-level01")) << "the child moves up";

    // The lambda is called on the spot to build the expected list, in which nothing but the first
    // name differs. Outer spaces go and inner runs become one space.
    EXPECT_EQ(bf::rename_folder(folders, "f-level01", "  New  name "), [&] {
        auto f = folders;
        f[0].name = "New name";
        return f;
    }());
    // A blank name leaves the old one in place and is no failure, whereas new_folder refuses it.
    EXPECT_EQ(bf::rename_folder(folders, "f-level01", "   "), folders);
}

TEST(BinEntries, FactsAreReadPlacedAndRepaired) {
    const auto entry = parse(R"({"id": "m1", "kind": "video", "bin": {"addedAt": 5, "bytes": 10}})");
    const auto placed = bf::in_folder(entry, std::string("f-aaaaaa"));
    EXPECT_EQ(bf::facts_of(placed).folder, std::optional<std::string>("f-aaaaaa"));
    // Going back to the top removes the folder key altogether, so the text matches the entry from
    // before it was filed.
    EXPECT_EQ(json::to_text(bf::in_folder(placed, std::nullopt)), json::to_text(entry));
    const auto marked = bf::with_range(entry, bf::Range{2, 4});
    EXPECT_EQ(bf::facts_of(marked).range, (bf::Range{2, 4}));
    EXPECT_EQ(
        json::to_text(bf::with_range(parse(R"({"id": "m", "bin": {"range": {"in": 1, "out": 2}}})"), std::nullopt)),
        R"({"id":"m"})")
        << "an empty facts object goes";

    struct Case {
        const char* stored;
        const char* want;  // empty: none
    };
    // Fractions are rounded, 1.6 to 2 and 2.5 to 3, and unknown keys are dropped. In the second
    // row neither the folder name, the time 0 nor the negative size is usable, and with no fact
    // left the result is none, not an empty object. A range that ends before it starts is dropped,
    // while a valid one keeps its fractions.
    const Case cases[] = {
        {R"({"folder": "f-aaaaaa", "addedAt": 1.6, "bytes": 2.5, "x": 1})",
         R"({"folder":"f-aaaaaa","addedAt":2,"bytes":3})"},
        {R"({"folder": "Trip", "addedAt": 0, "bytes": -1})", ""},
        {R"({"range": {"in": 3, "out": 2}})", ""},
        {R"({"range": {"in": 0.5, "out": 9.25, "z": 1}})", R"({"range":{"in":5E-1,"out":9.25E0}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto got = bf::sanitize_bin_facts(parse(c.stored));
        if (std::string_view(c.want).empty()) {
            EXPECT_FALSE(got);
        } else {
            ASSERT_TRUE(got);
            // Both sides are compared as values, so 5E-1 in the expected text matches the stored
            // 0.5.
            EXPECT_EQ(json::Value(*got), parse(c.want));
        }
    }
}

TEST(BinEntries, TheSoundListKeepsValidFileSoundsOnce) {
    // Entry by entry: the first is good apart from an unknown key, the second repeats its id, the
    // third has an id that is too short, the fourth has no duration, and the last is not an
    // object.
    const auto stored = parse(R"([
        {"id": "aud-0123456789ab", "track": {"source": "file", "url": "media/music-0123456789ab.wav", "title": "A", "author": "", "page": null, "license": null, "duration": 3},
         "junk": 1, "extracted": true},
        {"id": "aud-0123456789ab", "track": {"source": "file", "url": "media/music-0123456789ac.wav", "title": "B", "author": "", "page": null, "license": null, "duration": 3}},
        {"id": "aud-short", "track": {"source": "file", "url": "media/music-0123456789ad.wav", "title": "C", "author": "", "page": null, "license": null, "duration": 3}},
        {"id": "aud-ffffffffffff", "track": {"source": "file", "url": "media/music-ffffffffffff.wav", "title": "D", "author": "", "page": null, "license": null, "duration": 0}},
        "text"])");
    const auto got = bf::sanitize_bin_audio(&stored);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(bf::id_of(got[0]), "aud-0123456789ab");
    // An unknown key is dropped from a kept entry without costing the entry its place.
    EXPECT_FALSE(got[0].as_object().contains("junk"));
    EXPECT_TRUE(json::flag_of(got[0].as_object(), "extracted"));
}

TEST(BinEntries, SoundFactsAndAVisualsMarkedRange) {
    struct Case {
        const char* entry;
        bool track, track_object, extracted;
        const char* title;
        const char* url;
        double duration;
    };
    // Fields of the wrong type read as empty text or 0, and extracted has to be true itself, so a
    // 1 does not count. A track that is plain text is reported as present but not as an object,
    // which tells it apart from an entry with no track at all.
    const Case cases[] = {
        {R"({"id":"a","track":{"title":"Song","url":"media/x.wav","duration":3.5},"extracted":true})", true, true, true,
         "Song", "media/x.wav", 3.5},
        {R"({"id":"a","track":{"title":7,"url":null,"duration":"3"},"extracted":1})", true, true, false, "", "", 0},
        {R"({"id":"a","track":"media/x.wav"})", true, false, false, "", "", 0},
        {R"({"id":"a"})", false, false, false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The entry has a name so that it outlives the facts, whose track is a pointer.
        const json::Value entry = parse(c.entry);
        const bf::SoundFacts got = bf::sound_facts_of(entry.as_object());
        EXPECT_EQ(got.track != nullptr, c.track);
        EXPECT_EQ(got.track_object, c.track_object);
        EXPECT_EQ(got.extracted, c.extracted);
        EXPECT_EQ(got.title, c.title);
        EXPECT_EQ(got.url, c.url);
        EXPECT_EQ(got.duration, c.duration);
    }
    // A visual's kept keys give the same facts as the entry they came from.
    const json::Value visual = parse(R"({"id":"m","kind":"video","bin":{"range":{"in":1,"out":2.5}}})");
    EXPECT_EQ(bf::facts_of(visual.as_object()).range, (bf::Range{1, 2.5}));
    // A range needs both ends; one that lacks its out point reads as no range.
    EXPECT_EQ(bf::facts_of(parse(R"({"bin":{"range":{"in":1}}})").as_object()).range, std::nullopt);
}

TEST(BinOrder, NaturalOrderFoldsCaseAndAccentsAndReadsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int want;
    };
    // Digits compare as numbers, so 2 comes before 10 and 007 equals 7. Among single characters a
    // space comes before a hyphen, a hyphen before a digit and a digit before a letter, and a name
    // comes before a longer one that starts with it. Zebra follows apple although a capital Z has
    // the smaller character code.
    const Case cases[] = {
        {"clip 2", "clip 10", -1}, {"file 007", "File 7", 0}, {"\u00c9a", "ea", 0}, {"a b", "a-b", -1},
        {"a-b", "a1", -1},         {"a1", "ab", -1},          {"ab", "abc", -1},    {"Zebra", "apple", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} vs {}", c.a, c.b));
        const auto got = bf::natural_cmp(c.a, c.b);
        // Just the sign of the result counts, so it is brought down to -1, 0 or 1.
        EXPECT_EQ(got < 0 ? -1 : (got > 0 ? 1 : 0), c.want);
    }
}

TEST(BinOrder, EntriesSortStablyInBothDirections) {
    // After id, name and kind come the time added, the duration and the size. Entries a and b tie
    // on name once case is folded, and c and d tie on the other three keys, so each order below
    // also tests stability.
    const std::vector<bf::BinEntry> entries = {{"a", "Same", "video", 3, 12, 100},
                                               {"b", "same", "audio", 1, 30, 50},
                                               {"c", "clip 10", "image", 2, 0, 75},
                                               {"d", "clip 2", "image", 2, 0, 75}};
    // Joining the one-letter ids lets a whole order be compared as a single string.
    const auto ids = [](const std::vector<bf::BinEntry>& list) {
        std::string out;
        for (const auto& e : list) {
            out += e.id;
        }
        return out;
    };
    EXPECT_EQ(ids(bf::sort_entries(entries, bf::SortKey::Name, true)), "dcab");
    // Descending is not the ascending list reversed, which would read bacd: a still comes before
    // b.
    EXPECT_EQ(ids(bf::sort_entries(entries, bf::SortKey::Name, false)), "abcd") << "ties keep their order";
    EXPECT_EQ(ids(bf::sort_entries(entries, bf::SortKey::Added, true)), "bcda");
    // The two images have a duration of 0 and therefore come first when ascending.
    EXPECT_EQ(ids(bf::sort_entries(entries, bf::SortKey::Duration, true)), "cdab");
    EXPECT_EQ(ids(bf::sort_entries(entries, bf::SortKey::Bytes, false)), "acdb");
}

TEST(BinFolders, ReadEntriesAreFiledOnlyWithTheirFactsAndTheirKindIsRead) {
    struct Case {
        const char* entry;
        const char* want;
        std::optional<std::string_view> kind;
    };
    // Filing needs a bin that is an object: there the folder is added or an old one replaced, and
    // other facts stay. With no bin, or with an array in its place, the entry is left as it was
    // and no bin is made for it. A kind that is not text reads as none.
    const Case cases[] = {
        {R"({"id":"a","kind":"image","bin":{"bytes":3}})",
         R"({"id":"a","kind":"image","bin":{"bytes":3,"folder":"f-1"}})", "image"},
        {R"({"id":"a","kind":"video","bin":{"folder":"old"}})", R"({"id":"a","kind":"video","bin":{"folder":"f-1"}})",
         "video"},
        {R"({"id":"a","kind":3})", R"({"id":"a","kind":3})", std::nullopt},
        {R"({"id":"a","bin":[1]})", R"({"id":"a","bin":[1]})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // file_read_entry changes the entry in place, so each case parses an object of its own.
        json::Object entry = parse(c.entry).get_object();
        EXPECT_EQ(bf::kind_of(entry), c.kind);
        bf::file_read_entry(entry, "f-1");
        EXPECT_EQ(json::Value(entry), parse(c.want));
    }
}
