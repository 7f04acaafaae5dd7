/*
 * Pins down two ways of reading effect clips. Cleaning takes any stored JSON, repairs or drops
 * what does not fit, counts the drops and gives each kept clip a lane; strict reading takes values
 * as they stand and stops at the first fault with an exact message. Writing joins the two, since a
 * cleaned list must survive being written and read strictly. The smaller tests cover the rules
 * both lean on: effect id forms, lane search, the default mask, key order and equality.
 */
#include "kavro_core/effects.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kavro_core;
using effects::EffectClip;
using effects::LayerKind;
using kavro_test::keys_of;
using kavro_test::parsed;

namespace {

// Cleaning takes a pointer, so the parsed value needs a name here. This helper therefore always
// passes a value; the case of no value at all is tested with nullptr directly.
effects::SanitizedEffects clean(std::string_view effects_text, double duration = 60) {
    json::Value v = parsed(effects_text);
    return effects::sanitize_effects(&v, duration);
}

// One stored element that cleaning keeps, with `more` spliced in after the required keys.
std::string element(std::string_view id, double start, double end, std::string_view more = "") {
    // The doubled braces are literal braces to fmt. The id goes in without JSON escaping, so a
    // quote or backslash in it would break the text, and `more` must be complete members without a
    // leading comma.
    return fmt::format(R"({{"id":"{}","start":{},"end":{},"effect":"blur"{}{}}})", id, start, end,
                       more.empty() ? "" : ",", more);
}

// Intensity 70, speed 100 and "all" are the values cleaning also falls back to. kind and off are
// left at their initial values, which the writer omits.
EffectClip sample_clip() {
    EffectClip c;
    c.id = "fx1";
    c.lane = 1;
    c.start = 0;
    c.end = 2.5;
    c.effect = "blur";
    c.intensity = 70;
    c.speed = 100;
    c.apply_to = "all";
    return c;
}

}  // namespace

// ---- Cleaning ---------------------------------------------------------------------------------

TEST(SanitizeEffects, StoredValueThatIsNotAListCountsAsOneDrop) {
    // No stored value at all is not a fault and counts no drop, unlike a stored JSON null, which
    // counts one.
    EXPECT_EQ(effects::sanitize_effects(nullptr, 60), effects::SanitizedEffects{});
    struct Case {
        const char* stored;
        std::uint64_t dropped;
    };
    for (const Case& c : {Case{"null", 1}, Case{"{}", 1}, Case{R"("fx")", 1}, Case{"3", 1}, Case{"[]", 0}}) {
        SCOPED_TRACE(c.stored);
        effects::SanitizedEffects out = clean(c.stored);
        EXPECT_TRUE(out.clips.empty());
        EXPECT_EQ(out.dropped, c.dropped);
    }
}

TEST(SanitizeEffects, LooksAtTwoHundredAndKeepsOneHundred) {
    std::string list = "[";
    // Each element lasts 0.5 s and starts 1 s after the one before, so none overlap and ids are
    // unique. Only the limits on count can drop anything.
    for (int i = 0; i < 250; ++i) list += (i ? "," : "") + element(fmt::format("e{}", i), i, i + 0.5);
    list += "]";
    // With the default duration of 60 the elements from e60 on would start at or after the end and
    // be dropped, leaving 60 and hiding the limit of 100.
    effects::SanitizedEffects out = clean(list, 1000);
    ASSERT_EQ(out.clips.size(), 100u);
    EXPECT_EQ(out.dropped, 150u) << "elements 101 to 200 are dropped, later ones are left out unread: all counted";
    for (std::size_t i = 0; i < out.clips.size(); ++i) EXPECT_EQ(out.clips[i].id, fmt::format("e{}", i));
}

