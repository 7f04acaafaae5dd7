// Presets, the installed library and resolving an effect clip's values.

#include "kavro_qm/library.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_test/paths.h"

#include <cmath>

#include <fmt/format.h>

#include <gtest/gtest.h>

namespace {

using namespace kavro_qm;
using effects::Value;
namespace json = kavro_core::json;

// Reads the preset folder again on each call and hands back a library of its own. Nothing is
// installed here, so the process-wide library stays as it was.
library::QmLibrary test_library() {
    return library::QmLibrary::of(
        library::read_item_folder(std::filesystem::path(kavro_test::paths::QM_DATA) / "presets"));
}

TEST(QmLibrary, ReadsPresetsFromItemFiles) {
    const auto lib = test_library();
    // ASSERT rather than EXPECT, since the next lines dereference the result and a missing preset
    // would crash the run instead of failing the test.
    ASSERT_TRUE(lib.effect("qm:soft-glow"));
    EXPECT_EQ(lib.effect("qm:soft-glow")->name, "Soft glow");
    EXPECT_EQ(lib.effect("qm:soft-glow")->photo(), "city");
    ASSERT_TRUE(lib.filter("qm:warm-film"));
    EXPECT_TRUE(lib.filter("qm:warm-film")->in_category("warm"));
    EXPECT_FALSE(lib.filter("qm:warm-film")->in_category("retro"));
    EXPECT_EQ(lib.filter("qm:warm-film")->default_intensity, 100);
    // Lookup respects case: one capital letter in the id is enough to find nothing.
    EXPECT_FALSE(lib.effect("qm:Soft-glow"));
    // packed() results compare by identity, as the intensities 2 and 1 show below: the handles
    // differ while the contents are equal. Equal handles here therefore mean that asking again for
    // the same id and intensity gives back the same object.
    const auto a = lib.packed("qm:warm-film", 0.5), b = lib.packed("qm:warm-film", 0.50);
    EXPECT_EQ(a, b);
    EXPECT_NE(lib.packed("qm:warm-film", 2), lib.packed("qm:warm-film", 1));
    // Intensity 2 packs to the same contents as 1, so anything above full strength adds nothing.
    EXPECT_EQ(*lib.packed("qm:warm-film", 2), *lib.packed("qm:warm-film", 1));
    EXPECT_FALSE(lib.packed("qm:nope", 1));
    // The installed library is a different object from lib. This check relies on no other test
    // leaving its presets installed, which is why the test that calls install() resets the library
    // at its end.
    EXPECT_FALSE(library::library()->effect("qm:soft-glow"));
}

TEST(QmLibrary, RefusesMismatchedAndBadPresets) {
    struct Case {
        const char* app_id;
        const char* data;
        bool effect;
    };
    // In order: the id after the prefix differs from the preset's own, the prefix is in the wrong
    // case, everything agrees, and the layers are an object where a list is needed. The accepted
    // row has empty lists, so a preset without layers or controls still reads.
    const Case cases[] = {
        {"qm:a", R"({"preset": {"id": "b", "category": "glow", "layers": [], "controls": []}})", false},
        {"QM:a", R"({"preset": {"id": "a", "category": "glow", "layers": [], "controls": []}})", false},
        {"qm:a", R"({"preset": {"id": "a", "category": "glow", "layers": [], "controls": []}})", true},
        {"qm:a", R"({"preset": {"id": "a", "category": "glow", "layers": {}, "controls": []}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(library::effect_preset_of(c.app_id, "", *json::parse(c.data)).has_value(), c.effect);
    }
    // The app id is built from the same text as the preset id, so the two always agree here and
    // the refusal comes from the id's spelling: a capital, a space, an underscore, or nothing at
    // all.
    for (const char* id : {"A", "a b", "a_b", ""}) {
        // Doubled braces are fmt's way of writing one literal brace; the single pair in quotes
        // takes the id.
        const auto data =
            json::parse(fmt::format(R"({{"preset": {{"id": "{}", "category": "natural", "grade": {{}}}}}})", id));
        EXPECT_FALSE(library::filter_preset_of(std::string("qm:") + id, "", *data)) << id;
    }
    // With a well-formed, matching id, the unknown category "x" is what gets the filter refused.
    EXPECT_FALSE(library::filter_preset_of("qm:a", "",
                                           *json::parse(R"({"preset": {"id": "a", "category": "x", "grade": {}}})")));
    // Bad optional fields do not cost the preset its place. The negative duration is dropped, the
    // number given as timing falls back to "continuous", and photo() still answers although the
    // preset names none.
    auto d = library::effect_preset_of(
        "qm:a", "",
        *json::parse(
            R"({"preset": {"id": "a", "category": "love", "layers": [], "controls": [], "duration": -3, "timing": 7}})"));
    EXPECT_FALSE(d->duration);
    EXPECT_EQ(d->timing, "continuous");
    EXPECT_EQ(d->photo(), "face");
}

TEST(QmResolve, ControlsDriveLayerValues) {
    const auto lib = test_library();
    const auto& preset = *lib.effect("qm:soft-glow");
    // The control's range is in stored units, not in the layer's. The numbers of this test fit
    // layer value = 0.1 + 2 * stored: -0.05 gives 0, 0.45 gives 1, and 0.3 gives 0.7.
    const auto param = effects::resolve::control_param(preset, preset.controls[0]);
    ASSERT_TRUE(param);
    const auto& f = std::get<effects::FloatDef>(param->kind);
    EXPECT_NEAR(f.min, -0.05, 1e-12);
    EXPECT_NEAR(f.max, 0.45, 1e-12);
    struct Case {
        double stored, want;
    };
    // A stored 5 is first held to the control's maximum of 0.45, which then drives the layer to
    // 1.0.
    for (const auto& c : {Case{0.3, 0.7}, Case{5, 1.0}}) {
        auto item = effects::resolve::resolve_item(preset, {{"amount", c.stored}}, "normal", 3, 0, 1.7);
        ASSERT_TRUE(item);
        EXPECT_NEAR(std::get<double>(item->layers[1].values.at("amount")), c.want, 1e-12);
        // Each layer's seed is the item seed times 7919 plus 104729 per layer index, here 23757
        // and 128486, so layers of one item do not share a seed.
        EXPECT_EQ(item->layers[0].seed, 3 * 7919);
        EXPECT_EQ(item->layers[1].seed, 3 * 7919 + 104729);
        // The call passes 0 and 1.7 as its last arguments; the item comes back with a speed of
        // 0.05, not a standstill, and an opacity capped at 1.
        EXPECT_EQ(item->layers[0].speed, 0.05);
        EXPECT_EQ(item->opacity, 1);
        // A layer carries a value for each parameter of its primitive, including those the preset
        // leaves out.
        EXPECT_EQ(item->layers[0].values.size(), effects::by_id("blur")->params().size());
    }
    auto broken = effects::resolve::resolve_item(*lib.effect("qm:broken"), {}, "normal", 1, 1, 1);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message, "Preset broken: unknown primitive \"nope\"");
}

// Presets that can never be drawn are said once, when the library is made, and no other is; a stack past the layer
// limit is refused whole, the limit itself is drawn.
TEST(QmLibrary, SaysOnceWhichEffectsCanNeverBeDrawn) {
    auto lib_items = library::read_item_folder(std::filesystem::path(kavro_test::paths::QM_DATA) / "presets");
    // Uses the id as name, app id and preset id alike, so the item passes the matching check and
    // the layer count alone decides whether it can be drawn.
    auto stack = [](const char* id, std::size_t layers) {
        std::string list;
        for (std::size_t i = 0; i < layers; ++i) list += std::string(i ? "," : "") + R"({"use": "vignette"})";
        return fmt::format(R"({{"kind": "effect", "name": "{}", "appId": "qm:{}", "data": {{"preset": {{"id": "{}",
            "category": "glow", "controls": [], "layers": [{}]}}}}}})",
                           id, id, id, list);
    };
    for (const auto& text : {stack("thousand", 1000), stack("most", effects::resolve::MAX_LAYERS)})
        lib_items.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
            *kavro_core::library::kept_item_of(*json::parse(text))));
    const auto lib = library::QmLibrary::of(lib_items);
    // The whole list is compared, order included: an undrawable preset added to the test folder
    // has to be added here too. The 64 is spelled out in the text, so it must follow MAX_LAYERS.
    EXPECT_EQ(
        lib.problems,
        (std::vector<std::string>{
            R"(The effect "Broken" cannot be drawn and is left out (Preset broken: unknown primitive "nope").)",
            R"(The effect "thousand" cannot be drawn and is left out (Preset thousand: 1000 layers, more than the 64 an effect may have).)"}));
    // The preset can still be looked up; it is resolving it that fails.
    EXPECT_TRUE(lib.effect("qm:thousand"));
    EXPECT_FALSE(effects::resolve::resolve_item(*lib.effect("qm:thousand"), {}, "normal", 1, 1, 1));
    const auto most = effects::resolve::resolve_item(*lib.effect("qm:most"), {}, "normal", 1, 1, 1);
    ASSERT_TRUE(most);
    EXPECT_EQ(most->layers.size(), effects::resolve::MAX_LAYERS);
    // Installing hands the same sentences over for the log.
    EXPECT_EQ(library::install(lib_items), lib.problems);
    library::set_library(nullptr);
}

