/*
 * Checks how a project keeps the imported fonts its titles use. Titles are built from JSON
 * recipes, and sync compares the families they name with the font store and with the list under
 * the "fonts" key, copying files into the project and changing the list as needed. The list then
 * feeds with_project_fonts, which gives a text world that knows the kept families. The key set
 * lives across the sync calls of a test, so the order of those calls matters.
 */
#include "kavro_text/fonts/kept.h"
#include "kavro_text/fonts/own.h"
#include "support.h"
#include "support/dejavu_book.h"

#include <kavro_core/edits/live_text.h>
#include <kavro_core/json.h>
#include <kavro_os/folders.h>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <filesystem>

namespace kavro_text::fonts::kept {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;
using kavro_core::overlays::Overlay;

// Builds an overlay around a title recipe. The recipe must be valid JSON, since the parser throws
// otherwise.
Overlay title(std::string id, std::string_view recipe) {
    Overlay o;
    o.id = std::move(id);
    o.end = 4;
    o.visual = kavro_core::edits::live_text::live_text_visual("v-" + o.id, boost::json::parse(recipe), 100, 50);
    return o;
}

// Gives each test its own folder tree, removed again at the end. The paths are initialised in
// declaration order, so root has to stay above the two derived from it.
struct KeptFonts : ::testing::Test {
    fs::path root = kavro_os::folders::fresh_temp_dir("kavro-kept-fonts");
    fs::path own = root / "data" / "fonts";
    fs::path project = root / "projects" / "p1";
    ~KeptFonts() override { fs::remove_all(root); }

    // Imports a font into the store and returns the family name it was entered under, which
    // callers must use in their recipes. A failed import gives an empty string, because ASSERT
    // cannot be used in a function that returns a value.
    std::string import_bold() {
        const auto bytes = test::read_bytes(test::DEJAVU_BOLD);
        const auto entry = own::add_own_font(own, "Bold.ttf", bytes, {"DejaVu Sans"}, "t");
        EXPECT_TRUE(entry);
        return entry ? std::string(entry->at("family").as_string()) : std::string();
    }
};

TEST_F(KeptFonts, UsedFamiliesComeFromTitlesAndTheirSpansOnce) {
    const kavro_core::lists::List<Overlay> layers = {
        title("a", R"({"kind":"glyphworks","text":"Hi","typography":{"fontFamily":"Inter"}})"),
        title("b", R"({"kind":"glyphworks","text":"Yo there","typography":{"fontFamily":"inter"},)"
                   R"("spans":[{"start":0,"end":2,"font":"Bebas"}]})"),
        title("c", R"({"kind":"glyphworks-shape","shape":"ellipse","typography":{"fontFamily":"Nope"}})"),
    };
    // "inter" differs from "Inter" only in case, so the first spelling stands for both. "Bebas"
    // comes from a span, and the shape's "Nope" is left out because a shape draws no text.
    EXPECT_EQ(used_families(layers), (std::vector<std::string>{"Inter", "Bebas"}));
}

TEST_F(KeptFonts, AnOwnFontIsCopiedAndListedAndDrawsWithoutTheStore) {
    const std::string family = import_bold();
    ASSERT_FALSE(family.empty());
    kavro_core::lists::List<Overlay> layers = {
        title("a", R"({"kind":"glyphworks","text":"Hi","typography":{"fontFamily":")" + family + R"("}})")};
    kavro_core::json::Kept keys;
    // The result tells whether anything changed, which is why the same call further down must give
    // false.
    ASSERT_TRUE(sync(project, own, layers, keys));
    const json::Value* fonts = keys.if_contains("fonts");
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(fonts->as_array().size(), 1U);
    const auto& entry = fonts->as_array()[0].as_object();
    EXPECT_EQ(entry.at("family").as_string(), family);
    const std::string file(entry.at("faces").at(0).at("file").as_string());
    EXPECT_TRUE(file.starts_with("media/fonts/")) << file;
    // The listed file name is relative to the project folder.
    EXPECT_TRUE(fs::is_regular_file(project / file)) << "the file is copied into the project";
    EXPECT_FALSE(sync(project, own, layers, keys)) << "nothing changed: nothing to do";

    // The store is gone: the entry stays while the title uses the font, and the kept file draws it.
    fs::remove_all(own);
    EXPECT_FALSE(sync(project, own, layers, keys));
    EXPECT_EQ(keys.if_contains("fonts")->as_array().size(), 1U);
    const auto world = std::make_shared<const live::TextWorld>(live::TextWorld{test::dejavu_book()});
    // The plain world must lack the family; otherwise the check after with_project_fonts would
    // prove nothing about the kept file.
    EXPECT_FALSE(world->fonts->has_family(family));
    const auto with = with_project_fonts(world, project, *keys.if_contains("fonts"));
    EXPECT_TRUE(with->fonts->has_family(family));

    // No title uses it any more: the list goes.
    layers = {title("a", R"({"kind":"glyphworks","text":"Hi","typography":{"fontFamily":"DejaVu Sans"}})")};
    EXPECT_TRUE(sync(project, own, layers, keys));
    // An unused list is removed as a key, not left behind as an empty array.
    EXPECT_EQ(keys.if_contains("fonts"), nullptr);
}

TEST_F(KeptFonts, SystemFontsAreNeverListedAndHandEditedFilesStayInTheProject) {
    kavro_core::lists::List<Overlay> layers = {
        title("a", R"({"kind":"glyphworks","text":"Hi","typography":{"fontFamily":"DejaVu Sans"}})")};
    kavro_core::json::Kept keys;
    // The store is still empty here and the title names a family that was never imported, so there
    // is nothing to list.
    EXPECT_FALSE(sync(project, own, layers, keys));
    EXPECT_EQ(keys.if_contains("fonts"), nullptr);
    // A list edited by hand whose file climbs out of the project copies nothing there.
    const std::string family = import_bold();
    layers = {title("a", R"({"kind":"glyphworks","text":"Hi","typography":{"fontFamily":")" + family + R"("}})")};
    const auto previous = boost::json::parse(
        R"([{"family":"Gone","faces":[{"file":"media/fonts/../../escape.ttf","weight":400,"style":"normal"}]}])");
    // Puts the list in place directly, so sync meets an entry that no earlier sync made.
    json::set(keys, "fonts", previous);
    layers = {title("b", R"({"kind":"glyphworks","text":"Hi","typography":{"fontFamily":"Gone"}})")};
    (void)sync(project, own, layers, keys);
    EXPECT_FALSE(fs::exists(root / "escape.ttf"));
    EXPECT_FALSE(fs::exists(project.parent_path() / "escape.ttf"));
}

}  // namespace
}  // namespace kavro_text::fonts::kept
