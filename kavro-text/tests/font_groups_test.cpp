/*
 * Checks how a font is put into a picker group, from a single file up to the families of a whole
 * book. face_group decides from the face itself, and family_groups lets the catalogue's library
 * items override that, family by family. The tests use real font files, copies with patched OS/2
 * bytes, and a small library built from JSON, which live::catalogue_of turns into the font list.
 */
#include "kavro_text/fonts/groups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_text/live.h"
#include "support.h"

namespace kavro_text::fonts::groups {
namespace {

face::FacePtr face_of(const std::vector<std::uint8_t>& bytes, const std::string& family) {
    // Index 0 and weight 400 do for these tests. The family is passed in and not read from the
    // bytes, which lets a test pair one font file with any name.
    auto made = face::Face::create(bytes, 0, family, face::Fixed{400}, false);
    EXPECT_TRUE(made) << family;
    // A failed load is recorded above and gives null, so the test can still name the failing case;
    // callers that use the face directly assert on it first.
    return made ? *made : nullptr;
}

// Where a table of a single font's sfnt bytes starts; 0 when it has none.
std::size_t table_at(const std::vector<std::uint8_t>& sfnt, std::string_view tag) {
    // The table count is the big-endian number at bytes 4 and 5, and the 16-byte records follow
    // from byte 12. tag must have at least four characters, as four are compared.
    const std::size_t n = static_cast<std::size_t>(sfnt[4] << 8 | sfnt[5]);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t rec = 12 + i * 16;
        if (std::memcmp(&sfnt[rec], tag.data(), 4) == 0) {
            return std::size_t{sfnt[rec + 8]} << 24 | std::size_t{sfnt[rec + 9]} << 16 |
                   std::size_t{sfnt[rec + 10]} << 8 | sfnt[rec + 11];
        }
    }
    // Zero cannot be a real offset, because the sfnt header is at the start of the data.
    return 0;
}

TEST(FontGroups, InstalledFontFilesSayTheirGroup) {
    struct Case {
        std::string file;
        std::string family;
        std::string_view group;
    };
    // Several of these files fit more than one group, so the rows also fix which sign wins: fixed
    // pitch beats the name, and a script of its own beats the Latin letters beside it.
    const std::vector<Case> cases = {
        {test::DEJAVU, "DejaVu Sans", "sans"},            // PANOSE sans serif style
        {test::DEJAVU_SERIF, "DejaVu Serif", "serif"},    // PANOSE serif style
        {test::DEJAVU_MONO, "DejaVu Sans Mono", "mono"},  // fixed pitch, though "Sans"
        {test::LOHIT, "Lohit Devanagari", "hindi"},       // Devanagari, though Latin too
        {test::WQY, "WenQuanYi Micro Hei", "cjk"},        // Han characters
        {test::EMOJI, "Noto Color Emoji", "more"},        // no Latin letters, fixed pitch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto face = test::load_face(c.file, c.family);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face_group(*face), c.group);
    }
}

TEST(FontGroups, PanoseKindAndFamilyClassDecideWhereTheSerifStyleIsUnset) {
    // DejaVu Sans serves as the carrier for each row: only the family name and the four patched
    // bytes differ, so the group has to follow from them.
    const std::vector<std::uint8_t> sans = test::read_bytes(test::DEJAVU);
    const std::size_t os2 = table_at(sans, "OS/2");
    // An offset of 0 would make the writes below land in the font's header instead of its OS/2
    // table.
    ASSERT_GT(os2, 0U);
    struct Case {
        std::uint8_t panose_kind, serif_style, family_class;
        std::string family;
        std::string_view group;
    };
    // The signs are tried from the file to the name: PANOSE where it is set, then the family
    // class, then words of the family name. A class of 12 therefore gives "more" even for "Plain
    // Sans".
    const std::vector<Case> cases = {
        {3, 0, 0, "Plain", "handwritten"},                                      // PANOSE hand-written
        {4, 0, 0, "Plain", "display"},                                          // PANOSE decorative
        {2, 2, 0, "Plain", "serif"},                                            // cove serifs
        {2, 15, 0, "Plain", "sans"},                                            // rounded
        {0, 0, 10, "Plain", "script"},                                          // IBM class: scripts
        {0, 0, 9, "Plain", "display"},                                          // ornamentals
        {0, 0, 5, "Plain", "serif"},                                            // slab serifs
        {0, 0, 8, "Plain", "sans"},          {0, 0, 12, "Plain Sans", "more"},  // symbolic, whatever the name says
        {0, 0, 0, "Plain Script", "script"},  // nothing in the file: the family name's words
        {0, 0, 0, "Nimbus Roman", "serif"},  {0, 0, 0, "Fira Code", "mono"},
        {0, 0, 0, "Transcription", "more"},  // "script" inside a word is no hint
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family + " " + std::to_string(c.panose_kind) + "/" + std::to_string(c.serif_style) + "/" +
                     std::to_string(c.family_class));
        // A fresh copy for each row keeps the bytes of one case out of the next.
        std::vector<std::uint8_t> b = sans;
        // In OS/2, bytes 30 and 31 are the family class and its subclass, and PANOSE starts at 32
        // with the family kind followed by the serif style.
        b[os2 + 30] = c.family_class;
        b[os2 + 31] = 0;
        b[os2 + 32] = c.panose_kind;
        b[os2 + 33] = c.serif_style;
        const auto face = face_of(b, c.family);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face_group(*face), c.group);
    }
}

