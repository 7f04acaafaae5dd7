/*
 * Checks the store of a user's own fonts, which is a folder holding the font files beside an
 * index.json that describes them. Importing reads the font, picks a family name, writes the file
 * and adds an entry; listing returns the entries that still hold up; removing a family deletes its
 * entries and files. The tests drive these calls on real fonts and on damaged bytes, and look at
 * both the returned values and the files left on disk. Reading a font and cleaning a family name
 * are also tested without the folder.
 */
#include "kavro_text/fonts/own.h"
#include "support.h"

#include <kavro_core/json.h>
#include <kavro_os/folders.h>

#include <gtest/gtest.h>
#include <woff2/encode.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace kavro_text::fonts::own {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;

// GoogleTest builds a new fixture for each test, so no test sees another's fonts. The fonts folder
// is a child of the temporary one and is not created here, which lets a test check whether an
// import created it. The destructor therefore removes the parent.
struct OwnFonts : ::testing::Test {
    fs::path folder = kavro_os::folders::fresh_temp_dir("kavro-text-own") / "fonts";
    ~OwnFonts() override { fs::remove_all(folder.parent_path()); }
    std::string index_text() const { return kavro_os::folders::read_text(folder / "index.json").value_or(""); }
};

TEST_F(OwnFonts, ImportsOnceWithItsEntry) {
    auto bytes = test::read_bytes(test::DEJAVU_BOLD);
    // The file name carries both kinds of slash and a control character. The entry keeps the whole
    // string with just those characters taken out, so it can no longer act as a path.
    auto entry = add_own_font(folder, "C:\\fonts\\Deja\x01Vu/Bold.ttf", bytes, {}, "2026-01-02T03:04:05.000Z");
    ASSERT_TRUE(entry);
    std::vector<std::string> keys;
    for (const auto& kv : *entry) {
        keys.emplace_back(kv.key());
    }
    // The order of the keys is compared too, not just their presence.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "family", "fileName", "format", "weight", "style", "size", "addedAt"}));
    EXPECT_EQ(json::str_of(*entry, "family"), std::optional<std::string_view>("DejaVu Sans"));
    EXPECT_EQ(json::str_of(*entry, "fileName"), std::optional<std::string_view>("C:fontsDejaVuBold.ttf"));
    EXPECT_EQ(json::str_of(*entry, "format"), std::optional<std::string_view>("ttf"));
    EXPECT_EQ((*entry)["weight"], boost::json::value(700));
    EXPECT_EQ(json::str_of(*entry, "style"), std::optional<std::string_view>("normal"));
    EXPECT_EQ((*entry)["size"], boost::json::value(static_cast<std::int64_t>(bytes.size())));
    std::string id(*json::str_of(*entry, "id"));
    // The id is "own:" followed by 12 characters, 16 in all. Those 12 characters are also the name
    // of the stored file, hence substr(4) here and in the removal test.
    ASSERT_EQ(id.size(), 16u);
    EXPECT_TRUE(fs::exists(folder / (id.substr(4) + ".ttf")));
    EXPECT_TRUE(index_text().starts_with("{\n  \"version\": 1,\n  \"fonts\": ["));

    // The same file again: the first entry back, nothing written.
    auto before = fs::last_write_time(folder / "index.json");
    // Name, family list and date all differ from the first call, so the match can rest on the
    // bytes alone.
    auto again = add_own_font(folder, "other.ttf", bytes, {"Whatever"}, "later");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *entry);
    EXPECT_EQ(fs::last_write_time(folder / "index.json"), before);
    EXPECT_EQ(list_own_fonts(folder).size(), 1u);
}

TEST_F(OwnFonts, RefusesWhatIsNotOneFont) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        OwnFontError want;
    } cases[] = {
        {"three bytes", {1, 2, 3}, OwnFontError::NotFont},
        {"text", {'h', 'e', 'l', 'l', 'o'}, OwnFontError::NotFont},
        {"collection", test::read_bytes(test::WQY), OwnFontError::Collection},
        {"woff2 that does not unpack", {'w', 'O', 'F', '2', 0, 0, 0, 0, 9, 9, 9, 9}, OwnFontError::Damaged},
        {"truncated ttf", {0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 1, 2}, OwnFontError::Damaged},
        {"too big", std::vector<std::uint8_t>(MAX_OWN_FONT + 1, 0), OwnFontError::TooBig},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = add_own_font(folder, "x.ttf", c.bytes, {}, "t");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.want);
    }
    // A refused font must leave nothing behind, not even the folder, so the checks have to come
    // before the first write.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(message(OwnFontError::TooBig), "This font file is too big (15 MB at most).");
    // A file of exactly the limit passes the size check (and then is no font).
    EXPECT_EQ(read_font_file(std::vector<std::uint8_t>(MAX_OWN_FONT, 0)).error(), OwnFontError::NotFont);
    // A WOFF2 file holding a collection is a collection.
    auto ttc = test::read_bytes(test::WQY);
    // The first size is an upper bound for the buffer. The converter replaces it with the length
    // really written, and the buffer is cut to that before reading. The check is made only if the
    // packing works.
    std::size_t size = woff2::MaxWOFF2CompressedSize(ttc.data(), ttc.size());
    std::vector<std::uint8_t> packed(size);
    if (woff2::ConvertTTFToWOFF2(ttc.data(), ttc.size(), packed.data(), &size)) {
        packed.resize(size);
        EXPECT_EQ(read_font_file(packed).error(), OwnFontError::Collection);
    }
}

