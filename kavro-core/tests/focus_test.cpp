/*
 * Checks how a focus box is read from a visual's JSON. Each text is parsed and read twice, from
 * the object itself and through the kept view, and both readings must give the same box or none.
 */
#include "kavro_core/focus.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_core;
using kavro_test::object;

TEST(VisualFocus, NeedsFourNumbers) {
    struct Case {
        const char* json;
        std::optional<focus::FocusBox> want;
    };
    // One missing or non-numeric side discards the whole box, and an array is not accepted in
    // place of the object.
    const Case cases[] = {
        {R"({})", std::nullopt},
        {R"({"vision":[]})", std::nullopt},
        {R"({"vision":{"focus":[0,0,1,1]}})", std::nullopt},
        {R"({"vision":{"focus":{"x":0.1,"y":0.2,"w":0.5}}})", std::nullopt},
        {R"({"vision":{"focus":{"x":0.1,"y":"0.2","w":0.5,"h":0.5}}})", std::nullopt},
        {R"({"vision":{"focus":{"x":0.1,"y":0.2,"w":0.5,"h":0.25}}})", focus::FocusBox{0.1, 0.2, 0.5, 0.25}},
        // Taken as they are: the crop around the box is clamped where it is used.
        {R"({"vision":{"focus":{"x":-3,"y":2,"w":9,"h":0}}})", focus::FocusBox{-3, 2, 9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(focus::focus_of(object(c.json)), c.want);
        EXPECT_EQ(focus::focus_of(json::Kept(object(c.json))), c.want) << "the kept view reads as the reader does";
    }
}
