/*
 * Tests the JSON layer: the written form of numbers, object helpers, trees shared until changed,
 * strict readers and several ways of parsing. Much of it works by comparison, sending one text or
 * value down two routes and asking for the same value, text or error, with plain `parse`,
 * `to_text` or Boost.JSON itself as the measure. The memory tests pass counting resources to
 * Boost.JSON and derive their bounds from what those counted. Random inputs come from fixed seeds,
 * so a failing run can be repeated.
 */
#include "kavro_core/json.h"
#include "kavro_core/json/parse_in.h"

#include "fixtures.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <boost/json/memory_resource.hpp>
#include <boost/json/parser.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <random>

using namespace kavro_core;

namespace {

std::string text_of(const json::Value& v) { return json::to_text(v); }

}  // namespace

TEST(NumberForm, WritesIntegersFloatsAndNull) {
    struct Case {
        double x;
        const char* num;
        const char* num_value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The two columns part at large whole numbers. `num` writes an integer up to 9007199254740991,
    // which is 2^53 - 1, while `num_value` turns to the float form at 9000000000000000 already.
    // Both drop the sign of -0.0 and write null for what is not finite. Moving either limit
    // changes the text of stored numbers.
    const Case cases[] = {
        {12.0, "12", "12"},
        {12.25, "12.25", "12.25"},
        {-0.0, "0", "0"},
        {-3.0, "-3", "-3"},
        {9007199254740991.0, "9007199254740991", "9007199254740991.0"},
        {9007199254740992.0, "9007199254740992.0", "9007199254740992.0"},
        {8999999999999999.0, "8999999999999999", "8999999999999999"},
        {9000000000000000.0, "9000000000000000", "9000000000000000.0"},
        {1e17, "1e17", "1e17"},
        {0.1, "0.1", "0.1"},
        {1e21, "1e21", "1e21"},
        {1.5e-7, "1.5e-7", "1.5e-7"},
        {nan, "null", "null"},
        {inf, "null", "null"},
        {-inf, "null", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        EXPECT_EQ(text_of(json::num(c.x)), c.num);
        EXPECT_EQ(text_of(json::num_value(c.x)), c.num_value);
    }
    // The text alone cannot show which kind of number the value holds, so the kind is asked for as
    // well.
    EXPECT_TRUE(json::num(-0.0).is_int64());
    EXPECT_TRUE(json::num(9000000000000000.0).is_int64());
    EXPECT_TRUE(json::num_value(9000000000000000.0).is_double());
}

TEST(NumberForm, FloatTextReadsBackExactly) {
    // Covers whole numbers, which need an added ".0", repeating fractions, the smallest subnormal,
    // the largest double and sizes around the change to exponent form.
    const double samples[] = {2.0,  0.3,  1.0 / 3.0, 123456.789,        1e-5, 1e-4, 5e-324, 1.7976931348623157e308,
                              -2.5, 1e16, 1e15,      1234567890123456.7};
    for (double x : samples) {
        std::string s;
        json::append_double(s, x);
        SCOPED_TRACE(s);
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), x);
        // Without a point or an exponent, 2.0 would be written as "2" and come back as an integer.
        EXPECT_NE(s.find_first_of(".e"), std::string::npos) << "a float always shows it is one";
    }
    std::string two;
    json::append_double(two, 2.0);
    EXPECT_EQ(two, "2.0");
}

// Every finite double written in shortest form reads back as exactly itself, so write -> read -> write of an
// unedited document is byte-identical. Random bit patterns cover every exponent range (subnormals included);
// the named cases are ones a reader that is not correctly rounded gets wrong.
TEST(JsonText, EveryFiniteDoubleRoundTripsByteIdentically) {
    // A fixed seed draws the same bit patterns on every run, so a reported number can be looked
    // into again.
    std::mt19937_64 rng(20261217);
    std::vector<double> xs = {
        1983.3537061419497, 5e-324, 2.2250738585072009e-308,    2.2250738585072014e-308, 1.7976931348623157e308,
        9007199254740993.0, 0.1,    1e300 * 1.2345678901234567, 4.9406564584124654e-300};
    constexpr std::size_t COUNT = 1'000'000;
    xs.reserve(COUNT + xs.size());
    // The named cases count towards the million. Patterns that mean an infinity or NaN, about one
    // in 2048, are thrown away and drawn again.
    while (xs.size() < COUNT) {
        const double x = std::bit_cast<double>(rng());
        if (std::isfinite(x)) xs.push_back(x);
    }
    std::size_t wrong = 0;
    std::string first_wrong;
    json::Array a;
    a.reserve(xs.size());
    for (double x : xs) a.emplace_back(x);
    // All numbers go into one document, so a million values cost a single write and a single
    // parse.
    const std::string once = json::to_text(json::Value(std::move(a)));
    auto back = json::parse(once);
    ASSERT_TRUE(back.has_value()) << back.error().message;
    ASSERT_EQ(back->as_array().size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const json::Value& v = back->as_array()[i];
        // A value that came back as another kind of number is still compared, through `as_number`,
        // and is not skipped.
        const double read = v.is_double() ? v.get_double() : *json::as_number(v);
        // Bits are compared because `==` would let a change in a zero's sign pass unseen. The
        // second half then permits exactly that for zeros, so any other difference counts as
        // wrong.
        if (std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(xs[i]) && !(read == 0 && xs[i] == 0)) {
            // Counting and keeping just the first offender avoids a flood of up to a million
            // failure messages.
            if (wrong++ == 0) json::append_double(first_wrong, xs[i]);
        }
    }
    EXPECT_EQ(wrong, 0u) << "first: " << first_wrong;
    // Equal numbers are not enough: a double read back as an integer could pass the loop above but
    // would be written differently here.
    EXPECT_EQ(json::to_text(*back), once);
}