TEST_F(OwnFonts, ReadsWeightAxisAndStyle) {
    auto inter = read_font_file(test::read_bytes(test::INTER));
    ASSERT_TRUE(inter);
    // A font with a weight axis reports its lowest and highest weight as a pair, where a font of
    // fixed weight gives a single number such as the 700 above.
    EXPECT_EQ(inter->weight, (boost::json::array{100.0, 900.0}));
    auto oblique = read_font_file(test::read_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"));
    ASSERT_TRUE(oblique);
    EXPECT_TRUE(oblique->italic);
    EXPECT_EQ(oblique->family, "DejaVu Sans");
}

TEST_F(OwnFonts, FamiliesAreCleanedAndKeptApart) {
    // Runs of underscores, exclamation marks and spaces shrink to one space, and the ends are
    // trimmed. Letters outside ASCII and marks such as &, the full stop, the hyphen and the
    // apostrophe stay. A name with nothing left is no name, and a long one is cut to 60.
    EXPECT_EQ(clean_family("  My__Font!!  Family  "), "My Font Family");
    EXPECT_EQ(clean_family("Ünïcode & Co. 2-Go's"), "Ünïcode & Co. 2-Go's");
    EXPECT_EQ(clean_family("***"), std::nullopt);
    EXPECT_EQ(clean_family(std::string(70, 'a'))->size(), 60u);

    auto bytes = test::read_bytes(test::DEJAVU);
    // The list names families already in use, compared without regard to case or outer spaces. The
    // font's own name clashes with it and so gets " Own" added, while the first test, with an
    // empty list, keeps the plain name.
    auto e = add_own_font(folder, "a.ttf", bytes, {"  dejavu SANS "}, "t");
    ASSERT_TRUE(e);
    EXPECT_EQ(json::str_of(*e, "family"), std::optional<std::string_view>("DejaVu Sans Own"));
}

TEST_F(OwnFonts, RemovesFamiliesAndDropsInvalidEntries) {
    auto a = add_own_font(folder, "a.ttf", test::read_bytes(test::DEJAVU), {}, "t");
    auto b = add_own_font(folder, "b.ttf", test::read_bytes(test::LOHIT), {}, "t");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(list_own_fonts(folder).size(), 2u);
    // Hand-made entries: a short id, a missing file, a format that would leave the folder.
    auto entries = list_own_fonts(folder);
    entries.push_back(boost::json::object{{"id", "own:0123456789a"}, {"format", "ttf"}, {"family", "X"}});
    entries.push_back(boost::json::object{{"id", "own:0123456789ab"}, {"format", "ttf"}, {"family", "X"}});
    entries.push_back(boost::json::object{{"id", "own:0123456789ab"}, {"format", "../../victim"}, {"family", "X"}});
    // write_index stores the entries as they are given, invalid ones too; it is the listing that
    // leaves them out.
    ASSERT_TRUE(write_index(folder, entries));
    EXPECT_EQ(list_own_fonts(folder).size(), 2u);

    std::string before = index_text();
    // Removing an unknown family does not rewrite the index, so the invalid entries are still in
    // the file afterwards. They go with the next removal that finds something.
    EXPECT_EQ(remove_own_family(folder, "Nothing"), 0u);
    EXPECT_EQ(index_text(), before);
    EXPECT_EQ(remove_own_family(folder, "DEJAVU SANS"), 1u);
    auto left = list_own_fonts(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(json::str_of(left[0], "family"), std::optional<std::string_view>("Lohit Devanagari"));
    // The closing quote in the search text matters: it makes the 11-digit id match without also
    // matching the 12-digit one that starts the same way.
    EXPECT_EQ(index_text().find("0123456789a\""), std::string::npos);  // invalid entries gone from the file
    std::string id(*json::str_of(*a, "id"));
    EXPECT_FALSE(fs::exists(folder / (id.substr(4) + ".ttf")));
}

TEST_F(OwnFonts, NamesFromTheFileWhenTheFontHasNone) {
    // A font without a name table: the family comes from the file name.
    auto bytes = test::read_bytes(test::DEJAVU);
    // A font file stores its number of tables as two bytes at offset 4, high byte first. The table
    // records follow from offset 12, 16 bytes each, with the four-letter tag at the start.
    std::size_t n = static_cast<std::size_t>(bytes[4] << 8 | bytes[5]);
    for (std::size_t i = 0; i < n; ++i) {
        if (std::memcmp(bytes.data() + 12 + i * 16, "name", 4) == 0) {
            // Changing one letter of the tag hides the table from a lookup by name while every
            // offset and length stays as it was.
            std::memcpy(bytes.data() + 12 + i * 16, "nane", 4);
        }
    }
    auto e = add_own_font(folder, "/home/me/my-cool_font.v2.ttf", bytes, {}, "t");
    ASSERT_TRUE(e);
    // The folders and the last extension are removed, then the hyphen and the underscore become
    // spaces. The inner ".v2" stays because just the final extension is cut.
    EXPECT_EQ(json::str_of(*e, "family"), std::optional<std::string_view>("my cool font.v2"));
    // Without this change the bytes would equal the font just added, and the call would return
    // that entry instead of making a new one.
    bytes.back() ^= 1;  // another file, same lack of names
    auto f = add_own_font(folder, "@@@.ttf", bytes, {}, "t");
    ASSERT_TRUE(f);
    // Nothing usable is left of "@@@", so the fixed name is the last resort.
    EXPECT_EQ(json::str_of(*f, "family"), std::optional<std::string_view>("My font"));
}

}  // namespace
}  // namespace kavro_text::fonts::own
