/*
 * Checks compound clips, which exist only as a mark with an id and a name in the kept keys of
 * neighbouring cuts. Runs are worked out from those marks on demand, so the tests build lists of
 * cuts, gaps and marked cuts with the helpers below and look at how they are grouped. Making,
 * renaming and ungrouping return a result and leave the given list as it was, which lets the tests
 * compare the outcome with the input item by item. Several checks compare the kept keys as text,
 * so the order of the keys matters as well as their values.
 */
#include "kavro_core/compound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kavro_core;
using compound::CompoundRun;
using model::Item;

namespace {

// "id" goes in before "name" because the checks on text expect that order. Nothing is validated,
// so the tests can build broken marks with it too.
json::Object mark(std::string_view id, std::string_view name) {
    json::Object o;
    o["id"] = id;
    o["name"] = name;
    return o;
}

// Every index gives other times and another keyword, so comparing whole items notices a cut that
// was swapped or changed. The "chosen" key is there to show that edits to the mark leave other
// kept keys alone.
Item cut(std::size_t i) {
    Item c;
    c.start = static_cast<double>(i);
    c.end = c.start + 1;
    c.edit_shot().keyword = "k" + std::to_string(i);
    c.extra["chosen"] = true;
    return c;
}

Item marked(std::size_t i, std::string_view id, std::string_view name = "Clip") {
    Item c = cut(i);
    c.extra["compound"] = mark(id, name);
    return c;
}

Item gap(std::size_t i) {
    Item c = cut(i);
    c.extra["gap"] = true;
    return c;
}

// Needed for characters of more than one byte, since std::string's fill constructor repeats a
// single char.
std::string repeat(std::string_view piece, std::size_t n) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s += piece;
    return s;
}

// Gives "-" for a cut without a valid mark, so a lost mark shows up as a failed comparison instead
// of an empty optional being opened.
std::string name_of(const Item& c) {
    auto m = compound::compound_of(c);
    return m ? std::string(m->name) : "-";
}

}  // namespace

