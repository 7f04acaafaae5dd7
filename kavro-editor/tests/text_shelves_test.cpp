// The Text tab's layout rules: which side-navigation keys name a shelf, the tile grid of a content width, how
// category chips wrap, and the favourites list's limit.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>

#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/text/shelves.h"

namespace {

namespace shelves = kavro_editor::editor::text::shelves;

// The cases pin what counts as a view key: digits with at most one leading plus sign, read as a
// number and accepted from 0 to 5. "03" and "+3" therefore both give 3, while "6" is one past the
// last view.
TEST(TextShelves, OnlyPlainNumbersOfShelvesAreViews) {
    struct Case {
        std::string_view key;
        // Empty when the key names no view, which covers words such as "find" as well as numbers
        // out of range. The twenty nines are more than 64 bits can hold, so a parser that wrapped
        // round on overflow could turn them into a valid view.
        std::optional<std::size_t> view;
    };
    const Case cases[] = {{"0", 0},
                          {"5", 5},
                          {"+3", 3},
                          {"03", 3},
                          {"6", std::nullopt},
                          {"", std::nullopt},
                          {"+", std::nullopt},
                          {"-", std::nullopt},
                          {"-1", std::nullopt},
                          {"1a", std::nullopt},
                          {" 1", std::nullopt},
                          {"find", std::nullopt},
                          {"++1", std::nullopt},
                          {"99999999999999999999", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(shelves::view_of_key(c.key), c.view);
    }
}

// The content is inset by 10 points on each side and tiles stand 8 apart. Width 440 leaves 420:
// (420 + 8) / 84 rounds down to 5 columns, and (420 − 4 × 8) / 5 gives tiles of 77.6. Width 100
// would fit just one column, so the minimum of two applies and the tiles shrink to (80 − 8) / 2 =
// 36.
TEST(TextShelves, TheGridKeepsTwoColumnsAndAnEightyFourPointPitch) {
    struct Case {
        float width;
        std::size_t columns;
        float tile;
    };
    const Case cases[] = {
        {188, 2, 80},      // the narrow panel of the edge case: two columns of 80
        {100, 2, 36},      // narrower still, two columns
        {264, 3, 76},      // (264 − 20 + 8) / 84 = 3
        {263, 2, 117.5f},  // just short of three
        {440, 5, 77.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto g = shelves::grid_of(100, c.width);
        EXPECT_EQ(g.columns, c.columns);
        // A tolerance is needed because sizes such as 77.6 have no exact float form.
        EXPECT_NEAR(g.tile, c.tile, 1e-3);
    }
    const auto g = shelves::grid_of(100, 188);
    EXPECT_EQ(g.at(0, 50), (std::array<float, 2>{110, 50}));
    // The second column starts one tile and one gap on: 110 + 80 + 8 = 198.
    EXPECT_EQ(g.at(1, 50), (std::array<float, 2>{198, 50}));
    EXPECT_EQ(g.at(2, 50), (std::array<float, 2>{110, 156})) << "rows are a tile and 26 points apart";
    EXPECT_FLOAT_EQ(g.height(0), 0);
    // Three tiles fill two rows, each 80 + 26 = 106 points high, so the height is 212. A fourth
    // tile completes the second row and adds nothing; the space under the last row is counted too.
    EXPECT_FLOAT_EQ(g.height(3), 212);
    EXPECT_FLOAT_EQ(g.height(4), 212);
}

// Each 40-point label makes a 58-point chip. The first starts at 10, the second at 10 + 58 + 6 =
// 74 and ends at 132, and the third would start at 138 and so drops to the next line, 28 points
// lower.
TEST(TextShelves, ChipsWrapWhenTheyWouldPassTheRightEdge) {
    // Chips are their label and 18 points wide, 6 apart, from 36 points under the top.
    const std::array<float, 4> labels = {40, 40, 40, 200};
    const auto places = shelves::chip_places(labels, 10, 0, 150);
    ASSERT_EQ(places.size(), 4U);
    EXPECT_FLOAT_EQ(places[0].x, 10);
    EXPECT_FLOAT_EQ(places[0].y, 36);
    EXPECT_FLOAT_EQ(places[1].x, 74);
    EXPECT_FLOAT_EQ(places[2].x, 10) << "138 + 58 passes 150";
    EXPECT_FLOAT_EQ(places[2].y, 64);
    EXPECT_FLOAT_EQ(places[3].x, 10) << "a chip wider than the row still gets a line of its own";
    EXPECT_FLOAT_EQ(places[3].y, 92);
    EXPECT_FLOAT_EQ(places[3].width, 218);
    // The height runs from the top passed in to 30 points below the last line's y: 92 + 30 = 122.
    EXPECT_FLOAT_EQ(shelves::chips_height(places, 0), 122);

    const std::array<float, 2> few = {20, 20};
    // With the top at 40 the single line sits at y 76, and 76 + 30 − 40 = 66, so the result is a
    // height and not a position.
    EXPECT_FLOAT_EQ(shelves::chips_height(shelves::chip_places(few, 0, 40, 500), 40), 66) << "one line";
    // An empty list takes the same height as one line, so what lies below does not move when there
    // are no chips.
    EXPECT_FLOAT_EQ(shelves::chips_height({}, 40), 66) << "no chips";
}

// The list reads newest first, so after the loop look-0, starred first, is at the back and is the
// one to go.
TEST(TextShelves, StarringPastTheLimitDropsTheOldestStar) {
    kavro_editor::editor::LibraryPrefs prefs;
    for (std::size_t i = 0; i < shelves::FAVOURITES_KEPT; ++i) {
        kavro_editor::editor::toggle_favourite(prefs, fmt::format("look-{}", i), shelves::FAVOURITES_KEPT);
    }
    auto ids = kavro_editor::editor::favourites(prefs);
    ASSERT_EQ(ids.size(), shelves::FAVOURITES_KEPT);
    EXPECT_EQ(ids.back(), "look-0");
    kavro_editor::editor::toggle_favourite(prefs, "look-new", shelves::FAVOURITES_KEPT);
    ids = kavro_editor::editor::favourites(prefs);
    ASSERT_EQ(ids.size(), shelves::FAVOURITES_KEPT);
    EXPECT_EQ(ids.front(), "look-new");
    EXPECT_EQ(ids.back(), "look-1") << "the oldest star went";
    // This works as an unstar only while look-50 is still in the list, so the limit has to be
    // above 50. With a smaller limit the call would star it instead and the size would stay at the
    // limit.
    kavro_editor::editor::toggle_favourite(prefs, "look-50", shelves::FAVOURITES_KEPT);
    EXPECT_EQ(kavro_editor::editor::favourites(prefs).size(), shelves::FAVOURITES_KEPT - 1) << "unstarring";
}

TEST(TextShelves, RecentFontsKeepEightNewestFirstBesideTheOtherLists) {
    kavro_editor::editor::LibraryPrefs prefs;
    // Starred before any font is noted, so the checks at the end can tell whether the font calls
    // touched this list.
    kavro_editor::editor::toggle_favourite(prefs, "look-1");
    // Ten fonts into eight places: Font 0 and Font 1 fall out, leaving Font 9 down to Font 2.
    for (int i = 0; i < 10; ++i) kavro_editor::editor::note_recent_font(prefs, fmt::format("Font {}", i));
    kavro_editor::editor::note_recent_font(prefs, "Font 5");  // again: moved to the front, kept once
    const std::vector<std::string> recent{"Font 5", "Font 9", "Font 8", "Font 7",
                                          "Font 6", "Font 4", "Font 3", "Font 2"};
    EXPECT_EQ(kavro_editor::editor::font_recent(prefs), recent);
    // Font 1 has already left the recent list, and starring it still works: favourites do not
    // depend on recent use.
    kavro_editor::editor::toggle_font_favourite(prefs, "Font 1");
    kavro_editor::editor::toggle_font_favourite(prefs, "Font 2");
    EXPECT_EQ(kavro_editor::editor::font_favourites(prefs), (std::vector<std::string>{"Font 2", "Font 1"}));
    kavro_editor::editor::toggle_font_favourite(prefs, "Font 1");
    EXPECT_EQ(kavro_editor::editor::font_favourites(prefs), std::vector<std::string>{"Font 2"});
    // The tiles' own lists are left as they were, and the stored form names each list.
    EXPECT_EQ(kavro_editor::editor::favourites(prefs), std::vector<std::string>{"look-1"});
    EXPECT_TRUE(kavro_editor::editor::recent(prefs).empty());
    EXPECT_EQ(kavro_core::json::to_text(prefs.lists.at("fontFavourites")), R"(["Font 2"])");
    EXPECT_EQ(prefs.lists.at("fontRecent").as_array().size(), 8U);
}

}  // namespace
