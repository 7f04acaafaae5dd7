// The Audio tab's content-library rows: which items become rows and what they carry, their facts line and group
// names, and which rows a search, a chip and a group leave.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/audio/library.h"

namespace lib = kavro_editor::editor::audio::library;
using kavro_test::put;
using kavro_test::TempDir;

namespace {

// Builds a library in memory from one JSON text per item, in the order given. Both the parse and
// the item reading are dereferenced unchecked, so each text must be valid JSON that reads as a
// kept item. Nothing is set for the library's folder: a test passes the root to rows() or sets it
// afterwards.
kavro_core::library::Library library_of(const std::vector<std::string_view>& texts) {
    kavro_core::library::Library library;
    for (const auto text : texts) {
        library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
            *kavro_core::library::kept_item_of(*kavro_core::json::parse(text))));
    }
    return library;
}

// Joins the names in the order of `picked`, each followed by ";", so one string comparison checks
// both which rows were chosen and their order. No picks give an empty string.
std::string names_of(const std::vector<lib::LibRow>& rows, const std::vector<std::size_t>& picked) {
    std::string out;
    for (const auto i : picked) out += rows[i].name + ";";
    return out;
}

}  // namespace

TEST(AudioLibrary, RowsAreShownDataFilesOfTheKindWithTheirKeysTypesAndFiles) {
    TempDir dir;
    put(dir / "files" / "calm.mp3", "x");
    put(dir / "files" / "hit.wav", "x");
    put(dir / "secret.mp3", "outside");
    put(dir / "previews" / "calm@3.webp", "x");
    const auto library = library_of({
        R"({"kind":"music","name":"Calm","group":"lofi","appId":"mu:calm","version":3,"data":{"engine":"data","id":"calm","file":"files/calm.mp3","meta":{"author":"Ann","duration":185.4,"license":{"code":"cc0","name":"CC0"}}}})",
        R"({"kind":"music","name":"Far","group":"rock","data":{"engine":"data","id":"far","file":"files/far.mp3","type":"audio/mp4"}})",
        R"({"kind":"music","name":"Hidden","data":{"engine":"data","id":"h","file":"files/calm.mp3","shown":false}})",
        R"({"kind":"music","name":"No file","data":{"engine":"data","id":"n"}})",
        R"({"kind":"music","name":"App","data":{"engine":"app","id":"a","file":"files/calm.mp3"}})",
        R"({"kind":"music","name":"Escape","data":{"engine":"data","id":"e","file":"../secret.mp3"}})",
        R"({"kind":"sound","name":"Hit","group":"impact","data":{"engine":"data","id":"hit","file":"files/hit.wav","type":"audio/wav"}})",
    });
    const auto music = lib::rows(library, dir.path(), lib::Kind::Music);
    // Of the six music items, Hidden falls out for shown false, No file for lacking a file entry
    // and App for its engine "app". A file that can't be resolved doesn't drop a row, so Far and
    // Escape stay.
    ASSERT_EQ(music.size(), 3U);
    EXPECT_EQ(music[0].name, "Calm");
    EXPECT_EQ(music[0].key, "mu:calm");
    EXPECT_EQ(music[0].author, "Ann");
    EXPECT_EQ(music[0].file, dir.path() / "files" / "calm.mp3");
    EXPECT_EQ(music[0].picture, dir.path() / "previews" / "calm@3.webp");
    EXPECT_EQ(music[0].ext(), "mp3");
    EXPECT_EQ(music[0].preview_key(), "lib:calm");
    EXPECT_EQ(music[1].key, "dl:far") << "an item without an app id is known by its id";
    EXPECT_FALSE(music[1].file) << "a file not on this computer";
    // The declared type decides over the file name: files/far.mp3 with type audio/mp4 gives m4a.
    // Calm declares no type and gets mp3.
    EXPECT_EQ(music[1].ext(), "m4a");
    EXPECT_EQ(music[2].name, "Escape");
    EXPECT_FALSE(music[2].file) << "a file outside the library folder is not taken";

    const auto sounds = lib::rows(library, dir.path(), lib::Kind::Sound);
    ASSERT_EQ(sounds.size(), 1U);
    EXPECT_EQ(sounds[0].ext(), "wav");
    EXPECT_TRUE(sounds[0].file);
    // The row must still be listed without a folder, or the index [0] would have nothing to read.
    EXPECT_FALSE(lib::rows(library, std::nullopt, lib::Kind::Sound)[0].file) << "no folder, no file";
}