TEST(JsonText, NumbersBeyondTheDoubleRangeAreReadErrors) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // The limits are tried from both sides. 1.7976931348623157e308 is the largest double and
    // 1.7976931348623159e308 rounds beyond it. At the small end 3e-324 rounds up to the smallest
    // subnormal, while 1e-400 becomes zero. Too large is an error, too small is not.
    const Case cases[] = {
        {"1e400", false, 0},
        {"-1e400", false, 0},
        {"[1, 1.7976931348623159e308]", false, 0},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"1e-400", true, 0.0},  // below the smallest subnormal: rounds to zero
        {"-1e-400", true, -0.0},
        {"3e-324", true, 5e-324},
        {"1E+2", true, 100.0},
        {"[0.5e1]", true, 5.0},
        // Exponents beyond what an int holds are numbers all the same.
        {"1e999999999999999999999", false, 0},
        {"-2.5E+000000000000000000000400000000000", false, 0},
        {"1e-999999999999999999999", true, 0.0},
        {"-7.25e-99999999999999", true, -0.0},
        {"0e999999999999999999999", true, 0.0},
        {"[0.000e+99999999999]", true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = json::parse(c.text);
        ASSERT_EQ(v.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_NE(v.error().message.find("out of range"), std::string::npos) << v.error().message;
            continue;
        }
        // Some cases wrap the number in a list, to show that it is treated alike at the top and
        // inside.
        const json::Value& n = v->is_array() ? v->as_array()[0] : *v;
        EXPECT_EQ(json::as_number(n), c.value);
        // 0.0 == -0.0 holds, so the sign needs its own check: "-1e-400" must give a negative zero.
        EXPECT_EQ(std::signbit(*json::as_number(n)), std::signbit(c.value));
    }
}

// A number beyond the largest double is JSON all the same: the error says so, and a reader that refuses it where it
// stands reads it as an infinity of its sign.
TEST(ParseText, ANumberTooLargeToHoldIsSaidAsSuchOrReadAsAnInfinity) {
    const struct {
        const char* text;
        double value;  // as read with HugeNumbers::Infinite
    } cases[] = {
        {"1e309", HUGE_VAL},
        {"-1e400", -HUGE_VAL},
        {R"({"a":[1,{"b":1.7976931348623159e308}]})", HUGE_VAL},
        {"1e999999999999999999999", HUGE_VAL},
        {"-4.5e+2147483648", -HUGE_VAL},
        {R"({"a":[1,{"b":1e99999999999999999999999999999999}]})", HUGE_VAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto storage = json::ParseStorage{};
        // Without the last argument the number is refused. `huge_number` and `too_large` are
        // separate answers: the first speaks of a value no double can hold, the second of a text
        // that passes the bounds.
        const auto refused = json::parse(c.text, json::Bounds{1 << 10}, storage);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().huge_number);
        EXPECT_FALSE(refused.error().too_large);
        const auto read = json::parse(c.text, json::Bounds{1 << 10}, storage, json::HugeNumbers::Infinite);
        ASSERT_TRUE(read) << read.error().message;
        // The object cases keep their number at a[1].b and the others are the bare number, so one
        // check serves both.
        const json::Value& n = read->is_object() ? read->at("a").at(1).at("b") : *read;
        EXPECT_EQ(n.as_double(), c.value);
    }
    // What only looks like such a number inside a string is the string's own text.
    const auto in_text =
        json::parse(R"({"s":"1e999999999999999999999","n":[2e99999999999999999999,"\"1e99999999999"]})",
                    json::Bounds{1 << 10}, json::ParseStorage{}, json::HugeNumbers::Null);
    // With `HugeNumbers::Null` only the bare 2e99999999999999999999 turns to null. The last string
    // begins with an escaped quote; taken for the string's end, it would make the digits after it
    // look like a number.
    ASSERT_TRUE(in_text) << in_text.error().message;
    EXPECT_EQ(json::to_text(*in_text), R"({"s":"1e999999999999999999999","n":[null,"\"1e99999999999"]})");
    // The first candidate is inside a string and the second is merely tiny and reads as zero, so
    // the error has to name the third.
    const auto refused = json::parse(R"([1,"3e99999999999", 2E-99999999999, -3e+099999999999])", json::Bounds{1 << 10},
                                     json::ParseStorage{});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().huge_number);
    EXPECT_EQ(refused.error().message, "number out of range: -3e+099999999999") << "named as written";
    const auto other = json::parse("{\"id\":1,", json::Bounds{1 << 10}, json::ParseStorage{});
    ASSERT_FALSE(other);
    EXPECT_FALSE(other.error().huge_number) << "a text that is no JSON says nothing of numbers";
}

TEST(StrictRead, NonFiniteNumbersAreNoNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {nan, inf, -inf}) {
        SCOPED_TRACE(x);
        // JSON text has no form for these, but a value built in code can hold them, so the readers
        // must turn them away themselves.
        const json::Value v(x);
        EXPECT_EQ(json::as_number(v), std::nullopt);
        EXPECT_FALSE(json::read_f64(v).has_value());
        json::Object o;
        o["n"] = x;
        EXPECT_EQ(json::num_of(o, "n"), std::nullopt);
    }
    // The message still calls it a floating point value, although it is not accepted as a number.
    EXPECT_EQ(json::read_f64(json::Value(nan)).error().message, "invalid type: floating point `NaN`, expected f64");
}

TEST(JsonObject, KeepsOrderAndMovesLastKeyIntoRemovedPlace) {
    json::Object o;
    for (const char* k : {"a", "b", "c", "d", "e"}) json::set(o, k, 1);
    json::set(o, "c", 7);  // present: keeps place
    json::set(o, "f", 2);  // absent: appended
    // After the two writes the keys run a b c d e f. Removing b puts the last key, f, in its place
    // and gives a f c d e. Code that walks an object while removing keys must expect this move.
    EXPECT_TRUE(json::remove(o, "b"));
    EXPECT_FALSE(json::remove(o, "zz"));
    std::string order;
    for (const auto& kv : o) order += std::string(kv.key());
    EXPECT_EQ(order, "afcde");
    EXPECT_EQ(o.at("c"), json::Value(7));

    json::Object five;
    for (const char* k : {"1", "2", "3", "4", "5"}) json::set(five, k, 0);
    json::remove(five, "2");
    order.clear();
    for (const auto& kv : five) order += std::string(kv.key());
    // Again the last key fills the hole: 1 2 3 4 5 without 2 becomes 1 5 3 4.
    EXPECT_EQ(order, "1534");
}

