/*
 * Checks two ways one video stands in for another: several layers merged into one layer with
 * switchable angles, and reversed or upscaled copies that remember their source. The multicam
 * tests build on one three-angle layer, whose angle record sits in the layer's extra data and is
 * read back through multicam_of. Switching takes that record and moves the file offset by the
 * difference in shifts. The copy tests follow the links stored in a visual, then check the offset
 * arithmetic used when a visual is swapped for its reversed copy.
 */
#include "kavro_core/edits/multicam.h"
#include "kavro_core/edits/reverse.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_core;
using kavro_test::object;
namespace clips = kavro_core::test_clips;
using overlays::Overlay;
namespace mc = edits::multicam;

namespace {

// Each layer lasts 6 s. The default offset of 10 s leaves room to shift back in the file, but not
// by more than 10 s, which the refusal of a -12 s shift relies on.
Overlay cam(std::string id, std::uint64_t lane, double start, double offset = 10) {
    Overlay o = clips::layer(id, lane, start, start + 6, "");
    o.visual = model::Visual{"vis-" + id, "video", {}};
    o.video_offset = offset;
    return o;
}

kavro_core::lists::List<Overlay> made() {
    // Shifts are keyed by visual id, not layer id. "vis-b" has no entry and so gets shift 0.
    auto out = mc::make_multicam({cam("a", 1, 0), cam("b", 0, 0), cam("c", 2, 1)}, {"a", "b", "c"},
                                 {{"vis-a", 2.5}, {"vis-c", 1.23456}}, "mc-1");
    // A helper that returns a value cannot use ASSERT, so a failure is recorded here and an empty
    // list is handed back.
    EXPECT_TRUE(out);
    return out.value_or(kavro_core::lists::List<Overlay>{});
}

}  // namespace

TEST(Multicam, MadeFromTheEarliestLowestLayer) {
    const kavro_core::lists::List<Overlay> list = made();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "b");  // same start as "a", lower lane
    auto m = mc::multicam_of(list[0].extra);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, "mc-1");
    // The shown layer comes first and the others keep the order they were picked in: b, a, c. The
    // shift 1.23456 is stored to the millisecond as 1.235.
    ASSERT_EQ(m->angles.size(), 3u);
    EXPECT_EQ(m->angles[0].shift, 0);
    EXPECT_EQ(m->angles[1].shift, 2.5);
    EXPECT_EQ(m->angles[2].shift, 1.235);

    // Refused in turn: a single layer, a still picture among the layers, a layer that is already a
    // multicam, and ten layers.
    EXPECT_FALSE(mc::make_multicam({cam("a", 0, 0)}, {"a"}, {}, "x"));
    Overlay picture = cam("p", 1, 0);
    picture.visual.kind = "image";
    EXPECT_FALSE(mc::make_multicam({cam("a", 0, 0), picture}, {"a", "p"}, {}, "x"));
    EXPECT_FALSE(mc::make_multicam({list[0], cam("z", 1, 0)}, {"b", "z"}, {}, "x"));
    kavro_core::lists::List<Overlay> ten;
    std::vector<std::string> ids;
    for (int k = 0; k < 10; ++k) {
        ten.push_back(cam("l" + std::to_string(k), k, 0));
        ids.push_back("l" + std::to_string(k));
    }
    EXPECT_FALSE(mc::make_multicam(ten, ids, {}, "x"));
}