TEST(AudioLibrary, FactsLinesAndGroupNames) {
    struct Case {
        std::string author;
        std::string meta;
        std::string line;
    };
    // The line joins author, licence name and duration with a middle dot and leaves out an empty
    // author or licence; the duration is there in every case. Seconds are rounded before they are
    // split: 185.4 becomes 185, so 3:05, and 59.6 becomes 60, so 1:00 and not 0:60. A negative or
    // absent duration reads 0:00.
    for (const auto& c : std::vector<Case>{
             {"Ann", R"({"duration":185.4,"license":{"name":"CC BY"}})", "Ann \u00b7 CC BY \u00b7 3:05"},
             {"", R"({"duration":59.6})", "1:00"},
             {"Bo", R"({"duration":-4,"license":{"name":""}})", "Bo \u00b7 0:00"},
             {"", "", "0:00"},
         }) {
        SCOPED_TRACE(c.meta);
        lib::LibRow row;
        row.author = c.author;
        // An empty meta text isn't parsed, which leaves the row with the meta it was constructed
        // with.
        if (!c.meta.empty()) row.meta = kavro_core::json::parse(c.meta)->as_object();
        EXPECT_EQ(row.sub(), c.line);
    }
    struct Group {
        lib::Kind kind;
        std::string_view group;
        std::string_view name;
    };
    // The special names belong to a kind: "lofi" is "Lo-fi" for music, but for sounds it only gets
    // a capital. Capitalising can lengthen the name, as a leading sharp s becomes "SS". An empty
    // group keeps an empty name.
    for (const auto& g : std::vector<Group>{{lib::Kind::Music, "lofi", "Lo-fi"},
                                            {lib::Kind::Music, "hiphop", "Hip hop"},
                                            {lib::Kind::Sound, "ui", "Interface"},
                                            {lib::Kind::Sound, "lofi", "Lofi"},
                                            {lib::Kind::Music, "\u00dfound", "SSound"},
                                            {lib::Kind::Music, "", ""}}) {
        SCOPED_TRACE(g.group);
        EXPECT_EQ(lib::group_name(g.kind, g.group), g.name);
    }
}

TEST(AudioLibrary, SearchChipsAndGroupsChooseTheRowsInTheirOrder) {
    std::vector<lib::LibRow> rows(4);
    const char* names[] = {"Calm Piano", "Rock Drive", "Night Piano", "Rain"};
    const char* authors[] = {"Ann", "Bo", "Ann Lee", ""};
    const char* groups[] = {"piano", "rock", "piano", ""};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].name = names[i];
        rows[i].author = authors[i];
        rows[i].group = groups[i];
        // Keys follow the row positions, k0 to k3; the chip lists below refer to rows by these
        // keys.
        rows[i].key = "k" + std::to_string(i);
    }
    // Groups come in order of first appearance and once each, so the second "piano" adds nothing
    // and Rain's empty group counts as a group of its own.
    EXPECT_EQ(lib::groups(rows), (std::vector<std::string>{"piano", "rock", ""}));
    kavro_core::library_uses::ChipInput chips;
    // The order differs from the rows' order on purpose of the check: Favourites follows this
    // list, k2 before k0. "gone" matches no row and is passed over.
    chips.favourites = {"k2", "gone", "k0"};
    chips.recent = {"k3", "k1"};
    // This computer's own uses (keyed as the rows are) and the index's counts of everyone's; no row is new.
    chips.mine = {{"k1", {1, 50}}, {"k3", {3, 10}}, {"gone", {9, 90}}};
    // Popular puts k2 before k0 because its second number is larger, 5 against 1. Rows without
    // facts, k1 and k3, are left out.
    chips.facts = [](std::string_view key) -> std::optional<kavro_core::library_uses::Facts> {
        if (key == "k2") return kavro_core::library_uses::Facts{1, 5};
        if (key == "k0") return kavro_core::library_uses::Facts{1, 1};
        return std::nullopt;
    };
    chips.now_ms = 10'000'000'000;
    struct Case {
        lib::Filter filter;
        std::string shown;
    };
    // Search splits the text at spaces, ignores case and needs each word in the name or the
    // author: "  PIANO  ann " finds one word in each. A group of nullopt means no group filter,
    // while an empty string picks the rows without a group. Recent with "piano" still shows Rain
    // and Rock Drive, so the group doesn't narrow that chip, whereas the search text does narrow
    // Favourites. UsedByMe puts k3 with 3 before k1 with 1, although k1's second number is higher.
    for (const auto& c : std::vector<Case>{
             {{"", lib::Chip::All, std::nullopt}, "Calm Piano;Rock Drive;Night Piano;Rain;"},
             {{"  PIANO  ann ", lib::Chip::All, std::nullopt}, "Calm Piano;Night Piano;"},
             {{"lee", lib::Chip::All, std::nullopt}, "Night Piano;"},
             {{"", lib::Chip::All, std::string("rock")}, "Rock Drive;"},
             {{"", lib::Chip::All, std::string("")}, "Rain;"},
             {{"", lib::Chip::Favourites, std::nullopt}, "Night Piano;Calm Piano;"},
             {{"calm", lib::Chip::Favourites, std::nullopt}, "Calm Piano;"},
             {{"", lib::Chip::Recent, std::string("piano")}, "Rain;Rock Drive;"},
             {{"nothing", lib::Chip::All, std::nullopt}, ""},
             {{"", lib::Chip::New, std::nullopt}, ""},
             {{"", lib::Chip::Popular, std::nullopt}, "Night Piano;Calm Piano;"},
             {{"", lib::Chip::UsedByMe, std::nullopt}, "Rain;Rock Drive;"},
             {{"rock", lib::Chip::UsedByMe, std::nullopt}, "Rock Drive;"},
         }) {
        SCOPED_TRACE(c.filter.text);
        // shown() gives positions in `rows`, so names_of must be handed the same vector.
        EXPECT_EQ(names_of(rows, lib::shown(rows, c.filter, chips)), c.shown);
    }
    // Without use records or an index nothing is popular or used.
    EXPECT_EQ(names_of(rows, lib::shown(rows, {"", lib::Chip::UsedByMe, std::nullopt}, {})), "");
    EXPECT_EQ(names_of(rows, lib::shown(rows, {"", lib::Chip::Popular, std::nullopt}, {})), "");
    // The chip is passed as its number, so the order of the Chip enum has to agree with the order
    // empty_line expects.
    EXPECT_EQ(kavro_core::library_uses::empty_line(static_cast<std::size_t>(lib::Chip::Favourites)),
              "Star a tile (\u2606) to keep it here.");
}