// An id may have 1 to 64 characters and a name 1 to 80. The name is counted in characters, not
// bytes: 80 two-byte characters take 160 bytes and still pass, while 81 plain letters don't.
TEST(CompoundOf, ReadsOnlyValidMarks) {
    struct Case {
        std::string label;
        json::Value value;
        bool valid;
    };
    json::Object only_id;
    only_id["id"] = "c1";
    // Starts from a valid mark and spoils only the type of the name, so the refusal can have no
    // other cause.
    json::Object numeric_name = mark("c1", "x");
    numeric_name["name"] = 3;
    const Case cases[] = {
        {"plain", mark("c1", "Intro"), true},
        {"64-character id", mark(std::string(64, 'i'), "Intro"), true},
        {"65-character id", mark(std::string(65, 'i'), "Intro"), false},
        {"80 characters of two bytes", mark("c1", repeat("\xc3\xa9", 80)), true},
        {"81-character name", mark("c1", std::string(81, 'n')), false},
        {"empty name", mark("c1", ""), false},
        {"empty id", mark("", "Intro"), false},
        {"no name", only_id, false},
        {"name not text", numeric_name, false},
        {"not an object", json::Value("c1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Item item = cut(0);
        item.extra["compound"] = c.value;
        auto m = compound::compound_of(item);
        EXPECT_EQ(m.has_value(), c.valid);
    }
    EXPECT_EQ(compound::compound_of(marked(0, "c1", "Intro")), (compound::CompoundMark{"c1", "Intro"}));
    EXPECT_FALSE(compound::compound_of(cut(0)));
}

TEST(CompoundRuns, MaximalRunsOfOneId) {
    // The same id after another id, an unmarked cut or a gap starts a new run; the name is the first cut's.
    kavro_core::lists::List<Item> items = {marked(0, "a", "First"),
                                           marked(1, "a", "Other"),
                                           marked(2, "b"),
                                           marked(3, "a"),
                                           cut(4),
                                           marked(5, "a"),
                                           gap(6),
                                           marked(7, "a")};
    // Gives the run after the gap a name of its own, which shows that a name comes from its own
    // run and not from the first run with that id.
    items.edit(7).extra["compound"] = mark("a", "Last");
    Item bad = cut(8);
    bad.extra["compound"] = mark("a", "");  // no member
    items.push_back(bad);
    items.push_back(marked(9, "a"));
    // Each entry holds the id, the name and the first and last index, both inclusive. Id "a" gives
    // five separate runs; the invalid mark at 8 keeps 7 and 9 apart just as the gap at 6 keeps 5
    // and 7 apart.
    const std::vector<CompoundRun> expected = {
        {"a", "First", 0, 1}, {"b", "Clip", 2, 2}, {"a", "Clip", 3, 3},
        {"a", "Clip", 5, 5},  {"a", "Last", 7, 7}, {"a", "Clip", 9, 9},
    };
    EXPECT_EQ(compound::compound_runs(items), expected);
    // Any index inside a run gives the whole run, so 1 finds the run 0..1.
    EXPECT_EQ(compound::compound_at(items, 1), expected[0]);
    EXPECT_EQ(compound::compound_at(items, 3), expected[2]);
    // An unmarked cut, an invalid mark and an index past the end all give no run, and none of them
    // is an error.
    EXPECT_FALSE(compound::compound_at(items, 4));
    EXPECT_FALSE(compound::compound_at(items, 8));
    EXPECT_FALSE(compound::compound_at(items, 99));
}

TEST(MakeCompound, GroupsNeighbouringCuts) {
    const kavro_core::lists::List<Item> items = {cut(0), cut(1), cut(2), cut(3), cut(4)};
    // Order and repeats don't matter: 3, 2, 2 stands for the neighbours 2 and 3.
    const std::vector<std::size_t> picks = {3, 2, 2};
    auto out = compound::make_compound(items, picks, "c-9", std::nullopt);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), items.size());
    EXPECT_EQ((*out)[0], items[0]);
    EXPECT_EQ((*out)[1], items[1]);
    EXPECT_EQ((*out)[4], items[4]);
    for (std::size_t i : {2u, 3u}) {
        SCOPED_TRACE(i);
        const Item& c = (*out)[i];
        // The mark is appended after the cut's other kept keys, "id" before "name".
        ASSERT_EQ(c.extra.size(), 2u);
        EXPECT_EQ(json::to_text(c.extra), R"({"chosen":true,"compound":{"id":"c-9","name":"Compound clip 1"}})");
    }
    // A name that is passed in is kept as it is, spaces included; only renaming trims.
    auto named = compound::make_compound(items, std::vector<std::size_t>{0, 1}, "c-1", "  My clip ");
    ASSERT_TRUE(named);
    EXPECT_EQ(name_of((*named)[0]), "  My clip ");
}