TEST(QmResolve, ClampAndClean) {
    auto def = [](const char* j) { return *effects::ParamDef::from_json(*json::parse(j)); };
    const auto i = def(R"({"key":"n","type":"int","min":0,"max":10,"default":4})");
    // A half rounds up, where rounding to even would give 2. Int parameters are carried as
    // doubles, hence 3.0.
    EXPECT_EQ(effects::resolve::clamp_param(i, Value(2.5)), Value(3.0));
    EXPECT_EQ(effects::resolve::clamp_param(i, Value(2.4999)), Value(2.0));
    EXPECT_EQ(effects::resolve::clamp_param(i, Value(std::string("x"))), Value(4.0));
    const auto c = def(R"({"key":"c","type":"color","default":[1,1,1]})");
    // Colours are repaired per channel: 2 is capped at 1, NaN becomes 1 as in the default, and 0.5
    // stays.
    EXPECT_EQ(effects::resolve::clamp_param(c, Value(std::vector<double>{2, NAN, 0.5})),
              Value(std::vector<double>{1, 1, 0.5}));
    // A list of the wrong length is replaced whole; its 0 does not survive.
    EXPECT_EQ(effects::resolve::clamp_param(c, Value(std::vector<double>{1, 0})), Value(std::vector<double>{1, 1, 1}));
    const auto f = def(R"({"key":"f","type":"float","min":0,"max":1,"default":0.5})");
    // NaN fails every comparison, so plain min and max limits cannot be relied on to catch it. It
    // takes the default, whereas 1e300 is finite and is held to the maximum.
    EXPECT_EQ(effects::resolve::clamp_param(f, Value(NAN)), Value(0.5));
    EXPECT_EQ(effects::resolve::clamp_param(f, Value(1e300)), Value(1.0));

    std::string many = "{";
    for (int k = 0; k < 20; ++k) many += fmt::format("{}\"k{}\": {}", k ? "," : "", k, k);
    many += R"(, "bad key": 1})";
    const auto many_json = *json::parse(many);
    // Without a preset there are no controls to check against, so general limits apply: at most 16
    // of the 21 entries are kept.
    EXPECT_EQ(effects::resolve::clean_qm_values(nullptr, &many_json)->size(), 16u);
    const auto odd = json::parse(
        R"({"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa": 1, "s": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "l": [1,2,3,4]})");
    // The overlong key, the overlong text and the list of four numbers all drop out. With nothing
    // left the result is empty, not an empty map.
    EXPECT_FALSE(effects::resolve::clean_qm_values(nullptr, &*odd));
    // Texts are measured in characters: forty letters of two bytes each are kept, forty-one are not.
    std::string forty, forty_one = "é";
    // forty_one starts one letter ahead and stays so. In UTF-8 the two end at 80 and 82 bytes, so
    // a limit of 40 counted in bytes would drop both.
    for (int k = 0; k < 40; ++k) forty += "é", forty_one += "é";
    const auto accented = *json::parse(fmt::format(R"({{"a": "{}", "b": "{}"}})", forty, forty_one));
    const auto texts = effects::resolve::clean_qm_values(nullptr, &accented);
    ASSERT_TRUE(texts);
    EXPECT_EQ(*texts, (effects::Values{{"a", Value(forty)}}));
    const auto lib = test_library();
    const auto stored = *json::parse(R"({"amount": 9, "other": 1})");
    // Given the preset, cleaning follows its controls: "other" is none of them and goes, and 9 is
    // held to the control's maximum of 0.45.
    const auto kept = effects::resolve::clean_qm_values(lib.effect("qm:soft-glow").get(), &stored);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);
    EXPECT_NEAR(std::get<double>(kept->at("amount")), 0.45, 1e-12);
}

}  // namespace