// With the library service's index, the rows are what the index lists; a row has a file only when the kept library
// holds the item and its file is on this computer.
TEST(AudioLibrary, IndexRowsTakeTheirFilesFromTheKeptLibrary) {
    TempDir dir;
    // Three situations: calm is listed and kept with its file on disk, far is only listed, and
    // gone is listed and kept while its file was never put on disk.
    const std::string calm = "00000000-0000-4000-8000-000000000001";
    const std::string far = "00000000-0000-4000-8000-000000000002";
    const std::string gone = "00000000-0000-4000-8000-000000000003";
    put(dir / "music" / "calm.wav", "x");
    // Here the picture's name takes the index's id and its preview number 2, not the kept item's
    // id "calm" or the version 1.
    put(dir / "previews" / (calm + "@2.webp"), "x");
    // The kept items carry other ids than the index, so the two sides meet through the appId they
    // share, such as mu:calm.
    auto kept = library_of({
        R"({"kind":"music","name":"Calm","appId":"mu:calm","data":{"engine":"data","id":"calm","file":"music/calm.wav"}})",
        R"({"kind":"music","name":"Gone","appId":"mu:gone","data":{"engine":"data","id":"gone","file":"music/gone.wav"}})",
    });
    // Kept file paths are relative to this folder; the index form of rows() takes no separate
    // folder argument.
    kept.folder = dir.path();
    const std::string file = R"("file":{"type":"audio/wav","bytes":1,"sha256":")" + std::string(64, 'a') + R"("})";
    std::vector<kavro_editor::library::Summary> listed;
    for (
        const std::string& text : std::vector<std::string>{
            R"({"id":")" + calm + R"(","kind":"music","name":"Calm","group":"piano","version":1,"appId":"mu:calm",)" +
                file + R"(,"preview":2,"meta":{"author":"Ann","duration":3}})",
            R"({"id":")" + far + R"(","kind":"music","name":"Far","group":"rock","version":1,)" + file + "}",
            R"({"id":")" + gone + R"(","kind":"music","name":"Gone","group":"rock","version":1,"appId":"mu:gone",)" +
                file + "}",
            R"({"id":")" + far + R"(","kind":"sound","name":"Hit","group":"impact","version":1,)" + file + "}",
            R"({"id":"00000000-0000-4000-8000-000000000005","kind":"music","name":"Hidden","group":"","version":1,)"
            R"("shown":false,)" +
                file + "}",
            std::string(
                R"({"id":"00000000-0000-4000-8000-000000000006","kind":"music","name":"No file","group":"","version":1})"),
        }) {
        // Hidden and No file must read as summaries too, so their absence from the rows comes from
        // a later step and not from a failed read.
        auto row = kavro_editor::library::Summary::of(*kavro_core::json::parse(text));
        ASSERT_TRUE(row.has_value()) << text;
        listed.push_back(std::move(*row));
    }
    const auto index = kavro_editor::library::Index::of(std::move(listed));
    const auto rows = lib::rows(index, &kept, lib::Kind::Music);
    // Calm, Far and Gone remain in the index's order; Hidden and No file are dropped, and Hit is a
    // sound.
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].key, "mu:calm");
    // The author and type come from the index, since the kept item has neither.
    EXPECT_EQ(rows[0].author, "Ann");
    EXPECT_EQ(rows[0].mime, "audio/wav");
    EXPECT_EQ(rows[0].file, dir.path() / "music" / "calm.wav");
    EXPECT_EQ(rows[0].picture, dir.path() / "previews" / (calm + "@2.webp"));
    // Without an appId the key is "dl:" and the index's id.
    EXPECT_EQ(rows[1].key, "dl:" + far);
    EXPECT_EQ(rows[1].file, std::nullopt) << "listed, not kept";
    EXPECT_EQ(rows[2].name, "Gone");
    EXPECT_EQ(rows[2].file, std::nullopt) << "kept, but its file is not on this computer";
    EXPECT_EQ(lib::rows(index, nullptr, lib::Kind::Music)[0].file, std::nullopt) << "no kept library, no files";
    // Hit shares its id with Far, yet each appears only under its own kind.
    EXPECT_EQ(lib::rows(index, &kept, lib::Kind::Sound).size(), 1U);
}
