// Engine effect clips and engine filters in a plan: the draw of a clip with its cleaned values, and the filter of a
// clip with its packed grade, both from the installed engine library.

#include "kavro_core/library.h"
#include "kavro_qm/library.h"
#include "kavro_render/effects.h"
#include "kavro_render/plan/layer.h"
#include "kavro_render/plan/planner.h"
#include "library_guard.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kavro_render::plan {
namespace {

using kavro_core::effects::EffectClip;

// Installs the engine presets for one test and removes them afterwards.
struct EnginePresets {
    // Each text must be valid JSON for an item that kept_item_of accepts, because both results are
    // dereferenced at once. The items are gathered in a plain library, which QmLibrary::of turns
    // into the engine's form.
    explicit EnginePresets(std::initializer_list<const char*> items) {
        kavro_core::library::Library lib;
        for (const char* text : items) {
            lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
                *kavro_core::library::kept_item_of(*json::parse(text))));
        }
        kavro_qm::library::set_library(
            std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
    }
    // Clears the one global slot instead of restoring what it held before, so two of these must
    // not overlap in a test.
    ~EnginePresets() { kavro_qm::library::set_library(nullptr); }
};

// Its single control, size, drives the radius of layer 0, so a clip's value can be followed into
// the layer it sets.
constexpr const char* SOFT = R"({"kind": "effect", "name": "Soft", "appId": "qm:soft", "data": {"preset": {
    "id": "soft", "category": "blur", "layers": [{"use": "blur"}],
    "controls": [{"key": "size", "targets": [{"layer": 0, "param": "radius"}]}]}}})";
// A filter has a grade and no layers. It shares the qm: prefix with effects, so the prefix alone
// does not say which of the two an id names.
constexpr const char* WARM = R"({"kind": "filter", "name": "Warm", "appId": "qm:warm", "data": {"preset": {
    "id": "warm", "category": "warm", "grade": {"temperature": 0.5}}}})";

// A start of 1 s keeps time into the clip distinct from time on the timeline. Intensity and speed
// are percentages, so the draw gets amount 0.8 and speed 1.5.
EffectClip engine_clip(std::string effect, std::string_view extra = "{}") {
    EffectClip c;
    c.id = "e1";
    c.effect = std::move(effect);
    c.start = 1;
    c.end = 5;
    c.intensity = 80;
    c.speed = 150;
    c.extra = json::parse(extra).value().get_object();
    return c;
}

const LutLookup NO_ENGINE_LUTS = [](std::string_view) { return nullptr; };

TEST(EnginePass, AClipsDrawCarriesItsCleanedValuesAndTiming) {
    const EnginePresets presets({SOFT, WARM});
    const auto pass = frame_pass(engine_clip("qm:soft", R"({"qm": {"values": {"size": 9, "other": 1}, "seed": 42}})"),
                                 60, 30, NO_ENGINE_LUTS);
    ASSERT_TRUE(pass);
    const auto& draw = std::get<effects::QmDraw>(*pass);
    EXPECT_EQ(draw.name, "Soft");
    // Size 9 is cut to 0.15, and other is dropped since the preset has no control with that key.
    EXPECT_EQ(draw.values, (kavro_qm::effects::Values{{"size", 0.15}}));
    EXPECT_EQ(draw.seed, 42);
    EXPECT_DOUBLE_EQ(draw.speed, 1.5);
    EXPECT_DOUBLE_EQ(draw.amount, 0.8);
    // Frame 60 is 2 s, less the start of 1 s. Speed is carried beside it and not multiplied in,
    // unlike the time uniform of a library effect.
    EXPECT_DOUBLE_EQ(draw.t, 1);
    EXPECT_DOUBLE_EQ(draw.length, 4);
    // Resolves the draw against the installed preset, which puts the control's value on the
    // parameter it targets.
    const auto item = effects::qm_item(draw);
    ASSERT_TRUE(item);
    EXPECT_EQ(std::get<double>(item->layers[0].values.at("radius")), 0.15);
    // Without a finite seed the draw's seed is 1; before the clip starts its time is 0.
    const auto early = frame_pass(engine_clip("qm:soft", R"({"qm": {"seed": "x"}})"), 0, 30, NO_ENGINE_LUTS);
    ASSERT_TRUE(early);
    EXPECT_EQ(std::get<effects::QmDraw>(*early).seed, 1);
    EXPECT_EQ(std::get<effects::QmDraw>(*early).t, 0);
}

