/*
 * Checks how keyframe lists under an item's "keys" are read, cached and written back. Reading
 * yields two lists for each property: the keys as stored, in file order, and the timed ones, which
 * are sorted, limited in time and have their spans cut to fit. Writing starts from plain Key
 * values and removes lists, and then "keys" itself, once nothing is left in them. Most
 * expectations are built with the key helper, whose defaults are a span of 1 and no ease.
 */
#include "kavro_core/keyframes.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace kavro_core;
using kavro_test::object;
using keyframes::Ease;
using keyframes::Key;
using keyframes::Keys;

namespace {

// Takes time and value first, whereas Key itself begins with the ease. No ease means linear.
Key key(double t, double v, std::uint8_t span = 1, std::optional<Ease> ease = std::nullopt) {
    return Key{ease, t, v, span};
}

}  // namespace

TEST(ClipKeys, ReadsEachListByTheKeyRules) {
    struct Case {
        const char* name;
        const char* json;
        Keys stored, timed;
    };
    // An ease of [0.1234,2,1.5,1] becomes (0.123, 1.5, 1, 1): the first number is rounded to three
    // decimals, the second limited to 1.5 and the third to 1. A span of 9 on the first of three
    // keys is stored as 9 but timed as 2, the number of keys after it. Spans of 50 and -2 read as
    // 1. A key at -86400 is still timed, while one at 86400.5 is just stored.
    const Case cases[] = {
        {"plain list", R"([{"t":0,"v":1},{"t":1,"v":2}])", {key(0, 1), key(1, 2)}, {key(0, 1), key(1, 2)}},
        {"elements that are no object or lack a number are skipped",
         R"([7,"x",null,{"t":"1","v":2},{"v":2},{"t":1},{"t":1,"v":null},{"t":2,"v":3}])",
         {key(2, 3)},
         {key(2, 3)}},
        {"integers of either sign and floats read alike",
         R"([{"t":-1,"v":18446744073709551615},{"t":0.5,"v":-2}])",
         {key(-1, 18446744073709551615.0), key(0.5, -2)},
         {key(-1, 18446744073709551615.0), key(0.5, -2)}},
        {"keys beyond a day are stored but not evaluated",
         R"([{"t":86400.5,"v":1},{"t":-86400,"v":2}])",
         {key(86400.5, 1), key(-86400, 2)},
         {key(-86400, 2)}},
        {"a hand-edited list is sorted stably, -0 before 0",
         R"([{"t":2,"v":1},{"t":0,"v":2},{"t":-0.0,"v":3},{"t":2,"v":4}])",
         {key(2, 1), key(0, 2), key(-0.0, 3), key(2, 4)},
         {key(-0.0, 3), key(0, 2), key(2, 1), key(2, 4)}},
        {"spans are whole numbers 2..49 and are normalised when evaluated",
         R"([{"t":0,"v":0,"s":3},{"t":1,"v":0,"s":2.0},{"t":2,"v":0,"s":50},{"t":3,"v":0,"s":-2}])",
         {key(0, 0, 3), key(1, 0), key(2, 0), key(3, 0)},
         {key(0, 0, 3), key(1, 0), key(2, 0), key(3, 0)}},
        {"a span past the last key is cut to what follows",
         R"([{"t":0,"v":0,"s":9},{"t":1,"v":0},{"t":2,"v":0}])",
         {key(0, 0, 9), key(1, 0), key(2, 0)},
         {key(0, 0, 2), key(1, 0), key(2, 0)}},
        {"eases by name or four numbers, anything else linear",
         R"([{"t":0,"v":0,"e":"inOut"},{"t":1,"v":0,"e":"linear"},{"t":2,"v":0,"e":[0.1234,2,1.5,1]},
             {"t":3,"v":0,"e":[0,0,1]}])",
         {key(0, 0, 1, Ease::in_out()), key(1, 0), key(2, 0, 1, Ease::custom(0.123, 1.5, 1, 1)), key(3, 0)},
         {key(0, 0, 1, Ease::in_out()), key(1, 0), key(2, 0, 1, Ease::custom(0.123, 1.5, 1, 1)), key(3, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json::Object item = object(std::string(R"({"keys":{"x":)") + c.json + "}}");
        const keyframes::ClipKeys all = keyframes::keys_of(item);
        ASSERT_TRUE(all.present);
        const keyframes::PropKeys* x = all.find("x");
        // Ends the test on a missing entry, as x is dereferenced below.
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->stored, c.stored);
        EXPECT_EQ(x->timed, c.timed);
        EXPECT_TRUE(x->listed);
        EXPECT_EQ(keyframes::timed_of(item, "x"), c.timed) << "one list read alone reads as the whole";
        // Reading with TimedOnly gives the same timed keys but leaves the stored list empty, so
        // callers that need the stored form must use the default reading.
        const keyframes::ClipKeys timed_only = keyframes::keys_of(item, keyframes::Lists::TimedOnly);
        ASSERT_EQ(timed_only.props.size(), 1u);
        EXPECT_EQ(timed_only.props[0].timed, c.timed);
        EXPECT_TRUE(timed_only.props[0].stored.empty());
        EXPECT_EQ(keyframes::keys_of(json::Kept(item)), all) << "the kept view reads as the reader does";
    }
}