// Small objects are searched in place, large ones by the library: keys that share a length, a first character or
// all but their last one are told apart in both.
// The comparison without copies tells apart exactly what the library's own comparison does.
TEST(JsonObject, EqualTellsWhatTheLibrarysComparisonTells) {
    // Equality looks at the kind of a number too, so 1 and 1.0 differ. In the last pair -1 and
    // 18446744073709551615 have the same 64 bits, one signed and one unsigned, and must not be
    // taken for equal.
    const struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {R"({"a":1,"b":[1,{"c":2}]})", R"({"b":[1,{"c":2}],"a":1})", true},
        {R"({"a":1})", R"({"a":1.0})", false},
        {R"({"a":1})", R"({"a":1,"b":null})", false},
        {R"({"a":1,"b":null})", R"({"a":1,"c":null})", false},
        {R"([1,2,{"t":"x"}])", R"([1,2,{"t":"y"}])", false},
        {R"([1,2])", R"([1,2,3])", false},
        {R"({})", R"([])", false},
        {R"([[],{}])", R"([[],{}])", true},
        {R"("x")", R"("x")", true},
        {"null", "null", true},
        {"-1", "18446744073709551615", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.a, c.b));
        const json::Value a = *json::parse(c.a);
        const json::Value b = *json::parse(c.b);
        EXPECT_EQ(json::equal(a, b), a == b);
        // The expected answer is checked in its own right, since two comparisons could agree and
        // both be wrong; the next line swaps the sides.
        EXPECT_EQ(json::equal(a, b), c.equal);
        EXPECT_EQ(json::equal(b, a), c.equal);
        // Each side is wrapped from its own parsed value, so the answer has to come from the
        // contents.
        EXPECT_EQ(json::Shared<json::Value>(a) == json::Shared<json::Value>(b), c.equal);
    }
}

TEST(JsonObject, AKeyIsFoundOnlyByItsWholeText) {
    // Without fillers the object has 6 keys, with them 26, which takes the same probes through
    // both ways of searching.
    for (const int extra : {0, 20}) {
        json::Object o{{"source", "a"}, {"sourcX", "b"}, {"", "c"}, {"s", "d"}, {"localPath", "e"}, {"sourceUrl", "f"}};
        for (int i = 0; i < extra; ++i) o.emplace(fmt::format("filler{}", i), i);
        // The absent keys are near misses: "sourceUrX" differs in its last letter, "Source" in
        // case, "sourc" is too short and "sources" too long. An empty `text` means the key must
        // not be found.
        const struct {
            std::string_view key;
            std::optional<std::string_view> text;
        } cases[] = {{"source", "a"},    {"sourcX", "b"},    {"", "c"},         {"s", "d"},
                     {"sourceUrl", "f"}, {"localPath", "e"}, {"sourceUrX", {}}, {"Source", {}},
                     {"sourc", {}},      {"sources", {}},    {"x", {}},         {"localPatH", {}}};
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{} keys, key \"{}\"", o.size(), c.key));
            EXPECT_EQ(json::str_of(o, c.key), c.text);
        }
    }
}

TEST(JsonObject, EqualityIgnoresOrderButNotNumberKind) {
    // Here the keys are swapped and the values equal; the next line keeps the key and changes 1 to
    // 1.0.
    EXPECT_EQ(json::parse(R"({"a":1,"b":2})").value(), json::parse(R"({"b":2,"a":1})").value());
    EXPECT_NE(json::parse(R"({"a":1})").value(), json::parse(R"({"a":1.0})").value());
}

