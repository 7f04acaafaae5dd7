// The small typed readings of a clip's kept keys that the planner and the mix take instead of the keys.
#include "kavro_core/clip_sound.h"
#include "kavro_core/effects.h"
#include "kavro_core/keyframes.h"
#include "kavro_core/model.h"
#include "kavro_core/overlays.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kavro_core;
using kavro_test::object;
using kavro_test::parsed;

// Each member falls back on its own, so one bad value doesn't spoil its neighbours. The wanted
// values are listed as pan, fill, track, isolate, denoise and voice enhancement; a fill that is
// missing or unknown reads as 2, the same as "both".
TEST(SoundSettings, EachMemberIsReadWithItsRule) {
    using clip_sound::Isolate;
    using clip_sound::SoundSettings;
    struct Case {
        const char* stored;
        SoundSettings want;
    };
    // Pan is stored in hundredths and limited to -1..1: -30 gives -0.3, 250 gives 1 and -1e300
    // gives -1. Track is refused rather than limited, so 63 stays while 64, -1 and 2.5 read as
    // none. A denoise strength is rounded and capped (12.6 gives 13, 250 gives 100), and 0 means
    // no denoise at all. The "pan" inside "other" must not be picked up.
    const Case cases[] = {
        {"{}", {}},
        {R"({"pan":-30,"fill":"left","track":3,"isolate":"voice"})", {-0.3, 0, 3, Isolate::Voice, {}, {}}},
        {R"({"pan":250,"fill":"right","isolate":"background"})", {1, 1, {}, Isolate::Background, {}, {}}},
        {R"({"pan":-1e300,"fill":"both","track":63})", {-1, 2, 63, Isolate::None, {}, {}}},
        {R"({"pan":"left","fill":1,"track":64,"isolate":true})", {}},
        {R"({"track":-1})", {}},
        {R"({"track":2.5})", {}},
        {R"({"denoise":{"strength":0},"voiceEnhance":{"strength":40}})", {0, 2, {}, Isolate::None, {}, 40}},
        {R"({"denoise":{"strength":250},"voiceEnhance":[1]})", {0, 2, {}, Isolate::None, 100, {}}},
        {R"({"denoise":{"strength":12.6},"other":{"pan":50}})", {0, 2, {}, Isolate::None, 13, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(clip_sound::sound_settings_of(object(c.stored)), c.want);
    }
}

// The two views differ in strictness: "params" must be an object, so [1] gives none, while the
// engine values are passed on as stored, even a null. The seed takes any number, -2.5 included,
// and falls back to 1 when it is missing or text.
TEST(EffectClipReads, ParamsAndEngineSettingsAreViewedInPlace) {
    struct Case {
        const char* extra;
        const char* params;  // the viewed "params" as text, "" for none
        const char* values;  // the viewed engine values as text, "" for none
        double seed;
    };
    const Case cases[] = {
        {"{}", "", "", 1},
        {R"({"params":{"speed":2},"qm":{"values":{"a":1},"seed":7}})", R"({"speed":2})", R"({"a":1})", 7},
        {R"({"params":[1],"qm":[1]})", "", "", 1},
        {R"({"qm":{"seed":"7","values":null}})", "", "null", 1},
        {R"({"qm":{"seed":-2.5}})", "", "", -2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        effects::EffectClip clip;
        // The clip holds the keys that the pointers below look into, so it has to stay alive and
        // unchanged until they have been read.
        clip.extra = object(c.extra);
        const json::Value* params = clip.params();
        EXPECT_EQ(params != nullptr ? json::to_text(*params) : "", c.params);
        const effects::EngineSettings engine = effects::engine_settings(clip);
        // "" stands for a null pointer, which keeps a missing entry apart from a stored null,
        // whose text is "null".
        EXPECT_EQ(engine.values != nullptr ? json::to_text(*engine.values) : "", c.values);
        EXPECT_EQ(engine.seed, c.seed);
    }
}

// The kept seed and the seed differ only when no number is stored: the first is then empty and the
// second 1, so a caller can still tell a default from a stored 1. A mask counts by its key alone,
// even when null. A "qm" that is a list is not searched, so the 3 inside it is ignored.
TEST(EffectClipReads, KeptSeedMaskAndShownStrength) {
    struct Case {
        const char* extra;
        std::optional<double> kept_seed;
        double seed;
        bool masked;
    };
    const Case cases[] = {
        {"{}", std::nullopt, 1, false},
        {R"({"qm":{"seed":7},"mask":{"shape":"rect"}})", 7, 7, true},
        {R"({"qm":{"seed":"7"},"mask":null})", std::nullopt, 1, true},
        {R"({"qm":[{"seed":3}]})", std::nullopt, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        effects::EffectClip clip;
        clip.extra = object(c.extra);
        const effects::EngineSettings engine = effects::engine_settings(clip);
        EXPECT_EQ(engine.kept_seed, c.kept_seed);
        EXPECT_EQ(engine.seed, c.seed);
        EXPECT_EQ(effects::masked(clip), c.masked);
    }
    // No default is filled in for the strength: missing and text both give an empty result, which
    // leaves the choice to the caller.
    EXPECT_EQ(effects::shown_intensity(object(R"({"intensity":40})")), 40);
    EXPECT_EQ(effects::shown_intensity(object(R"({"intensity":"40"})")), std::nullopt);
    EXPECT_EQ(effects::shown_intensity(object("{}")), std::nullopt);
}

// Two opposite rules meet here. Keyframes count as soon as the "keys" key exists, even when it is
// null or empty, whereas a lyric is hidden only by a real true inside an object: 1 doesn't hide
// it, nor does a "lyricText" that is itself true.
TEST(ClipReads, KeysLyricLinesAndGraphicKinds) {
    struct Case {
        const char* extra;
        bool keyed;
        bool lyric_hidden;
    };
    const Case cases[] = {
        {"{}", false, false},
        {R"({"keys":{}})", true, false},
        {R"({"keys":null})", true, false},
        {R"({"lyricText":{"hidden":true}})", false, true},
        {R"({"lyricText":{"hidden":1}})", false, false},
        {R"({"lyricText":true,"keys":{"x":[]}})", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        overlays::Overlay o;
        o.extra = object(c.extra);
        EXPECT_EQ(keyframes::holds_keys(o.extra), c.keyed);
        EXPECT_EQ(o.lyric_hidden(), c.lyric_hidden);
    }
    struct Kind {
        const char* graphic;
        std::optional<std::string> want;
    };
    const Kind kinds[] = {
        {R"({"kind":"chart"})", "chart"},
        {R"({"kind":3})", std::nullopt},
        {R"("chart")", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.graphic);
        // The same value is read twice, first directly and then from under a visual's "graphic"
        // key, and both ways must agree.
        const json::Value graphic = parsed(k.graphic);
        const auto got = model::graphic_kind_of(graphic);
        // The kind is copied into a string of its own so that it can be compared with the wanted
        // one; an empty result stays empty.
        EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, k.want);
        model::Visual v;
        v.extra = json::Object{{"graphic", graphic}};
        const auto of_visual = model::graphic_kind(v);
        EXPECT_EQ(of_visual ? std::optional<std::string>(*of_visual) : std::nullopt, k.want);
    }
}

// The stored type has to match, with no conversion: "30" is not a frame rate and 1 is not a
// source. A whole number such as 12 is still a valid duration and reads as 12.0.
TEST(ClipReads, NumbersAndTextsAVisualKeepsOfItsFile) {
    struct Case {
        const char* extra;
        std::optional<double> rate, duration;
        std::optional<std::string> source;
    };
    const Case cases[] = {
        {"{}", std::nullopt, std::nullopt, std::nullopt},
        {R"({"frameRate":29.97,"durationSeconds":12,"source":"local"})", 29.97, 12.0, "local"},
        {R"({"frameRate":"30","durationSeconds":null,"source":1})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        model::Visual v;
        v.extra = object(c.extra);
        EXPECT_EQ(model::stored_frame_rate(v), c.rate);
        EXPECT_EQ(model::stored_duration(v), c.duration);
        const auto source = model::source(v);
        EXPECT_EQ(source ? std::optional<std::string>(*source) : std::nullopt, c.source);
    }
    // An overlay without kept keys is no lyric line, but a null "lyricText" is enough to make it
    // one, although the same null could not hide it.
    overlays::Overlay line;
    EXPECT_FALSE(line.is_lyric_line());
    line.extra = object(R"({"lyricText":null})");
    EXPECT_TRUE(line.is_lyric_line());
    // A list under "keys" counts as well, since only the exact key name matters; "key" is a
    // different key.
    EXPECT_TRUE(keyframes::holds_keys(object(R"({"keys":[]})")));
    EXPECT_FALSE(keyframes::holds_keys(object(R"({"key":{}})")));
}
