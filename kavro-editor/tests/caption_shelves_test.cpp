// The template shelves of the Captions tab: which are listed, which one stays open and which templates stand on
// each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavro_editor/editor/captions/shelves.h"
#include "kavro_text/captions/track_words.h"
#include "support/text_world.h"

namespace {

namespace sh = kavro_editor::editor::captions::shelves;
namespace types = kavro_text::captions::types;

TEST(CaptionShelves, YoursIsListedOnlyWithPresetsAndTheOpenShelfIsRepaired) {
    EXPECT_EQ(sh::template_shelves(true).size(), sh::template_shelves(false).size() + 1);
    EXPECT_EQ(sh::template_shelves(true).front().id, "yours");
    EXPECT_EQ(sh::template_shelves(false).front().id, "kavro");
    EXPECT_EQ(sh::template_shelves(false).back().title, "Glyphworks looks");

    const auto without = sh::template_shelves(false);
    const auto with = sh::template_shelves(true);
    struct Case {
        const char* open;
        bool presets;
        std::optional<std::string_view> group;  // none: the library is not read yet
        const char* kept;
    };
    for (const Case& c : {
             Case{"pop", false, "social", "pop"},           // a listed shelf stays open
             Case{"yours", false, "social", "social"},      // the last preset gone: the template's shelf
             Case{"yours", true, "social", "yours"},        //
             Case{"", false, "editorial", "editorial"},     // the first frame
             Case{"", false, "my-own-group", "kavro"},      // a group no shelf has
             Case{"nothing", false, std::nullopt, "kavro"}  // the library not read
         }) {
        EXPECT_EQ(sh::repaired(c.open, c.presets ? with : without, c.group), c.kept) << c.open;
    }
}

TEST(CaptionShelves, ATemplateStandsOnTheShelfOfItsGroupAndWithoutOneOnKavro) {
    auto make = [](const char* id, std::optional<std::string> group) {
        auto t = std::make_shared<types::CaptionTemplate>();
        t->id = id;
        t->group = std::move(group);
        return std::shared_ptr<const types::CaptionTemplate>(t);
    };
    const std::vector<kavro_text::captions::templates::TemplatePtr> all = {
        make("a", std::nullopt), make("b", "pop"), make("c", "kavro"), make("d", "Pop"), make("e", "pop")};
    auto ids = [&](std::string_view shelf) {
        std::vector<std::string> out;
        for (const auto& t : sh::on_shelf(all, shelf)) out.push_back(t->id);
        return out;
    };
    EXPECT_EQ(ids("kavro"), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(ids("pop"), (std::vector<std::string>{"b", "e"})) << "the group is matched exactly, in order";
    EXPECT_TRUE(ids("social").empty());
}

// On a fresh install every shelf listed has something on it: templates of its own (the program's, each group's) or,
// on the last, the text looks.
TEST(CaptionShelves, EveryShelfOfAFreshInstallHasItsOwnTemplates) {
    const auto world = support::starter_world();
    for (const auto& shelf : sh::template_shelves(false)) {
        SCOPED_TRACE(shelf.title);
        if (shelf.id == sh::LOOKS) {
            EXPECT_FALSE(world->catalogue->looks.empty());
            continue;
        }
        EXPECT_GE(sh::on_shelf(world->captions->templates(), shelf.id).size(), 3U);
    }
}

// A track without settings starts from the default template: on a fresh install that is the Bold pop tile, and a
// project saved when that tile went by its older id still draws it.
TEST(CaptionShelves, ANewCaptionTrackOfAFreshInstallStartsInTheBoldPopLook) {
    const auto world = support::starter_world();
    for (const char* id : {kavro_text::captions::track_words::DEFAULT_TEMPLATE, "cap-bold-pop"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(world->captions->find(id)->name, "Bold pop");
    }
    std::size_t tiles = 0;
    for (const auto& t : world->captions->templates()) tiles += t->name == "Bold pop" ? 1 : 0;
    EXPECT_EQ(tiles, 1U) << "the Bold pop stands on its shelf once";
    EXPECT_EQ(world->captions->find(kavro_text::captions::track_words::DEFAULT_TEMPLATE)->id,
              kavro_text::captions::track_words::DEFAULT_TEMPLATE)
        << "the tile shown chosen is the one whose id the track names";
}

TEST(CaptionShelves, TheGridHasTilesOfAbout84PointsAndTwoColumnsAtLeast) {
    struct Case {
        float width;
        std::size_t columns;
        float tile;
    };
    for (const Case& c : {Case{180, 2, 86}, Case{400, 4, 94}, Case{100, 2, 46}, Case{336, 4, 78}}) {
        const auto [columns, tile] = sh::grid(c.width);
        EXPECT_EQ(columns, c.columns) << c.width;
        EXPECT_FLOAT_EQ(tile, c.tile) << c.width;
    }
}

}  // namespace
