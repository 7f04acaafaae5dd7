/*
 * Follows a clip's filter and deflicker settings from project JSON to the look drawn on a layer.
 * The first tests feed JSON to the readers filter_of, active_filter and deflicker_of, and
 * brightness levels to stops_at, and compare the results with values worked out by hand. The later
 * ones run plan_frame on fake media and frame_pass on a small lookup, then read the LUT and the
 * exposure correction back from the LayerLook. Tables are shared by pointer, and comparing that
 * pointer proves which one was picked; no pixels are drawn.
 */
#include "kavro_core/effects.h"
#include "kavro_render/colour/adjust.h"
#include "kavro_render/colour/deflicker.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/plan/planner.h"
#include "plan_fixture.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kavro_render::colour {
namespace {

namespace json = kavro_core::json;

using test::jo;

// A table of two steps a side holds eight RGB corners, red changing fastest, and each entry equals
// its own grid position: the second is (1, 0, 0), the third (0, 1, 0). It therefore changes no
// colour. The tests here rely only on its pointer, not on its values.
std::shared_ptr<const lut::Lut> identity_lut() {
    lut::Lut l;
    l.table3 = lut::LutTable{2, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}};
    return std::make_shared<const lut::Lut>(std::move(l));
}

TEST(FilterOf, ReadsValidFiltersAndDropsBadOnes) {
    struct Case {
        const char* json;
        std::optional<filter::ClipFilter> want;
    };
    // Strength is clamped to 0..100 and rounded to a whole number: 150 gives 100, -5 gives 0 and
    // 49.5 gives 50. A missing strength or one written as text drops the whole filter instead of
    // falling back to a default. An own: id needs twelve lowercase hex digits, so the cases with
    // eleven, thirteen and capital letters fail.
    const Case cases[] = {
        {R"({"filter": {"id": "kavro:warm", "strength": 150}})", filter::ClipFilter{"kavro:warm", {}, 100, false}},
        {R"({"filter": {"id": "kavro:warm", "strength": -5}})", filter::ClipFilter{"kavro:warm", {}, 0, false}},
        {R"({"filter": {"id": "kavro:warm", "strength": 49.5}})", filter::ClipFilter{"kavro:warm", {}, 50, false}},
        {R"({"filter": {"id": "kavro:warm", "strength": "60"}})", std::nullopt},
        {R"({"filter": {"id": "kavro:warm"}})", std::nullopt},
        {R"({"filter": "kavro:warm"})", std::nullopt},
        {R"({"filter": {"id": "own:0123456789AB", "strength": 60}})", std::nullopt},
        {R"({"filter": {"id": "own:0123456789a", "strength": 60}})", std::nullopt},
        {R"({"filter": {"id": "own:0123456789abc", "strength": 60}})", std::nullopt},
        {R"({"filter": {"id": "kavro:Warm", "strength": 60}})", std::nullopt},
        {R"({"filter": {"id": "kavro:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "strength": 60}})", std::nullopt},
        {R"({"filter": {"id": "kavro:", "strength": 60}})", std::nullopt},
        {R"({"filter": {"id": "lut:warm", "strength": 60}})", std::nullopt},
        // Names count only for imported LUTs; "skin" only as JSON true.
        {R"({"filter": {"id": "own:0123456789ab", "strength": 60, "name": "  Teal\u0007 and orange ", "skin": true}})",
         filter::ClipFilter{"own:0123456789ab", "Teal and orange", 60, true}},
        {R"({"filter": {"id": "own:0123456789ab", "strength": 60, "name": "   "}})",
         filter::ClipFilter{"own:0123456789ab", {}, 60, false}},
        {R"({"filter": {"id": "kavro:warm", "strength": 60, "name": "Warm", "skin": "true"}})",
         filter::ClipFilter{"kavro:warm", {}, 60, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(filter::filter_of(jo(c.json)), c.want);
    }
    // Eighty characters after the qm: prefix is the longest accepted id; one more is refused.
    const std::string qm80 = "qm:" + std::string(80, 'a');
    EXPECT_TRUE(filter::filter_id_ok(qm80));
    EXPECT_FALSE(filter::filter_id_ok(qm80 + "a"));
}

