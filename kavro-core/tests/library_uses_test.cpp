// The order of a library shelf under each of its chips.
#include <gtest/gtest.h>

#include <map>

#include "kavro_core/library_uses.h"

namespace library_uses_test {

using namespace kavro_core::library_uses;
using Ids = std::vector<std::string>;

constexpr std::int64_t DAY = 24LL * 60 * 60 * 1000;
constexpr std::int64_t NOW = 1'800'000'000'000;

// A shelf of five looks, one listed twice, with index facts for four of them.
ChipInput shelf() {
    ChipInput in;
    in.ids = {"kavro:warm", "kavro:cool", "qm:glow", "kavro:warm", "qm:dust", "kavro:mono"};
    static const std::map<std::string, Facts, std::less<>> index = {
        {"kavro:warm", {NOW - 8 * DAY, 3}},  // too old to be new
        {"kavro:cool", {NOW - 2 * DAY, 0}},  // never used by anyone
        {"qm:glow", {NOW - 1 * DAY, 12}},    // the newest and most used
        {"qm:dust", {NOW + 2 * 60'000, 3}},  // two minutes in the future: not new
    };
    in.facts = [](std::string_view id) -> std::optional<Facts> {
        const auto it = index.find(id);
        return it == index.end() ? std::nullopt : std::optional<Facts>(it->second);
    };
    in.mine = {{"qm:dust", {2, NOW - 5}},
               {"kavro:mono", {2, NOW - 1}},
               {"gone:item", {9, NOW}},
               {"kavro:cool", {5, NOW - 9}},
               {"kavro:warm", {0, NOW}}};
    in.favourites = {"qm:glow", "not-on-shelf", "kavro:warm", "qm:glow"};
    in.recent = {"kavro:mono", "kavro:cool"};
    in.now_ms = NOW;
    return in;
}

TEST(ShelfChips, EachChipListsItsTilesInItsOrder) {
    struct Case {
        std::size_t chip;
        std::optional<Ids> ids;
    };
    for (const Case& c : {
             Case{0, std::nullopt},                                // All keeps the panel's order
             Case{1, Ids{"qm:glow", "kavro:cool"}},                // made in the last 7 days, newest first
             Case{2, Ids{"qm:glow", "kavro:warm", "qm:dust"}},     // equal counts keep the shelf's order
             Case{3, Ids{"kavro:cool", "kavro:mono", "qm:dust"}},  // most uses, then the latest use
             Case{4, Ids{"qm:glow", "kavro:warm"}},                // only shelf ids, each once
             Case{5, Ids{"kavro:mono", "kavro:cool"}},
             Case{6, std::nullopt},
             Case{99, std::nullopt},
         }) {
        SCOPED_TRACE(testing::Message() << "chip " << c.chip);
        EXPECT_EQ(chip_order(c.chip, shelf()), c.ids);
    }
}

TEST(ShelfChips, WithoutAnIndexNewAndPopularAreEmptyAndTheOwnListsStillCount) {
    ChipInput in = shelf();
    in.facts.reset();
    EXPECT_EQ(chip_order(1, in), Ids{});
    EXPECT_EQ(chip_order(2, in), Ids{});
    EXPECT_EQ(chip_order(5, in), (Ids{"kavro:mono", "kavro:cool"}));
    EXPECT_EQ(chip_order(3, ChipInput{}), Ids{});
}

TEST(ShelfChips, EmptyLines) {
    const std::pair<std::size_t, std::string_view> cases[] = {{0, "Nothing new in the last 7 days."},
                                                              {1, "Nothing new in the last 7 days."},
                                                              {2, "No one has used these yet."},
                                                              {3, "You haven\u2019t used any of these yet."},
                                                              {4, "Star a tile (\u2606) to keep it here."},
                                                              {5, "What you use shows here."},
                                                              {9, "Nothing new in the last 7 days."}};
    for (const auto& [chip, line] : cases) {
        SCOPED_TRACE(chip);
        EXPECT_EQ(empty_line(chip), line);
    }
}

}  // namespace library_uses_test
