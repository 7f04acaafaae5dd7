// The engine's values, definitions, registry, envelopes and random numbers, and the colour and blur builders.

#include "kavro_qm/effects/glitch.h"
#include "kavro_qm/effects/motion.h"
#include "kavro_qm/effects/particles.h"
#include "kavro_qm/effects/prims/color.h"
#include "kavro_qm/effects/prims/retro.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/programs.h"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

namespace {

using namespace kavro_qm::effects;
namespace json = kavro_core::json;

// Dereferences the result without testing it, so the texts given here must be valid JSON.
json::Value parse(std::string_view text) { return *json::parse(text); }

// A whole number below 9e15 in size is written as a JSON integer, other finite numbers as doubles,
// and NaN as null, also inside an array. The integer check runs for 3.0 and -2.0 only: 2.5 is not
// whole and 1e16 is too large.
TEST(QmValue, JsonFormsFollowTheNumberRule) {
    struct Case {
        Value v;
        const char* json;
    };
    const Case cases[] = {{3.0, "3"},
                          {-2.0, "-2"},
                          {2.5, "2.5"},
                          {1e16, "1E16"},
                          {std::nan(""), "null"},
                          {std::vector<double>{1, 0.5, std::nan("")}, "[1,5E-1,null]"},
                          {true, "true"},
                          {std::string("x"), "\"x\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(debug_text(c.v));
        const auto j = to_json(c.v);
        EXPECT_EQ(j, parse(c.json));
        // The holds_alternative test must stay first, because std::get throws when the value is a
        // bool, a string or a vector.
        if (std::holds_alternative<double>(c.v) && std::isfinite(std::get<double>(c.v)) &&
            std::abs(std::get<double>(c.v)) < 9e15 && std::floor(std::get<double>(c.v)) == std::get<double>(c.v)) {
            EXPECT_TRUE(j.is_int64());
        }
    }
    // Reading back is stricter than writing: an array has to be all numbers, and objects and null
    // have no Value form.
    EXPECT_FALSE(value_from_json(parse("[1, \"a\"]")));
    EXPECT_FALSE(value_from_json(parse("{}")));
    EXPECT_FALSE(value_from_json(parse("null")));
    EXPECT_EQ(value_from_json(parse("true")), Value(true));
}

// A definition needs a key, a known type and what that type requires: a float its default, a
// colour at least three numbers, a select at least one usable option.
TEST(QmParamDef, ReadsOnlyCompleteDefinitions) {
    struct Case {
        const char* json;
        bool read;
    };
    const Case cases[] = {
        {R"({"key":"a","type":"float","min":0,"max":1,"default":0.5})", true},
        {R"({"key":"a","type":"float","min":0,"max":1})", false},
        {R"({"key":"a","type":"color","default":[1,0]})", false},
        {R"({"key":"a","type":"color","default":[1,0,0,1]})", true},
        {R"({"key":"a","type":"select","options":[]})", false},
        {R"({"key":"a","type":"select","options":[{"value":3},{"value":"x"}],"default":3})", true},
        {R"({"key":"a","type":"wobble","default":1})", false},
        {R"({"type":"bool","default":true})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ParamDef::from_json(parse(c.json)).has_value(), c.read);
    }
    auto f = ParamDef::from_json(parse(R"({"key":"a","type":"float","min":0,"max":1,"default":0,"step":"x"})"));
    // An optional field of the wrong type does not reject the definition; the step "x" falls back
    // to 0.01.
    EXPECT_EQ(std::get<FloatDef>(f->kind).step, 0.01);
    auto s =
        ParamDef::from_json(parse(R"({"key":"a","type":"select","options":[{"value":3},{"value":"x"}],"default":3})"));
    // The option with the value 3 is dropped for not being text, which leaves "x" alone. The
    // default 3 is no text either, so the remaining option takes its place.
    EXPECT_EQ(std::get<SelectDef>(s->kind).default_value, "x");
    EXPECT_EQ(std::get<SelectDef>(s->kind).options.size(), 1u);
    auto c = ParamDef::from_json(parse(R"({"key":"a","type":"color","default":[1,0,0,1]})"));
    // Only the first three numbers of a colour are kept, so the fourth one here disappears.
    EXPECT_EQ(c->default_value(), Value(std::vector<double>{1, 0, 0}));
}

// Names are compared with their case, and one that is not known gives index 0, the same as an
// empty name.
TEST(QmBlend, IndexByExactName) {
    EXPECT_EQ(blend_index("Screen"), 0);
    EXPECT_EQ(blend_index(""), 0);
    EXPECT_EQ(blend_index("soft-light"), 7);
    EXPECT_EQ(blend_index("dodge"), 9);
}

TEST(QmRegistry, KnowsTheEmbeddedPrimitivesAndPrograms) {
    auto blur = by_id("blur");
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->params().size(), 9u);
    EXPECT_FALSE(by_id("filter"));
    EXPECT_FALSE(by_id("Blur"));
    EXPECT_EQ(registry().categories.size(), 38u);
    // Runs each primitive once with its default values and checks that the programs its passes
    // name exist. A primitive that refers to a misspelled or removed program fails here and not
    // while drawing.
    for (const auto& prim : registry().prims) {
        SCOPED_TRACE(std::string(prim->id()));
        Values values;
        for (const auto& p : prim->params()) values[p.key] = p.default_value();
        // The numbers agree with each other: 0.5 of 2 is a progress of 0.25, and 0.5 at 30 a
        // second is 15. The frame is small because only the passes are built and nothing is drawn.
        FrameInput in{&values, 0.5, 2, 0.25, 15, 30, 3, {64, 36}};
        for (const auto& pass : prim->passes(in)) {
            EXPECT_TRUE(kavro_qm::programs::programs().source(pass.program)) << pass.program;
        }
    }
    EXPECT_EQ(kavro_qm::programs::programs().particle_cap, 64u);
    // Neither -1 nor 2.5 is a valid cap, so both objects keep the default of 64, which is also
    // what the embedded programs carry.
    EXPECT_EQ(kavro_qm::programs::Programs::of(R"({"particleCap": -1})")->particle_cap, 64u);
    EXPECT_EQ(kavro_qm::programs::Programs::of(R"({"particleCap": 2.5})")->particle_cap, 64u);
}

TEST(QmCx, SelectIndexAndColourReaders) {
    auto blur = by_id("blur");
    // A select value is turned into its position among the options: "edges" is the fourth, so 3.
    // An unknown option and a value that is not text both give 0.
    const std::vector<std::pair<Value, double>> cases = {{std::string("edges"), 3}, {std::string("nope"), 0}, {1.0, 0}};
    for (const auto& [v, want] : cases) {
        Values values{{"mask", v}};
        FrameInput in{&values};
        Cx cx{in, blur->params()};
        EXPECT_EQ(cx.idx("mask"), want) << debug_text(v);
        // No value is set for the radius and it is not a select, so its index is 0.
        EXPECT_EQ(cx.idx("radius"), 0);
    }
    Values values{{"c", std::vector<double>{0.5, 0.25}}, {"s", std::string("x")}};
    FrameInput in{&values};
    Cx cx{in, blur->params()};
    // A list of numbers comes back as it is, even with two entries instead of three; the fallback
    // is used only when the value is not a list.
    EXPECT_EQ(cx.rgb("c", {1, 1, 1}), (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(cx.rgb("s", {1, 1, 1}), (std::vector<double>{1, 1, 1}));
}

// The arguments after the shape are the time, the length, the progress, the rate and the seed. At
// time 0 and progress 0 the shapes fall into two groups, those that start from nothing and those
// that start at full.
TEST(QmEnvelope, ShapesAtTheStart) {
    const std::pair<const char*, double> cases[] = {{"sine", 0},     {"beat", 1},     {"strobe", 1},
                                                    {"fade-in", 0},  {"fade-out", 1}, {"bell", 0},
                                                    {"flash-in", 1}, {"bursts", 0},   {"wobble", 1}};
    for (const auto& [shape, want] : cases) {
        EXPECT_NEAR(envelope(shape, 0, 2, 0, 1, 7), want, 1e-12) << shape;
    }
    // A rate of 0 behaves like 0.01, so the two calls must agree exactly and not just nearly.
    EXPECT_EQ(envelope("sine", 3, 2, 0.5, 0, 7), envelope("sine", 3, 2, 0.5, 0.01, 7));
    // Every third burst (cycle 1, 4, …) always fires, whatever the seed; times past any integer stay in range.
    for (const double seed : {1.0, 7.0, 99.0}) EXPECT_NEAR(envelope("bursts", 1.05, 2, 0, 1, seed), 0.5, 1e-9);
    // The product of time and rate is 1e36 here, far past what any integer type holds, so the
    // cycle number cannot simply be cast.
    const double far = envelope("bursts", 1e30, 2, 0, 1e6, 7);
    EXPECT_TRUE(far >= 0 && far <= 1) << far;
}

// Arguments and seed are cut to whole numbers and then wrapped to 32 bits: 4294967301 is 2^32 + 5
// and gives the same draw as 5. A caller that wants a new draw must therefore move by a whole
// step.
TEST(QmRandom, OnlyIntegerPartsCount) {
    EXPECT_EQ(kavro_qm::effects::rand({2.7}, 5), kavro_qm::effects::rand({2}, 5));
    EXPECT_EQ(kavro_qm::effects::rand({2}, 7.9), kavro_qm::effects::rand({2}, 7));
    EXPECT_EQ(kavro_qm::effects::rand({4294967301.0}, 5), kavro_qm::effects::rand({5}, 5));
    EXPECT_NE(kavro_qm::effects::rand({1}, 5), kavro_qm::effects::rand({2}, 5));
    // One octave of the layered noise is the plain noise itself. With no octaves the result is
    // NaN, so callers have to ask for at least one.
    EXPECT_EQ(fbm1(1, 3, 1.3), noise1(3, 1.3));
    EXPECT_TRUE(std::isnan(fbm1(0, 3, 1.3)));
    // With no input given, both passes are still made, and their input lists are empty.
    const auto two = separable({1, 0}, {0, 1}, std::nullopt, 0.1, std::nullopt);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(two[0].inputs.empty() && two[1].inputs.empty());
}

// The uniform named `name` of the first pass.
std::vector<float> uniform(const std::vector<PassSpec>& passes, std::string_view name, std::size_t pass = 0) {
    // at() throws for a pass that was not built, which fails the test with a clear cause. A name
    // that is not found gives an empty list, so indexing the result relies on the uniform being
    // there.
    for (const auto& [n, v] : passes.at(pass).uniforms) {
        if (n == name) return v;
    }
    return {};
}

// Builds the passes of one primitive from its defaults with some values replaced. The frame is
// 16:9, the length 2 and the seed 1. Time and progress are set separately and need not match,
// which lets a test move one and hold the other. The id must be a known one.
std::vector<PassSpec> build(std::string_view id, Values overrides, double t, double progress = 0,
                            std::uint32_t h = 1080) {
    auto prim = by_id(id);
    Values values;
    for (const auto& p : prim->params()) values[p.key] = p.default_value();
    for (auto& [k, v] : overrides) values[k] = v;
    // Multiplying before dividing keeps the integer width exact: 1080 rows give 1920 columns and
    // 360 give 640.
    FrameInput in{&values, t, 2, progress, 0, 30, 1, {h * 16 / 9, h}};
    return prim->passes(in);
}

TEST(QmColourPrims, UniformsFollowValuesAndTime) {
    using S = std::string;
    // A full, constant pulse towards gray takes the saturation all the way to 0.
    EXPECT_FLOAT_EQ(
        uniform(build("adjust", {{"pulse", S("gray")}, {"pulseShape", S("constant")}, {"pulseAmount", 1.0}}, 0),
                "uSaturation")[0],
        0);
    EXPECT_FLOAT_EQ(uniform(build("adjust", {{"hue", 90.0}}, 0), "uHue")[0], float(M_PI / 2));
    EXPECT_FLOAT_EQ(uniform(build("adjust", {{"pulseAmount", 1.0}}, 0.25), "uExposure")[0], 0);
    // The cycle is speed times time: 0.5 × 3 = 1.5, with no wrapping at 1.
    EXPECT_FLOAT_EQ(uniform(build("colorStyle", {{"cycle", 0.5}}, 3), "uCycle")[0], 1.5);
    // Time 1.25 at a rate of 2 is beat 2.5, so the third colour of the palette, #2050ff, is
    // showing: blue is full and red is 0x20.
    auto rgb = uniform(build("fill", {{"cycleColors", S("rgb")}, {"envRate", 2.0}}, 1.25), "uC1");
    EXPECT_NEAR(rgb[2], 1.0, 1e-6);
    EXPECT_NEAR(rgb[0], 0x20 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(uniform(build("vignette", {{"env", S("fade-out")}}, 2, 1), "uAmount")[0], 0);
    // Short texts are read as one number and not doubled digit by digit: "abc" is 0x000abc, so red
    // is 0, green 0x0a and blue 0xbc.
    const auto h = prims::color::hex("##abc");
    EXPECT_NEAR(h[1], 0x0a / 255.0, 1e-9);
    EXPECT_NEAR(h[2], 0xbc / 255.0, 1e-9);
    EXPECT_EQ(prims::color::hex("#12345g"), (std::array<double, 3>{0, 0, 0}));
}

TEST(QmColourPrims, PulsesHuesAndPalettesFollowTheirClocks) {
    using S = std::string;
    // With the pulse off the numbers stay as they are set, whatever the pulse's shape, amount and rate hold.
    for (const char* shape : {"strobe", "flicker", "bursts", "beat"}) {
        // The step of 0.35 meets the shapes at many different phases, so a pulse that leaked
        // through while switched off would show up at some of them.
        for (double t = 0; t < 3; t += 0.35) {
            SCOPED_TRACE(testing::Message() << shape << " at " << t);
            const auto off = build("adjust",
                                   {{"pulse", S("off")},
                                    {"pulseShape", S(shape)},
                                    {"pulseAmount", 1.0},
                                    {"pulseShapeRate", 7.0},
                                    {"exposure", 0.4},
                                    {"saturation", 1.3}},
                                   t);
            EXPECT_FLOAT_EQ(uniform(off, "uExposure")[0], 0.4f);
            EXPECT_FLOAT_EQ(uniform(off, "uSaturation")[0], 1.3f);
            EXPECT_FLOAT_EQ(uniform(off, "uContrast")[0], 1);
            EXPECT_FLOAT_EQ(uniform(off, "uHue")[0], 0);
        }
    }
    // A flickering exposure pulse only ever dips below the set exposure.
    bool dipped = false;
    for (double t = 0; t < 4; t += 0.05) {
        const float e =
            uniform(build("adjust", {{"pulse", S("exposure")}, {"pulseShape", S("flicker")}, {"pulseAmount", 1.0}}, t),
                    "uExposure")[0];
        EXPECT_LE(e, 0) << t;
        // Without this the loop would also pass if the pulse did nothing at all, since the
        // exposure would then stay at 0.
        dipped = dipped || e < -1e-3;
    }
    EXPECT_TRUE(dipped);
    // Hue rotation at 360 degrees a second turns a quarter in a quarter second, on top of the set hue.
    EXPECT_NEAR(uniform(build("adjust", {{"hueSpeed", 360.0}}, 0.25), "uHue")[0], M_PI / 2, 1e-5);
    // One second at 360 degrees is 2π and the set hue adds π/2, which makes 2.5π. The angle is not
    // wrapped back into one turn.
    EXPECT_NEAR(uniform(build("adjust", {{"hueSpeed", 360.0}, {"hue", 90.0}}, 1), "uHue")[0], 2.5 * M_PI, 1e-5);
    // The colour per beat follows the rate, not the envelope: one palette colour per beat, round and round.
    struct Beat {
        const char* palette;
        double rate, t;
        const char* colour;
    };
    // The colour index is the whole part of time × rate, modulo the size of the palette. For
    // "party" 5.5 gives the sixth colour and 6.2 is back at the first; for "rgb" 1.5 × 2 = 3 is
    // back at the first as well. "off" leaves the fill's own white.
    const Beat beats[] = {{"party", 1, 0.5, "#ff2d55"}, {"party", 1, 1.5, "#ffcc00"}, {"party", 1, 5.5, "#ff2dcf"},
                          {"party", 1, 6.2, "#ff2d55"}, {"rgb", 2, 1.25, "#2050ff"},  {"rgb", 2, 1.5, "#ff2020"},
                          {"off", 2, 1.25, "#ffffff"}};
    for (const auto& b : beats) {
        SCOPED_TRACE(testing::Message() << b.palette << " at " << b.t);
        const auto c1 = uniform(
            build("fill", {{"cycleColors", S(b.palette)}, {"env", S("constant")}, {"envRate", b.rate}}, b.t), "uC1");
        const auto want = prims::color::hex(b.colour);
        ASSERT_EQ(c1.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(c1[i], want[i], 1e-6);
    }
    // Colour texts: leading hashes go, one plus sign is taken, anything else unreadable is black.
    struct Hex {
        const char* text;
        std::array<double, 3> rgb;
    };
    // "#1ffffffff" needs 33 bits and is too large to read. A minus sign, a space in front or in
    // the middle, and a text with no digits all give black too.
    const Hex texts[] = {{"#20ff40", {0x20 / 255.0, 1, 0x40 / 255.0}},
                         {"20FF40", {0x20 / 255.0, 1, 0x40 / 255.0}},
                         {"#+0000ff", {0, 0, 1}},
                         {"##abc", {0, 0x0a / 255.0, 0xbc / 255.0}},
                         {"#", {0, 0, 0}},
                         {"#+", {0, 0, 0}},
                         {"#-ff", {0, 0, 0}},
                         {"#1ffffffff", {0, 0, 0}},
                         {" #ffffff", {0, 0, 0}},
                         {"#ff ff", {0, 0, 0}}};
    for (const auto& h : texts) {
        SCOPED_TRACE(h.text);
        const auto got = prims::color::hex(h.text);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], h.rgb[i], 1e-12);
    }
}

TEST(QmBlurPrims, PassesAndScales) {
    using S = std::string;
    // A blur too small to be seen builds no passes, so an empty list means that the layer changes
    // nothing.
    EXPECT_TRUE(build("blur", {{"radius", 0.0003}}, 0).empty());
    // Blurs of more than 6 pixels are worked out at half the size, of more than 48 at a quarter.
    for (const auto& [height, scale] : {std::pair{360.0, 1.0}, {1080.0, 0.5}, {2160.0, 0.5}, {4320.0, 0.25}}) {
        SCOPED_TRACE(height);
        EXPECT_EQ(build("blur", {{"radius", 0.012}}, 0, 0, height)[0].scale, scale);
    }
    auto v = build("blur", {{"kind", S("vertical")}, {"radius", 0.1}}, 0);
    // The second pass uses 0.7 times the radius, here 0.07 of 0.1.
    EXPECT_FLOAT_EQ(uniform(v, "uRadius", 1)[0], 0.07f);
    EXPECT_EQ(uniform(v, "uDir", 0), (std::vector<float>{0, 1}));
    // At progress 0 a fade-in has no strength yet, so the radius is 0 and the passes are dropped.
    EXPECT_TRUE(build("blur", {{"anim", S("fade-in")}}, 0).empty());
    // The mask pass comes only with a mask, reading the layer's input and the second blur pass.
    for (const auto& [mask, passes] : {std::pair{"none", 2u}, {"band", 3u}, {"centre", 3u}, {"edges", 3u}}) {
        SCOPED_TRACE(mask);
        const auto built = build("blur", {{"mask", S(mask)}}, 0);
        ASSERT_EQ(built.size(), passes);
        EXPECT_EQ(built[0].program, "blur1d");
        EXPECT_EQ(built[1].program, "blur1d");
        if (passes == 3) {
            EXPECT_EQ(built[2].program, "blurMask");
            // Pass outputs are counted from 0, so PassOutput{1} is the second blur. Adding a pass
            // in front of it would mean changing this number.
            EXPECT_EQ(built[2].inputs[1].second, PassInput(PassOutput{1}));
        }
    }
    EXPECT_TRUE(build("radialBlur", {{"amount", 0.001}}, 0).empty());
    // An amount that is not a number reads as 0, which leads to the same empty list as the
    // explicit 0 below.
    EXPECT_TRUE(build("sharpen", {{"amount", S("x")}}, 0).empty());
    EXPECT_TRUE(build("sharpen", {{"amount", 0.0}}, 0).empty());
    // Unlike the sharpening, a glow with no intensity still builds its full chain, which lets the
    // order of the passes be checked: pass 2 ends the near glow, pass 4 ends the far glow and pass
    // 5 is the composite.
    auto g = build("glow", {{"intensity", 0.0}}, 0);
    EXPECT_EQ(g.size(), 6u);
    // Without diffusion, both glows at a quarter of 1080p, the far glow's last pass sums the near glow in and the
    // composite reads only that sum; with diffusion, or with the near glow at half size, the composite reads both.
    EXPECT_EQ(g[4].inputs.at(0), (std::pair<std::string, PassInput>{"uAdd", PassOutput{2}}));
    EXPECT_FLOAT_EQ(uniform(g, "uAdding", 4)[0], 1);
    EXPECT_FLOAT_EQ(uniform(g, "uSummed", 5)[0], 1);
    const auto diffused = build("glow", {{"diffusion", 0.3}}, 0);
    EXPECT_TRUE(diffused[4].inputs.empty());
    EXPECT_FLOAT_EQ(uniform(diffused, "uSummed", 5)[0], 0);
    const auto tight = build("glow", {{"radius", 0.02}}, 0);
    // The near glow of 0.02 is 21.6 pixels at 1080 rows, above 6 but not above 48, so it is worked
    // out at half size. Its size then differs from the far glow's, and the two are not summed
    // early.
    EXPECT_EQ(tight[1].scale, 0.5);
    EXPECT_TRUE(tight[4].inputs.empty());
    EXPECT_FLOAT_EQ(uniform(tight, "uSummed", 5)[0], 0);
    EXPECT_FLOAT_EQ(uniform(build("glow", {{"source", S("edges")}, {"intensity", 3.0}}, 0), "uLine", 5)[0], 1.5);
}

TEST(QmRetroPrims, GrainStepsAtItsRate) {
    // The bucket is the whole part of time × rate, wrapped at 4096: 200 × 24 = 4800 becomes 704. A
    // rate of 0 stays in bucket 0.
    EXPECT_EQ(kavro_qm::effects::prims::retro::bucket(1.0, 24), 24);
    EXPECT_EQ(kavro_qm::effects::prims::retro::bucket(0.5, 2), 1) << "a time on a step boundary is in the new step";
    EXPECT_EQ(kavro_qm::effects::prims::retro::bucket(200, 24), std::fmod(4800.0, 4096.0));
    EXPECT_EQ(kavro_qm::effects::prims::retro::bucket(1.0, 0), 0);
    EXPECT_FLOAT_EQ(uniform(build("grain", {{"rate", 10.0}}, 0.55), "uBucket")[0], 5);
}

TEST(QmDistortPrims, ThresholdsAndDirections) {
    using S = std::string;
    // Blocks this small, an effect still at the start of its fade-in and a colour separation this
    // slight are treated as nothing to do.
    EXPECT_TRUE(build("pixelate", {{"size", 0.0014}}, 0).empty());
    EXPECT_TRUE(build("pixelate", {{"env", S("fade-in")}}, 0).empty());
    EXPECT_FLOAT_EQ(uniform(build("pixelate", {{"shape", S("brick")}}, 0), "uShape")[0], 3);
    EXPECT_TRUE(build("chroma", {{"amount", 0.00004}}, 0).empty());
    // The angle becomes a unit direction, so 90 degrees points along y. The comparison is a near
    // one because the cosine of π/2 is not exactly 0 in floating point.
    const auto dir = uniform(build("chroma", {{"angle", 90.0}}, 0), "uDir");
    EXPECT_NEAR(dir[0], 0, 1e-6);
    EXPECT_NEAR(dir[1], 1, 1e-6);
    // Wobble moves the separation with time, by the seeded noise.
    EXPECT_NE(uniform(build("chroma", {{"wobble", 1.0}}, 0.3), "uAmount")[0],
              uniform(build("chroma", {{"wobble", 1.0}}, 0.9), "uAmount")[0]);
}

TEST(QmDistortPrims, WarpAndMirrorFollowTimeAndEnvelope) {
    using S = std::string;
    // The phase runs at the speed, the strength follows the envelope (a quarter of the way in with "fade-in").
    const auto w = build("warp", {{"speed", 2.0}, {"strength", 0.8}, {"env", S("fade-in")}}, 1.5, 0.25);
    // The phase is 2 × 1.5 = 3. The strength takes a progress of 0.25 from the fade-in, so 0.8
    // becomes 0.2.
    EXPECT_FLOAT_EQ(uniform(w, "uPhase")[0], 3);
    EXPECT_FLOAT_EQ(uniform(w, "uStrength")[0], 0.2f);
    EXPECT_FLOAT_EQ(uniform(build("warp", {{"mode", S("shockwave")}}, 0), "uMode")[0], 14);
    const auto m = build("mirror", {{"rotation", 30.0}, {"spin", 20.0}, {"mode", S("kaleido")}}, 3);
    // The spin adds to the set rotation over time: 30 + 20 × 3 = 90 degrees.
    EXPECT_FLOAT_EQ(uniform(m, "uRot")[0], float(90 * DEG));
    EXPECT_FLOAT_EQ(uniform(m, "uMode")[0], 3);
}

TEST(QmRegistry, PassesCarryOnlyFiniteNumbers) {
    // Values that no resolved preset holds (resolving clamps them) but a builder may still be handed.
    const double nan = std::nan("");
    struct Case {
        const char* prim;
        Values values;
    };
    // 1e308 fits a double but not a float, and multiplied by the time of 2.5 below it overflows
    // even a double. So the limits have to be applied before the uniforms are narrowed to float.
    const Case cases[] = {
        {"warp", {{"strength", nan}, {"speed", 1e308}}},    {"mirror", {{"rotation", 1e308}, {"spin", 1e308}}},
        {"adjust", {{"exposure", HUGE_VAL}, {"hue", nan}}}, {"blur", {{"radius", 1e308}}},
        {"chroma", {{"amount", 1e308}, {"wobble", 1e308}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prim);
        auto prim = by_id(c.prim);
        ASSERT_TRUE(prim);
        Values values;
        for (const auto& p : prim->params()) values[p.key] = p.default_value();
        for (const auto& [k, v] : c.values) values[k] = v;
        FrameInput in{&values, 2.5, 4, 0.6, 75, 30, 1, {64, 36}};
        for (const auto& pass : prim->passes(in)) {
            if (pass.scale) {
                EXPECT_TRUE(std::isfinite(*pass.scale));
            }
            for (const auto& [name, v] : pass.uniforms) {
                for (const float x : v) EXPECT_TRUE(std::isfinite(x)) << pass.program << " " << name;
            }
        }
    }
}

TEST(QmGlitch, ScheduleFollowsStepsSeedAndValues) {
    using kavro_qm::effects::glitch::glitch_frame;
    using kavro_qm::effects::glitch::GlitchOptions;
    // In this order the options are 10 steps a second, the intensity, the number of bands, the
    // largest shift, the bursts and the frame jump. The tests below change one of them at a time.
    const GlitchOptions strong{10, 1, 12, 0.2, 0, 0.03};
    // No intensity: nothing acts and every band is left out.
    const auto still = glitch_frame({10, 0, 12, 0.2, 0, 0.03}, 100, 1.05);
    EXPECT_EQ(still.active, 0);
    EXPECT_EQ(still.jump, 0);
    for (const float v : still.slices) EXPECT_EQ(v, -1);
    // Bands past the rounded count stay out; those drawn lie inside the frame, thin and bounded.
    for (const auto& [slices, count] : std::vector<std::pair<double, std::size_t>>{{6.5, 7}, {20, 12}, {0, 0}}) {
        SCOPED_TRACE(slices);
        for (double t = 0; t < 3; t += 0.1) {
            const auto f = glitch_frame({10, 1, slices, 0.2, 0, 0.03}, 7, t);
            // Each band has four numbers, of which the first is its start, the second its end and
            // the third its sideways shift. A negative start marks a band that is not drawn, so
            // its other numbers are not checked.
            for (std::size_t j = count; j < 12; ++j) EXPECT_EQ(f.slices[j * 4], -1);
            for (std::size_t j = 0; j < count; ++j) {
                if (f.slices[j * 4] < 0) continue;
                EXPECT_LE(f.slices[j * 4 + 1], 1);
                EXPECT_LE(f.slices[j * 4 + 1] - f.slices[j * 4], 0.1181f);
                EXPECT_LE(std::abs(f.slices[j * 4 + 2]), 0.2f);
            }
        }
    }
    EXPECT_EQ(step_number(1.0, 10), 10) << "a time on a step boundary is in the new step";
    EXPECT_EQ(step_number(5.0, 0), 0);
    EXPECT_EQ(glitch_frame(strong, 100, 1.0).key, 170);
    EXPECT_EQ(glitch_frame(strong, 100, 150.0).key, 627);
    // Within a step the glitch holds still; another seed draws another schedule.
    EXPECT_EQ(glitch_frame(strong, 5, 1.01).slices, glitch_frame(strong, 5, 1.09).slices);
    EXPECT_NE(glitch_frame(strong, 5, 1.01).slices, glitch_frame(strong, 6, 1.01).slices);
    // At full bursts it rests in the windows of four steps whose draw is below 0.7.
    for (double s = 0; s < 64; ++s) {
        const bool rests = rand({std::floor(s * 0.25), 77}, 3) < 0.7;
        EXPECT_EQ(glitch_frame({10, 1, 12, 0.2, 1, 0.03}, 3, s / 10 + 0.05).active == 0, rests) << s;
    }
}

// The shake alone decides about jumps: at full intensity with no rests the offset still has to be
// exactly 0 when it is off.
TEST(QmRetroPrims, GlitchShakesOnlyWithFrameJumps) {
    for (double t = 0; t < 5; t += 0.1) {
        const auto jump = uniform(build("glitch", {{"shake", 0.0}, {"intensity", 1.0}, {"bursts", 0.0}}, t), "uJump");
        EXPECT_EQ(jump, (std::vector<float>{0, 0})) << t;
    }
    const auto passes = build("glitch", {}, 0.5);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].uniforms.front().first, "uSlices");
    // 48 is twelve bands of four numbers. The test also holds the band list to its place as the
    // first uniform.
    EXPECT_EQ(passes[0].uniforms.front().second.size(), 48u);
}

TEST(QmRetroPrims, FilmAnalogAndCrtFollowTheirSteps) {
    using S = std::string;
    // Film with nothing but its rate: no movement, flicker or scratch.
    const Values still{{"dust", 0.0},   {"scratches", 0.0}, {"flicker", 0.0},   {"weave", 0.0},
                       {"jitter", 0.0}, {"burn", 0.0},      {"frameLine", 0.0}, {"fps", 18.0}};
    const auto film = build("film", still, 1.0);
    EXPECT_EQ(uniform(film, "uOffset"), (std::vector<float>{0, 0}));
    EXPECT_FLOAT_EQ(uniform(film, "uFlicker")[0], 1);
    // A scratch slot of -1 is empty, in the same way as an unused glitch band.
    EXPECT_EQ(uniform(film, "uScratch"), (std::vector<float>{-1, -1, -1, -1}));
    EXPECT_FLOAT_EQ(uniform(film, "uScratchAlpha")[0], 0.25f);
    EXPECT_FLOAT_EQ(uniform(film, "uBucket")[0], 18) << "film frame 18 at 1 s";
    // Within a film frame the damage holds still; the weave moves on.
    EXPECT_EQ(uniform(build("film", {{"scratches", 1.0}}, 1.0), "uScratch"),
              uniform(build("film", {{"scratches", 1.0}}, 1.05), "uScratch"));
    EXPECT_NE(uniform(build("film", {}, 1.0), "uOffset"), uniform(build("film", {}, 1.05), "uOffset"));
    EXPECT_EQ(uniform(film, "uScratches"), (std::vector<float>{0}));
    EXPECT_EQ(uniform(film, "uBurning"), (std::vector<float>{0}));
    EXPECT_EQ(uniform(film, "uRolling"), (std::vector<float>{0}));
    // The scratches showing lead the list and are counted; the burn and the frame line are switched on by their
    // amounts.
    std::set<float> counts;
    for (double t = 0; t < 12; t += 0.45) {
        const auto passes = build("film", {{"scratches", 0.5}, {"burn", 0.2}, {"frameLine", 0.1}}, t);
        const auto slots = uniform(passes, "uScratch");
        const auto shown = static_cast<std::size_t>(uniform(passes, "uScratches")[0]);
        counts.insert(float(shown));
        ASSERT_LE(shown, 4u) << t;
        // The scratches in use fill the slots from the front without gaps, so slot j is in use
        // exactly when j is below the count. A reader may then stop at the count.
        for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(slots[j] >= 0, j < shown) << t << " slot " << j;
        EXPECT_EQ(uniform(passes, "uBurning"), (std::vector<float>{1})) << t;
        EXPECT_EQ(uniform(passes, "uRolling"), (std::vector<float>{1})) << t;
    }
    // Guards the loop above against passing with one constant count.
    EXPECT_GE(counts.size(), 3u) << "the count of scratches changes over time";
    for (double t = 0; t < 20; t += 0.7) {
        // The speed is negative, so speed × time runs below zero: -0.245 already at 0.7. The
        // position has to wrap into 0 to 1, which fmod alone would not do, since it keeps the
        // sign.
        const float y = uniform(build("analog", {{"trackingSpeed", -0.35}}, t), "uTrackY")[0];
        EXPECT_GE(y, 0) << t;
        EXPECT_LT(y, 1) << t;
    }
    // A strobing signal swings the tracking between its whole and its half, and the static between it and none.
    std::set<float> tracking, statics;
    for (double t = 0; t < 4; t += 0.25) {
        const auto a =
            build("analog", {{"signal", S("strobe")}, {"signalRate", 0.5}, {"tracking", 0.8}, {"static", 0.6}}, t);
        tracking.insert(uniform(a, "uTracking")[0]);
        statics.insert(uniform(a, "uStatic")[0]);
    }
    // The sets hold exactly two values each, so there is nothing in between: 0.8 drops to 0.4 and
    // 0.6 to 0.
    EXPECT_EQ(tracking, (std::set<float>{0.4f, 0.8f}));
    EXPECT_EQ(statics, (std::set<float>{0.0f, 0.6f}));
    EXPECT_FLOAT_EQ(uniform(build("crt", {{"flicker", 0.0}}, 1.3), "uBright")[0], 1);
    EXPECT_FLOAT_EQ(uniform(build("crt", {{"scroll", 2.0}}, 1.5), "uScroll")[0], 3);
}

TEST(QmLightPrims, EnvelopeAndClocks) {
    using S = std::string;
    // Fading out, the darkening and the light go from whole at the start to nothing at the end.
    const Values fading{{"env", S("fade-out")}, {"darken", 1.0}, {"intensity", 2.0}};
    EXPECT_FLOAT_EQ(uniform(build("light", fading, 0, 0), "uDarken")[0], 1);
    // The second value, 2, is kept at the start, so the envelope scales the set intensity and does
    // not limit it to 1.
    EXPECT_FLOAT_EQ(uniform(build("light", fading, 0, 0), "uIntensity")[0], 2);
    EXPECT_FLOAT_EQ(uniform(build("light", fading, 2, 1), "uDarken")[0], 0);
    EXPECT_FLOAT_EQ(uniform(build("light", {{"speed", 0.0}}, 3), "uT")[0], 0) << "no speed holds the light still";
    // Energy flows with its speed but strikes on the clock.
    const auto e = build("energy", {{"speed", 2.0}}, 1.5);
    // uT is speed times time, 2 × 1.5 = 3, and uRawT is the time itself. Both are needed because
    // the flow follows the speed and the strikes do not.
    EXPECT_FLOAT_EQ(uniform(e, "uT")[0], 3);
    EXPECT_FLOAT_EQ(uniform(e, "uRawT")[0], 1.5);
}

TEST(QmGraphicsPrims, FramePassesAndSlides) {
    using S = std::string;
    EXPECT_EQ(build("frame", {{"mode", S("letterbox")}}, 0).size(), 1u);
    // A card needs its blurred background first: two blur passes and then the frame, which reads
    // the second of them.
    const auto card = build("frame", {{"mode", S("card")}, {"bgBlur", 0.05}}, 0);
    ASSERT_EQ(card.size(), 3u);
    EXPECT_EQ(card[0].program, "blur1d");
    EXPECT_EQ(card[0].scale, 0.25) << "0.05 of 1080 rows is past 48 pixels";
    EXPECT_EQ(card[2].program, "frame");
    const auto reads = [&](std::string_view name) {
        for (const auto& [n, in] : card[2].inputs) {
            if (n == name) return in;
        }
        // Stands for an input that was not found. It differs from both expected values, so a
        // missing name fails the comparison.
        return PassInput{Painted{}};
    };
    EXPECT_EQ(reads("uBg"), PassInput{PassOutput{1}});
    EXPECT_EQ(reads("uInput"), PassInput{LayerInput{}});
    // 0.04 of 1080 rows is 43.2 pixels, below the limit of 48, so half size is enough here.
    EXPECT_EQ(build("frame", {{"mode", S("stack")}, {"bgBlur", 0.04}}, 0)[0].scale, 0.5);
    // With no background blur the passes are still built, at a smallest radius of 0.004.
    EXPECT_FLOAT_EQ(uniform(build("frame", {{"mode", S("polaroid")}, {"bgBlur", 0.0}}, 0), "uRadius", 0)[0], 0.004f);
    // All values but the mode, to check that a frame whose mode is not set falls back to the plain
    // form with a single pass.
    Values missing;
    for (const auto& p : by_id("frame")->params())
        if (p.key != "mode") missing[p.key] = p.default_value();
    FrameInput in{&missing, 0, 2, 0, 0, 30, 1, {1920, 1080}};
    const auto plain = by_id("frame")->passes(in);
    ASSERT_EQ(plain.size(), 1u);
    // Sliding shrinks the bars to nothing and grows the picture by a quarter, then settles.
    struct Case {
        const char* animate;
        double progress, size, scale;
    };
    // At the hidden end the scale is 0.78 + 0.25 = 1.03 and the bar size 0. Sliding in is finished
    // by a progress of 0.4, and sliding out has not begun at 0.6. "in-out" does both, so it is
    // settled halfway.
    const Case cases[] = {{"in", 0, 0, 1.03},
                          {"in", 0.4, 0.12, 0.78},
                          {"out", 0.6, 0.12, 0.78},
                          {"out", 1, 0, 1.03},
                          {"in-out", 0.5, 0.12, 0.78}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.animate << " at " << c.progress);
        const auto f = build("frame", {{"animate", S(c.animate)}, {"size", 0.12}, {"scale", 0.78}}, 1, c.progress);
        EXPECT_NEAR(uniform(f, "uSize")[0], c.size, 1e-6);
        EXPECT_NEAR(uniform(f, "uScale")[0], c.scale, 1e-6);
    }
    const auto floating = build("frame", {{"animate", S("float")}, {"rotation", 10.0}}, 0);
    // The float starts from rest at time 0, so only the set rotation shows in uRot.
    EXPECT_FLOAT_EQ(uniform(floating, "uFloat")[0], 0);
    EXPECT_FLOAT_EQ(uniform(floating, "uRot")[0], float(10 * DEG));
    EXPECT_FLOAT_EQ(uniform(build("lines", {{"rate", 12.0}}, 1.0), "uBucket")[0], 12);
    EXPECT_FLOAT_EQ(uniform(build("lines", {{"rate", 0.0}}, 7.3), "uBucket")[0], 0);
    // 90 degrees less one second of spin at 90 is 0.
    EXPECT_NEAR(uniform(build("lines", {{"angle", 90.0}, {"spin", -90.0}}, 1.0), "uAngle")[0], 0, 1e-6);
    // Running backwards, sci-fi rain falls back in time while its symbols keep changing with the clock.
    const auto back = build("scifi", {{"speed", -1.0}}, 2);
    EXPECT_FLOAT_EQ(uniform(back, "uT")[0], -2);
    EXPECT_FLOAT_EQ(uniform(back, "uRawT")[0], 2);
}

TEST(QmMotion, PosesAndTheirMatrices) {
    namespace m = kavro_qm::effects::motion;
    // In order: the amount, the speed, the angle, the seed and the aspect ratio. The braces in the
    // calls below give the time, the length and the progress.
    const m::MotionParams one{1, 2, 0, 5, 16.0 / 9};
    EXPECT_EQ(m::evaluate_motion("none", {1, 2, 0.5}, one), m::Pose{});
    EXPECT_EQ(m::evaluate_motion("Shake", {1, 2, 0.5}, one), m::Pose{}) << "names compare exactly";
    EXPECT_EQ(m::sampling_matrix(m::Pose{}, 1), (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // The whip follows the progress and not the time, which is 0 in both calls. At 0.3 it has not
    // moved yet, and at 0.8 it is one whole frame width away.
    EXPECT_EQ(m::evaluate_motion("whip-right", {0, 2, 0.3}, one).x, 0);
    EXPECT_NEAR(m::evaluate_motion("whip-right", {0, 2, 0.8}, one).x, 16.0 / 9, 1e-12);
    EXPECT_NEAR(m::evaluate_motion("spin", {1, 2, 0.5}, one).rotation, -0.4 * M_PI, 1e-12);
    EXPECT_NEAR(m::evaluate_motion("spin-ccw", {1, 2, 0.5}, one).rotation, 0.4 * M_PI, 1e-12);
    // With an angle of 0 the picture makes a full turn over the clip; with one of 90 degrees it
    // turns by just that much.
    EXPECT_NEAR(m::evaluate_motion("rotate", {2, 2, 1}, one).rotation, 2 * M_PI, 1e-12);
    EXPECT_NEAR(m::evaluate_motion("rotate", {2, 2, 1}, {1, 2, 90, 5, 16.0 / 9}).rotation, M_PI / 2, 1e-12);
    EXPECT_NEAR(m::evaluate_motion("snap-zoom", {1, 2, 0.5}, one).scale, 1.18 + 0.05 * std::exp(-14 * 2 * 0.17), 1e-12);
    // Random jumps hold one pose for 1 / F seconds.
    EXPECT_EQ(m::evaluate_motion("random", {1.01, 2, 0}, one), m::evaluate_motion("random", {1.49, 2, 0}, one));
    EXPECT_NE(m::evaluate_motion("random", {1.49, 2, 0}, one), m::evaluate_motion("random", {1.51, 2, 0}, one));
    // A matrix maps an output point back to the source point the pose moved there.
    m::Pose pose;
    pose.x = 0.1, pose.y = -0.05, pose.scale = 1.3, pose.rotation = 0.4, pose.tilt_x = 0.2, pose.tilt_y = -0.3;
    const auto inv = m::sampling_matrix(pose, 1.1);
    const double sx = 0.2, sy = -0.15;  // a source point
    // Works the forward way out by hand: scale, rotate, tilt about both axes, divide by depth,
    // then shift. Sending the result through the matrix must lead back to the source point. Any
    // change in the order of these steps in the code under test shows up here, since none of the
    // pose's parts is left at rest.
    const double s = 1.1 * 1.3, x0 = s * sx, y0 = s * sy;
    const double X = std::cos(0.4) * x0 - std::sin(0.4) * y0, Y = std::sin(0.4) * x0 + std::cos(0.4) * y0;
    const double xp = X * std::cos(-0.3) + Y * std::sin(0.2) * std::sin(-0.3), yp = Y * std::cos(0.2);
    const double zp = -X * std::sin(-0.3) + Y * std::sin(0.2) * std::cos(-0.3), w = 1 + zp / 2;
    const double ox = xp / w + 0.1, oy = yp / w - 0.05;
    // The matrix is stored column by column, so one row is read at steps of three. The division by
    // qz below is needed because of the perspective of the tilt.
    const double qx = inv[0] * ox + inv[3] * oy + inv[6], qy = inv[1] * ox + inv[4] * oy + inv[7];
    const double qz = inv[2] * ox + inv[5] * oy + inv[8];
    EXPECT_NEAR(qx / qz, sx, 1e-5);
    EXPECT_NEAR(qy / qz, sy, 1e-5);
    // A picture of no size has no inverse, and the identity is returned in its place.
    pose.scale = 0;
    EXPECT_EQ(m::sampling_matrix(pose, 1), (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(QmDistortPrims, TransformSamplesItsPath) {
    using S = std::string;
    // A blur up to 0.01 is treated as none and takes a single sample; just above that all eight
    // are taken.
    EXPECT_FLOAT_EQ(uniform(build("transform", {{"motionBlur", 0.01}}, 1), "uCount")[0], 1);
    EXPECT_FLOAT_EQ(uniform(build("transform", {{"motionBlur", 0.011}}, 1), "uCount")[0], 8);
    const auto still = build("transform", {{"motion", S("none")}, {"motionBlur", 0.0}}, 1);
    const auto mats = uniform(still, "uMats");
    // There is always room for eight matrices of nine numbers. With one sample only the first is
    // filled, and the other 63 numbers stay 0.
    ASSERT_EQ(mats.size(), 72u);
    EXPECT_EQ(std::vector<float>(mats.begin(), mats.begin() + 9), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(mats.begin() + 9, mats.end()), std::vector<float>(63, 0));
}

TEST(QmDistortPrims, TransformAddsThePlacementToEverySampleOfItsPath) {
    namespace m = kavro_qm::effects::motion;
    using S = std::string;
    // Cuts the i-th matrix out of the flat list: number 0 covers the values 0 to 8, number 1 the
    // values 9 to 17.
    const auto matrix = [](const std::vector<float>& mats, std::size_t i) {
        std::array<float, 9> out{};
        std::copy(mats.begin() + std::ptrdiff_t(i * 9), mats.begin() + std::ptrdiff_t(i * 9 + 9), out.begin());
        return out;
    };
    // The user's own placement: an offset moves the picture that far, a rotation adds to the motion's own.
    m::Pose moved;
    moved.x = 0.1;
    EXPECT_EQ(
        matrix(uniform(build("transform", {{"motion", S("none")}, {"motionBlur", 0.0}, {"offsetX", 0.1}}, 1), "uMats"),
               0),
        m::sampling_matrix(moved, 1));
    // The seed 1 and the length 2 are those that build() uses, and the rest has to match the
    // defaults of the primitive, or the expected poses would be of another path.
    const m::MotionParams params{1, 2, 0, 1, 16.0 / 9};
    m::Pose turned = m::evaluate_motion("sway", {1, 2, 0.5}, params);
    // The placement is added to the pose before the matrix is made, so it turns the picture
    // together with the motion and not as a second transform.
    turned.rotation += M_PI / 2;
    const auto mats =
        uniform(build("transform", {{"motion", S("sway")}, {"motionBlur", 0.0}, {"rotation", 90.0}}, 1, 0.5), "uMats");
    const auto want = m::sampling_matrix(turned, 1);
    for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(matrix(mats, 0)[k], want[k], 1e-6) << k;
    // Blurred, the eight samples reach 0.05 s back along the path: before the start at negative times, and at a
    // progress that never goes below 0.
    const double t = 0.02, p = 0.01;
    for (const char* motion : {"shake", "zoom-in"}) {
        SCOPED_TRACE(motion);
        const auto blurred = uniform(build("transform", {{"motion", S(motion)}, {"motionBlur", 1.0}}, t, p), "uMats");
        for (std::size_t i = 0; i < 8; ++i) {
            // Sample 0 is the present and sample 7 lies the full 0.05 back. Progress falls by half
            // of delta because the clip is 2 long.
            const double delta = 0.05 * double(i) / 7;
            const auto pose = m::evaluate_motion(motion, {t - delta, 2, std::max(p - delta / 2, 0.0)}, params);
            const auto sample = m::sampling_matrix(pose, 1);
            for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(matrix(blurred, i)[k], sample[k], 1e-6) << i << " " << k;
        }
    }
}

TEST(QmLightPrims, AtmosphereBlendsAndFireBurns) {
    using S = std::string;
    struct Case {
        Value blend;
        float mode;
    };
    // "overlay" and a number have no mode in this primitive and fall back to 0, the normal one.
    const Case blends[] = {{S("normal"), 0}, {S("screen"), 1},  {S("multiply"), 2},
                           {S("add"), 4},    {S("overlay"), 0}, {2.0, 0}};
    for (const auto& c : blends) {
        SCOPED_TRACE(debug_text(c.blend));
        EXPECT_FLOAT_EQ(uniform(build("atmosphere", {{"blend", c.blend}}, 0), "uBlend")[0], c.mode);
    }
    // The burn follows the clip when asked to, and loops every 8 seconds otherwise.
    EXPECT_FLOAT_EQ(uniform(build("fire", {{"progress", 1.0}}, 10, 0.4), "uBurn")[0], 0.4f);
    // A true is taken like 1.0, so both ways of switching the setting on give the clip's progress
    // of 0.4.
    EXPECT_FLOAT_EQ(uniform(build("fire", {{"progress", true}}, 10, 0.4), "uBurn")[0], 0.4f);
    EXPECT_NEAR(uniform(build("fire", {{"progress", 0.0}}, 10, 0.4), "uBurn")[0], 0.3, 1e-6);
    EXPECT_FLOAT_EQ(uniform(build("weather", {{"speed", 0.0}}, 4), "uT")[0], 0);
    EXPECT_FLOAT_EQ(uniform(build("weather", {{"speed", 0.0}}, 4), "uRawT")[0], 4);
}

TEST(QmParticles, ClosedFormFromIndexSeedAndTime) {
    namespace pt = kavro_qm::effects::particles;
    // The particle array and the loop bound in the programs come from two places. This test fails
    // when only one of them is changed.
    EXPECT_EQ(pt::MAX_PARTICLES, kavro_qm::programs::programs().particle_cap) << "the array fills the programs' cap";
    auto drawn = [](const std::vector<float>& a) {
        std::size_t n = 0;
        // A particle shows when the eighth number of its slot, the alpha, is above 0.
        for (std::size_t i = 0; i < pt::MAX_PARTICLES; ++i) n += a[i * pt::SLOT + 7] > 0 ? 1 : 0;
        return n;
    };
    pt::ParticleOptions o;
    o.size = 0.02, o.speed = 0.3, o.angle_deg = 270, o.spread_deg = 0, o.depth = 0;
    struct Case {
        double count;
        std::size_t drawn;
    };
    // 100 is cut to the cap of 64, and 40.5 gives 41 because the last particle counts although
    // only half of it is asked for. The slots after the last one must be all zeros.
    for (const auto& c : {Case{0, 0}, Case{100, 64}, Case{40.5, 41}, Case{12, 12}}) {
        SCOPED_TRACE(c.count);
        auto with = o;
        with.count = c.count;
        const auto a = pt::generate_particles(with, 3, 1.2);
        ASSERT_EQ(a.size(), pt::MAX_PARTICLES * pt::SLOT);
        EXPECT_EQ(drawn(a), c.drawn);
        for (std::size_t k = c.drawn * pt::SLOT; k < a.size(); ++k) EXPECT_EQ(a[k], 0) << k;
    }
    o.count = 20;
    // Nothing is remembered between calls: the same options, seed and time give the same floats,
    // so frames can be drawn in any order.
    EXPECT_EQ(pt::generate_particles(o, 3, 1.2), pt::generate_particles(o, 3, 1.2));
    EXPECT_NE(pt::generate_particles(o, 3, 1.2), pt::generate_particles(o, 4, 1.2));
    // A falling field moves every particle down (until it wraps round); a still one holds them.
    const auto before = pt::generate_particles(o, 3, 1.0), after = pt::generate_particles(o, 3, 1.05);
    std::size_t fell = 0;
    for (std::size_t i = 0; i < 20; ++i) fell += after[i * pt::SLOT + 1] < before[i * pt::SLOT + 1] ? 1 : 0;
    // Falling means a smaller y. Two of the twenty may wrap round to the top within the 0.05
    // between the samples and would then seem to rise.
    EXPECT_GE(fell, 18u);
    auto still = o;
    still.speed = 0;
    const auto held = pt::generate_particles(still, 3, 1.0), later = pt::generate_particles(still, 3, 9.0);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(held[i * pt::SLOT], later[i * pt::SLOT]);
        EXPECT_EQ(held[i * pt::SLOT + 1], later[i * pt::SLOT + 1]);
    }
    auto spiral = still;
    spiral.emitter = "spiral";
    EXPECT_NE(pt::generate_particles(spiral, 3, 1.0), pt::generate_particles(spiral, 3, 2.0))
        << "a spiral turns even at no speed";
    // The uniform keeps the fraction that the particle list rounds up.
    EXPECT_FLOAT_EQ(uniform(build("particles", {{"count", 40.5}}, 1), "uCount")[0], 40.5f);
}

}  // namespace

namespace {

// Each tile has a list of the particles to draw there. The frame is as wide as the aspect ratio
// and one unit high, with its origin in the middle, so the centre lies on the corner between
// columns 15 and 16 and rows 8 and 9, and a particle placed there must appear in four tiles.
TEST(QmParticles, TilesListOnlyTheParticlesThatCanReachThem) {
    namespace pp = kavro_qm::effects::particles;
    const double aspect = 16.0 / 9;
    std::vector<float> slots(pp::MAX_PARTICLES * pp::SLOT, 0);
    // Fills only what the tiles depend on: place, size and alpha. The other numbers of a slot stay
    // 0.
    auto put = [&](std::size_t i, float x, float y, float size, float alpha) {
        float* s = &slots[i * pp::SLOT];
        s[0] = x, s[1] = y, s[2] = size, s[7] = alpha;
    };
    put(0, 0, 0, 0.01f, 1);             // reaches 0.042 about the middle: tiles 15 and 16 of rows 8 and 9
    put(1, 0, 0, 0.01f, 0);             // unseen
    put(2, 0, 0, 0, 1);                 // no size
    put(3, 10, 0, 0.01f, 1);            // far outside the frame
    put(4, -0.88f, -0.49f, 0.005f, 1);  // in the bottom-left tile
    put(5, 0, 0, 0.01f, 1);             // past the count
    // The count of 5 covers slots 0 to 4, so slot 5 must be ignored although it would be visible
    // in the middle.
    const auto tiles = pp::particle_tiles(slots, 5, 0, aspect);
    ASSERT_EQ(tiles.size(), std::size_t{pp::TILE_ROW} * pp::TILES_X * pp::TILES_Y * 4);
    auto listed = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* row = &tiles[std::size_t(y * pp::TILES_X + x) * pp::TILE_ROW * 4];
        std::vector<int> out;
        // A tile's row begins with a group of four bytes whose first byte is the number of
        // particles. Each index follows in the first byte of a group of its own, so entry k sits
        // at 4 × (k + 1).
        for (int k = 0; k < row[0]; ++k) out.push_back(row[4 * (k + 1)]);
        return out;
    };
    for (std::uint32_t y = 0; y < pp::TILES_Y; ++y) {
        for (std::uint32_t x = 0; x < pp::TILES_X; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            std::vector<int> want;
            if (x == 0 && y == 0) want = {4};
            if ((x == 15 || x == 16) && (y == 8 || y == 9)) want = {0};
            EXPECT_EQ(listed(x, y), want);
        }
    }
    // A glow widens the reach; the indices stay in drawing order.
    put(1, 0.05f, 0, 0.01f, 1);
    const auto glowing = pp::particle_tiles(slots, 5, 1, aspect);
    const std::uint8_t* row = &glowing[std::size_t(8 * pp::TILES_X + 16) * pp::TILE_ROW * 4];
    // Both middle particles now reach tile 16 of row 8. The order matters because 0 has to be
    // drawn before 1.
    ASSERT_EQ(row[0], 2);
    EXPECT_EQ(row[4], 0);
    EXPECT_EQ(row[8], 1);
    // The glowing second particle reaches 0.072 to the right of x = 0.05: into tile 18, where it is alone.
    const std::uint8_t* right = &glowing[std::size_t(8 * pp::TILES_X + 18) * pp::TILE_ROW * 4];
    ASSERT_EQ(right[0], 1);
    EXPECT_EQ(right[4], 1);
}

}  // namespace