TEST(FilterOf, LongNamesKeep120CharactersWithoutSplittingOne) {
    // The limit counts characters, not bytes. é takes two bytes in UTF-8, so the kept name is 121
    // bytes long, and a cut after 120 bytes would leave half of é behind, which is not valid text.
    const std::string name = std::string(119, 'x') + "\xC3\xA9" + "tail";  // é is the 120th character
    json::Object item = jo(R"({"filter": {"id": "own:0123456789ab", "strength": 10}})");
    item["filter"].get_object()["name"] = name;
    const auto f = filter::filter_of(item);
    ASSERT_TRUE(f && f->name);
    EXPECT_EQ(*f->name, std::string(119, 'x') + "\xC3\xA9");
}

TEST(ActiveFilter, ResolvesLutFiltersThroughTheLookup) {
    const auto table = identity_lut();
    std::vector<std::string> asked;
    // The lookup notes each id it is asked for, so the test can tell a filter that was refused
    // before the lookup from one whose table was not found. It returns null for the id made of
    // zeros to play a host without that LUT.
    const filter::LutLookup lookup = [&](std::string_view id) -> std::shared_ptr<const lut::Lut> {
        asked.emplace_back(id);
        return id == "own:000000000000" ? nullptr : table;
    };
    const auto on =
        filter::active_filter(jo(R"({"filter": {"id": "kavro:warm", "strength": 40, "skin": true}})"), lookup);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->key, "kavro:warm");
    EXPECT_EQ(on->lut, table);
    // The stored strength is a percentage, the amount a share: 40 / 100 = 0.4.
    EXPECT_DOUBLE_EQ(on->amount, 0.4);
    EXPECT_TRUE(on->skin);

    // None at strength 0, for an engine filter (never asked) or a LUT the host lacks.
    asked.clear();
    for (const char* text :
         {R"({"filter": {"id": "kavro:warm", "strength": 0}})", R"({"filter": {"id": "qm:film", "strength": 80}})",
          R"({"filter": {"id": "own:000000000000", "strength": 80}})", R"({})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(filter::active_filter(jo(text), lookup), std::nullopt);
    }
    // Four clips went in and one question came out: strength 0, the qm: id and the clip with no
    // filter were settled before the lookup. The strength 0 case uses an id the lookup would have
    // found, so its empty result comes from the strength alone.
    EXPECT_EQ(asked, std::vector<std::string>{"own:000000000000"});
}

