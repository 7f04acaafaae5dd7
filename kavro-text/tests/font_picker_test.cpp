// The fonts the font picker offers: the catalogue's list made from the library's font items or, without any, the
// fonts that ship with the program; own fonts before them; and the search.
#include "kavro_text/fonts/picker.h"

#include <gtest/gtest.h>

#include <kavro_core/library.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_os/temp_folder.h"
#include "kavro_text/live.h"

namespace kavro_text::fonts::picker {
namespace {

kavro_core::library::Library library_of(const std::vector<std::string_view>& items) {
    kavro_core::library::Library library;
    for (const auto text : items) {
        // The parse result is dereferenced without a check, so each text has to be valid JSON.
        // Whether it makes a library item is checked in the next line.
        auto item = kavro_core::library::kept_item_of(*kavro_core::json::parse(text));
        EXPECT_TRUE(item) << text;
        // An item that could not be made is reported above and left out, so the rest of the list
        // is still usable.
        if (item) library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
    }
    return library;
}

// This overload serves the results of find_fonts, which are pointers; the other one takes a list
// of fonts by value.
std::vector<std::string> names_of(const std::vector<const PickerFont*>& fonts) {
    std::vector<std::string> out;
    for (const auto* f : fonts) out.push_back(f->name);
    return out;
}

std::vector<std::string> names_of(const std::vector<PickerFont>& fonts) {
    std::vector<std::string> out;
    for (const auto& f : fonts) out.push_back(f.name);
    return out;
}

TEST(FontPicker, ALibraryWithoutFontsGivesTheBuiltInFontsInTheirOrder) {
    // Each row misses one condition: the kind is not font, the origin is "user", the app id is
    // absent, or the family is a number. With no font left, the catalogue falls back to the
    // built-in table.
    const auto catalogue = live::catalogue_of(library_of({
        R"({"kind":"text","appId":"st-a","name":"A look","data":{}})",
        R"({"kind":"font","appId":"f-x","origin":"user","name":"Not built in","data":{"family":"X"}})",
        R"({"kind":"font","name":"No app id","data":{"family":"Y"}})",
        R"({"kind":"font","appId":"f-z","name":"Family not text","data":{"family":3}})",
    }));
    ASSERT_EQ(catalogue.fonts.size(), BUILTIN_FONTS.size()) << "none of the font items counts";
    EXPECT_EQ(catalogue.fonts.front().family, "Montserrat");
    EXPECT_EQ(catalogue.fonts.back().family, "Noto Naskh Arabic");
    for (std::size_t i = 0; i < BUILTIN_FONTS.size(); ++i) {
        const PickerFont& f = catalogue.fonts[i];
        SCOPED_TRACE(f.family);
        // Library fonts are sorted by name, but the built-in table's own order is what the picker
        // shows, so positions are compared one by one.
        EXPECT_EQ(f.family, BUILTIN_FONTS[i].family) << "in table order, not sorted";
        EXPECT_EQ(f.name, f.family);
        EXPECT_EQ(f.sample, BUILTIN_FONTS[i].sample);
        // Adding 2 on the left avoids subtracting from an unsigned size. For a table of 30 it is
        // true for i = 28 and i = 29.
        EXPECT_EQ(f.rtl, i + 2 >= BUILTIN_FONTS.size()) << "only the last two are written right to left";
        EXPECT_FALSE(f.download);
        EXPECT_FALSE(f.own);
    }
    // The positions 11 and 25 are tied to the table's order, so a font inserted before them moves
    // these expectations. Name and family are the same here, so the words start with the name
    // twice.
    EXPECT_EQ(catalogue.fonts[11].words, "bangers bangers comic display display");
    EXPECT_EQ(catalogue.fonts[25].words, "jetbrains mono jetbrains mono mono code mono monospace");
}

TEST(FontPicker, LibraryFontItemsReplaceTheBuiltInFontsAndAreSortedByName) {
    const auto one = live::catalogue_of(library_of({
        R"({"kind":"font","appId":"f-1","name":"zeta","group":"serif","data":{"family":"Zeta Serif"}})",
    }));
    // A single usable library font is enough to switch the whole built-in list off; the two are
    // not merged.
    ASSERT_EQ(one.fonts.size(), 1U) << "one library font and no built-in font";
    EXPECT_EQ(one.fonts[0].family, "Zeta Serif");

    const auto many = live::catalogue_of(library_of({
        R"({"kind":"font","appId":"f-1","name":"Beta","group":"serif","data":{"family":"  Beta Serif ",)"
        R"("sample":"Ab","category":"Élégant Book","tags":["old",7,"style"],"rtl":true}})",
        R"({"kind":"font","appId":"f-2","name":"alpha","group":"weird","data":{"family":"Alpha"}})",
        R"({"kind":"font","appId":"f-3","name":"Beta","group":"sans","data":{"family":"beta serif","rtl":1}})",
        R"({"kind":"animation","appId":"anim:text:in-x","name":"x","data":{}})",
    }));
    // Comparing by bytes would put "Beta" before "alpha", as capitals sort first. The stable order
    // of the two Betas is what lets the checks below pick them by index.
    ASSERT_EQ(names_of(many.fonts), (std::vector<std::string>{"alpha", "Beta", "Beta"}))
        << "by lower-cased name, equal names in library order, the same family kept twice";
    const PickerFont& beta = many.fonts[1];
    // The surrounding spaces stay, unlike in a family read from the index, which is trimmed.
    EXPECT_EQ(beta.family, "  Beta Serif ") << "an installed item's family is kept as written";
    EXPECT_EQ(beta.group, "serif");
    EXPECT_EQ(beta.sample, "Ab");
    EXPECT_TRUE(beta.rtl);
    // The parts are joined by one space each. With the family's own spaces that makes three after
    // "beta" and two after "serif". The tag 7 is not text and is dropped, leaving "old style".
    EXPECT_EQ(beta.words, "beta   beta serif  ab élégant book old style serif")
        << "name, family, sample, category, tags and group words, lower-cased past ASCII";
    const PickerFont& alpha = many.fonts[0];
    EXPECT_EQ(alpha.group, "more") << "a group that is none of the twelve";
    EXPECT_EQ(alpha.sample, "alpha") << "no sample: the name";
    // Name, family and sample are all "alpha"; the empty category, tags and group words each add
    // only their separator, which gives the three spaces at the end.
    EXPECT_EQ(alpha.words, "alpha alpha alpha   ") << "empty values keep their spaces";
    // This is the second Beta, whose item has the number 1 for "rtl".
    EXPECT_FALSE(many.fonts[2].rtl) << "only JSON true is right to left";
}

// A library kept in a folder of its own whose "index.json" is `index`, with the preview pictures `previews`
// ("{id}@{version}.webp").
struct KeptLibrary {
    kavro_os::folders::TempFolder folder{"kavro-text-catalogue"};
    kavro_core::library::Library library;

