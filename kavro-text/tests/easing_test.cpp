/*
 * Pins down the numeric rules under the motion planner: easing curves by name or by parameters,
 * how they are read from JSON, and how units are ranked for a stagger. Lookup by name and reading
 * from JSON report failure with an empty optional, while `ease` itself gives a usable number for
 * bad input. The stagger part checks ranks together with the top rank.
 */
#include "kavro_text/engine/easing.h"
#include "kavro_text/engine/stagger.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <cmath>

namespace kavro_text::engine {
namespace {

using easing::Bezier;
using easing::Easing;
using easing::Named;
using easing::Steps;

TEST(Easing, NamedCurvesAtTheirEndsAndMiddles) {
    struct Case {
        const char* name;
        double p;
        double want;
    } cases[] = {
        {"linear", 1.5, 1.5},
        {"hold", 0.999, 0},
        {"hold", 1, 1},
        {"ease", 0, 0},
        {"ease", 1, 1},
        {"ease", 0.5, 0.8024},
        {"ease-in-out", 0.5, 0.5},
        {"sine-in-out", 0.5, 0.5},
        {"expo-in", 0, 0},
        {"expo-out", 1, 1},
        {"circ-out", 1, 1},
        {"back-in", 1, 1},
        {"back-out", 0, 0},
        {"back-in-out", 0.5, 0.5},
        {"elastic-out", 1, 1},
        {"elastic-in", 0, 0},
        {"bounce-out", 1, 1},
        {"bounce-in", 0, 0},
        {"spring", 1, 1},
        {"spring", 0.999999, 1},
        {"bounce-out", 0.5, 0.765625},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.p));
        auto v = easing::named(c.name, c.p);
        ASSERT_TRUE(v);
        EXPECT_NEAR(*v, c.want, 1e-4);
    }
    // Names are case sensitive; an unknown one gives no value, and the fallback is left to `ease`.
    EXPECT_FALSE(easing::named("Ease", 0.5));
    EXPECT_LT(*easing::named("back-in", 0.3), 0);  // overshoots below zero first
}

TEST(Easing, EaseFallsBackToEaseOutAndStepsJumpAtTheirEnds) {
    Easing unknown = Named{"wobble"};
    EXPECT_EQ(easing::ease(&unknown, 0.3), *easing::named("ease-out", 0.3));
    EXPECT_EQ(easing::ease(nullptr, 0.3), *easing::named("ease-out", 0.3));
    // Steps round down: 0.3 * 4 = 1.2 gives 1/4, 0.99 * 4 = 3.96 gives 3/4, and only the end
    // reaches 1. NaN counts as the start.
    Easing four = Steps{4};
    EXPECT_EQ(easing::ease(&four, 0.3), 0.25);
    EXPECT_EQ(easing::ease(&four, 0.99), 0.75);
    EXPECT_EQ(easing::ease(&four, 1), 1);
    EXPECT_EQ(easing::ease(&four, NAN), 0);
    // Zero steps must not divide by zero: the value stays at 0 before the end.
    Easing none = Steps{0};
    EXPECT_EQ(easing::ease(&none, 0.99), 0);
    // x control points are clamped, y ones are not, so a curve may overshoot.
    Easing over = Bezier{-1, 2, 2, 2};
    // With x clamped to 0 and 1, the halfway time falls at curve parameter 0.5, where y = 0.75 +
    // 0.75 + 0.125 = 1.625.
    EXPECT_GT(easing::ease(&over, 0.5), 1);
}

TEST(Easing, ReadFromJson) {
    auto read = [](const char* text) { return easing::easing_of(boost::json::parse(text)); };
    EXPECT_EQ(read(R"("bounce-in")"), Easing(Named{"bounce-in"}));
    EXPECT_EQ(read(R"({"bezier": [0.4, 0, 0.2, 1]})"), Easing(Bezier{0.4, 0, 0.2, 1}));
    // Four entries make a bezier, and a bad one among them fails the whole reading even with
    // "steps" beside it. A list of another length is passed over, so "steps" is used.
    EXPECT_EQ(read(R"({"bezier": [0.4, 0, "x", 1], "steps": 3})"), std::nullopt);
    EXPECT_EQ(read(R"({"bezier": [0, 1], "steps": 3})"), Easing(Steps{3}));
    EXPECT_EQ(read("0.5"), std::nullopt);
    EXPECT_EQ(read(R"({"steps": "3"})"), std::nullopt);
}

TEST(Stagger, RanksByOrder) {
    std::vector<stagger::StaggerUnit> units;
    double centers[] = {0.1, 0.3, 0.5, 0.7, 0.9};
    // The two units with 0.1 tie and share rank 0. The NaN unit also gets rank 0, yet the top is 3
    // while the highest rank given is 2, so don't compute the top from the ranks.
    double randoms[] = {0.5, 0.1, 0.9, 0.1, NAN};
    for (std::size_t i = 0; i < 5; ++i) {
        units.push_back({i, centers[i], randoms[i]});
    }
    struct Case {
        model::StaggerOrder order;
        std::vector<std::size_t> ranks;
        std::size_t top;
    } cases[] = {
        {model::StaggerOrder::Forward, {0, 1, 2, 3, 4}, 4},   {model::StaggerOrder::Reverse, {4, 3, 2, 1, 0}, 4},
        {model::StaggerOrder::Ltr, {0, 1, 2, 3, 4}, 4},       {model::StaggerOrder::Rtl, {4, 3, 2, 1, 0}, 4},
        {model::StaggerOrder::CenterOut, {2, 1, 0, 1, 2}, 2}, {model::StaggerOrder::EdgesIn, {0, 1, 2, 1, 0}, 2},
        {model::StaggerOrder::Random, {1, 0, 2, 0, 0}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order));
        auto r = stagger::stagger_ranks(units, c.order);
        EXPECT_EQ(r.ranks, c.ranks);
        EXPECT_EQ(r.top, c.top);
    }
    auto empty = stagger::stagger_ranks({}, model::StaggerOrder::Forward);
    EXPECT_TRUE(empty.ranks.empty());
    EXPECT_EQ(empty.top, 0u);
}

}  // namespace
}  // namespace kavro_text::engine