TEST(SharedTree, ACopyIsAValueThatCopiesItsTreeOnlyWhenChanged) {
    const json::Kept original = json::parse(R"({"gap":true,"sound":{"volumeDb":-6}})").value().get_object();
    struct Case {
        const char* name;
        // A plain function pointer is enough, as none of the changes below capture anything.
        void (*change)(json::Kept&);
        const char* expected;
    };
    const Case cases[] = {
        {"subscript", [](json::Kept& k) { k["gap"] = false; }, R"({"gap":false,"sound":{"volumeDb":-6}})"},
        {"set", [](json::Kept& k) { json::set(k, "off", true); }, R"({"gap":true,"sound":{"volumeDb":-6},"off":true})"},
        {"remove", [](json::Kept& k) { json::remove(k, "gap"); }, R"({"sound":{"volumeDb":-6}})"},
        {"nested edit", [](json::Kept& k) { k.edit().at("sound").get_object()["volumeDb"] = 0; },
         R"({"gap":true,"sound":{"volumeDb":0}})"},
        {"assign",
         [](json::Kept& k) {
             k = json::Object{{"a", 1}};
         },
         R"({"a":1})"},
        {"clear", [](json::Kept& k) { k.clear(); }, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copying shares the tree. The split comes with the write, so after `change` the copy has
        // its own tree and the original still has its first text.
        json::Kept copy = original;
        EXPECT_TRUE(copy.shares(original));
        c.change(copy);
        EXPECT_EQ(json::to_text(copy), c.expected);
        EXPECT_EQ(json::to_text(original), R"({"gap":true,"sound":{"volumeDb":-6}})") << "the original never changes";
        // Checked for `clear` and assignment too, which replace the contents whole and must still
        // let go of the shared tree.
        EXPECT_FALSE(copy.shares(original));
    }

    json::Kept copy = original;
    EXPECT_FALSE(json::remove(copy, "absent"));
    EXPECT_TRUE(copy.shares(original)) << "a write that changes nothing copies nothing";
    // `edit` on a shared tree first makes a tree of its own. From here `copy` is its only holder,
    // so the next write keeps the address; a further copy of the tree would move it.
    const json::Object* alone = &copy.edit();
    copy["more"] = 1;
    EXPECT_EQ(&copy.get(), alone) << "a tree held alone is changed in place";
}

TEST(SharedTree, KeyLookupsAnswerAsTheTreeDoesAfterEveryChange) {
    // The lookups answer from the summary of the keys where it rules a key out; whatever changed the tree, and
    // however, they must answer exactly as the tree itself.
    static constexpr std::string_view PROBES[] = {"gap",  "transitionIn", "hookIntro", "speed", "sound", "off",
                                                  "late", "fromRef",      "a",         "",      "n",     "s"};
    // The tree taken from `get` is the measure: every lookup of the wrapper is asked beside the
    // same lookup on the tree.
    const auto expect_lookups_match = [](const json::Kept& k) {
        for (std::string_view key : PROBES) {
            SCOPED_TRACE(key);
            const json::Object& tree = k.get();
            EXPECT_EQ(k.contains(key), tree.contains(key));
            EXPECT_EQ(k.if_contains(key), tree.if_contains(key));
            EXPECT_EQ(k.count(key), tree.count(key));
            // Both sides are reduced to found or not found, compared with the end of the same
            // tree.
            EXPECT_EQ(k.find(key) == tree.end(), tree.find(key) == tree.end());
            EXPECT_EQ(json::flag_of(k, key), json::flag_of(tree, key));
            EXPECT_EQ(json::num_of(k, key), json::num_of(tree, key));
            EXPECT_EQ(json::str_of(k, key), json::str_of(tree, key));
            // The summary may err in one direction only. It may say a key could be present when it
            // is not, but ruling out a key that is there would make the lookups miss it.
            EXPECT_TRUE(!tree.contains(key) || k.may_hold(key));
        }
    };
    struct Case {
        const char* name;
        std::function<void(json::Kept&)> change;
    };
    const Case cases[] = {
        {"read", [](json::Kept&) {}},
        {"subscript", [](json::Kept& k) { k["late"] = true; }},
        {"set and remove",
         [](json::Kept& k) {
             json::set(k, "off", true);
             json::remove(k, "gap");
         }},
        {"emplace", [](json::Kept& k) { k.emplace("n", 3); }},
        {"insert_or_assign", [](json::Kept& k) { k.insert_or_assign("s", "text"); }},
        {"keys added through the tree, after lookups and a copy",
         [](json::Kept& k) {
             // The reference from `edit` stays in use after a lookup and a copy. What the lookup
             // learned about the keys must not outlive the writes made through the reference.
             json::Object& tree = k.edit();
             (void)k.contains("fromRef");
             // While the reference is held, this copy still shares the tree and sees the later
             // writes. Code that needs an independent copy must not go on writing through an older
             // reference.
             const json::Kept copy = k;
             tree["fromRef"] = 1;
             tree[""] = true;
             EXPECT_TRUE(copy.contains("fromRef")) << "a copy made while the tree was held sees the write";
         }},
        {"assigned",
         [](json::Kept& k) {
             k = json::Object{{"a", 1}, {"speed", 2}};
         }},
        {"cleared, then set",
         [](json::Kept& k) {
             // Clearing must also forget the old keys, and the key set afterwards must be found.
             k.clear();
             k["hookIntro"] = true;
         }},
    };
    const json::Kept original =
        json::parse(R"({"gap":true,"sound":{"volumeDb":-6},"transitionIn":{}})").value().get_object();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json::Kept k = original;
        c.change(k);
        expect_lookups_match(k);
        // A fresh copy is checked as well, since it takes over whatever the source knew of its
        // keys, and then the original, which the change must not have touched.
        expect_lookups_match(json::Kept(k));
        expect_lookups_match(original);
    }
    expect_lookups_match(json::Kept());
}

TEST(SharedTree, ComparesByContentAndDefaultsToEmpty) {
    // The two trees come from separate parses and share nothing, so equality cannot rest on their
    // being the same tree.
    const json::Kept a = json::parse(R"({"a":1,"b":2})").value().get_object();
    const json::Kept b = json::parse(R"({"b":2,"a":1})").value().get_object();
    EXPECT_EQ(a, b) << "separate trees with equal members, in any order";
    EXPECT_NE(a, json::Kept(json::Object{{"a", 1}}));

    // The default state is readable: an empty object here, and a null for the shared `Value`
    // further down.
    const json::Kept none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, json::Kept(json::Object{}));
    EXPECT_EQ(none.if_contains("a"), nullptr);
    EXPECT_EQ(json::to_text(none), "{}");
    const json::Shared<json::Value> no_value;
    EXPECT_TRUE(no_value.is_null());
    // An object converts to a shared `Value` without a cast, and keeps its kind.
    const json::Shared<json::Value> motion = json::Object{{"zoomTo", 1.1}};
    EXPECT_TRUE(motion.is_object());
    EXPECT_EQ(json::to_text(motion), R"({"zoomTo":1.1})");
}

TEST(JsonText, PrettyAndCompact) {
    auto v = json::parse(R"({"a":[1,2.5,{}],"b":{"c":"x\"\n\u0001"},"d":[]})").value();
    // The compact text equals the input byte for byte, including the escapes chosen for the quote,
    // the line break and the control character.
    EXPECT_EQ(json::to_text(v), R"({"a":[1,2.5,{}],"b":{"c":"x\"\n\u0001"},"d":[]})");
    // Two blanks per level and one member per line, but empty lists and objects stay closed on
    // their line.
    EXPECT_EQ(json::to_pretty(v),
              "{\n  \"a\": [\n    1,\n    2.5,\n    {}\n  ],\n  \"b\": {\n    \"c\": \"x\\\"\\n\\u0001\"\n  },\n"
              "  \"d\": []\n}");
}

TEST(JsonText, ParseRejectsBadTextAndDeepNesting) {
    EXPECT_FALSE(json::parse("{").has_value());
    // A complete value followed by more text is refused; reading doesn't stop at the first value.
    EXPECT_FALSE(json::parse("[1] x").has_value());
    // The byte 0xFF cannot occur in UTF-8, so a string that holds it is refused.
    EXPECT_FALSE(json::parse("\"\xff\"").has_value());
    // 100 levels are read and 200 are not, so the depth limit lies between; without one, hostile
    // nesting could use up memory or stack.
    EXPECT_TRUE(json::parse(std::string(100, '[') + std::string(100, ']')).has_value());
    EXPECT_FALSE(json::parse(std::string(200, '[') + std::string(200, ']')).has_value());
}