TEST(DeflickerOf, ReadsLevelsAndSettings) {
    struct Case {
        const char* json;
        std::optional<deflicker::DeflickerData> want;
    };
    // Entries that are not numbers or are below zero are dropped from the levels, and at least two
    // must remain: [0.5, "x"] leaves one and gives nothing. The frame rate must be present and
    // above 0, and 121 is already too high. Strength is rounded and clamped as for filters, but
    // here a missing one reads as 0 and keeps the data. A negative t0 becomes 0.
    const Case cases[] = {
        {R"({"deflicker": {"levels": [0.5, "x", -1, 0.6], "fps": 30, "strength": 49.5, "t0": -3}})",
         deflicker::DeflickerData{{0.5, 0.6}, 50, 30, 0}},
        {R"({"deflicker": {"levels": [0.5, 0.6], "fps": 24, "strength": 150, "t0": 1.5}})",
         deflicker::DeflickerData{{0.5, 0.6}, 100, 24, 1.5}},
        {R"({"deflicker": {"levels": [0.5, 0.6], "fps": 24}})", deflicker::DeflickerData{{0.5, 0.6}, 0, 24, 0}},
        {R"({"deflicker": {"levels": [0.5, "x"], "fps": 30}})", std::nullopt},
        {R"({"deflicker": {"levels": [0.5, 0.6], "fps": 0}})", std::nullopt},
        {R"({"deflicker": {"levels": [0.5, 0.6], "fps": 121}})", std::nullopt},
        {R"({"deflicker": {"levels": [0.5, 0.6]}})", std::nullopt},
        {R"({"deflicker": {"levels": {}, "fps": 30}})", std::nullopt},
        {R"({"deflicker": []})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(deflicker::deflicker_of(jo(c.json)), c.want);
    }
}

TEST(DeflickerStops, AgainstTheWindowAverage) {
    // Level 2 at frame 1 of [1, 2, 1] with a one-frame window: average 4/3.
    const double up = std::log2((4.0 / 3) / 2);
    struct Case {
        std::vector<double> levels;
        double strength, fps, t0, t, want;
    };
    // The correction is log2(window average / level), scaled by strength and held within one stop.
    // In the first case time 1 s at 2 fps is frame 2; its window 1, 4, 1 averages 2, and log2(2 /
    // 4) = -1. In the second the average is 0.75, and log2(0.75 / 0.25) is about 1.58, so the
    // clamp gives 1. At either end the window holds just two frames: 2 and 1 average 1.5, and 1.5
    // / 2 = 0.75.
    const Case cases[] = {
        {{1, 1, 4, 1, 1, 1, 1}, 100, 2, 0, 1.0, -1},       // twice its window's average: one stop darker
        {{1, 1, 0.25, 1, 1}, 100, 2, 0, 1.0, 1},           // a dark frame is brightened, clamped at 1 stop
        {{1, 2, 1}, 100, 2, 0, 0.5, up},                   // window of one frame either side
        {{1, 2, 1}, 50, 2, 0, 0.5, up / 2},                // half strength
        {{1, 2, 1}, 0, 2, 0, 0.5, 0},                      // strength 0
        {{1, 0.00005, 1}, 100, 2, 0, 0.5, 0},              // a level too dark to measure
        {{2, 1, 1, 1}, 100, 2, 10, 0.0, std::log2(0.75)},  // before t0: the first frame, its window cut short
        {{1, 1, 1, 2}, 100, 2, 0, 99.0, std::log2(0.75)},  // after the end: the last frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " strength " << c.strength);
        EXPECT_NEAR(deflicker::stops_at({c.levels, c.strength, c.fps, c.t0}, c.t), c.want, 1e-12);
    }
    // At 30 fps the window reaches 15 frames either side.
    std::vector<double> levels(40, 1.0);
    levels[0] = 0.5;
    const deflicker::DeflickerData d{levels, 100, 30, 0};
    // The window of frame 15 is frames 0 to 30: thirty levels of 1 and one of 0.5, which is 30.5
    // over 31 frames. Testing frames 15 and 16 together pins the reach exactly, as a window one
    // frame wider or narrower would fail one of the two.
    EXPECT_NEAR(deflicker::stops_at(d, 15.0 / 30), std::log2(30.5 / 31), 1e-12);  // frame 15 sees frame 0
    EXPECT_NEAR(deflicker::stops_at(d, 16.0 / 30), 0, 1e-12);  // frame 16 no longer does; its window is flat
}

}  // namespace
}  // namespace kavro_render::colour