TEST(FontGroups, LibraryFontItemsNameTheGroupOfTheirFamily) {
    // f1 and f2 name the same family in different letter case, f3 has a group outside the list,
    // and f4 has no family at all.
    kavro_core::library::Library library;
    for (const std::string_view text : {
             R"({"kind":"font","appId":"f1","name":"Old Sans","group":"retro","data":{"family":"DejaVu Sans"}})",
             R"({"kind":"font","appId":"f2","name":"Again","group":"fun","data":{"family":"dejavu sans"}})",
             R"({"kind":"font","appId":"f3","name":"Odd","group":"weird","data":{"family":"DejaVu Serif"}})",
             R"({"kind":"font","appId":"f4","name":"No family","group":"serif","data":{}})",
         }) {
        auto item = kavro_core::library::kept_item_of(*kavro_core::json::parse(text));
        ASSERT_TRUE(item) << text;
        library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
    }
    // The catalogue sorts by name, which puts "Again" before "Old Sans". That is why f2's "fun"
    // wins below although f1 was added first.
    const auto catalogue = live::catalogue_of(library);
    EXPECT_EQ(catalogue.fonts.size(), 3U) << "an item without a family names none";
    // The third face has no library item, so its group can come only from the file.
    auto book = std::make_shared<book::FontBook>();
    book->add(face_of(test::read_bytes(test::DEJAVU), "DejaVu Sans"));
    book->add(test::load_face(test::DEJAVU_SERIF, "DejaVu Serif"));
    book->add(test::load_face(test::DEJAVU_MONO, "DejaVu Sans Mono"));
    const auto groups = family_groups(*book, catalogue.fonts);
    // One entry per family of the book. The two items for DejaVu Sans share a key, because
    // book::key ignores letter case.
    ASSERT_EQ(groups.size(), 3U);
    EXPECT_EQ(groups.at(book::key("DejaVu Sans")), "fun")
        << "the first font of the catalogue (sorted by name) wins, letter case aside";
    EXPECT_EQ(groups.at(book::key("DejaVu Serif")), "more") << "a group the list does not know";
    EXPECT_EQ(groups.at(book::key("DejaVu Sans Mono")), "mono") << "no item: its file says";
    EXPECT_EQ(known_group("cjk"), "cjk");
    // An empty group is treated like an unknown one and not passed on as it is.
    EXPECT_EQ(known_group(""), "more");
}

}  // namespace
}  // namespace kavro_text::fonts::groups