namespace {

// A resource that counts what is taken from it and not yet given back.
class Counted final : public boost::json::memory_resource {
  public:
    // `taken` falls again as memory is given back; `ever` only grows, which shows that a resource
    // was used at all even when nothing is left in it.
    std::size_t taken = 0;
    std::size_t ever = 0;

  private:
    // Aligned for any type; the library asks some blocks back with another alignment than it took them with.
    void* do_allocate(std::size_t n, std::size_t /*align*/) override {
        taken += n;
        ever += n;
        return ::operator new(n);
    }
    void do_deallocate(void* p, std::size_t n, std::size_t /*align*/) override {
        taken -= n;
        ::operator delete(p);
    }
    // Two resources are equal only if they are the same object, so the library won't treat blocks
    // of one as belonging to the other.
    [[nodiscard]] bool do_is_equal(const boost::json::memory_resource& o) const noexcept override { return this == &o; }
};

}  // namespace

// A parse into memory of the caller's choosing reads every text as the bounded parse does; the tree lives in the
// memory given for it, and the parse's stack is given back to its own as the parse ends.
TEST(JsonText, AParseIntoGivenMemoryReadsAsTheBoundedParse) {
    const json::Bounds bounds{4096};
    const std::string long_text(3000, 'x');
    // Besides good and broken JSON, 5000 blanks before a 1 pass the bound of 4096 bytes, so a
    // refusal for size is compared too.
    const std::string cases[] = {
        R"({"a":[1,2.5,"three",{"b":null}],"c":true})",
        fmt::format(R"({{"long":"{}","list":[[],[{{}}]]}})", long_text),
        R"({"a":[1,2})",
        std::string(5000, ' ') + "1",
        R"({"a":1} trailing)",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        // The resources are declared outside the inner block because a tree must not outlive the
        // memory it lives in. The block's end destroys the tree, and only then can the count be
        // expected to be back at zero.
        Counted tree;
        Counted stack;
        {
            const auto got = json::parse(text, bounds, json::ParseStorage{&tree, &stack});
            const auto want = json::parse(text, bounds);
            ASSERT_EQ(got.has_value(), want.has_value());
            if (!want) {
                EXPECT_EQ(got.error(), want.error());
                // For a refused text the comparison of errors is the whole check; the counts below
                // are skipped.
                continue;
            }
            EXPECT_EQ(*got, *want);
            EXPECT_EQ(got->storage().get(), &tree) << "the tree is in the memory given for it";
            EXPECT_GT(tree.taken, 0u);
            EXPECT_GT(stack.ever, 0u) << "the stack took its memory from its own";
            EXPECT_EQ(stack.taken, 0u) << "and gave it all back";
        }
        EXPECT_EQ(tree.taken, 0u);
    }
}

namespace {

// The text parsed with its top-level lists in pieces and whole: the same value, keys in the same order and numbers
// of the same kind, or the same message.
void expect_split_as_whole(const std::string& text, std::size_t list_bytes) {
    // `list_bytes` sets from what size a list is taken apart. The largest possible value on the
    // next line keeps every list whole, so the same function provides both sides.
    const auto split = json::parse_split(text, list_bytes);
    const auto whole = json::parse_split(text, std::numeric_limits<std::size_t>::max());
    ASSERT_EQ(split.has_value(), whole.has_value());
    if (whole) {
        EXPECT_EQ(*split, *whole);
        // Equality ignores the order of keys, so the written text is compared as well to catch
        // members put back in another order.
        EXPECT_EQ(json::to_text(*split), json::to_text(*whole));
    } else {
        EXPECT_EQ(split.error(), whole.error());
    }
}

}  // namespace

TEST(JsonText, ListsParsedInPiecesReadAsTheWholeText) {
    std::string many = R"({"n":1,"cuts":[)";
    for (int i = 0; i < 3000; ++i) {
        // Each string holds a comma, brackets and an escaped quote, the very characters at which a
        // list could be cut by mistake if strings were not recognised.
        many += fmt::format(R"({}{{"i":{},"t":{},"s":"a,]\"[{}","k":[{{"x":-0}}]}})", i ? "," : "", i, i * 0.1, i);
    }
    many += R"(],"tail":[true,null,"\\"]})";
    // The object and its list add two levels to the inner brackets: 126 + 2 = 128 here and 127 + 2
    // = 129 in the next text. A piece parsed by itself must still count the levels around it.
    const std::string deep_ok = R"({"a":[)" + std::string(126, '[') + std::string(126, ']') + "]}";
    const std::string deep_bad = R"({"a":[)" + std::string(127, '[') + std::string(127, ']') + "]}";
    // Many of these are broken on purpose: at a separator, inside an element, after the list or at
    // the end of the text. The message must come out as if no list had been taken apart. Others
    // try what belongs to the whole object, such as an escaped key, a repeated key or a list at
    // the top.
    const std::string cases[] = {
        many,
        R"({"a":["x,]}\"[","\\\\",{"b":"]","c":[1,{"d":"}"}]}],"e":{"f":[2]}})",
        " \t{ \"a\" :\n[ 1 , 2.5 ,\r\"\\u0041\" ] , \"b\" : [ ] , \"c\":[{}] }\n",
        R"({"\u0061b":[1],"c":"d"})",
        R"({"a":[1,2.000,3e2,-0,18446744073709551615,-9223372036854775808,0.1]})",
        deep_ok,
        deep_bad,
        R"({"a":[1,1e400]})",
        R"({"a":[1,1e999999999999999999999,{"b":"1e999999999999999999999"}]})",
        R"({"a":[1,2,]})",
        R"({"a":[1 2]})",
        R"({"a":[1,tru]})",
        "{\"a\":[\"\xff\"]}",
        "{\"a\":[\"x\ny\"]}",
        R"({"a":[1],"a":[2]})",
        R"({"a":[1]} x)",
        R"({"a":[1]},)",
        R"({"a":[1],})",
        R"({"a" [1]})",
        R"({"a":[{"b":1]})",
        R"({"a":["unterminated]})",
        R"({"a":[1,2])",
        R"([[1,2],[3]])",
        R"({})",
        "",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        // A size of one byte makes even the shortest lists candidates for splitting.
        expect_split_as_whole(text, 1);
    }
    // A generated project with its cuts, words and layers in pieces.
    expect_split_as_whole(fixtures::large_project_text(), 64 << 10);
}