TEST(Multicam, SwitchingMovesTheOffsetToTheSameMoment) {
    const kavro_core::lists::List<Overlay> list = made();
    // With no time given the whole layer switches and keeps its id. The offset becomes 10 + 2.5 -
    // 0 = 12.5, and going back subtracts the same 2.5.
    auto to_a = mc::switch_angle(list, "b", 1, std::nullopt, "b2", 30);
    ASSERT_TRUE(to_a);
    EXPECT_EQ(to_a->second, "b");
    EXPECT_EQ(to_a->first[0].video_offset, 12.5);
    EXPECT_EQ(to_a->first[0].visual.id, "vis-a");
    auto back = mc::switch_angle(to_a->first, "b", 0, std::nullopt, "b2", 30);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first[0].video_offset, 10);

    // A time inside the layer splits it there. The first part still shows the old angle, and the
    // second takes the new id and the new angle.
    auto later = mc::switch_angle(list, "b", 1, 3, "b2", 30);
    ASSERT_TRUE(later);
    ASSERT_EQ(later->first.size(), 2u);
    EXPECT_EQ(later->second, "b2");
    EXPECT_EQ(later->first[0].visual.id, "vis-b");
    EXPECT_EQ(later->first[1].video_offset, 15.5);  // 3 s on, plus the shift

    EXPECT_FALSE(mc::switch_angle(list, "b", 0, std::nullopt, "b2", 30));  // shown already
    EXPECT_FALSE(mc::switch_angle(list, "b", 5, std::nullopt, "b2", 30));
    EXPECT_FALSE(mc::switch_angle(list, "b", 1, 0.01, "b2", 30));  // rounds to the start: the split is refused
    // Time 0 itself is accepted, unlike a time that merely rounds to it.
    EXPECT_TRUE(mc::switch_angle(list, "b", 1, 0, "b2", 30));

    // A shift of -12 would put the offset at 10 - 12 = -2, before the file begins, so the switch
    // is refused.
    mc::Multicam behind = *mc::multicam_of(list[0].extra);
    behind.angles[1].shift = -12;
    Overlay early = list[0];
    json::set(early.extra, "multicam", mc::write_multicam(behind));
    EXPECT_FALSE(mc::switch_angle({early}, "b", 1, std::nullopt, "b2", 30));
}

