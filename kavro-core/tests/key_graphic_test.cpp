/*
 * Checks that a graphic stored in a key item under "__graphic" can be found, taken out and put
 * back. Taking it removes the key and leaves the item's other keys in their order.
 */
#include "kavro_core/key_values/graphic.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <utility>

using namespace kavro_core;

TEST(KeyGraphic, AKeyItemGivesBackItsGraphicAndKeepsItsOtherKeysInOrder) {
    struct Case {
        const char* name;
        const char* item;
        const char* graphic;  ///< what the item gives back, or null for none
        const char* keys;     ///< the item's keys once the graphic is taken
    };
    // The graphic may be any JSON value, such as 7. A key named plain "graphic" is an ordinary
    // key, so the last case finds nothing and keeps both keys.
    const Case cases[] = {
        {"a graphic between other keys", R"({"opacity":1,"__graphic":{"kind":"glyphworks"},"keys":{}})",
         R"({"kind":"glyphworks"})", "opacity,keys"},
        {"a graphic of any type", R"({"__graphic":7,"x":0})", "7", "x"},
        {"no graphic", R"({"graphic":{"kind":"glyphworks"},"x":0})", nullptr, "graphic,x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json::Object item = kavro_test::object(c.item);
        EXPECT_EQ(key_values::holds_graphic(item), c.graphic != nullptr);
        // Looked up before take_graphic, which removes the value from the item.
        const json::Value* in = key_values::graphic_in(std::as_const(item));
        EXPECT_EQ(in != nullptr, c.graphic != nullptr);
        const auto taken = key_values::take_graphic(item);
        // An assertion, since the taken value is dereferenced below.
        ASSERT_EQ(taken.has_value(), c.graphic != nullptr);
        if (taken) {
            EXPECT_EQ(*taken, kavro_test::parsed(c.graphic));
        }
        EXPECT_EQ(kavro_test::keys_of(item), c.keys);
        EXPECT_FALSE(key_values::holds_graphic(item));
    }
    json::Object item = kavro_test::object(R"({"a":1})");
    key_values::put_graphic(item, kavro_test::parsed(R"({"kind":"glyphworks-shape"})"));
    // A graphic put into an item without one goes after the existing keys.
    EXPECT_EQ(kavro_test::keys_of(item), "a,__graphic");
    EXPECT_EQ(key_values::take_graphic(item), kavro_test::parsed(R"({"kind":"glyphworks-shape"})"));
}