TEST(EnginePass, ATilesDrawLoopsOverThePresetsLengthWithItsOwnSeed) {
    constexpr const char* FLASH = R"({"kind": "effect", "name": "Flash", "appId": "qm:flash", "data": {"preset": {
        "id": "flash", "category": "light", "timing": "one-shot", "thumb": {"amount": 0.6}, "layers": [{"use": "blur"}],
        "controls": [{"key": "size", "targets": [{"layer": 0, "param": "radius"}]}]}}})";
    constexpr const char* LONG = R"({"kind": "effect", "name": "Long", "appId": "qm:long", "data": {"preset": {
        "id": "long", "category": "blur", "duration": 6, "layers": [{"use": "blur"}], "controls": []}}})";
    const EnginePresets presets({SOFT, WARM, FLASH, LONG});
    struct Case {
        const char* name;
        double time;
        double t, length, amount;
    };
    // Time is wrapped into the length, upwards for negative input: 5 in a 4 s loop is 1, 13 in a 6
    // s loop is 1, and -1 in a 4 s loop is 3.
    const Case cases[] = {
        {"qm:soft", 5, 1, 4, 1},         // continuous: a 4 s loop
        {"qm:flash", 2.5, 0.5, 2, 0.6},  // one-shot: a 2 s loop at the thumbnail's amount
        {"qm:long", 13, 1, 6, 1},        // its own duration
        {"qm:soft", -1, 3, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.time);
        const auto draw = effects::qm_tile_draw(c.name, c.time);
        ASSERT_TRUE(draw);
        EXPECT_EQ(draw->id, fmt::format("tile:{}", c.name));
        EXPECT_EQ(draw->effect, c.name);
        // A tile has no clip to take values from: the list stays empty, speed is 1 and the seed is
        // 7, not the 1 of a clip without a usable seed.
        EXPECT_TRUE(draw->values.empty());
        EXPECT_EQ(draw->seed, 7);
        EXPECT_EQ(draw->speed, 1);
        EXPECT_DOUBLE_EQ(draw->amount, c.amount);
        EXPECT_DOUBLE_EQ(draw->t, c.t);
        EXPECT_DOUBLE_EQ(draw->length, c.length);
        EXPECT_EQ(draw->fps, 30);
        EXPECT_FALSE(draw->mask);
    }
    // A filter preset is no effect to draw, and neither is a name the library lacks.
    EXPECT_FALSE(effects::qm_tile_draw("qm:warm", 1));
    EXPECT_FALSE(effects::qm_tile_draw("qm:gone", 1));
}

TEST(EnginePass, FiltersOfClipsAndFilterLayers) {
    const EnginePresets presets({SOFT, WARM});
    struct Case {
        const char* props;
        std::optional<double> amount;
    };
    // Strength is a percentage, so 50 gives 0.5. At 0 there is no filter at all rather than one
    // with amount 0, and an id that the library lacks gives none either.
    const Case cases[] = {
        {R"({"filter": {"id": "qm:warm", "strength": 50}})", 0.5},
        {R"({"filter": {"id": "qm:warm", "strength": 0}})", std::nullopt},
        {R"({"filter": {"id": "qm:cold", "strength": 100}})", std::nullopt},
        {R"({"filter": {"id": "kavro:warm", "strength": 100}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.props);
        const auto props = json::parse(c.props).value();
        const auto f = qm_filter_of(props.get_object());
        ASSERT_EQ(f.has_value(), c.amount.has_value());
        if (!f) continue;
        EXPECT_EQ(f->amount, *c.amount);
        ASSERT_TRUE(f->packed);
        EXPECT_EQ(f->packed->slots[93], 0.5f);
        // The same properties now arrive as the extra of a filter layer and must give the filter
        // read directly above. The kind has to be set, since engine_clip leaves it at its default.
        auto layer = engine_clip("filter", c.props);
        layer.kind = kavro_core::effects::LayerKind::Filter;
        const auto pass = frame_pass(layer, 60, 30, NO_ENGINE_LUTS);
        ASSERT_TRUE(pass);
        EXPECT_EQ(std::get<LayerLook>(*pass).qm, f);
    }
    // Without an installed library nothing is drawn and no clip fails.
    kavro_qm::library::set_library(nullptr);
    EXPECT_FALSE(frame_pass(engine_clip("qm:soft"), 60, 30, NO_ENGINE_LUTS));
}

TEST(EffectsNotKept, NamesEachUndrawableEffectInTheSpanOnce) {
    const EnginePresets engine({SOFT, WARM});
    // Both libraries are needed: lab:glow is drawable through this one, qm:soft through the engine
    // presets.
    const test::LibraryGuard kept({R"({"kind": "effect", "name": "Glow", "appId": "lab:glow", "data": {
        "shader": "vec4 effect(vec2 uv) { return vec4(uv, 0.0, 1.0); }",
        "impl": {"kind": "webgl", "id": "glow", "parameters": []}}})"});
    auto at = [](std::string effect, double start, double end) {
        EffectClip c = engine_clip(std::move(effect));
        c.start = start;
        c.end = end;
        return c;
    };
    EffectClip off = at("lab:switched-off", 0, 4);
    // Clips that are off and layers of the adjust kind are passed over, so their unknown names
    // show in none of the results.
    off.off = true;
    EffectClip layer = at("lab:a-layer", 0, 4);
    layer.kind = kavro_core::effects::LayerKind::Adjust;
    // Names come out in the order of this list, not of time: lab:early starts at 0 yet is reported
    // last. The two lab:ghost clips give one entry.
    const kavro_core::lists::List<EffectClip> clips = {
        at("lab:ghost", 0, 1),
        at("lab:glow", 0, 4),
        at("qm:soft", 0, 4),
        at("qm:gone", 1, 2),
        at("lab:ghost", 2, 3),
        at("qm:warm", 0, 4),
        off,
        layer,
        at("lab:late", 3.5, 4),
        at("lab:early", 0, 0.5),
    };
    struct Case {
        double from, to;
        std::vector<std::string> names;
    };
    // Touching a span's edge is not enough to count: from 0.5 to 3.5, lab:early ending at 0.5 and
    // lab:late starting at 3.5 are both left out. From 2.5 to 3 it is the second lab:ghost clip
    // that counts.
    const Case cases[] = {
        // A filter preset is not an effect the engine can draw over the frame, so a clip naming one cannot be kept.
        {0, 4, {"lab:ghost", "qm:gone", "qm:warm", "lab:late", "lab:early"}},
        {0.5, 3.5, {"lab:ghost", "qm:gone", "qm:warm"}},
        {2.5, 3, {"lab:ghost", "qm:warm"}},
        {4, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "–" << c.to);
        EXPECT_EQ(effects::effects_not_kept(clips, c.from, c.to), c.names);
    }
}

}  // namespace
}  // namespace kavro_render::plan