    KeptLibrary(const std::vector<std::string_view>& items, std::string_view index,
                const std::vector<std::string_view>& previews = {}) {
        // The whole library is replaced here, so its folder has to be set afterwards or it would
        // be lost.
        library = library_of(items);
        library.folder = folder.path();
        // The stream is a temporary that closes at the end of the statement, so the index is
        // complete on disk before a test reads it.
        std::ofstream(folder / "index.json") << index;
        // An output stream does not create missing folders; without this line the preview files
        // would silently not be written.
        std::filesystem::create_directories(folder / "previews");
        // The content is no real picture. The catalogue is expected to report the path, for which
        // the file only has to exist.
        for (const auto name : previews) std::ofstream(folder / "previews" / std::string(name)) << "webp";
    }
};

TEST(FontPicker, TheIndexsFontsNotOnThisComputerAreListedWithTheirDownload) {
    // Only a1 and a3 should be added. a2 repeats the kept family apart from case and spaces, a4
    // has a "font" that is no object and does not fall back to "meta", a5 has no origin, a6 is not
    // shown, a7 has no app id, a8 has a blank family, and a9 repeats the app id of the kept item.
    const KeptLibrary kept({R"({"kind":"font","appId":"f-kept","name":"Kept Serif","group":"serif",)"
                            R"("data":{"family":"Kept Serif"}})"},
                           R"({"items":[
        {"id":"a1","kind":"font","appId":"f-far","origin":"builtin","name":"Far Script","group":"script","version":2,
         "font":{"family":"  Far Away  ","sample":"Fa","category":"Wedding","tags":["loops",1,"ink"],"rtl":true}},
        {"id":"a2","kind":"font","appId":"f-same","origin":"builtin","name":"Same again","group":"serif",
         "font":{"family":" kept SERIF "}},
        {"id":"a3","kind":"font","appId":"f-meta","origin":"builtin","name":"by meta","group":"odd",
         "meta":{"family":"Meta Sans"}},
        {"id":"a4","kind":"font","appId":"f-bad","origin":"builtin","name":"Not an object","font":"X",
         "meta":{"family":"Never Read"}},
        {"id":"a5","kind":"font","appId":"f-panel","name":"Made in a panel","font":{"family":"Panel Font"}},
        {"id":"a6","kind":"font","appId":"f-hidden","origin":"builtin","shown":false,"name":"Hidden",
         "font":{"family":"Hidden Font"}},
        {"id":"a7","kind":"font","origin":"builtin","name":"No app id","font":{"family":"Nobody"}},
        {"id":"a8","kind":"font","appId":"f-blank","origin":"builtin","name":"Blank","font":{"family":"   "}},
        {"id":"a9","kind":"font","appId":"f-kept","origin":"builtin","name":"Kept again",
         "font":{"family":"Other Family"}}]})",
                           {"a1@2.webp"});
    const auto fonts = live::catalogue_of(kept.library).fonts;
    // Kept and index fonts go through one sort by lower-cased name, so the kept font ends up last
    // here and not ahead of the others.
    ASSERT_EQ(names_of(fonts), (std::vector<std::string>{"by meta", "Far Script", "Kept Serif"}))
        << "sorted with the installed one; no built-in font";
    const PickerFont& far = fonts[1];
    EXPECT_EQ(far.family, "Far Away") << "an index font's family is trimmed";
    EXPECT_EQ(far.group, "script");
    EXPECT_EQ(far.sample, "Fa");
    EXPECT_TRUE(far.rtl);
    // The same parts as for a kept font: name, family, sample, category, tags and group words. The
    // tag 1 is skipped because it is not text.
    EXPECT_EQ(far.words, "far script far away fa wedding loops ink script");
    ASSERT_TRUE(far.download);
    // The first half of the download is the app id, not the index's own id.
    EXPECT_EQ(far.download->first, "f-far");
    EXPECT_EQ(far.download->second, kept.folder / "previews" / "a1@2.webp");
    const PickerFont& meta = fonts[0];
    // The index says "odd", which is no known group, so the font is filed under "more".
    EXPECT_EQ(meta.group, "more");
    // Without a sample the name stands in for it, so "by meta" appears before and after the
    // family.
    EXPECT_EQ(meta.words, "by meta meta sans by meta   ") << "the empty group words leave a space at the end";
    ASSERT_TRUE(meta.download);
    // The download itself is still offered; only its picture is absent.
    EXPECT_EQ(meta.download->second, std::nullopt) << "no preview picture on this computer";
    EXPECT_FALSE(fonts[2].download) << "the installed font is on this computer";
}

