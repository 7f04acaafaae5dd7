/*
 * Pins the version order that decides whether an update is offered. Comparing and is_newer accept
 * raw text, and text that can't be parsed counts as equal to everything, so a damaged version
 * cannot trigger an update. The tables run each pair in both directions.
 */
#include "kavro_net/update.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kavro_net::update::compare_versions;
using kavro_net::update::is_newer;
using kavro_net::update::Order;
using kavro_net::update::parse;

// Gives the result expected when the two sides are swapped; Equal stays as it is.
Order flipped(Order o) { return o == Order::Less ? Order::Greater : o == Order::Greater ? Order::Less : Order::Equal; }

TEST(Versions, OrderLikeSemanticVersionsBothWays) {
    // Numbers within a pre-release compare as numbers, so beta.2 comes before beta.10, and a
    // number ranks below a text. When one list is the beginning of the other, the shorter one is
    // lower.
    const struct {
        const char* a;
        const char* b;
        Order order;
    } cases[] = {
        {"1.2.10", "1.2.9", Order::Greater},
        {"2.0.0", "1.99.99", Order::Greater},
        {"1.2.0-beta", "1.2.0", Order::Less},
        {"1.2.0-beta.2", "1.2.0-beta.10", Order::Less},
        {"1.2.0-beta.2", "1.2.0-beta.x", Order::Less},
        {"1.2.0-beta", "1.2.0-beta.1", Order::Less},
        {"1.2.0-alpha", "1.2.0-alphabet", Order::Less},
        {"1.2.0-rc.1", "1.2.0-rc.1", Order::Equal},
        {"v1.2.0", "1.2.0", Order::Equal},
        {"1.2.0+abc", "1.2.0", Order::Equal},
        {" 1.2.0 ", "1.2.0", Order::Equal},
        {"1.2.0-0", "1.2.0-a", Order::Less},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compare_versions(c.a, c.b), c.order);
        EXPECT_EQ(compare_versions(c.b, c.a), flipped(c.order));
        EXPECT_EQ(is_newer(c.a, c.b), c.order == Order::Greater);
        EXPECT_EQ(is_newer(c.b, c.a), c.order == Order::Less);
    }
}

TEST(Versions, UnreadableVersionsEqualEverythingAndAreNeverNewer) {
    // A small v in front is accepted, but a capital V is not. Other rows have too few or too many
    // parts, or an empty suffix after the hyphen or plus.
    for (const char* bad : {"1.2", "1.2.0-", "1.2.0+", "1.2.0-beta_1", "V1.2.0", "1.2.3.4.5.6", "01.-1", "", "1..2",
                            "a.b.c", "1.2.x", "1.2.0+a_b", "-1.2.3", "1.2.3 4"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse(bad));
        for (const char* other : {"0.0.1", "1.2.0", "99.0.0"}) {
            EXPECT_EQ(compare_versions(bad, other), Order::Equal);
            EXPECT_EQ(compare_versions(other, bad), Order::Equal);
            EXPECT_FALSE(is_newer(bad, other));
            EXPECT_FALSE(is_newer(other, bad));
        }
    }
}

TEST(Versions, ParseReadsCorePreReleaseAndDropsBuild) {
    const auto v = parse("v10.20.30-beta.7.x-y+build.5");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 10);
    EXPECT_EQ(v->minor, 20);
    EXPECT_EQ(v->patch, 30);
    ASSERT_TRUE(v->pre);
    // Only the first hyphen starts the pre-release, so "x-y" stays one piece. Pieces made of
    // digits are stored as numbers, the others as text.
    ASSERT_EQ(v->pre->size(), 3u);
    EXPECT_EQ(std::get<std::string>((*v->pre)[0]), "beta");
    EXPECT_EQ(std::get<double>((*v->pre)[1]), 7);
    EXPECT_EQ(std::get<std::string>((*v->pre)[2]), "x-y");
    // An empty run of a pre-release is a text, ranking above any number.
    const auto empty_run = parse("1.0.0-a..b");
    ASSERT_TRUE(empty_run);
    EXPECT_EQ(std::get<std::string>((*empty_run->pre)[1]), "");
    // Without a hyphen the list is absent, not empty, which is what lets a release rank above its
    // pre-releases.
    EXPECT_FALSE(parse("1.2.0")->pre);
}

}  // namespace
