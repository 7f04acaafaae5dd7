/*
 * Checks how a clip's sound is read from and written to its kept keys, where the active treatment
 * sits under "sound" and a parked one under "soundOff". Reading splits a treatment into a volume
 * and a chain of the remaining known keys, and gives nothing when the volume is unusable. The
 * writing tests then change the keys in place by nudging, putting, removing and parking, and
 * compare everything that is left, so a neighbouring key that gets lost or altered shows up too.
 * The last test reads single values back out of a chain.
 */
#include "kavro_core/clip_sound.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using namespace kavro_core;
using kavro_test::object;

// The bounds of -60 and 20 dB are inclusive, and a volume beyond them refuses the whole sound
// instead of being limited: 20 reads, 20.000001 doesn't. The chain keeps its keys in stored order
// without "volumeDb", and drops the ones it doesn't know, such as "curve" and "Pan", as names are
// case-sensitive.
TEST(ClipSound, ReadsVolumeWithinBoundsAndTheChain) {
    struct Case {
        const char* sound;
        std::optional<double> volume_db;
        const char* chain;  // compact text of the chain when read
    };
    const Case cases[] = {
        {R"({"volumeDb":0})", 0, "{}"},
        {R"({"volumeDb":-60,"pan":0.5})", -60, R"({"pan":0.5})"},
        {R"({"volumeDb":20})", 20, "{}"},
        {R"({"volumeDb":-6.5})", -6.5, "{}"},
        {R"({"volumeDb":-60.5})", std::nullopt, ""},
        {R"({"volumeDb":21})", std::nullopt, ""},
        {R"({"volumeDb":20.000001})", std::nullopt, ""},
        {R"({"volumeDb":"3"})", std::nullopt, ""},
        {R"({"volumeDb":null,"pan":1})", std::nullopt, ""},
        {R"({"pan":1})", std::nullopt, ""},
        {R"(null)", std::nullopt, ""},
        {R"([{"volumeDb":0}])", std::nullopt, ""},
        {R"({"curve":1,"pan":1,"volumeDb":2,"fx":[],"Pan":3})", 2, R"({"pan":1,"fx":[]})"},
        {R"({"voiceEnhance":{"on":true},"isolate":true,"denoise":0.3,"track":"a","voice":"v","fill":null,)"
         R"("pan":-1,"fx":"any","volumeDb":1})",
         1,
         R"({"voiceEnhance":{"on":true},"isolate":true,"denoise":0.3,"track":"a","voice":"v","fill":null,)"
         R"("pan":-1,"fx":"any"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        json::Kept extra = object(R"({"speed":2})");
        // The parse result is used unchecked, so a row must hold valid JSON; null or a list is
        // fine and tests a sound that isn't an object.
        extra["sound"] = *json::parse(c.sound);
        auto read = clip_sound::clip_sound_of(extra);
        // This must be an ASSERT: the lines below open both optionals, which is only valid once
        // they are known to agree. Rows that are empty on both sides stop at the continue.
        ASSERT_EQ(read.has_value(), c.volume_db.has_value());
        if (!read) continue;
        EXPECT_EQ(read->volume_db, *c.volume_db);
        EXPECT_EQ(json::to_text(read->chain), c.chain);
    }
}

TEST(ClipSound, OnAndOffReadTheirOwnKey) {
    const json::Kept off_only = object(R"({"soundOff":{"volumeDb":-3,"fx":[1]}})");
    EXPECT_FALSE(clip_sound::clip_sound_of(off_only).has_value());
    auto off = clip_sound::clip_sound_off_of(off_only);
    ASSERT_TRUE(off.has_value());
    EXPECT_EQ(off->volume_db, -3);
    EXPECT_EQ(json::to_text(off->chain), R"({"fx":[1]})");

    // A volume of 99 spoils only the parked sound; the active one beside it still reads.
    const json::Kept both = object(R"({"sound":{"volumeDb":4},"soundOff":{"volumeDb":99}})");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(clip_sound::clip_sound_of(both), (clip_sound::ClipSound{{}, 4}));
    EXPECT_FALSE(clip_sound::clip_sound_off_of(both).has_value());
}

// The step is added first, then the sum is rounded to one decimal and kept within bounds: 19.5 + 1
// gives 20, and -59.96 - 1 gives -60. A volume that is missing or text counts as 0, so a step of
// 0.25 writes 0.3. A clip without a sound object is left alone, and so is a volume already at the
// limit.
TEST(ClipSound, NudgedVolumeStaysWithinBoundsToOneDecimal) {
    struct Case {
        const char* extra;
        double step;
        const char* want;
    };
    const Case cases[] = {
        {R"({"sound":{"volumeDb":-3}})", 1, R"({"sound":{"volumeDb":-2E0}})"},
        {R"({"sound":{"volumeDb":19.5}})", 1, R"({"sound":{"volumeDb":2E1}})"},
        {R"({"sound":{"volumeDb":-59.96}})", -1, R"({"sound":{"volumeDb":-6E1}})"},
        {R"({"sound":{"volumeDb":"loud"}})", 0, R"({"sound":{"volumeDb":0E0}})"},
        {R"({"sound":{}})", 0.25, R"({"sound":{"volumeDb":3E-1}})"},
        {R"({"sound":{"volumeDb":20}})", 1, R"({"sound":{"volumeDb":20}})"},
        {R"({"sound":[1]})", 1, R"({"sound":[1]})"},
        {R"({})", 1, R"({})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        json::Kept extra(object(c.extra));
        clip_sound::nudge_volume(extra, c.step);
        EXPECT_EQ(json::Value(extra.get()), kavro_test::parsed(c.want));
    }
    // Halves round away from zero on the negative side as well: the sum of -0.05 becomes -0.1. On
    // the next line a start beyond the limit is pulled back even by a step of 0.
    EXPECT_EQ(clip_sound::nudged_volume(-0.04, -0.01), -0.1);
    EXPECT_EQ(clip_sound::nudged_volume(100, 0), clip_sound::MAX_VOLUME_DB);
}

// Putting a sound removes the parked one, so the two don't remain side by side. Taking it away
// also removes the volume keyframes, and "keys" itself once nothing else is in it; other lists
// such as "x" survive, and a "keys" that isn't an object is left as it is.
TEST(ClipSound, PutAndParkKeepTheOtherKeys) {
    struct Case {
        const char* extra;
        std::optional<const char*> sound;  // put this treatment; none: take the sound away
        const char* want;
    };
    const Case cases[] = {
        {R"({"soundOff":{"volumeDb":0},"a":1})", R"({"volumeDb":-6})", R"({"a":1,"sound":{"volumeDb":-6}})"},
        {R"({"sound":{"volumeDb":0},"keys":{"volume":[],"x":[]}})", std::nullopt, R"({"keys":{"x":[]}})"},
        {R"({"sound":{"volumeDb":0},"keys":{"volume":[]},"b":2})", std::nullopt, R"({"b":2})"},
        {R"({"keys":[1]})", std::nullopt, R"({"keys":[1]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        json::Object extra = object(c.extra);
        clip_sound::put_sound(extra, c.sound ? std::optional(object(*c.sound)) : std::nullopt);
        EXPECT_EQ(json::Value(extra), kavro_test::parsed(c.want));
    }
    json::Object parked = object(R"({"sound":{"volumeDb":3},"a":1,"b":2})");
    clip_sound::park_sound(parked);
    // Removing "sound" moves the last key into its place, which turns sound,a,b into b,a; the
    // parked copy is then appended.
    EXPECT_EQ(kavro_test::keys_of(parked), "b,a,soundOff");
    EXPECT_EQ(parked.at("soundOff"), kavro_test::parsed(R"({"volumeDb":3})"));
    json::Object none = object(R"({"a":1})");
    clip_sound::park_sound(none);
    EXPECT_EQ(json::Value(none), kavro_test::parsed(R"({"a":1})"));
}

// Strengths are limited to 0..100 and rounded: 40.4 gives 40, 12.5 gives 13, -3 gives 0. Unlike in
// the sound settings, a denoise of 0 stays 0 here and differs from none, which stands for a
// strength that is missing or not a number. The pan comes back as stored, so even "left" is
// returned.
TEST(ClipSound, SwitchStrengthsAndStoredPan) {
    struct Case {
        const char* chain;
        clip_sound::SwitchStrengths want;
        const char* pan;  // the stored pan as text, "" for none
    };
    const Case cases[] = {
        {"{}", {}, ""},
        {R"({"denoise":{"strength":0},"voiceEnhance":{"strength":40.4},"pan":"left"})", {0, 40}, R"("left")"},
        {R"({"denoise":{"strength":250},"voiceEnhance":{"strength":-3},"pan":-30})", {100, 0}, "-30"},
        {R"({"denoise":{"strength":"5"},"voiceEnhance":[1]})", {}, ""},
        {R"({"denoise":{"strength":12.5}})", {13, {}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chain);
        const json::Object chain = object(c.chain);
        EXPECT_EQ(clip_sound::switch_strengths_of(chain), c.want);
        const json::Value* pan = clip_sound::stored_pan(chain);
        EXPECT_EQ(pan != nullptr ? json::to_text(*pan) : "", c.pan);
    }
}