TEST(FontPicker, TheIndexsOtherItemsNotOnThisComputerWaitInTheirLists) {
    // The app id's prefix decides the list within a kind. For texts, "fx-" gives an effect and
    // "st-" a style, while "fx" and "look-x" match neither and are left out. Stickers, rows
    // without an app id and rows of another origin do not appear in any of the lists.
    const KeptLibrary kept({R"({"kind":"animation","appId":"anim:text:in-kept","name":"Kept","data":{}})"},
                           R"({"items":[
        {"id":"b1","kind":"text","appId":"fx-glow","origin":"builtin","name":"Glow","group":"neon","version":4},
        {"id":"b2","kind":"text","appId":"st-bold","origin":"builtin","name":"Bold","group":"basic"},
        {"id":"b3","kind":"text","appId":"fx","origin":"builtin","name":"Too short"},
        {"id":"b4","kind":"text","appId":"look-x","origin":"builtin","name":"Neither prefix"},
        {"id":"b5","kind":"template","appId":"tpl-sale","origin":"builtin","name":"Sale","group":"promo"},
        {"id":"b6","kind":"caption","appId":"cap-pop","origin":"builtin","name":"Pop"},
        {"id":"b7","kind":"animation","appId":"anim:caption:pop-bounce","origin":"builtin","name":"Pop bounce"},
        {"id":"b8","kind":"animation","appId":"anim:caption:fade","origin":"builtin","name":"Fade"},
        {"id":"b9","kind":"animation","appId":"anim:text:in-slide","origin":"builtin","name":"Slide in"},
        {"id":"c1","kind":"animation","appId":"anim:text:in-kept","origin":"builtin","name":"Kept"},
        {"id":"c2","kind":"animation","appId":"anim:other","origin":"builtin","name":"Other"},
        {"id":"c3","kind":"template","appId":"tpl-panel","origin":"panel","name":"Panel"},
        {"id":"c4","kind":"sticker","appId":"stk","origin":"builtin","name":"Sticker"},
        {"id":"c5","kind":"template","origin":"builtin","name":"No app id"}]})",
                           {"b1@4.webp"});
    // The table below holds references into this catalogue, so it has to be a named variable that
    // lives as long as the table.
    const auto c = live::catalogue_of(kept.library);
    using W = live::Waiting;
    // Only b1 has a preview on disk, and its version 4 is part of the file name; the other rows
    // expect no picture.
    const auto pic = kept.folder / "previews" / "b1@4.webp";
    // Each wanted value lists app id, name, a kind within the list, group and picture. For motions
    // the third is the part of the last section before its first hyphen: "pop-bounce" gives "pop",
    // "in-slide" gives "in", and "fade" stays whole.
    const struct {
        std::string_view list;
        const std::vector<W>& got;
        std::vector<W> want;
    } lists[] = {
        {"looks",
         c.waiting_looks,
         {{"fx-glow", "Glow", "effect", "neon", pic}, {"st-bold", "Bold", "style", "basic", {}}}},
        {"templates", c.waiting_templates, {{"tpl-sale", "Sale", "", "promo", {}}}},
        {"captions", c.waiting_captions, {{"cap-pop", "Pop", "", "", {}}}},
        {"caption motions",
         c.waiting_caption_motions,
         {{"anim:caption:pop-bounce", "Pop bounce", "pop", "", {}}, {"anim:caption:fade", "Fade", "fade", "", {}}}},
        // The kept motion is not also waiting.
        {"motions", c.waiting_motions, {{"anim:text:in-slide", "Slide in", "in", "", {}}}},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        // Whole lists are compared, so an item that slipped into the wrong list fails here, as
        // does one in the wrong order.
        EXPECT_EQ(l.got, l.want);
    }
    // No row in the index is a font, so the built-in fonts are still offered although the index
    // was read.
    EXPECT_EQ(c.fonts.size(), BUILTIN_FONTS.size());
}

