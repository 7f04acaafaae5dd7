/*
 * Checks how a stored motion slot is read and how its stagger is changed. Reading falls back field
 * by field: a missing or mistyped key leaves that field's default and does not refuse the slot.
 * Writing a stagger starts from the stored object, if there is one, so keys the code does not know
 * survive the edit.
 */
#include "kavro_core/motion_slot.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

using namespace kavro_core;
using motion_slot::Slot;
using motion_slot::Stagger;

namespace {

// Starts from a default Slot, so a case names only the fields it expects to differ and the
// comparison still covers the rest.
Slot slot_with(auto&& change) {
    Slot s;
    change(s);
    return s;
}

}  // namespace

TEST(MotionSlot, ReadsEachFieldAndKeepsDefaultsForMissingOrMistypedKeys) {
    struct Case {
        const char* name;
        const char* slot;
        Slot expected;
    };
    const Case cases[] = {
        {"empty: the defaults", "{}", Slot{}},
        {"each field",
         R"({"id":"in-pop","speed":2.5,"duration":1.2,"target":"word","stagger":{"order":"random","amount":0.4,"x":1},
             "order":"rtl","intensity":1.5,"cursor":true,"cursorBlink":false})",
         slot_with([](Slot& s) {
             s.id = "in-pop";
             s.speed = 2.5;
             s.duration = 1.2;
             s.target = "word";
             // Set apart from the stagger's contents: a stored object with only mistyped members
             // still sets it, while a list such as [1,2] leaves it false.
             s.has_stagger = true;
             s.stagger = Stagger{"random", 0.4};
             s.order = "rtl";
             s.intensity = 1.5;
             s.cursor = true;
             s.cursor_blink = false;
         })},
        {"whole numbers and values out of range are read as written",
         R"({"speed":9,"duration":-3,"intensity":0,"stagger":{"amount":2}})", slot_with([](Slot& s) {
             s.speed = 9;
             // The reader does not clamp, so a negative duration comes through, as does a stagger
             // amount of 2.
             s.duration = -3;
             s.intensity = 0;
             s.has_stagger = true;
             s.stagger.amount = 2;
         })},
        {"wrong types keep the defaults",
         R"({"id":7,"speed":"fast","duration":null,"target":["word"],"stagger":{"order":3,"amount":"half"},
             "order":false,"intensity":"1","cursor":1,"cursorBlink":"no"})",
         slot_with([](Slot& s) { s.has_stagger = true; })},
        {"a stagger that is not an object is none", R"({"stagger":[1,2],"cursor":false,"cursorBlink":true})", Slot{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(motion_slot::read_slot(kavro_test::object(c.slot)), c.expected) << c.name;
    }
}

TEST(MotionSlot, StaggerWritesKeepTheKeptObjectsOtherKeysAndTheirOrder) {
    struct Case {
        const char* name;
        const char* slot;
        std::optional<std::string_view> order;
        std::optional<double> amount;
        const char* expected;
    };
    // An empty order or amount means that member is not being changed. With no stored object the
    // write starts from forward and 0, so setting only the order to reverse gives reverse and 0.
    const Case cases[] = {
        {"none kept: the default object", R"({"id":"in-pop"})", "reverse", std::nullopt,
         R"({"order":"reverse","amount":0})"},
        {"not an object: the default object", R"({"stagger":5})", std::nullopt, 0.25,
         R"({"order":"forward","amount":0.25})"},
        {"kept keys stay in place", R"({"stagger":{"amount":0.5,"x":true,"order":"ltr"}})", "rtl", std::nullopt,
         R"({"amount":0.5,"x":true,"order":"rtl"})"},
        {"a missing key is added last", R"({"stagger":{"x":1}})", std::nullopt, 0.1, R"({"x":1,"amount":0.1})"},
    };
    for (const Case& c : cases) {
        const json::Value out = motion_slot::stagger_with(kavro_test::object(c.slot), c.order, c.amount);
        const json::Object expected = kavro_test::object(c.expected);
        ASSERT_TRUE(out.is_object()) << c.name;
        EXPECT_EQ(out.get_object(), expected) << c.name;
        // Object equality may ignore key order, so the key lists are compared as well.
        EXPECT_EQ(kavro_test::keys_of(out.get_object()), kavro_test::keys_of(expected)) << c.name;
    }
}