TEST(ClipKeys, WhatHoldsNoListGivesNoKeys) {
    struct Case {
        const char* json;
        bool present;
        std::vector<std::string> lists;
    };
    // A property gets an entry when its value is an array, even an empty one or one without a
    // usable key. The number under "x" and the object under "y" give none.
    const Case cases[] = {
        {R"({})", false, {}},
        {R"({"keys":null})", false, {}},
        {R"({"keys":[{"t":0,"v":1}]})", false, {}},
        {R"({"keys":{}})", true, {}},
        {R"({"keys":{"x":7,"y":{"t":0},"opacity":[],"scale":[1]}})", true, {"opacity", "scale"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const keyframes::ClipKeys all = keyframes::keys_of(object(c.json));
        EXPECT_EQ(all.present, c.present);
        std::vector<std::string> lists;
        for (const auto& p : all.props) lists.push_back(p.name);
        EXPECT_EQ(lists, c.lists);
        // Asking for a property without an entry gives an empty list, so callers need no check
        // first.
        EXPECT_TRUE(all.timed("x").empty());
        EXPECT_TRUE(all.timed("scale").empty());
    }
    const keyframes::ClipKeys some = keyframes::keys_of(object(R"({"keys":{"opacity":[],"scale":[1]}})"));
    EXPECT_FALSE(some.find("opacity")->listed);
    EXPECT_TRUE(some.find("scale")->listed) << "a list with no readable key still counts as listed";
}

TEST(ClipKeys, RotationIsKeyedWhenItsListHoldsAnything) {
    // The list [1] counts as keyed although 1 is no readable key: what matters is an array that is
    // not empty.
    const std::pair<const char*, bool> cases[] = {
        {R"({})", false},
        {R"({"keys":{"x":[{"t":0,"v":1}]}})", false},
        {R"({"keys":{"rotation":[]}})", false},
        {R"({"keys":{"rotation":{"t":0,"v":90}}})", false},
        {R"({"keys":{"rotation":[1]}})", true},
        {R"({"keys":{"rotation":[{"t":0,"v":90}]}})", true},
    };
    for (const auto& [text, keyed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(keyframes::rotation_keyed(object(text)), keyed);
    }
}

TEST(ClipKeys, NonFiniteNumbersAreNoKeys) {
    // Trees built in code can hold what no parsed text does.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    json::Object item;
    // The first two elements are dropped for a time or value that is not finite. The third has a
    // NaN in its ease alone, so it stays a key and becomes linear.
    item["keys"] =
        json::Object{{"x", json::Array{json::Object{{"t", nan}, {"v", 1}}, json::Object{{"t", 1}, {"v", inf}},
                                       json::Object{{"t", 2}, {"v", 3}, {"e", json::Array{nan, 0, 1, 1}}}}}};
    EXPECT_EQ(keyframes::keys_of(item).timed("x"), Keys{key(2, 3)});
}

TEST(ClipKeys, KeptReadingFollowsTheKeys) {
    json::Kept kept = object(R"({"keys":{"x":[{"t":0,"v":1}]}})");
    const json::Kept copy = kept;
    // The addresses are compared, not the contents, so a second reading of the same tree would
    // fail here.
    EXPECT_EQ(&keyframes::keys_of(kept), &keyframes::keys_of(copy)) << "copies share one reading";
    // Setting a key through kept must renew its reading and leave copy with the old tree and the
    // old keys.
    json::set(kept, "keys", object(R"({"x":[{"t":0,"v":5}]})"));
    EXPECT_EQ(keyframes::keys_of(kept).timed("x"), Keys{key(0, 5)});
    EXPECT_EQ(keyframes::keys_of(copy).timed("x"), Keys{key(0, 1)});
}

TEST(ClipKeys, WritesListsBackInTheirForm) {
    json::Object item = object(R"({"opacity":0.5,"keys":{"x":[{"t":0,"v":1}],"y":[{"t":1,"v":2}]}})");
    // The second key has a span of 1 and no ease, so neither "s" nor "e" is written for it.
    keyframes::put_prop_keys(item, "x", {key(0.5, 2, 3, Ease::out()), key(1, 0)});
    EXPECT_EQ(json::to_text(item),
              R"({"opacity":0.5,"keys":{"x":[{"t":0.5,"v":2,"e":"out","s":3},{"t":1,"v":0}],"y":[{"t":1,"v":2}]}})");
    keyframes::put_prop_keys(item, "x", {});
    EXPECT_EQ(json::to_text(item), R"({"opacity":0.5,"keys":{"y":[{"t":1,"v":2}]}})");
    // "z" has no list and is passed over. With "y" gone no list remains, so "keys" is removed as
    // well.
    keyframes::remove_prop_keys(item, {"y", "z"});
    EXPECT_EQ(json::to_text(item), R"({"opacity":0.5})") << "no list left removes the keyframes";

    json::Kept kept = object(R"({"keys":{},"id":"a"})");
    // The empty list "x" and the number "z" are not stored. The new "keys" takes the place of the
    // old one, before "id".
    keyframes::put_keys(kept, object(R"({"x":[],"y":[{"t":0,"v":0}],"z":3})"));
    EXPECT_EQ(json::to_text(kept.get()), R"({"keys":{"y":[{"t":0,"v":0}]},"id":"a"})");
    keyframes::put_keys(kept, object(R"({"x":[]})"));
    EXPECT_EQ(json::to_text(kept.get()), R"({"id":"a"})");
}