TEST(FontPicker, ALibraryWithoutAReadableIndexListsNothingWaiting) {
    const std::string_view font_row =
        R"({"items":[{"id":"a1","kind":"font","appId":"f-far","origin":"builtin","name":"Far","font":{"family":"F"}}]})";
    // The first text is not JSON at all; the second is valid, but its "items" is an object and not
    // a list. Both must end in the built-in fonts and not in an error.
    for (const std::string_view index : {std::string_view("{not json"), std::string_view(R"({"items":{}})")}) {
        SCOPED_TRACE(index);
        const KeptLibrary kept({}, index);
        EXPECT_EQ(live::catalogue_of(kept.library).fonts.size(), BUILTIN_FONTS.size());
    }
    KeptLibrary kept({}, font_row);
    // The counterpart to the loop: a readable index with one font gives exactly that font, so the
    // fallback above is really due to the unreadable text.
    EXPECT_EQ(live::catalogue_of(kept.library).fonts.size(), 1U);
    // Only the path in the library is cleared. The index file is still on disk, so the fallback
    // shows that it is found through this path alone.
    kept.library.folder.clear();
    EXPECT_EQ(live::catalogue_of(kept.library).fonts.size(), BUILTIN_FONTS.size()) << "a library of no folder";
}

TEST(FontPicker, OwnFontsComeFirstAndHideTheCataloguesFontOfTheirFamily) {
    const auto catalogue = live::catalogue_of({});
    const auto fonts = picker_fonts(catalogue.fonts, {"inter", "My Hand"});
    // Two own fonts are added and one catalogue font is hidden, which makes one more than the
    // built-in table.
    ASSERT_EQ(fonts.size(), BUILTIN_FONTS.size() + 1);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(fonts[i].family);
        EXPECT_TRUE(fonts[i].own);
        EXPECT_EQ(fonts[i].group, "more");
        // An own font comes as a family name only, so that name also serves as its label and its
        // sample.
        EXPECT_EQ(fonts[i].name, fonts[i].family);
        EXPECT_EQ(fonts[i].sample, fonts[i].family);
    }
    EXPECT_EQ(fonts[0].family, "inter");
    // The added words "yours own mine" let a search find the user's own fonts without knowing
    // their names.
    EXPECT_EQ(fonts[1].words, "my hand yours own mine");
    // The catalogue follows right after the own fonts and keeps its order.
    EXPECT_EQ(fonts[2].family, "Montserrat");
    EXPECT_TRUE(std::none_of(fonts.begin() + 2, fonts.end(), [](const PickerFont& f) { return f.family == "Inter"; }))
        << "the catalogue's Inter is hidden, letter case aside";
}

