/*
 * Checks grouping, ungrouping, moving and copying of layers that share a "group" key. Each test
 * builds a small list with the helpers below, passes it to one call and looks layers up by id in
 * the result. The input list is const, so several calls can start from the same state. A copy that
 * cannot be made comes back as an empty optional, and a request with nothing to do as an equal
 * list.
 */
#include "kavro_core/edits/groups.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <regex>

using namespace kavro_core;
namespace clips = kavro_core::test_clips;
using overlays::Overlay;
namespace groups = edits::groups;

namespace {

using Layers = kavro_core::lists::List<Overlay>;

// An empty group leaves the key out altogether, which group_of then reports as "-".
Overlay member(std::string id, std::uint64_t lane, double start, double end, std::string_view group) {
    Overlay o = clips::layer(std::move(id), lane, start, end);
    if (!group.empty()) o.extra["group"] = group;
    return o;
}

std::string group_of(const Layers& list, std::string_view id) {
    return std::string(clips::by_id(list, id).group().value_or("-"));
}

}  // namespace

TEST(LayerGroups, GroupingAndUngrouping) {
    const Layers in = {member("a", 0, 0, 2, "g1"), member("b", 1, 0, 2, "g1"), member("c", 2, 0, 2, "g1"),
                       member("d", 3, 0, 2, "")};
    // Taking a and b out of g1 leaves c as its only member, and a group of one is dissolved.
    Layers out = groups::group_overlays(in, {"a", "b"}, "g2");
    EXPECT_EQ(group_of(out, "a"), "g2");
    EXPECT_EQ(group_of(out, "c"), "-");  // alone in its old group
    // One layer is too few for a group, so nothing changes.
    EXPECT_EQ(groups::group_overlays(in, {"d"}, "g2"), in);

    Layers lyric = in;
    // Index 3 is d. Its lyricText key keeps it out of groups, which leaves a alone and nothing to
    // group.
    lyric.edit(3).extra["lyricText"] = "la";
    EXPECT_EQ(groups::group_overlays(lyric, {"a", "d"}, "g2"), lyric);

    // Naming one member is enough to dissolve the whole group.
    out = groups::ungroup_overlays(in, {"b"});
    for (auto id : {"a", "b", "c"}) EXPECT_EQ(group_of(out, id), "-");
    EXPECT_EQ(groups::ungroup_overlays(in, {"d"}), in);

    EXPECT_EQ(groups::group_members(in, "b"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(groups::group_members(in, "d"), (std::vector<std::string>{"d"}));
    EXPECT_TRUE(groups::group_members(in, "zz").empty());
    EXPECT_TRUE(std::regex_match(groups::new_group_id(), std::regex("group-[0-9a-f]{8}")));
}

TEST(LayerGroups, MovingKeepsTheBlockInsideTheTimeline) {
    // The block of a and b spans 2 to 6. With the limit 12 its offset is held between -2 and 12 -
    // 6 = 6, so a starts at 0 for -5 and at 8 for 100.
    const Layers in = {member("a", 0, 2, 4, "g"), member("b", 0, 5, 6, "g"), clips::layer("x", 0, 0, 1),
                       clips::layer("y", 1, 1, 1.5)};
    struct Case {
        const char* name;
        double offset;
        double a_start;
    };
    const Case cases[] = {{"never before 0", -5, 0}, {"never past the limit", 100, 8}, {"plain", 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = groups::move_group(in, {"a", "b"}, c.offset, 12);
        ASSERT_TRUE(out);
        EXPECT_EQ(clips::by_id(*out, "a").start, c.a_start);
        EXPECT_EQ(clips::by_id(*out, "b").start - clips::by_id(*out, "a").start, 3);
    }
    EXPECT_EQ(groups::move_group(in, {"a", "b"}, 1e-10, 12), in);
    EXPECT_EQ(groups::move_group(in, {"zz"}, 1, 12), in);
}

TEST(LayerGroups, MembersLandingOnATakenLaneGoUpTogether) {
    // Both members on lane 0 move onto the span of "x" on lane 0: the first takes a new lane 1, and the second,
    // checked against the first's new place, joins it there.
    const Layers in = {member("a", 0, 0, 2, "g"), member("b", 0, 2, 4, "g"), clips::layer("x", 0, 10, 20)};
    auto out = groups::move_group(in, {"a", "b"}, 11, 100);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::by_id(*out, "a").lane, 1u);
    EXPECT_EQ(clips::by_id(*out, "b").lane, 1u);
    EXPECT_EQ(clips::by_id(*out, "x").lane, 0u);
}

TEST(LayerGroups, CopiesFormANewGroupClearOfTheOriginals) {
    const Layers in = {member("a", 0, 0, 2, "g"), member("b", 1, 0, 2, "g")};
    const groups::CopyIds ids = [](std::size_t i) { return "copy" + std::to_string(i); };
    auto out = groups::copy_group(in, "a", ids, "g-new", 0, 100);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 4u);
    EXPECT_EQ(group_of(*out, "copy0"), "g-new");
    EXPECT_EQ(clips::by_id(*out, "copy0").start, 0);
    EXPECT_NE(clips::by_id(*out, "copy0").lane, clips::by_id(*out, "a").lane);  // never stacked on its original
    EXPECT_NE(clips::by_id(*out, "copy1").lane, clips::by_id(*out, "b").lane);

    // From 5 s the copies cover 5 to 7, clear of the originals at 0 to 2, so they can keep the
    // same lanes.
    out = groups::copy_group(in, "a", ids, "g-new", 5, 100);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::by_id(*out, "copy1").start, 5);
    EXPECT_EQ(clips::by_id(*out, "copy1").lane, clips::by_id(*out, "b").lane);

    EXPECT_FALSE(groups::copy_group({clips::layer("solo", 0, 0, 1)}, "solo", ids, "g-new", 5, 100));
}
