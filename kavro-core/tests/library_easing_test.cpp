/*
 * Checks what easing_of reads from stored JSON: a table pairs each text with the Easing it must
 * give, or nullopt when neither a curve nor a step count can be read.
 */
#include "kavro_core/library/easing.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

using namespace kavro_core;
using namespace kavro_core::library::easing;

TEST(LibraryEasing, ReadsNamesCurvesAndSteps) {
    struct Case {
        const char* stored;
        std::optional<Easing> read;
    };
    // A bezier list of three entries, or a bezier that is an object, gives way to steps. Steps may
    // be fractional, as 2.5 shows.
    const Case cases[] = {
        {R"("bounce-out")", Named{"bounce-out"}},
        {R"("Not A Curve")", Named{"Not A Curve"}},
        {R"({"bezier":[0.1,0.2,0.3,1.4],"steps":3,"other":1})", Bezier{0.1, 0.2, 0.3, 1.4}},
        {R"({"bezier":[0,0,1,"1"],"steps":3})", std::nullopt},  // a four-member curve wins even when unreadable
        {R"({"bezier":[0,0,1],"steps":3})", Steps{3}},
        {R"({"bezier":{},"steps":2.5})", Steps{2.5}},
        {R"({"steps":"3"})", std::nullopt},
        {R"({})", std::nullopt},
        {R"(3)", std::nullopt},
        {R"(["bezier"])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(easing_of(kavro_test::parsed(c.stored)), c.read);
    }
}