TEST(Multicam, MalformedRecordsReadAsNone) {
    const json::Object good = mc::write_multicam(*mc::multicam_of(made()[0].extra));
    struct Case {
        const char* name;
        std::function<void(json::Object&)> spoil;
    };
    // Each case breaks one thing in a copy of a valid record, so a refusal can be traced to that
    // one change.
    const Case cases[] = {
        {"ten angles",
         [](json::Object& o) {
             // The added angles are copies of a valid one, which leaves the count as the only
             // thing wrong.
             auto& a = o["angles"].as_array();
             while (a.size() < 10) a.push_back(a[0]);
         }},
        {"half an angle", [](json::Object& o) { o["angle"] = 1.5; }},
        {"a picture angle",
         [](json::Object& o) { o["angles"].as_array()[1].as_object()["visual"].as_object()["kind"] = "image"; }},
        {"an angle past the list", [](json::Object& o) { o["angle"] = 3; }},
        {"no id", [](json::Object& o) { o.erase("id"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json::Object spoiled = good;
        c.spoil(spoiled);
        EXPECT_FALSE(mc::multicam_of(json::Kept{{"multicam", spoiled}}));
    }
    // The unspoiled record must still read, or the refusals above would prove nothing.
    EXPECT_TRUE(mc::multicam_of(json::Kept{{"multicam", good}}));
}

TEST(ReverseAndUpscale, MadeVisualsLinkToTheUntouchedOriginal) {
    model::Visual footage{"v1", "video", object(R"({"vision": {}, "hash": "h", "clip": 1, "width": 640})")};
    // The copy keeps the width but drops vision, hash and clip from its own data. The whole
    // original, with its id and kind, is kept under reverseOf so that it can be restored.
    const model::Visual reversed = edits::reverse::reversed_visual(footage, "v2", "media/rev.mp4", 12.0);
    EXPECT_EQ(
        json::to_text(reversed.extra),
        R"({"width":640,"source":"local","localPath":"media/rev.mp4","durationSeconds":12,"reverseOf":{"id":"v1","kind":"video","vision":{},"hash":"h","clip":1,"width":640}})");
    EXPECT_EQ(edits::reverse::reversed_visual(reversed, "v3", "media/rev2.mp4", 12.5).extra.at("reverseOf"),
              reversed.extra.at("reverseOf"));  // never a chain

    // For a reversed copy the target is the stored original, equal to the footage in every field,
    // with the flag set. A picture or an absent visual has no target.
    auto target = edits::reverse::reverse_target(reversed);
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->first);
    EXPECT_EQ(target->second, footage);
    EXPECT_FALSE(edits::reverse::reverse_target(model::Visual{"p", "image", {}}));
    EXPECT_FALSE(edits::reverse::reverse_target(std::nullopt));

    struct Case {
        double strength;
        const char* want;
    };
    // Strength is held to 0 to 100 and rounded to a whole number, so 250 gives 100 and 37.5 gives
    // 38. NaN has no place in that range and is written as null.
    for (const Case& c : {Case{250, "100"}, Case{-3, "0"}, Case{37.5, "38"}, Case{NAN, "null"}}) {
        SCOPED_TRACE(c.strength);
        const model::Visual up =
            edits::upscale::upscaled_visual(reversed, "u", "media/up.mp4", 3840, 2160, 12, c.strength);
        EXPECT_EQ(json::to_text(up.extra.at("upscaleStrength")), c.want);
        EXPECT_TRUE(up.extra.contains("reverseOf"));  // the two links are independent
        EXPECT_EQ(json::num_of(up.extra, "width"), 3840);
    }
    // A strength value on plain footage, with no link to a source, does not make it an upscaled
    // visual.
    model::Visual loose = footage;
    loose.extra["upscaleStrength"] = 50;
    EXPECT_FALSE(edits::upscale::upscale_strength(loose));
}

// A made copy stands for every visual it was made from, nearest first, each once.
TEST(ReverseAndUpscale, MadeFromIdsFollowEveryLink) {
    const model::Visual footage{"v1", "video", {}};
    const model::Visual reversed = edits::reverse::reversed_visual(footage, "v2", "media/rev.mp4", 12.0);
    const model::Visual up = edits::upscale::upscaled_visual(reversed, "u", "media/up.mp4", 3840, 2160, 12, 50);
    // Upscaling an upscaled visual links to the first one's source, so "u" is absent from the ids
    // expected below.
    const model::Visual up_again = edits::upscale::upscaled_visual(up, "u2", "media/up2.mp4", 3840, 2160, 12, 50);
    struct Case {
        const model::Visual* visual;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {&footage, {}},
        {&reversed, {"v1"}},
        {&up, {"v2", "v1"}},
        {&up_again, {"v2", "v1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visual->id);
        EXPECT_EQ(edits::made_from_ids(*c.visual), c.ids);
    }
}

TEST(ReverseAndUpscale, SwapMirrorsTheOffsetOverTheUsedFootage) {
    // (file length, offset, start, end, speed) → offset in the reversed copy, and back again where it fits.
    struct Case {
        double length, offset, start, end, speed, mirrored;
    };
    // Mirrored offset = length - offset - (end - start) * speed. The first case gives 20 - 1 - 3 *
    // 2 = 13. The second gives 6 - 1 - 6 = -1, held at 0. The third gives 5.9996, rounded to 6.
    const Case cases[] = {{20, 1, 2, 5, 2, 13}, {6, 1, 2, 5, 2, 0}, {10, 0.0004, 0, 4, 1, 6}, {3, 0, 0, 4, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        model::Item cut;
        cut.start = c.start;
        cut.end = c.end;
        auto& shot = cut.edit_shot();
        shot.video_offset = c.offset;
        shot.visual = model::Visual{"fwd", "video", {}};
        if (c.speed != 1) cut.extra = object(R"({"speed": 2})");
        // The swap may change only the shot, so the times and extra data are compared with this
        // copy.
        const model::Item before = cut;
        edits::reverse::swap_visual(cut, model::Visual{"rev", "video", {}}, c.length);
        EXPECT_NEAR(cut.shot().video_offset, c.mirrored, 1e-9);
        EXPECT_EQ(cut.shot().visual->id, "rev");
        EXPECT_EQ(cut.start, before.start);
        EXPECT_EQ(cut.end, before.end);
        EXPECT_EQ(cut.extra, before.extra);
    }
    // Played forwards again from the 20-second copy: the first offset comes back.
    EXPECT_EQ(edits::reverse::mirrored_offset(20, 13, 6), 1);

    // Layers follow the same rule: 6 s used from offset 1 in a 20 s file gives 20 - 1 - 6 = 13.
    Overlay layer = cam("a", 0, 0, 1);
    edits::reverse::swap_visual(layer, model::Visual{"rev", "video", {}}, 20);
    EXPECT_EQ(layer.video_offset, 13);
    EXPECT_EQ(layer.visual.id, "rev");
}
