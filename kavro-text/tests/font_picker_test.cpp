// The fonts the font picker offers: the catalogue's list made from the library's font items or, without any, the
// fonts that ship with the program; own fonts before them; and the search.
#include "kavro_text/fonts/picker.h"

#include <gtest/gtest.h>

#include <kavro_core/library.h>

#include <string>
#include <string_view>
#include <vector>

#include "kavro_text/live.h"

namespace kavro_text::fonts::picker {
namespace {

kavro_core::library::Library library_of(const std::vector<std::string_view>& items) {
    kavro_core::library::Library library;
    for (const auto text : items) {
        auto item = kavro_core::library::kept_item_of(*kavro_core::json::parse(text));
        EXPECT_TRUE(item) << text;
        if (item) library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
    }
    return library;
}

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
        EXPECT_EQ(f.family, BUILTIN_FONTS[i].family) << "in table order, not sorted";
        EXPECT_EQ(f.name, f.family);
        EXPECT_EQ(f.sample, BUILTIN_FONTS[i].sample);
        EXPECT_EQ(f.rtl, i + 2 >= BUILTIN_FONTS.size()) << "only the last two are written right to left";
        EXPECT_FALSE(f.download);
        EXPECT_FALSE(f.own);
    }
    EXPECT_EQ(catalogue.fonts[11].words, "bangers bangers comic display display");
    EXPECT_EQ(catalogue.fonts[25].words, "jetbrains mono jetbrains mono mono code mono monospace");
}

TEST(FontPicker, LibraryFontItemsReplaceTheBuiltInFontsAndAreSortedByName) {
    const auto one = live::catalogue_of(library_of({
        R"({"kind":"font","appId":"f-1","name":"zeta","group":"serif","data":{"family":"Zeta Serif"}})",
    }));
    ASSERT_EQ(one.fonts.size(), 1U) << "one library font and no built-in font";
    EXPECT_EQ(one.fonts[0].family, "Zeta Serif");

    const auto many = live::catalogue_of(library_of({
        R"({"kind":"font","appId":"f-1","name":"Beta","group":"serif","data":{"family":"  Beta Serif ",)"
        R"("sample":"Ab","category":"Élégant Book","tags":["old",7,"style"],"rtl":true}})",
        R"({"kind":"font","appId":"f-2","name":"alpha","group":"weird","data":{"family":"Alpha"}})",
        R"({"kind":"font","appId":"f-3","name":"Beta","group":"sans","data":{"family":"beta serif","rtl":1}})",
        R"({"kind":"animation","appId":"anim:text:in-x","name":"x","data":{}})",
    }));
    ASSERT_EQ(names_of(many.fonts), (std::vector<std::string>{"alpha", "Beta", "Beta"}))
        << "by lower-cased name, equal names in library order, the same family kept twice";
    const PickerFont& beta = many.fonts[1];
    EXPECT_EQ(beta.family, "  Beta Serif ") << "an installed item's family is kept as written";
    EXPECT_EQ(beta.group, "serif");
    EXPECT_EQ(beta.sample, "Ab");
    EXPECT_TRUE(beta.rtl);
    EXPECT_EQ(beta.words, "beta   beta serif  ab élégant book old style serif")
        << "name, family, sample, category, tags and group words, lower-cased past ASCII";
    const PickerFont& alpha = many.fonts[0];
    EXPECT_EQ(alpha.group, "more") << "a group that is none of the twelve";
    EXPECT_EQ(alpha.sample, "alpha") << "no sample: the name";
    EXPECT_EQ(alpha.words, "alpha alpha alpha   ") << "empty values keep their spaces";
    EXPECT_FALSE(many.fonts[2].rtl) << "only JSON true is right to left";
}

TEST(FontPicker, OwnFontsComeFirstAndHideTheCataloguesFontOfTheirFamily) {
    const auto catalogue = live::catalogue_of({});
    const auto fonts = picker_fonts(catalogue.fonts, {"inter", "My Hand"});
    ASSERT_EQ(fonts.size(), BUILTIN_FONTS.size() + 1);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(fonts[i].family);
        EXPECT_TRUE(fonts[i].own);
        EXPECT_EQ(fonts[i].group, "more");
        EXPECT_EQ(fonts[i].name, fonts[i].family);
        EXPECT_EQ(fonts[i].sample, fonts[i].family);
    }
    EXPECT_EQ(fonts[0].family, "inter");
    EXPECT_EQ(fonts[1].words, "my hand yours own mine");
    EXPECT_EQ(fonts[2].family, "Montserrat");
    EXPECT_TRUE(std::none_of(fonts.begin() + 2, fonts.end(), [](const PickerFont& f) { return f.family == "Inter"; }))
        << "the catalogue's Inter is hidden, letter case aside";
}

TEST(FontPicker, TheSearchNeedsEveryWordAndKeepsToAChosenGroup) {
    auto fonts = picker_fonts(live::catalogue_of({}).fonts, {"Quiet Hand"});
    fonts.push_back(library_font("Fun One", "Fun One", "fun", nullptr));
    struct Case {
        std::string query;
        std::optional<std::string_view> group;
        std::vector<std::string> found;
    };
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
        EXPECT_EQ(names_of(find_fonts(fonts, c.query, c.group)), c.found);
    }
    EXPECT_EQ(find_fonts(fonts, "").size(), fonts.size()) << "an empty query keeps every font";
}

}  // namespace
}  // namespace kavro_text::fonts::picker