TEST(SanitizeEffects, KeepsOrDropsOneElement) {
    struct Case {
        std::string element;
        bool kept;
    };
    const std::string id64(64, 'a');
    // An id has 1 to 64 letters, digits, underscores or hyphens. Only the exact texts "adjust" and
    // "filter" make a layer; with another kind the element is judged as a plain effect, so
    // "Adjust" with a valid effect stays. A filter layer also needs an object under filter. A clip
    // must start at 0 or later and before the duration, and last at least 0.1 s: 59.5 to 61 stays
    // in 60 s because 0.5 s remains.
    const Case cases[] = {
        {"3", false},
        {"null", false},
        {element("A_b-9", 0, 1), true},
        {element(id64, 0, 1), true},
        {element(id64 + "a", 0, 1), false},
        {element("", 0, 1), false},
        {element("a b", 0, 1), false},
        {element("a.b", 0, 1), false},
        {R"({"id":7,"start":0,"end":1,"effect":"blur"})", false},
        // the effect: a plain effect needs a well-formed id, layers do not look at it
        {R"({"id":"a","start":0,"end":1,"effect":"Blur"})", false},
        {R"({"id":"a","start":0,"end":1})", false},
        {R"({"id":"a","start":0,"end":1,"kind":"adjust","effect":"NOT OK"})", true},
        {R"({"id":"a","start":0,"end":1,"kind":"adjust"})", true},
        {R"({"id":"a","start":0,"end":1,"kind":"filter"})", false},
        {R"({"id":"a","start":0,"end":1,"kind":"filter","filter":"lut"})", false},
        {R"({"id":"a","start":0,"end":1,"kind":"filter","filter":{}})", true},
        {R"({"id":"a","start":0,"end":1,"kind":"Adjust","effect":"NOT OK"})", false},
        {R"({"id":"a","start":0,"end":1,"kind":"Adjust","effect":"blur"})", true},
        {R"({"id":"a","start":0,"end":1,"kind":7,"effect":"blur"})", true},
        // times
        {R"({"id":"a","end":1,"effect":"blur"})", false},
        {R"({"id":"a","start":"0","end":1,"effect":"blur"})", false},
        {R"({"id":"a","start":0,"end":null,"effect":"blur"})", false},
        {element("a", -0.1, 1), false},
        {element("a", 0, 0.0999), false},
        {element("a", 1, 1.1), true},
        {element("a", 60, 61), false},
        {element("a", 59.5, 61), true},
        // the mask must be an object when present
        {element("a", 0, 1, R"("mask":null)"), false},
        {element("a", 0, 1, R"("mask":"rect")"), false},
        {element("a", 0, 1, R"("mask":{})"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // With one element in the list, exactly one of the two counts must be 1, so a clip that
        // vanished without being counted would fail here.
        effects::SanitizedEffects out = clean("[" + c.element + "]", 60);
        EXPECT_EQ(out.clips.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(out.dropped, c.kept ? 0u : 1u);
    }
}

TEST(SanitizeEffects, LayersTakeTheirKindAsEffect) {
    effects::SanitizedEffects out = clean(R"([
        {"id":"a","start":0,"end":1,"kind":"adjust","effect":"NOT OK"},
        {"id":"b","start":0,"end":1,"kind":"filter","effect":"blur","filter":{"lut":"x"}},
        {"id":"c","start":0,"end":1,"kind":"Adjust","effect":"glow"}])");
    // The layer's kind replaces the stored effect, even a valid one such as "blur". The third
    // element is no layer, because kinds are compared with case, so it keeps "glow" and has no
    // kind.
    ASSERT_EQ(out.clips.size(), 3u);
    EXPECT_EQ(out.clips[0].effect, "adjust");
    EXPECT_EQ(out.clips[0].kind, LayerKind::Adjust);
    EXPECT_EQ(out.clips[1].effect, "filter");
    EXPECT_EQ(out.clips[1].kind, LayerKind::Filter);
    EXPECT_EQ(out.clips[2].effect, "glow");
    EXPECT_EQ(out.clips[2].kind, std::nullopt);
}

TEST(SanitizeEffects, EarlierElementWinsTheId) {
    effects::SanitizedEffects out =
        clean("[" + element("fx", 0, 1) + "," + element("fx", 2, 3) + "," + element("FX", 4, 5) + "]");
    // Ids are compared with case, so "FX" is a different clip. The second "fx" is dropped although
    // its times are free; it is not renamed.
    ASSERT_EQ(out.clips.size(), 2u);
    EXPECT_EQ(out.dropped, 1u);
    EXPECT_EQ(out.clips[0].id, "fx");
    EXPECT_EQ(out.clips[0].start, 0);
    EXPECT_EQ(out.clips[1].id, "FX");
}

TEST(SanitizeEffects, PlacesClipsOnFreeLanes) {
    effects::SanitizedEffects five =
        clean("[" + element("a", 0, 5) + "," + element("b", 0, 5) + "," + element("c", 0, 5) + "," +
              element("d", 0, 5) + "," + element("e", 0, 5) + "]");
    // There are four lanes, 0 to 3. Five clips over the same time fill them in list order and the
    // fifth has nowhere to go.
    ASSERT_EQ(five.clips.size(), 4u);
    EXPECT_EQ(five.dropped, 1u);
    for (std::uint64_t i = 0; i < 4; ++i) EXPECT_EQ(five.clips[i].lane, i);

    // A wanted lane is used only if it is a number that falls on lanes 0 to 3 and is free.
    // Fractions are cut off, so 3.7 gives 3; the text "3", null, 7 and 1e30 do not lead to a lane
    // and the lowest free one, 0, is taken. Lane 2 is valid but busy, so it also ends at 0.
    struct Case {
        const char* lane;
        std::uint64_t expected;
    };
    // "busy" sits on lane 2 over [0, 5]; the element under test spans [1, 3].
    const Case cases[] = {{"2", 0},   {"3", 3},      {"7", 0},    {"-3", 0},  {"0.9", 0},
                          {"3.7", 3}, {R"("3")", 0}, {"1e30", 0}, {"null", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lane);
        effects::SanitizedEffects out = clean("[" + element("busy", 0, 5, R"("lane":2)") + "," +
                                              element("x", 1, 3, fmt::format(R"("lane":{})", c.lane)) + "]");
        ASSERT_EQ(out.clips.size(), 2u);
        EXPECT_EQ(out.clips[0].lane, 2u);
        EXPECT_EQ(out.clips[1].lane, c.expected);
    }

    // One clip ending at 5 and another starting at 5 do not overlap, so both fit on lane 0.
    effects::SanitizedEffects touching = clean("[" + element("a", 0, 5) + "," + element("b", 5, 8) + "]");
    ASSERT_EQ(touching.clips.size(), 2u);
    EXPECT_EQ(touching.clips[1].lane, 0u);
}

TEST(SanitizeEffects, ClampsToDurationAndRoundsToTheMicrosecond) {
    struct Case {
        double start, end, duration;
        bool kept;
        double clean_start, clean_end;
    };
    // Times are rounded to six decimals: 2.0000004 becomes 2 and 2.0000006 becomes 2.000001. The
    // end is first limited by the duration, so 5 in 4.0000004 gives 4. An infinite duration limits
    // nothing, while NaN drops the clip.
    const Case cases[] = {
        {9.95, 10.05, 10, false, 0, 0},  // 0.1 s stored, 0.05 s left after clamping
        {9.8, 12, 10, true, 9.8, 10},
        {2.0000004, 3, 10, true, 2.0, 3},
        {2.0000006, 3, 10, true, 2.000001, 3},
        {1, 5, 4.0000004, true, 1, 4},
        {1, 1.1, 10, true, 1, 1.1},
        {1, 2, std::numeric_limits<double>::quiet_NaN(), false, 0, 0},
        {1, 2, std::numeric_limits<double>::infinity(), true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("[{}, {}] in {}", c.start, c.end, c.duration));
        effects::SanitizedEffects out = clean("[" + element("a", c.start, c.end) + "]", c.duration);
        ASSERT_EQ(out.clips.size(), c.kept ? 1u : 0u);
        // A dropped clip leaves the list empty, so indexing it below would be out of range.
        if (!c.kept) continue;
        EXPECT_DOUBLE_EQ(out.clips[0].start, c.clean_start);
        EXPECT_DOUBLE_EQ(out.clips[0].end, c.clean_end);
    }
}

TEST(SanitizeEffects, RepairsSettingsInsteadOfDropping) {
    struct Case {
        const char* more;
        double intensity;
        double speed;
        const char* apply_to;
        bool off;
    };
    // Intensity is held to 0 to 100 and speed to 10 to 300, both rounded to whole numbers: 33.5
    // gives 34 and 99.4 gives 99. A value that is not a number falls back to 70 or 100, even the
    // text "70". Only the JSON value true switches a clip off; 1 and "true" do not.
    const Case cases[] = {
        {R"("intensity":150)", 100, 100, "all", false},
        {R"("intensity":-5)", 0, 100, "all", false},
        {R"("intensity":33.5)", 34, 100, "all", false},
        {R"("intensity":"70")", 70, 100, "all", false},
        {R"("intensity":null,"speed":"fast")", 70, 100, "all", false},
        {R"("speed":5)", 70, 10, "all", false},
        {R"("speed":1000)", 70, 300, "all", false},
        {R"("speed":99.4)", 70, 99, "all", false},
        {R"("applyTo":"main")", 70, 100, "main", false},
        {R"("applyTo":"Main")", 70, 100, "all", false},
        {R"("applyTo":"everything")", 70, 100, "all", false},
        {R"("off":true)", 70, 100, "all", true},
        {R"("off":1)", 70, 100, "all", false},
        {R"("off":"true")", 70, 100, "all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.more);
        effects::SanitizedEffects out = clean("[" + element("a", 0, 1, c.more) + "]");
        ASSERT_EQ(out.clips.size(), 1u);
        EXPECT_EQ(out.clips[0].intensity, c.intensity);
        EXPECT_EQ(out.clips[0].speed, c.speed);
        EXPECT_EQ(out.clips[0].apply_to, c.apply_to);
        EXPECT_EQ(out.clips[0].off, c.off);
    }
}

TEST(SanitizeEffects, KeepsOnlyTheListedKeysInStoredOrder) {
    effects::SanitizedEffects out = clean(R"([{"note":"x","params":{},"id":"a","keys":[1],"start":0,"end":1,
        "effect":"qm:2d-warp","lab":true,"qm":{"k":1},"mask":{"shape":"rect"},"adjust":3,"filter":null,"Params":1}])");
    ASSERT_EQ(out.clips.size(), 1u);
    // The stored order is kept, and note, lab and Params are gone. The values are hardly looked
    // at: adjust 3 and filter null pass because this is a plain effect, while a filter layer needs
    // an object there.
    EXPECT_EQ(keys_of(out.clips[0].extra), "params,keys,qm,mask,adjust,filter");
    EXPECT_EQ(out.clips[0].extra.at("qm"), parsed(R"({"k":1})"));
    EXPECT_TRUE(out.clips[0].extra.at("filter").is_null());
}

TEST(SanitizeEffects, CleanedListWritesAndReadsBack) {
    effects::SanitizedEffects out = clean(R"([
        {"id":"a","lane":1,"start":0.5,"end":2,"effect":"blur","intensity":20,"off":true,"params":{"r":2}},
        {"id":"b","start":0,"end":3,"kind":"filter","filter":{"lut":"warm"},"applyTo":"main"}])");
    ASSERT_EQ(out.clips.size(), 2u);
    json::Read<kavro_core::lists::List<EffectClip>> back =
        effects::read_effect_clips(json::Value(effects::write_effect_clips(out.clips)));
    // The strict reader demands the required fields, so this also shows that cleaning fills in
    // those the second element lacks, such as lane, intensity and speed.
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_EQ(*back, out.clips);
}