TEST(StrictRead, Messages) {
    // The wording is part of what is tested: strings stand in double quotes, numbers in backticks,
    // and the expected type comes last.
    EXPECT_EQ(json::read_f64(json::Value("4")).error().message, "invalid type: string \"4\", expected f64");
    EXPECT_EQ(json::read_string(json::Value(3)).error().message, "invalid type: integer `3`, expected a string");
    EXPECT_EQ(json::read_bool(json::Value(1.5)).error().message,
              "invalid type: floating point `1.5`, expected a boolean");
    EXPECT_EQ(json::read_array(json::Value(nullptr)).error().message, "invalid type: null, expected a sequence");
    EXPECT_EQ(json::wrong_type(json::Value(json::Object{}), "struct Project").message,
              "invalid type: map, expected struct Project");
    EXPECT_EQ(json::missing_field("id").message, "missing field `id`");
    // Two choices are joined by "or", while three are listed after "one of". Case matters: "Own"
    // is not "own".
    EXPECT_EQ(json::unknown_variant("Own", {"own", "lyric"}).message,
              "unknown variant `Own`, expected `own` or `lyric`");
    EXPECT_EQ(json::unknown_variant("x", {"a", "b", "c"}).message,
              "unknown variant `x`, expected one of `a`, `b`, `c`");
    EXPECT_EQ(json::invalid_length(3, "an array of length 2").message,
              "invalid length 3, expected an array of length 2");
    // An integer is accepted where a float is wanted: 7 gives 7.0.
    EXPECT_EQ(*json::read_f64(json::Value(7)), 7.0);
}

TEST(Lookups, NumStrFlag) {
    auto o = json::parse(R"({"n":2,"f":2.5,"s":"x","t":true,"one":1,"ts":"true"})").value().as_object();
    EXPECT_EQ(json::num_of(o, "n"), 2.0);
    EXPECT_EQ(json::num_of(o, "f"), 2.5);
    EXPECT_EQ(json::num_of(o, "s"), std::nullopt);
    EXPECT_EQ(json::str_of(o, "s"), "x");
    EXPECT_EQ(json::str_of(o, "n"), std::nullopt);
    EXPECT_TRUE(json::flag_of(o, "t"));
    // Only a real true is a flag; the number 1, the string "true" and a missing key all answer
    // false.
    EXPECT_FALSE(json::flag_of(o, "one"));
    EXPECT_FALSE(json::flag_of(o, "ts"));
    EXPECT_FALSE(json::flag_of(o, "missing"));
    // Worked through: 1000000.4 + 0.5 has the floor 1000000 and gives 1.0. The next value scales
    // to 1000000.5, and adding 0.5 reaches 1000001, so it gives 1.000001.
    EXPECT_EQ(json::round_us(1.0000004), 1.0);
    EXPECT_EQ(json::round_us(1.0000005), 1.000001);
}

TEST(Lookups, RoundingToTheMicrosecondIsTheFloorFormulaToTheBit) {
    // Halves go upward and not away from zero: a scaled -1.5 becomes floor(-1.0) = -1, where
    // `std::round` would give -2. Any faster way of rounding has to keep this.
    const auto formula = [](double t) { return std::floor(t * 1000000.0 + 0.5) / 1000000.0; };
    // The large values surround the range of a signed 64-bit integer: 9.2e12 scales to 9.2e18,
    // just inside it, and 9.3e12 to 9.3e18, outside. A shortcut through an integer must notice the
    // difference and also handle infinities and NaN.
    std::vector<double> times = {0,       -0.0,          0.0000005, -0.0000005, 1.0000005, -1.0000005, 2.5e-7,
                                 -2.5e-7, 1e12,          -1e12,     9.3e12,     -9.3e12,   1e300,      -1e300,
                                 4.5e15,  9.2e12 + 0.25, 1e-300,    -1e-300,    INFINITY,  -INFINITY,  NAN};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 20000; ++i) {
        // The exponent is drawn first, so sizes from 1e-9 to 1e14 all get their share; drawing
        // evenly over the whole range would give almost only large times.
        const double scale = std::pow(10.0, std::uniform_int_distribution<int>(-9, 14)(rng));
        times.push_back(std::uniform_real_distribution<double>(-1, 1)(rng) * scale);
        // Times just either side of a half microsecond.
        const double half = (static_cast<double>(std::uniform_int_distribution<int>(-100000, 100000)(rng)) + 0.5) / 1e6;
        times.push_back(std::nextafter(half, 0.0));
        times.push_back(std::nextafter(half, 1.0));
    }
    for (const double t : times) {
        SCOPED_TRACE(fmt::format("{}", t));
        // Comparing bits tells 0.0 from -0.0 and lets a NaN match itself, neither of which `==` on
        // doubles would do.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(json::round_us(t)), std::bit_cast<std::uint64_t>(formula(t)));
    }
}