namespace kavro_render::plan {
namespace {

using test::cut;
using test::overlay;
using test::visual;

// Written without outer braces so that tests can join it to other keys of an item. At media time 1
// s it asks for -1 stop: frame 2 has level 4 and its window averages 2.
constexpr const char* FLICKER = R"("deflicker": {"levels": [1, 1, 4, 1, 1], "fps": 2, "strength": 100})";

TEST(LayerLooks, ACutsFilterAndDeflickerReachItsLayer) {
    test::FakeMedia media;
    media.add("v1", "/m/v1.mp4", Pair{1920, 1080});
    const auto table = colour::identity_lut();
    media.luts["kavro:warm"] = table;
    struct Case {
        std::string keys;
        bool lut;
        float exposure;  // the look pass's exposure value, or NaN for no look
    };
    // NaN marks the cases where no look is expected, since 0 is a real expected exposure for a
    // filter without deflicker. It equals nothing, itself included, so the loop has to test it
    // with std::isnan.
    const float none = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {R"({})", false, none},
        {R"({"filter": {"id": "kavro:warm", "strength": 50}})", true, 0},
        {R"({"filter": {"id": "kavro:cold", "strength": 50}})", false, none},  // the host has no such LUT
        {std::string("{") + FLICKER + "}", false, -1},                         // a neutral look made for it
        // Added to the clip's own exposure (10 of 50 = 0.2).
        {std::string(R"({"adjust": {"exposure": 10}, )") + FLICKER + "}", false, 0.2f - 1},
        {std::string(R"({"filter": {"id": "kavro:warm", "strength": 50}, )") + FLICKER + "}", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        test::Project p;
        p.duration = 4;
        // Frame 30 at 30 fps is media time 1 s: analysed frame 2, twice its neighbours' light.
        p.items = {cut(0, 4, visual("v1", "video"), c.keys)};
        const FramePlan plan = plan_frame(p.doc(), media, 30, 64, 36, 30);
        ASSERT_EQ(plan.layers.size(), 1u);
        const Layer& l = plan.layers[0];
        if (std::isnan(c.exposure)) {
            EXPECT_EQ(l.look, std::nullopt);
            // The checks below read through l.look, which is empty in these cases.
            continue;
        }
        ASSERT_TRUE(l.look);
        // In the case with both sources the slider's 0.2 and the deflicker's -1 stop add up to
        // -0.8, so neither replaces the other.
        EXPECT_NEAR(l.look->params[*colour::adjust::index("exposure")], c.exposure, 1e-6);
        EXPECT_EQ(l.look->lut.has_value(), c.lut);
        if (c.lut) {
            EXPECT_EQ(l.look->lut->lut, table);
            EXPECT_DOUBLE_EQ(l.look->lut->amount, 0.5);
        }
    }
}

TEST(LayerLooks, DeflickerFollowsTheMediaTimeAndSkipsStills) {
    test::FakeMedia media;
    media.add("v1", "/m/v1.mp4", Pair{1920, 1080});
    media.add("p1", "/m/p1.png", Pair{1920, 1080});
    test::Project p;
    p.duration = 4;
    // The overlay starts at 1 s with 0.5 s of offset into its media: at 1.5 s it shows media time 1 s.
    const std::string keys = std::string("{") + FLICKER + "}";
    auto moving = overlay("o1", 1, 1, 4, visual("v1", "video"), keys);
    moving.video_offset = 0.5;
    p.overlays = {moving, overlay("o2", 2, 0, 4, visual("p1", "image"), keys)};
    // Frame 45 at 30 fps is 1.5 s on the timeline, and 1.5 - 1 + 0.5 = 1 s in the media, the
    // bright frame. Using timeline time instead would pick another analysed frame and miss the -1.
    // The image carries the same keys but gets no look.
    const FramePlan at = plan_frame(p.doc(), media, 45, 64, 36, 30);
    ASSERT_EQ(at.layers.size(), 2u);
    ASSERT_TRUE(at.layers[0].look);
    EXPECT_FLOAT_EQ(at.layers[0].look->params[*colour::adjust::index("exposure")], -1);
    EXPECT_EQ(at.layers[1].look, std::nullopt);
    // A flat stretch of the analysis (media time 2 s, frame 4's window 3..4) corrects nothing.
    const FramePlan later = plan_frame(p.doc(), media, 75, 64, 36, 30);
    ASSERT_EQ(later.layers.size(), 2u);
    // A correction of 0 yields no look at all, not a neutral one.
    EXPECT_EQ(later.layers[0].look, std::nullopt);
}

TEST(FramePass, AFilterLayerBecomesALutPass) {
    const auto table = colour::identity_lut();
    const LutLookup luts = [&](std::string_view id) -> std::shared_ptr<const colour::lut::Lut> {
        return id == "own:0123456789ab" ? table : nullptr;
    };
    kavro_core::effects::EffectClip c;
    c.id = "f1";
    c.effect = "filter";
    c.end = 5;
    c.kind = kavro_core::effects::LayerKind::Filter;
    c.extra =
        json::parse(R"({"filter": {"id": "own:0123456789ab", "strength": 70, "skin": true}})").value().get_object();
    const auto pass = frame_pass(c, 10, 30, luts);
    ASSERT_TRUE(pass);
    // The pass can hold other kinds than a look; std::get throws if it does, which fails the test.
    const auto& look = std::get<LayerLook>(*pass);
    EXPECT_EQ(look.params, colour::adjust::Params{});
    ASSERT_TRUE(look.lut);
    EXPECT_EQ(look.lut->key, "own:0123456789ab");
    EXPECT_DOUBLE_EQ(look.lut->amount, 0.7);
    EXPECT_TRUE(look.lut->skin);
    EXPECT_EQ(look.grade, std::nullopt);

    // This id is well formed and the strength is above 0, so the null answer from the lookup is
    // what removes the pass.
    c.extra = json::parse(R"({"filter": {"id": "own:ffffffffffff", "strength": 70}})").value().get_object();
    EXPECT_EQ(frame_pass(c, 10, 30, luts), std::nullopt);  // its LUT file is not there
}

}  // namespace
}  // namespace kavro_render::plan