// ---- Ids and lanes ----------------------------------------------------------------------------

TEST(EffectShape, AcceptsTheThreeIdForms) {
    struct Case {
        std::string id;
        bool ok;
    };
    // A plain id starts with a lowercase letter and goes on with lowercase letters, digits or
    // hyphens, up to 80 characters. After "qm:" the name may start with a digit and has its own
    // limit of 80, not counting the prefix. After "dl:" a lowercase UUID is taken and the same one
    // in capitals is not. Other prefixes fail.
    const Case cases[] = {
        {"blur", true},
        {"glow-2", true},
        {"a", true},
        {std::string(80, 'a'), true},
        {std::string(81, 'a'), false},
        {"", false},
        {"Blur", false},
        {"2blur", false},
        {"-blur", false},
        {"soft_blur", false},
        {"soft.blur", false},
        {"soft blur", false},
        {"fl\xc3\xa4sh", false},
        {"qm:2d-warp", true},
        {"qm:", false},
        {"qm:Warp", false},
        {"qm:" + std::string(80, 'a'), true},
        {"qm:" + std::string(81, 'a'), false},
        {"QM:warp", false},
        {"dl:0f8e2a4c-1b3d-4e5f-9a7b-6c5d4e3f2a1b", true},
        {"dl:0F8E2A4C-1B3D-4E5F-9A7B-6C5D4E3F2A1B", false},
        {"lab:glow", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(effects::is_effect_shape(c.id), c.ok);
    }
}

TEST(FreeLane, FindsWantedOrLowestFreeLane) {
    kavro_core::lists::List<EffectClip> clips;
    // Lanes 0, 1 and 3 are busy over [2, 4], so only lane 2 is free for a clip inside that time.
    for (std::uint64_t lane : {0u, 1u, 3u}) {
        EffectClip c = sample_clip();
        c.lane = lane;
        c.start = 2;
        c.end = 4;
        clips.push_back(c);
    }
    struct Case {
        std::optional<std::uint64_t> wanted;
        double start, end;
        std::optional<std::uint64_t> lane;
    };
    const Case cases[] = {
        {std::nullopt, 2, 4, 2},
        {3, 2, 4, 2},
        {3, 4, 6, 3},          // touching is not overlapping
        {3, 3.9999995, 6, 3},  // up to 1 µs of overlap is allowed
        {3, 3.99999, 6, 2},    // 10 µs is not: lane 3 is busy, the lowest free is 2
        {1, 0, 2.0000005, 1},
        {4, 5, 6, 0},  // a wanted lane of 4 or more counts as not given
        {std::numeric_limits<std::uint64_t>::max(), 5, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("[{}, {}] wanted {}", c.start, c.end, c.wanted ? int64_t(*c.wanted) : -1));
        EXPECT_EQ(effects::free_lane(clips, c.wanted, c.start, c.end), c.lane);
    }
    // The clip on lane 0 moves to lane 2, and a new one takes lane 0 over [3, 3.5]. The span [3.2,
    // 3.4] now meets a clip on all four lanes, so there is no lane to give.
    clips.edit(0).lane = 2;
    EffectClip fourth = sample_clip();
    fourth.lane = 0;
    fourth.start = 3;
    fourth.end = 3.5;
    clips.push_back(fourth);
    EXPECT_EQ(effects::free_lane(clips, std::nullopt, 3.2, 3.4), std::nullopt);
}

TEST(PartMask, IsTheDefaultRectangle) {
    EXPECT_EQ(json::to_text(json::Value(effects::part_mask())),
              R"({"shape":"rect","x":0,"y":0,"w":0.6,"h":0.3,"rotation":0,"feather":10})");
    // The number type matters beyond the text: kept values of an integer 1 and a float 1.0 compare
    // as different, so x must stay an integer and w a float.
    EXPECT_TRUE(effects::part_mask().at("x").is_int64());
    EXPECT_TRUE(effects::part_mask().at("w").is_double());
}

// ---- Writing and strict reading ---------------------------------------------------------------

TEST(WriteEffectClip, DeclaredKeysFirstThenKeptKeys) {
    EffectClip plain = sample_clip();
    plain.extra.emplace("params", json::Object{});
    // Whole numbers held as doubles are written without a decimal point, and off and kind are left
    // out when false or unset. Kept keys come last.
    EXPECT_EQ(json::to_text(json::Value(effects::write_effect_clip(plain))),
              R"({"id":"fx1","lane":1,"start":0,"end":2.5,"effect":"blur","intensity":70,"speed":100,)"
              R"("applyTo":"all","params":{}})");

    EffectClip layer = sample_clip();
    layer.effect = "filter";
    layer.kind = LayerKind::Filter;
    layer.off = true;
    layer.apply_to = "main";
    layer.start = 1.25;
    // JSON has no NaN, so the writer puts null. The clip is compared as text because NaN would
    // make it unequal even to its own copy.
    layer.intensity = std::numeric_limits<double>::quiet_NaN();
    layer.extra.emplace("filter", json::Object{{"lut", "warm"}});
    const std::string expected =
        R"({"id":"fx1","lane":1,"start":1.25,"end":2.5,"effect":"filter","intensity":null,"speed":100,)"
        R"("applyTo":"main","off":true,"kind":"filter","filter":{"lut":"warm"}})";
    EXPECT_EQ(json::to_text(json::Value(effects::write_effect_clip(layer))), expected);
    std::string pretty = effects::write_effect_clip_text(layer);
    EXPECT_EQ(pretty, json::to_pretty(parsed(expected)));
    EXPECT_EQ(pretty.substr(0, 20), "{\n  \"id\": \"fx1\",\n  \"");
}

TEST(ReadEffectClip, ReadsAsStoredAndKeepsOtherKeys) {
    // None of these odd values is repaired: a negative start, intensity 500 and "sideways" come
    // through unchanged. A missing off reads as false and a null kind as none, and undeclared keys
    // go to extra in stored order.
    json::Read<EffectClip> clip = effects::read_effect_clip(
        parsed(R"({"zz":1,"id":"x","lane":2,"start":-1,"end":0.5,"effect":"NOT OK","intensity":500,"speed":1,)"
               R"("applyTo":"sideways","kind":null,"aa":[true]})"));
    ASSERT_TRUE(clip.has_value()) << clip.error().message;
    EXPECT_EQ(clip->lane, 2u);
    EXPECT_EQ(clip->start, -1);
    EXPECT_EQ(clip->intensity, 500);
    EXPECT_EQ(clip->apply_to, "sideways");
    EXPECT_FALSE(clip->off);
    EXPECT_EQ(clip->kind, std::nullopt);
    EXPECT_EQ(keys_of(clip->extra), "zz,aa");

    struct Case {
        const char* kind;
        LayerKind expected;
    };
    // A kind may be its bare name or an object with that name as its one key and null as the
    // value.
    for (const Case& c : {Case{R"("adjust")", LayerKind::Adjust}, Case{R"("filter")", LayerKind::Filter},
                          Case{R"({"adjust":null})", LayerKind::Adjust}}) {
        SCOPED_TRACE(c.kind);
        json::Read<EffectClip> k = effects::read_effect_clip(parsed(fmt::format(
            R"({{"id":"x","lane":0,"start":0,"end":1,"effect":"e","intensity":1,"speed":1,"applyTo":"all","kind":{}}})",
            c.kind)));
        ASSERT_TRUE(k.has_value()) << k.error().message;
        EXPECT_EQ(k->kind, c.expected);
    }
}

TEST(ReadEffectClip, FailsWithTheFirstFault) {
    // Holds all required fields except lane, speed and applyTo, which each case adds or leaves out
    // to cause its fault.
    const std::string head = R"("id":"x","start":0,"end":1,"effect":"e","intensity":1,)";
    struct Case {
        std::string text;
        const char* message;
    };
    // A bad value is reported as soon as it is met, and missing fields only once the whole object
    // is read: {"speed":1,"lane":"2"} complains about lane although id is missing too. With
    // several missing, the first declared is named. A lane must be an integer in the JSON itself,
    // so 1.0 is refused like 1.5.
    const Case cases[] = {
        {"[1]", "invalid type: sequence, expected struct EffectClip"},
        {"{" + head + R"("lane":0,"applyTo":"all"})", "missing field `speed`"},
        {R"({"applyTo":"all"})", "missing field `id`"},
        {R"({"speed":1,"lane":"2"})", "invalid type: string \"2\", expected u64"},
        {"{" + head + R"("speed":1,"applyTo":"all","lane":1.5})", "invalid type: floating point `1.5`, expected u64"},
        {"{" + head + R"("speed":1,"applyTo":"all","lane":1.0})", "invalid type: floating point `1.0`, expected u64"},
        {"{" + head + R"("speed":1,"applyTo":"all","lane":-1})", "invalid value: integer `-1`, expected u64"},
        {"{" + head + R"("lane":0,"speed":null,"applyTo":"all"})", "invalid type: null, expected f64"},
        {"{" + head + R"("lane":0,"speed":1,"applyTo":3})", "invalid type: integer `3`, expected a string"},
        {"{" + head + R"("lane":0,"speed":1,"applyTo":"all","off":null})", "invalid type: null, expected a boolean"},
        {"{" + head + R"("lane":0,"speed":1,"applyTo":"all","kind":"Adjust"})",
         "unknown variant `Adjust`, expected `adjust` or `filter`"},
        {"{" + head + R"("lane":0,"speed":1,"applyTo":"all","kind":3})",
         "invalid type: integer `3`, expected variant identifier"},
        {"{" + head + R"("lane":0,"speed":1,"applyTo":"all","kind":{"adjust":1}})",
         "invalid type: integer `1`, expected unit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        json::Read<EffectClip> clip = effects::read_effect_clip(parsed(c.text));
        ASSERT_FALSE(clip.has_value());
        EXPECT_EQ(clip.error().message, c.message);
        // Reading from text must give the same message as reading the parsed value, including for
        // input that is not an object.
        json::Read<EffectClip> from_text = effects::read_effect_clip_text(c.text);
        ASSERT_FALSE(from_text.has_value());
        EXPECT_EQ(from_text.error().message, c.message);
    }
    json::Read<kavro_core::lists::List<EffectClip>> list = effects::read_effect_clips(parsed("[3]"));
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().message, "invalid type: integer `3`, expected struct EffectClip");
}

TEST(ReadEffectClipText, DeclaredKeyTwiceFailsWhereItStands) {
    const std::string rest = R"("lane":0,"start":0,"end":1,"effect":"e","intensity":1,"speed":1,"applyTo":"all")";
    struct Case {
        std::string text;
        const char* message;  // nullptr: reads
    };
    const Case cases[] = {
        {R"({"id":"a","id":"b",)" + rest + "}", "duplicate field `id`"},
        {R"({"id":"a","\u0069d":"b",)" + rest + "}", "duplicate field `id`"},
        {R"({"id":"a","id":"b","lane":"x"})", "duplicate field `id`"},
        {R"({"lane":"x","id":"a","id":"b"})", "invalid type: string \"x\", expected u64"},
        {R"({"id":"a", "note": "x,}\"{", "note":[1,{"a":"]"}],)" + rest + "}", nullptr},
        {"not json", "syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        json::Read<EffectClip> clip = effects::read_effect_clip_text(c.text);
        if (c.message == nullptr) {
            ASSERT_TRUE(clip.has_value()) << clip.error().message;
            EXPECT_EQ(clip->id, "a");
            EXPECT_EQ(json::to_text(json::Value(clip->extra)), R"({"note":[1,{"a":"]"}]})");
        } else {
            ASSERT_FALSE(clip.has_value());
            EXPECT_EQ(clip.error().message, c.message);
        }
    }
}

TEST(EffectClipEquality, KeptKeysInAnyOrderAndNaNNeverEqual) {
    EffectClip a = sample_clip();
    a.extra = json::Object{{"mask", 1}, {"params", 2}};
    EffectClip b = sample_clip();
    b.extra = json::Object{{"params", 2}, {"mask", 1}};
    // The same kept keys in another order still make equal clips, although the written text would
    // differ.
    EXPECT_EQ(a, b);
    b.extra["mask"] = 1.0;
    EXPECT_NE(a, b) << "the integer 1 and the float 1.0 differ";
    EffectClip n = sample_clip();
    n.speed = std::numeric_limits<double>::quiet_NaN();
    EffectClip copy = n;
    EXPECT_NE(n, copy);
}