// Small objects are searched in place and large ones through the library's table: both find every key, and none
// finds a key that shares only its length or its first character with one present.
TEST(Lookups, SmallAndLargeObjectsFindTheSameKeys) {
    // Two more keys are added to each size, so the objects hold from 2 to 42 keys.
    for (int size : {0, 1, 5, 16, 17, 40}) {
        SCOPED_TRACE(size);
        json::Object o;
        for (int k = 0; k < size; ++k) o.emplace(fmt::format("k{:02}", k), k);
        // The empty text is a key like any other and must be found as one.
        o.emplace("", -1);
        o.emplace("kx", "text");
        for (int k = 0; k < size; ++k) EXPECT_EQ(json::num_of(o, fmt::format("k{:02}", k)), k);
        EXPECT_EQ(json::num_of(o, ""), -1.0);
        EXPECT_EQ(json::str_of(o, "kx"), "text");
        // "k0" is the start of a present key, "k99" has the length of one, and "kx " adds a blank
        // to one. With size 0 the same probes meet an object of two keys.
        for (std::string_view absent : {"k", "k0", "x00", "k99", "ky", "kx "}) {
            EXPECT_EQ(json::num_of(o, absent), std::nullopt) << absent;
            EXPECT_EQ(json::str_of(o, absent), std::nullopt) << absent;
        }
    }
}

namespace {

// The text of a value read through `TextPieces` in reads of `size` bytes.
std::string in_pieces(const json::Value& v, std::size_t size) {
    // `read` returns how many bytes it put into the buffer, and 0 ends the loop, so exactly that
    // many are appended. `size` must be above 0, or the loop stops before any text is taken.
    json::TextPieces pieces(v);
    std::string text;
    std::vector<char> buffer(size);
    while (const std::size_t n = pieces.read(buffer.data(), buffer.size())) text.append(buffer.data(), n);
    return text;
}

}  // namespace

TEST(JsonText, PiecesAndLengthMatchTheCompactText) {
    const char* cases[] = {
        "null",
        "true",
        "-12",
        "18446744073709551615",
        "0.1",
        R"("a\"b\\c\n\u0001é")",
        "[]",
        "{}",
        R"([[],{},[1,[2,[3]]],{"a":{"b":[]}}])",
        R"({"name":"Trip","items":[{"id":"cut-1","start":0.5,"end":2},{"id":"cut-2","note":"tab\there"}],"x":null})",
    };
    for (const char* text : cases) {
        const auto v = json::parse(text);
        ASSERT_TRUE(v) << text;
        const std::string want = json::to_text(*v);
        // The length is worked out apart from the writing, so each kind of value and escape has to
        // be counted just as it is written.
        EXPECT_EQ(json::text_length(*v), want.size()) << text;
        // Reads of 1 and 3 bytes end in the middle of escapes, numbers and words, so the writer
        // must remember where it stopped. 4096 bytes hold each of these texts in one read.
        for (const std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            EXPECT_EQ(in_pieces(*v, size), want) << text << " in reads of " << size;
        }
    }
    // A double that is not finite is written as null, here as well.
    const json::Value odd(json::Array{json::Value(std::nan("")), json::Value(1.5)});
    // Reads of 2 bytes also cut the word null, written for the NaN, in half.
    EXPECT_EQ(in_pieces(odd, 2), json::to_text(odd));
    EXPECT_EQ(json::text_length(odd), json::to_text(odd).size());
}

namespace {

// The heap as a resource that counts what it holds, and the most it held at once.
class CountingResource final : public boost::json::memory_resource {
  public:
    // Stays at its highest value after everything is given back, so it can be asked for once the
    // tree is gone.
    [[nodiscard]] std::size_t peak() const { return peak_; }

  private:
    void* do_allocate(std::size_t n, std::size_t align) override {
        held_ += n;
        peak_ = std::max(peak_, held_);
        // The alignment goes to both the allocation and the release; aligned `new` has to be
        // matched by aligned `delete`.
        return ::operator new(n, std::align_val_t(align));
    }
    void do_deallocate(void* p, std::size_t n, std::size_t align) override {
        held_ -= n;
        ::operator delete(p, std::align_val_t(align));
    }
    [[nodiscard]] bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

    std::size_t held_ = 0;
    std::size_t peak_ = 0;
};

// The most memory the JSON library's own parser takes for the text, its stack and tree counted together.
std::size_t library_peak(std::string_view text) {
    CountingResource counted;
    {
        // The parser is bound to the resource for its working stack, and the `reset` below names
        // the same resource for the tree. Leaving out either would make the peak too small.
        boost::json::parse_options opts;
        // The library's default depth is lower than what some of the measured texts need, so the
        // limit of this JSON layer is set.
        opts.max_depth = json::MAX_DEPTH;
        boost::json::parser p(boost::json::storage_ptr(&counted), opts);
        p.reset(boost::json::storage_ptr(&counted));
        // Throws on broken text, so this helper may be given valid JSON only.
        p.write(text.data(), text.size());
        const boost::json::value tree = p.release();
    }
    return counted.peak();
}

// What the tree of a value holds once built, counted on a copy.
std::size_t tree_bytes(const json::Value& v) {
    CountingResource counted;
    { const boost::json::value copy(v, boost::json::storage_ptr(&counted)); }
    // The copy is destroyed by now and nothing is held, so the peak is what tells its size.
    return counted.peak();
}

// Puts commas between the items only: "[", "1", 3 and "]" give [1,1,1], and a count of 0 gives [].
std::string repeated(std::string_view open, std::string_view item, std::size_t n, std::string_view close) {
    std::string s(open);
    for (std::size_t i = 0; i < n; ++i) fmt::format_to(std::back_inserter(s), "{}{}", i > 0 ? "," : "", item);
    s += close;
    return s;
}

}  // namespace

TEST(BoundedParse, RefusesTooLongTextsBeforeReadingThemAndReadsTheRestAsParseDoes) {
    const std::string text = R"({"name":"clip","cuts":[1,2.5,null,true],"by":{"who":"é"}})";
    struct Case {
        std::string text;
        std::size_t max_bytes;
        bool too_large;
        std::string message;  // empty: reads as `parse` reads it
    };
    // The limit is inclusive: a text of exactly `max_bytes` is read and one byte more is refused.
    // The short broken texts show that the bound leaves the ordinary errors as they are.
    const Case cases[] = {
        {text, text.size(), false, ""},
        {text, text.size() - 1, true,
         fmt::format("the text is {} bytes, more than the {} read here", text.size(), text.size() - 1)},
        // Not JSON, yet longer than allowed: refused for its size without being read.
        {"{" + std::string(100, ' '), 50, true, "the text is 101 bytes, more than the 50 read here"},
        {R"({"a":[1,2)", 100, false, ""},
        {"[1] x", 100, false, ""},
        {std::string(200, '[') + std::string(200, ']'), 1000, false, ""},
        {"", 10, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const auto got = json::parse(c.text, json::Bounds{c.max_bytes, 0});
        if (c.message.empty()) {
            // Whole results are compared, so a broken text must give the same error as `parse`,
            // not just some error.
            EXPECT_EQ(got, json::parse(c.text));
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message, c.message);
        }
        if (!got) {
            EXPECT_EQ(got.error().too_large, c.too_large);
        }
    }
}

