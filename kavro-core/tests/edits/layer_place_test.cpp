/*
 * Checks where layers land when they are dropped, moved, copied, pasted or removed. The first test
 * covers the search for a free lane alone, and the later ones check lanes, times and kept keys on
 * whole lists. Layers on one lane may touch but not overlap, at most ten lanes and a hundred
 * layers are allowed, and emptied lanes close up after a move or removal. A placement that cannot
 * be made gives an empty optional, while a move or removal with nothing to do gives an equal list.
 */
#include "kavro_core/edits/layers.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_core;
using kavro_test::object;
namespace clips = kavro_core::test_clips;
using overlays::Overlay;
namespace layers = edits::layers;

namespace {

using Layers = kavro_core::lists::List<Overlay>;

model::Visual visual(std::string_view kind, std::string_view extra) {
    return model::Visual{"vis", std::string(kind), object(extra)};
}

}  // namespace

TEST(LandingLane, FirstFreeLaneFromTheWantedOneUpToANewTop) {
    const Layers two = {clips::layer("a", 0, 0, 4), clips::layer("b", 1, 2, 6)};
    struct Case {
        const char* name;
        std::optional<std::uint64_t> wanted;
        std::optional<std::string_view> ignore;
        double start, end;
        std::optional<std::uint64_t> want;
    };
    // Layer a holds lane 0 until 4 and b holds lane 1 from 2 to 6. A span of 3 to 5 hits both, so
    // it goes to the new lane 2, while 4 to 5 only touches a and may stay on lane 0. A wanted lane
    // above the top is lowered to the first new one, so no empty lane is left between.
    const Case cases[] = {
        {"wanted lane free", 0, std::nullopt, 4, 8, 0},
        {"touching may share", 0, std::nullopt, 4, 5, 0},
        {"taken goes up", 0, std::nullopt, 3, 5, 2},
        {"lane 3 past top 1 gives 2", 3, std::nullopt, 10, 12, 2},
        {"no lane wanted gives top", std::nullopt, std::nullopt, 10, 12, 2},
        {"a moved layer does not block itself", 1, "b", 3, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layers::landing_lane(two, c.wanted, c.ignore, c.start, c.end), c.want);
    }
    // Lanes 0 to 9 are all in use. A new top would be lane 10, which is refused, but a free span
    // on an existing lane still works.
    Layers ten;
    for (std::uint64_t l = 0; l < 10; ++l) ten.push_back(clips::layer("l" + std::to_string(l), l, 0, 1));
    EXPECT_FALSE(layers::landing_lane(ten, std::nullopt, std::nullopt, 5, 6));  // an 11th lane
    EXPECT_EQ(layers::landing_lane(ten, 0, std::nullopt, 5, 6), 0u);
    EXPECT_EQ(layers::landing_lane(ten, 9, "l9", 0, 1), 9u);  // moving within ten lanes
}

TEST(PlaceDrop, LengthOffsetAndPullBackAtTheLimit) {
    struct Case {
        const char* name;
        model::Visual v;
        double time;
        double limit;
        double want_start, want_end, want_offset;
    };
    // A drop starts at the given time unless too little room is left before the limit. A 4 s video
    // dropped at 20 is pulled back to 16, but at 19.5 it stays and is cut to half a second. The
    // bin range 5 to 12.5 gives a length of 7.5 s and an offset of 5, so a drop at 2 ends at 9.5.
    // Pictures, and videos without a numeric duration, get 5 s.
    const Case cases[] = {
        {"at the limit it ends there", visual("video", R"({"durationSeconds": 4})"), 20, 20, 16, 20, 0},
        {"longer than the track starts at 0", visual("video", R"({"durationSeconds": 40})"), 20, 20, 0, 20, 0},
        {"half a second before is cut short", visual("video", R"({"durationSeconds": 4})"), 19.5, 20, 19.5, 20, 0},
        {"a picture is 5 s whatever it says", visual("image", R"({"durationSeconds": 9, "bin": {"range": {"in": 1,
            "out": 2}}})"),
         1, 20, 1, 6, 0},
        {"video of unknown length", visual("video", R"({"durationSeconds": "long"})"), 1, 20, 1, 6, 0},
        {"bin range", visual("video", R"({"durationSeconds": 90, "bin": {"range": {"in": 5, "out": 12.5}}})"), 2, 60, 2,
         9.5, 5},
        {"a time that is no number", visual("image", "{}"), NAN, 20, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = layers::place_drop({}, c.v, std::nullopt, c.time, c.limit, "ov-new");
        ASSERT_TRUE(out);
        EXPECT_EQ(out->second, "ov-new");
        const Overlay& made = clips::by_id(out->first, "ov-new");
        EXPECT_DOUBLE_EQ(made.start, c.want_start);
        EXPECT_DOUBLE_EQ(made.end, c.want_end);
        EXPECT_DOUBLE_EQ(made.video_offset, c.want_offset);
        // The bin range has already been turned into length and offset, so the key is not carried
        // into the layer.
        EXPECT_FALSE(made.visual.extra.contains("bin"));
        EXPECT_TRUE(made.extra.empty());
    }
}