TEST(FontPicker, TheSearchNeedsEveryWordAndKeepsToAChosenGroup) {
    auto fonts = picker_fonts(live::catalogue_of({}).fonts, {"Quiet Hand"});
    // Added at the end, so it must also come last in the results, which keep the order of the
    // list. Neither its name nor its family holds "comic"; it is found by that word through its
    // group "fun".
    fonts.push_back(library_font("Fun One", "Fun One", "fun", nullptr));
    struct Case {
        std::string query;
        // No value means any group. A value is compared exactly, which is why "Display" with a
        // capital finds nothing.
        std::optional<std::string_view> group;
        std::vector<std::string> found;
    };
    // Letter case, the order of words and extra spaces in the query do not matter, but every word
    // has to be found. A chosen group narrows further: "typewriter" finds Courier Prime in "mono"
    // and nothing in "serif". The escaped row shows that Arabic letters are searched too.
    const std::vector<Case> cases = {
        {"urdu", {}, {"Noto Nastaliq Urdu", "Noto Naskh Arabic"}},
        {"comic", {}, {"Bangers", "Luckiest Guy", "Fun One"}},
        {"sans round", {}, {"Poppins", "Outfit"}},
        {"  SANS   Round ", {}, {"Poppins", "Outfit"}},
        {"mine", {}, {"Quiet Hand"}},
        {"", std::string_view("mono"), {"JetBrains Mono", "Courier Prime"}},
        {"typewriter", std::string_view("mono"), {"Courier Prime"}},
        {"typewriter", std::string_view("serif"), {}},
        {"round", std::string_view("Display"), {}},
        {"nothing like it", {}, {}},
        {"\u0646\u0633\u062e", {}, {"Noto Naskh Arabic"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query + " / " + std::string(c.group.value_or("any")));
        // The comparison covers the order as well as the names, so a search that sorted its
        // results anew would fail.
        EXPECT_EQ(names_of(find_fonts(fonts, c.query, c.group)), c.found);
    }
    // The group is left out here, which has to mean the same as passing no group.
    EXPECT_EQ(find_fonts(fonts, "").size(), fonts.size()) << "an empty query keeps every font";
}

}  // namespace
}  // namespace kavro_text::fonts::picker
