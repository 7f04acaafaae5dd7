/*
 * Checks how a clip's colour grade is read from JSON, cleaned and written back. Most expected
 * grades are built from a default one with a few changes, then compared with what the reader
 * returns for the object and for its kept view. A grade that cleans down to the defaults counts as
 * no grade, both when read and when written.
 */
#include "kavro_core/grade.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kavro_core;
using kavro_test::object;

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. Starting from
// a default grade, each states only what differs from it.
grade::Grade with(void (*change)(grade::Grade&)) {
    grade::Grade g;
    change(g);
    return g;
}

}  // namespace

TEST(ClipGrade, ReadsEachPartByItsRule) {
    struct Case {
        const char* name;
        const char* json;
        std::optional<grade::Grade> want;
    };
    const Case cases[] = {
        {"no grade", R"({})", std::nullopt},
        {"not an object", R"({"grade":[1]})", std::nullopt},
        {"parts of the wrong type", R"({"grade":{"hsl":5,"curves":[],"wheels":"x","wheelAmount":"5","wheelMode":1}})",
         std::nullopt},
        {"defaults only", R"({"grade":{"wheelAmount":100,"hsl":{"red":{"h":0.4}},"curves":{"luma":[[0,0],[1,1]]}}})",
         std::nullopt},
        {"hsl rounds halves up and clamps", R"({"grade":{"hsl":{"blue":{"h":12.5,"s":-0.5,"l":-250},"teal":{"h":9}}}})",
         with([](grade::Grade& g) {
             // Halves round towards positive, so 12.5 gives 13 and -0.5 gives 0; -250 is clamped
             // to -100. The unknown colour is ignored.
             g.hsl[5] = {13, 0, -100};
         })},
        {"a wheel needs all three numbers",
         R"({"grade":{"wheels":{"offset":{"r":0.5,"g":0.5},"midtones":{"r":0.125,"g":-3,"b":0}}}})",
         with([](grade::Grade& g) {
             g.wheels[1] = {0.13, -1, 0};
         })},
        {"wheel amount clamped whole", R"({"grade":{"wheelAmount":-5}})",
         with([](grade::Grade& g) { g.wheel_amount = 0; })},
        {"log mode by its exact name", R"({"grade":{"wheelMode":"log"}})",
         with([](grade::Grade& g) { g.log_wheels = true; })},
        {"LOG is no mode", R"({"grade":{"wheelMode":"LOG"}})", std::nullopt},
        {"curves cleaned", R"({"grade":{"curves":{"b":[[1.2,-3],[0,0]],"x":[[0,1],[1,0]]}}})",
         with([](grade::Grade& g) {
             // Points are clamped to 0..1 and sorted by their first number: [1.2,-3] becomes {1,
             // 0} and moves behind {0, 0}.
             g.curves[3] = {{0, 0}, {1, 0}};
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json::Object item = object(c.json);
        EXPECT_EQ(grade::grade_of(item), c.want);
        EXPECT_EQ(grade::grade_of(json::Kept(item)), c.want) << "the kept view reads as the reader does";
        if (!c.want) continue;
        // The written form reads back as itself.
        json::Object again;
        grade::put_grade(again, *c.want);
        EXPECT_EQ(grade::grade_of(again), c.want);
    }
}

TEST(ClipGrade, NonFiniteNumbersAreMissing) {
    const double nan = std::nan("");
    json::Object item;
    item["grade"] = json::Object{{"wheelAmount", nan},
                                 {"hsl", json::Object{{"red", json::Object{{"h", nan}, {"s", 20}}}}},
                                 {"wheels", json::Object{{"shadows", json::Object{{"r", nan}, {"g", 0}, {"b", 0.5}}}}}};
    // A missing hsl number falls back to 0 and leaves its neighbours alone, but a wheel without
    // one of its three is dropped whole. The wheel amount keeps its default.
    EXPECT_EQ(grade::grade_of(item), with([](grade::Grade& g) { g.hsl[0] = {0, 20, 0}; }));
}

TEST(ClipGrade, WritesTheCleanedFormInItsOrder) {
    json::Object item = object(
        R"({"a":1,"grade":{"mask":{"shape":"circle","x":0,"y":0,"w":1,"h":1,"rotation":0,"feather":0},"wheelMode":"log","wheelAmount":40.4,
        "wheels":{"highlights":{"b":0.5,"g":0,"r":0}},"curves":{"r":[[0,0],[0.5,0.7],[1,1]]},
        "hsl":{"magenta":{"l":3,"h":-4}}},"b":2})");
    const auto g = grade::grade_of(item);
    ASSERT_TRUE(g);
    ASSERT_TRUE(g->mask);
    // The order and rounding are the writer's, not the input's: h comes before l although it was
    // read after it, and 40.4 is written as 40.
    EXPECT_EQ(json::to_text(grade::grade_json(*g)),
              R"({"hsl":{"magenta":{"h":-4,"l":3}},"curves":{"r":[[0,0],[0.5,0.7],[1,1]]},)"
              R"("wheels":{"highlights":{"r":0,"g":0,"b":0.5}},"wheelAmount":40,"wheelMode":"log","mask":)" +
                  json::to_text(looks::mask_json(*g->mask)) + "}");
    // Putting a default grade removes the key instead of writing an empty object, and the other
    // keys keep their order.
    grade::put_grade(item, grade::Grade{});
    EXPECT_EQ(json::to_text(item), R"({"a":1,"b":2})");
}