TEST(BoundedParse, TheMemoryBoundCoversWhatTheTreeAndStackTake) {
    // For each shape, a bound one byte under what the library's parser takes must refuse the text (the charge never
    // counts less than the real cost), and one and a half times that cost must read it (the charge is not far above
    // it; tiny texts pay for the stack's first block).
    const std::string long_text(300, 'x');
    // Each item shrinks as it is read: with its comma, 10 bytes of text become 5 in the string.
    // Its commas are plain characters, as the whole is wrapped in quotes.
    const std::string escaped = "\"" + repeated("", R"(a\n\u00e9)", 200, "") + "\"";
    // The shapes stress different costs: many small values, many small lists and objects, long
    // strings, many keys, deep nesting, and texts so short that fixed costs outweigh the rest.
    const std::string shapes[] = {
        repeated("[", "1", 100000, "]"),
        repeated("[", "123456.789", 20000, "]"),
        repeated("[", "[1,2,3]", 20000, "]"),
        repeated("[", R"({"t":0.25,"x":12,"y":-3})", 5000, "]"),
        repeated("{\"list\":[", "\"" + long_text + "\"", 500, "]}"),
        repeated("[", escaped, 50, "]"),
        repeated("{", "\"k\":1", 1, "}"),
        "{" +
            [] {
                std::string s;
                for (int i = 0; i < 5000; ++i) fmt::format_to(std::back_inserter(s), "{}\"key{}\":[]", i ? "," : "", i);
                return s;
            }() +
            "}",
        std::string(120, '[') + std::string(120, ']'),
        R"("short")",
    };
    for (const std::string& text : shapes) {
        SCOPED_TRACE(text.substr(0, 60));
        // Measured on every run and not written down as a number, so the bounds follow the library
        // in use.
        const std::size_t peak = library_peak(text);
        const auto under = json::parse(text, json::Bounds{text.size(), peak - 1});
        ASSERT_FALSE(under);
        EXPECT_TRUE(under.error().too_large);
        EXPECT_EQ(under.error().message,
                  fmt::format("the text would take more than the {} bytes of memory allowed here", peak - 1));
        // The byte limit is exactly the length of the text, which leaves the memory bound as the
        // only thing that could refuse it. The extra 1024 bytes are for the tiny shapes.
        EXPECT_EQ(json::parse(text, json::Bounds{text.size(), peak * 3 / 2 + 1024}), json::parse(text));
    }
}

TEST(BoundedParse, ALongListOfSmallNumbersIsRefusedWhereLongStringsOfTheSameSizeAreRead) {
    // 4 MiB of one-digit numbers take some 24 times their text in tree and stack; long strings about their size.
    const std::string numbers = repeated("[", "7", 2u << 20, "]");
    // An item is 1000 letters, two quotes and a comma, 1003 bytes, so the division makes a text
    // about as long as the numbers and not longer.
    const std::string strings = repeated("[", "\"" + std::string(1000, 's') + "\"", numbers.size() / 1003, "]");
    // A memory bound given as 0 doesn't mean unlimited: the numbers are refused under it although
    // their length is allowed.
    const json::Bounds bounds{numbers.size(), 0};
    const auto refused = json::parse(numbers, bounds);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().too_large);
    const auto read = json::parse(strings, bounds);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->get_array().size(), numbers.size() / 1003);
}

TEST(BoundedParse, InPiecesTheTreesOfAllPiecesTogetherAreHeldToTheBound) {
    // Each piece is small; only what the threads' pieces take together can pass the bound. A bound one byte under
    // the finished tree must refuse the text, and one and a half times what the whole parse takes must read it as
    // `parse` does, errors included.
    const std::string shapes[] = {
        repeated(R"({"a":[)", "[0]", 20000, R"(],"b":"x"})"),
        repeated(R"({"cuts":[)", R"({"t":0.25,"x":12,"y":-3,"name":"a cut of its own"})", 5000, R"(],"n":1})"),
        kavro_core::fixtures::large_project_text({200, 80, 20, 400}),
    };
    for (const std::string& text : shapes) {
        SCOPED_TRACE(text.substr(0, 60));
        const auto whole = json::parse(text);
        ASSERT_TRUE(whole);
        // Counts the finished tree without any parser's stack, so a bound below it is too small
        // however the work is divided.
        const std::size_t tree = tree_bytes(*whole);
        // At 1024 bytes the long lists are taken apart, and no single piece comes near the bound;
        // the refusal needs a count shared by all of them.
        const auto under = json::parse_split(text, 1024, json::Bounds{text.size(), tree - 1});
        ASSERT_FALSE(under);
        EXPECT_TRUE(under.error().too_large);
        EXPECT_EQ(under.error().message,
                  fmt::format("the text would take more than the {} bytes of memory allowed here", tree - 1));
        // One byte more than the text, because the broken version below is longer by one character
        // and must not be refused for its size.
        const json::Bounds enough{text.size() + 1, library_peak(text) * 3 / 2 + 1024};
        EXPECT_EQ(json::parse_split(text, 1024, enough), *whole);
        std::string broken = text;
        broken.insert(text.size() / 2, "}");
        // The measure is the unbounded `parse` of the whole text, so neither the pieces nor the
        // bound may change what is reported.
        EXPECT_EQ(json::parse_split(broken, 1024, enough), json::parse(broken));
    }
}