TEST(PlaceDrop, RefusesAFullListABadLimitAndAnEleventhLane) {
    // A hundred layers spread over ten lanes is a full list. With one fewer, a drop on lane 0 at
    // 500 still fits, as the layers there end long before.
    Layers hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back(clips::layer("l" + std::to_string(i), i % 10, i, i + 1));
    Layers ninety_nine(hundred.begin(), hundred.end() - 1);
    const model::Visual v = visual("image", "{}");
    EXPECT_FALSE(layers::place_drop(hundred, v, 0, 500, 1000, "x"));
    EXPECT_TRUE(layers::place_drop(ninety_nine, v, 0, 500, 1000, "x"));
    EXPECT_FALSE(layers::place_drop(ninety_nine, v, std::nullopt, 500, 1000, "x"));  // a lane of its own: 11th
    EXPECT_FALSE(layers::place_drop({}, v, 0, 1, 0, "x"));
    EXPECT_FALSE(layers::place_drop({}, v, 0, 1, NAN, "x"));
}

TEST(MoveOverlay, ClampsKeepsLengthAndCompactsLanes) {
    const Layers in = {clips::layer("a", 0, 0, 4), clips::layer("b", 1, 2, 6), clips::layer("c", 2, 1, 2)};
    // c lasts 1 s, so it takes 8 to 9 on lane 0, clear of a, which ends at 4.
    auto out = layers::move_overlay(in, "c", 0, 8, 10);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::by_id(*out, "c").lane, 0u);
    EXPECT_EQ(clips::by_id(*out, "c").start, 8);
    EXPECT_EQ(clips::by_id(*out, "c").end, 9);

    // b is 4 s long, so its latest start is 10 - 4 = 6.
    out = layers::move_overlay(in, "b", 0, 9, 10);  // runs past the limit: pulled back
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::by_id(*out, "b").start, 6);
    EXPECT_EQ(clips::by_id(*out, "b").lane, 0u);
    EXPECT_EQ(clips::by_id(*out, "c").lane, 1u);  // lane 1 emptied, lane 2 moves down

    EXPECT_EQ(layers::move_overlay(in, "b", 1, 2, 10), in);    // where it is
    EXPECT_EQ(layers::move_overlay(in, "zz", 0, 5, 10), in);   // unknown id
    EXPECT_EQ(layers::move_overlay(in, "b", 1, NAN, 10), in);  // no time: stays
    EXPECT_EQ(layers::move_overlay({}, "a", 0, 1, 10), Layers{});
}

TEST(CopyAndPasteOverlay, TheCopyLeavesItsGroupThePasteKeepsIt) {
    Layers in = {clips::layer("a", 0, 0, 4), clips::layer("b", 0, 5, 6)};
    // Both layers get the group key, so the results show whether a copy or a paste carries it on.
    for (std::size_t k = 0; k < in.size(); ++k) in.edit(k).extra["group"] = "group-0000beef";

    auto copied = layers::copy_overlay(in, "a", 0, "a2", 1, 10);
    ASSERT_TRUE(copied);
    const Overlay& copy = clips::by_id(*copied, "a2");
    EXPECT_EQ(copy.lane, 1u);  // the original blocks lane 0
    EXPECT_EQ(copy.start, 1);
    EXPECT_FALSE(copy.extra.contains("group"));
    EXPECT_FALSE(layers::copy_overlay(in, "zz", 0, "a2", 1, 10));

    // a is 4 s long and would end at 12, so it is moved back to 6. There it only touches b, which
    // ends at 6.
    auto pasted = layers::paste_overlay(in, in[0], "a3", 8, 10);
    ASSERT_TRUE(pasted);
    const Overlay& paste = clips::by_id(pasted->first, "a3");
    EXPECT_EQ(paste.start, 6);  // moved earlier, never cut short
    EXPECT_EQ(paste.end, 10);
    EXPECT_EQ(paste.lane, 0u);  // its own lane is free from 6 s
    EXPECT_EQ(paste.group(), "group-0000beef");
    EXPECT_FALSE(layers::paste_overlay(in, in[0], "a3", 8, 0));
}

TEST(RemoveOverlay, DissolvesAGroupOfOneAndCompacts) {
    Layers in = {clips::layer("a", 0, 0, 4), clips::layer("b", 1, 0, 4), clips::layer("c", 2, 0, 4)};
    // Removing b leaves c alone in the group, so c loses the key, and it drops from lane 2 to the
    // emptied lane 1.
    in.edit(1).extra["group"] = "group-00000001";
    in.edit(2).extra["group"] = "group-00000001";
    const Layers out = layers::remove_overlay(in, "b");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(clips::by_id(out, "c").lane, 1u);
    EXPECT_FALSE(clips::by_id(out, "c").extra.contains("group"));
    EXPECT_EQ(layers::remove_overlay(in, "zz"), in);

    // Opening a lane at 1 pushes up whatever lies on lane 1 or above. The new lane stays empty for
    // the caller to fill, with no closing up.
    const Layers opened = layers::with_lane_at(in, 1);
    EXPECT_EQ(clips::by_id(opened, "a").lane, 0u);
    EXPECT_EQ(clips::by_id(opened, "b").lane, 2u);
    EXPECT_EQ(clips::by_id(opened, "c").lane, 3u);
}
