// Saved Adjust presets: the stored list read back (both entry forms, malformed entries skipped), names trimmed and
// cut, the newest first and at most fifty, and renames and removals that change only the preset asked for.
#include <gtest/gtest.h>

#include "kavro_core/looks/presets.h"

#include <string>

namespace look_presets_test {
namespace {

namespace json = kavro_core::json;
namespace pr = kavro_core::looks::presets;

// Gives the saving tests a minimal set of values, under a key that the stored-list reader is known
// to keep.
json::Object adjust(double exposure) {
    json::Object o;
    o["exposure"] = exposure;
    return o;
}

}  // namespace

// Two of the six entries are usable. The third has no values, the fourth has a number for its id,
// the fifth is an array without its third member, and the last is bare text.
TEST(LookPresets, TheStoredListReadsBothFormsSkipsBrokenEntriesAndCleansValues) {
    const auto list = json::parse(R"([
        {"id": "adj-1-1", "name": "Bright", "adjust": {"exposure": 12.4, "contrast": 0, "nonsense": 5}, "more": 1},
        ["adj-2-2", "Dark", {"exposure": -300}],
        {"id": "adj-3-3", "name": "No values"},
        {"id": 4, "name": "Number id", "adjust": {}},
        ["adj-5-5", "Short"],
        "text"
    ])");
    ASSERT_TRUE(list);
    const auto presets = pr::presets_of(*list);
    ASSERT_EQ(presets.size(), 2U);
    EXPECT_EQ(presets[0].name, "Bright");
    EXPECT_EQ(json::to_text(presets[0].adjust), R"({"exposure":12})") << "rounded, zeros and unknown keys dropped";
    EXPECT_EQ(presets[1].id, "adj-2-2");
    EXPECT_EQ(json::to_text(presets[1].adjust), R"({"exposure":-50})") << "clamped to its range";
    EXPECT_TRUE(pr::presets_of(json::Value(3)).empty());
    EXPECT_EQ(pr::presets_of(pr::presets_json(presets)), presets) << "the stored form reads back the same";
}

TEST(LookPresets, SavingNamesTheNewestFirstAndKeepsFifty) {
    std::vector<pr::AdjustPreset> list;
    // The id is built from the last two arguments in hexadecimal, so 0xabc and 1 give "adj-abc-1".
    // The list is moved in and must be assigned back from the result.
    list = pr::saved(std::move(list), "  Sunset  ", adjust(20), 0xabc, 1);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].id, "adj-abc-1");
    EXPECT_EQ(list[0].name, "Sunset");
    list = pr::saved(std::move(list), " \t", adjust(-10), 0xabd, 2);
    EXPECT_EQ(list[0].name, "Preset 2") << "a blank name is numbered after the presets already kept";
    EXPECT_EQ(list[1].name, "Sunset");
    const std::string long_name(60, 'x');
    // The cut at forty falls inside the run of sixty x, so the final accented letter never reaches
    // the stored name.
    list = pr::saved(std::move(list), long_name + "é", adjust(1), 1, 3);
    EXPECT_EQ(list[0].name, std::string(40, 'x'));
    // Each é takes two bytes in UTF-8, so forty of them measure 80. A cut by bytes would leave
    // half as many.
    EXPECT_EQ(pr::clean_name("ééééééééééééééééééééééééééééééééééééééééé", 0).size(), 80U)
        << "forty characters, not forty bytes";
    // Three presets are there already and the loop adds 57, sixty in all. With fifty kept, the
    // oldest left is number 11, written b in hexadecimal, and the newest is 60, written 3c.
    for (std::uint64_t i = 4; i <= 60; ++i) list = pr::saved(std::move(list), "", adjust(1), 1, i);
    ASSERT_EQ(list.size(), pr::MOST);
    EXPECT_EQ(list.front().id, "adj-1-3c");
    EXPECT_EQ(list.back().id, "adj-1-b") << "the oldest went first";
}

TEST(LookPresets, RenameAndRemoveTouchOnlyTheOneAskedFor) {
    std::vector<pr::AdjustPreset> list;
    list = pr::saved(std::move(list), "One", adjust(1), 1, 1);
    list = pr::saved(std::move(list), "Two", adjust(2), 1, 2);
    // The newest stands first, so "Two" is at index 0 and "One", with id adj-1-1, at index 1.
    const auto renamed = pr::renamed(list, "adj-1-1", "  First look ");
    ASSERT_TRUE(renamed);
    EXPECT_EQ((*renamed)[1].name, "First look");
    EXPECT_EQ((*renamed)[0], list[0]);
    EXPECT_FALSE(pr::renamed(list, "adj-1-1", "   ")) << "a blank name keeps the old one";
    EXPECT_FALSE(pr::renamed(list, "adj-9-9", "Other"));
    // The starting list still holds "One" here, because the rename above gave its result as a
    // separate list.
    const auto removed = pr::removed(list, "adj-1-2");
    ASSERT_TRUE(removed);
    ASSERT_EQ(removed->size(), 1U);
    EXPECT_EQ((*removed)[0].name, "One");
    EXPECT_FALSE(pr::removed(list, "adj-9-9"));
}

}  // namespace look_presets_test