// Each row breaks one rule. Repeats are dropped before counting, so {1, 1} is a single pick and
// too few. A cut whose mark is invalid still can't be grouped anew, although it belongs to no run.
// The list has eight items, so index 8 is just past its end.
TEST(MakeCompound, RefusesPicksThatCannotBeGrouped) {
    kavro_core::lists::List<Item> items = {cut(0), cut(1), gap(2), cut(3), marked(4, "old"), cut(5)};
    Item invalid = cut(6);
    invalid.extra["compound"] = mark(std::string(65, 'x'), "Name");  // not a member, yet still marked
    items.push_back(invalid);
    items.push_back(cut(7));
    struct Case {
        std::string label;
        std::vector<std::size_t> picks;
    };
    const Case cases[] = {
        {"single pick", {1}},        {"same pick twice", {1, 1}}, {"not next to each other", {0, 3}}, {"a gap", {1, 2}},
        {"already grouped", {4, 5}}, {"an invalid mark", {6, 7}}, {"out of range", {7, 8}},           {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(compound::make_compound(items, c.picks, "new", "Name"));
    }
}

TEST(NextCompoundName, SmallestFreeNumber) {
    EXPECT_EQ(compound::next_compound_name(kavro_core::lists::List<Item>{}), "Compound clip 1");
    kavro_core::lists::List<Item> items = {marked(0, "a", "Compound clip 1"), marked(1, "b", "Compound clip 3")};
    EXPECT_EQ(compound::next_compound_name(items), "Compound clip 2");
    // Names of marks that are not valid members still count.
    Item long_id = cut(2);
    long_id.extra["compound"] = mark(std::string(70, 'x'), "Compound clip 2");
    items.push_back(long_id);
    // With 1 and 3 taken by valid marks and 2 by the invalid one, 4 is the first number left.
    EXPECT_EQ(compound::next_compound_name(items), "Compound clip 4");
}

TEST(RenameCompound, TrimsCutsAndReplacesTheWholeMark) {
    kavro_core::lists::List<Item> items = {marked(0, "a", "Old"), marked(1, "a", "Old"), marked(2, "b", "Other"),
                                           cut(3)};
    json::Object extra_keys = mark("a", "Old");
    // An extra key inside the mark, to show that renaming writes a new mark and doesn't edit the
    // old one: "colour" is gone afterwards.
    extra_keys["colour"] = "red";
    items.edit(1).extra["compound"] = extra_keys;

    auto renamed = compound::rename_compound(items, "a", "  New name\t");
    EXPECT_EQ(json::to_text(renamed.edit(0).extra["compound"]), R"({"id":"a","name":"New name"})");
    EXPECT_EQ(json::to_text(renamed.edit(1).extra["compound"]), R"({"id":"a","name":"New name"})");
    EXPECT_EQ(renamed[2], items[2]);
    EXPECT_EQ(renamed[3], items[3]);

    // The name is only an ideographic space between plain ones. Trimming removes that too, and a
    // name with nothing left changes nothing.
    EXPECT_EQ(compound::rename_compound(items, "a", " \u3000 "), items);
    const std::string long_name(100, 'n');
    // A long name is cut to the 80 characters a valid mark allows. Stored whole, it would make the
    // mark unreadable and name_of would give "-".
    EXPECT_EQ(name_of(compound::rename_compound(items, "b", long_name)[2]), std::string(80, 'n'));
    // The mark keeps its place among the cut's kept keys.
    Item first = cut(5);
    // cut() has already stored "chosen", so the keys are cleared to get the mark in front of it.
    first.extra.clear();
    first.extra["compound"] = mark("c", "x");
    first.extra["chosen"] = true;
    EXPECT_EQ(json::to_text(compound::rename_compound(kavro_core::lists::List<Item>{first}, "c", "y")[0].extra),
              R"({"compound":{"id":"c","name":"y"},"chosen":true})");
}

TEST(UngroupCompound, RemovesTheMarksOfOneId) {
    // The mark is put first of three keys, because only a key that isn't last shows the reordering
    // on removal.
    Item head = cut(0);
    head.extra.clear();
    head.extra["compound"] = mark("a", "A");
    head.extra["chosen"] = true;
    head.extra["weak"] = false;
    const kavro_core::lists::List<Item> items = {head, marked(1, "a"), marked(2, "b"), cut(3)};
    auto out = compound::ungroup_compound(items, "a");
    // Removing a key moves the last kept key into its place.
    EXPECT_EQ(json::to_text(out[0].extra), R"({"weak":false,"chosen":true})");
    // Here the mark was the last key, so taking it away moves nothing.
    EXPECT_EQ(json::to_text(out[1].extra), R"({"chosen":true})");
    EXPECT_EQ(out[2], items[2]);
    // An id that no cut carries is not an error; the list comes back equal.
    EXPECT_EQ(compound::ungroup_compound(items, "nobody"), items);
}
