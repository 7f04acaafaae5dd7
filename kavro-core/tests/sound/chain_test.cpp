/*
 * Covers a sound chain from stored JSON to processed samples, then the voice settings that carry
 * such a chain. Reading cleans the values, drops repeats and caps the length; the edit functions
 * return a new chain and leave their argument alone; writing picks between a short voice form and
 * a full list. Running a chain is compared with calling the single effects by hand, and the cache
 * of results is watched through its entry count. That cache is shared by the whole process, so its
 * test empties it before and after.
 */
#include "kavro_core/sound/chain.h"
#include "kavro_core/sound/voice_audio.h"
#include "sound/sound_test_util.h"
#include "support/json_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kavro_core::sound::chain {
namespace {

using kavro_test::object;
using kavro_test::parsed;

// The key must be a known one, because the optional is dereferenced directly.
Kind kind(std::string_view key) { return *kind_of(key); }

TEST(SoundChain, ReadsStepsAndTheirValues) {
    struct Case {
        const char* step;
        const char* kind;
        double value;
    };
    // Values are clamped to the kind's range and snapped to its grid: bass moves in halves, so 3.3
    // becomes 3.5, while robot takes whole numbers, so 37.4 becomes 37. Normalize has no
    // adjustable value and reads as 0. A missing or non-numeric value falls back to the kind's
    // default, 100 for eq and 40 for room.
    const Case cases[] = {
        {R"({"kind": "robot", "value": 37.4})", "robot", 37},
        {R"({"kind": "robot", "value": 250})", "robot", 100},
        {R"({"kind": "bass", "value": 3.3})", "bass", 3.5},
        {R"({"kind": "bass", "value": -20})", "bass", -12},
        {R"({"kind": "pitch", "value": 20})", "pitch", 12},
        {R"({"kind": "normalize", "value": 5})", "normalize", 0},
        {R"({"kind": "eq"})", "eq", 100},
        {R"({"kind": "room", "value": "x"})", "room", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const auto fx = sound_fx_of(parsed(c.step));
        ASSERT_TRUE(fx);
        EXPECT_EQ(fx->kind, kind(c.kind));
        EXPECT_EQ(fx->value, c.value);
        EXPECT_FALSE(fx->off);
    }
    // A step without a recognisable kind is rejected as a whole: keys are case-sensitive, and
    // there is no default kind to fall back on.
    for (const char* bad : {R"({"kind": "Robot"})", R"({"value": 3})", R"([1])", R"({"kind": 3})"}) {
        EXPECT_FALSE(sound_fx_of(parsed(bad))) << bad;
    }
    EXPECT_TRUE(sound_fx_of(parsed(R"({"kind": "eq", "off": true})"))->off);
    // Only the JSON literal true switches a step off; a 1 or the text "true" leaves it running.
    for (const char* on : {R"({"kind": "eq", "off": 1})", R"({"kind": "eq", "off": "true"})"}) {
        EXPECT_FALSE(sound_fx_of(parsed(on))->off) << on;
    }
    // Settings the kind doesn't have are dropped, and when none remain there is no list at all
    // rather than an empty one. A known setting is clamped, here from 9 to 3.
    EXPECT_FALSE(sound_fx_of(parsed(R"({"kind": "bass", "params": {"a": 1}})"))->params);
    EXPECT_EQ(sound_fx_of(parsed(R"({"kind": "hall", "params": {"size": 9}})"))->params, (Params{{"size", 3}}));
}

TEST(SoundChain, ListsSkipRepeatsAndStepsPastTwelve) {
    EXPECT_EQ(fx_list_of(parsed(R"([{"kind": "eq", "value": 10}, {"kind": "eq", "value": 20}, 3])"))->size(), 1u);
    std::string many = "[";
    const char* keys[] = {"eq",       "graphicEq", "lowCut",     "highCut", "denoise", "dehum", "deess",
                          "dereverb", "declick",   "compressor", "gate",    "limiter", "robot"};
    for (const char* k : keys) many += std::string(R"({"kind": ")") + k + R"("},)";
    // Overwrites the trailing comma, which turns the text into valid JSON. The list holds thirteen
    // different kinds, so robot, the last, is the one that falls past the limit.
    many.back() = ']';
    const Chain c = *fx_list_of(parsed(many));
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c.back().kind, kind("limiter"));
    EXPECT_FALSE(fx_list_of(parsed("{}")));

    // What is left out of a stored list: a repeat and the thirteenth step, not the unreadable entry.
    struct Case {
        std::string fx;
        std::size_t left;
    };
    // The unreadable 3 isn't counted, so the second list loses one step and not two. A value that
    // isn't a list counts as nothing left out.
    for (const auto& k : std::vector<Case>{{"[]", 0},
                                           {R"([{"kind": "eq"}, {"kind": "eq"}, 3])", 1},
                                           {many, 1},
                                           {R"({"kind": "eq"})", 0},
                                           {"null", 0}}) {
        SCOPED_TRACE(k.fx);
        EXPECT_EQ(left_out(object(R"({"fx": )" + k.fx + "}")), k.left);
    }
    std::string hundred = "[";
    // The keys repeat after thirteen, so twelve steps are kept and 100 − 12 = 88 are left out,
    // whether as repeats or for being past the limit.
    for (int i = 0; i < 100; ++i) hundred += std::string(R"({"kind": ")") + keys[i % 13] + R"("},)";
    hundred.back() = ']';
    EXPECT_EQ(chain_of(object(R"({"fx": )" + hundred + "}")).size(), 12u);
    EXPECT_EQ(left_out(object(R"({"fx": )" + hundred + "}")), 88u);
    EXPECT_EQ(left_out(object(R"({"voice": {"kind": "robot"}})")), 0u);
}

TEST(SoundChain, HolderObjectReadsFxBeforeTheOlderVoice) {
    // An empty list is still a list and means "no effects", so it hides the older voice. An object
    // under the same key is no list, so the voice is read instead, with strength 50 when none is
    // given.
    EXPECT_TRUE(chain_of(object(R"({"fx": [], "voice": {"kind": "robot"}})")).empty());
    const Chain robot = chain_of(object(R"({"fx": {}, "voice": {"kind": "robot"}})"));
    ASSERT_EQ(robot.size(), 1u);
    EXPECT_EQ(robot[0].kind, kind("robot"));
    EXPECT_EQ(robot[0].value, 50);
    EXPECT_TRUE(chain_of(object(R"({"other": 1})")).empty());
}

TEST(SoundChain, WritesTheShortFormOnlyForALonePlainVoiceStep) {
    const json::Object holder = object(R"({"fx": [], "a": 1, "b": 2})");
    const Chain robot{SoundFx{kind("robot"), 60, false, std::nullopt}};
    // Both old keys are cleared before the new one is added. The expected order b, a comes from
    // removing fx at the front, after which the last key stands in its place. The short form names
    // its number "strength", the list form "value".
    EXPECT_EQ(json::to_text(with_chain(holder, robot)), R"({"b":2,"a":1,"voice":{"kind":"robot","strength":60}})");
    // The short form holds just a kind and a strength, so a switched-off step needs the list form
    // to keep its flag.
    Chain off = robot;
    off[0].off = true;
    EXPECT_EQ(json::to_text(with_chain(holder, off)), R"({"b":2,"a":1,"fx":[{"kind":"robot","value":60,"off":true}]})");
    const Chain two = add_step(robot, Kind::Tag::Treatment, 2);
    EXPECT_EQ(json::to_text(with_chain(holder, two)),
              R"({"b":2,"a":1,"fx":[{"kind":"robot","value":60},{"kind":"room","value":40}]})");
    EXPECT_EQ(json::to_text(with_chain(holder, {})), R"({"b":2,"a":1})");
    // Writing a step doesn't round it: 37.5 goes out as it stands, and snapping happens on
    // reading.
    const SoundFx half{kind("echo"), 37.5, false, Params{{"delay", 270}}};
    EXPECT_EQ(json::to_text(half.to_value()), R"({"kind":"echo","value":37.5,"params":{"delay":270}})");
    // What is written reads back as the same chain.
    const Chain written{SoundFx{kind("echo"), 37, false, Params{{"delay", 270}}},
                        SoundFx{kind("limiter"), 30, true, std::nullopt}};
    // This holds because the values are ones that reading keeps; a value off its kind's grid would
    // come back changed.
    EXPECT_EQ(chain_of(with_chain(holder, written)), written);
}

TEST(SoundChain, Edits) {
    Chain c = add_step({}, Kind::Tag::Voice, 0);
    c = add_step(c, Kind::Tag::Clean, 0);
    c = add_step(c, Kind::Tag::Treatment, 1);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].value, 50);
    EXPECT_EQ(c[1].value, 100);
    EXPECT_EQ(c[2].value, 4);
    // Both a kind already in the chain and an index beyond the group's kinds leave the chain as it
    // is, so callers needn't check first.
    EXPECT_EQ(add_step(c, Kind::Tag::Clean, 0), c);  // a kind already present
    EXPECT_EQ(add_step(c, Kind::Tag::Clean, 99), c);
    // The step's own range and grid apply to edits too: the third step stops at 12 and moves in
    // halves (2.3 becomes 2.5), while the first takes whole numbers (33.3 becomes 33). An index
    // past the end changes nothing.
    EXPECT_EQ(set_step_value(c, 2, 33.3)[2].value, 12);
    EXPECT_EQ(set_step_value(c, 2, 2.3)[2].value, 2.5);
    EXPECT_EQ(set_step_value(c, 0, 33.3)[0].value, 33);
    EXPECT_EQ(set_step_value(c, 9, 1), c);
    EXPECT_TRUE(toggle_step(c, 1)[1].off);
    EXPECT_EQ(remove_step(c, 0).front().kind, kind("eq"));
    EXPECT_EQ(remove_step(c, 7), c);
    // Settings: a known key is clamped and kept in the kind's order; an unknown key changes nothing.
    Chain p = set_step_param(c, 1, "high", 99);
    EXPECT_EQ(p[1].params, (Params{{"high", 24}}));
    p = set_step_param(p, 1, "low", -3);
    // The low setting was added second but comes first, because the order follows the kind's table
    // and not the order of the edits.
    EXPECT_EQ(p[1].params, (Params{{"low", -3}, {"high", 24}}));
    EXPECT_EQ(set_step_param(p, 1, "nonsense", 1)[1].params, p[1].params);
    EXPECT_FALSE(set_step_param(c, 2, "x", 1)[2].params);
}

TEST(SoundChain, MovingAStepShiftsTheOnesBetween) {
    Chain c = add_step({}, Kind::Tag::Voice, 0);
    c = add_step(c, Kind::Tag::Clean, 0);
    c = add_step(c, Kind::Tag::Treatment, 1);
    c = add_step(c, Kind::Tag::Voice, 2);
    const auto keys = [](const Chain& ch) {
        std::vector<std::string> out;
        for (const SoundFx& s : ch) out.emplace_back(s.kind.key());
        return out;
    };
    struct Case {
        std::size_t from, to;
        std::vector<std::string> order;
    };
    // The second number is the index the step has afterwards, so 0 to 3 puts the first step last.
    // An index of 4 is past the end of a four-step chain, on either side, and moves nothing.
    const Case cases[] = {
        {0, 3, {"eq", "treble", "robot", "chipmunk"}}, {3, 0, {"robot", "chipmunk", "eq", "treble"}},
        {1, 2, {"chipmunk", "treble", "eq", "robot"}}, {2, 1, {"chipmunk", "treble", "eq", "robot"}},
        {1, 1, {"chipmunk", "eq", "treble", "robot"}}, {4, 0, {"chipmunk", "eq", "treble", "robot"}},
        {0, 4, {"chipmunk", "eq", "treble", "robot"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.from << " to " << k.to);
        EXPECT_EQ(keys(move_step(c, k.from, k.to)), k.order);
    }
}

TEST(RunChain, StepsRunInOrderAndOffStepsAreSkipped) {
    const Channels in{testing::sine(440, 0.3, 16000, 8000)};
    Chain c{SoundFx{kind("bass"), 6, true, std::nullopt}, SoundFx{kind("eq"), 100, true, std::nullopt}};
    // With every step off the samples come back exactly equal, not just close.
    EXPECT_EQ(run_chain(in, 16000, c), in);
    c[0].off = false;
    EXPECT_EQ(run_chain(in, 16000, c),
              treatments::apply_treatment(in, treatments::TreatmentKind{treatments::TreatmentKind::Bass}, 16000, 6));
    c[1].off = false;
    // The equaliser's expected input is the output of bass alone, which pins both the order and
    // the handing on of results from step to step.
    const Channels after_bass = run_chain(in, 16000, {c[0]});
    EXPECT_EQ(run_chain(in, 16000, c),
              clean::apply_clean(after_bass, clean::CleanKind{clean::CleanKind::Eq}, std::nullopt, 16000, 100));
}

TEST(ApplyChain, KeepsRecentResultsOfChainsWithCleanSteps) {
    forget_kept_chains();
    const Channels in{testing::sine(440, 0.3, 16000, 4000)};
    Chain c{SoundFx{kind("eq"), 100, true, std::nullopt}};
    EXPECT_EQ(apply_chain(in, 16000, c), in);
    EXPECT_EQ(kept_chain_count(), 0u);  // no switched-on clean step: no cache
    c[0].off = false;
    const Channels first = apply_chain(in, 16000, c);
    EXPECT_EQ(kept_chain_count(), 1u);
    // The same input and chain give the same samples without adding an entry.
    EXPECT_EQ(apply_chain(in, 16000, c), first);
    EXPECT_EQ(kept_chain_count(), 1u);
    // Strengths 1 to 8 are all different from the 100 already kept, so nine distinct results
    // compete for eight places.
    for (int v = 1; v <= 8; ++v) (void)apply_chain(in, 16000, set_step_value(c, 0, v));
    EXPECT_EQ(kept_chain_count(), 8u);  // the ninth distinct result pushed the oldest out
    // Chains that differ in just one value or one setting must have different texts.
    EXPECT_NE(chain_text(c), chain_text(set_step_value(c, 0, 99)));
    EXPECT_NE(chain_text(c), chain_text(set_step_param(c, 0, "low", 1)));
    forget_kept_chains();
}

}  // namespace
}  // namespace kavro_core::sound::chain

namespace kavro_core::sound::voice_audio {
namespace {

using kavro_test::parsed;

TEST(VoiceAudio, ReadsCleanedSettingsAndNothingForDefaults) {
    // Settings that all equal the defaults yield nothing, so normalize true, a volume of 0 or an
    // enhancement of strength 0 is the same as not being set.
    EXPECT_FALSE(voice_audio_of(parsed("{}")));
    EXPECT_FALSE(voice_audio_of(parsed(R"({"normalize": true, "volumeDb": 0})")));
    EXPECT_FALSE(voice_audio_of(parsed(R"({"voiceEnhance": {"strength": 0}})")));
    EXPECT_FALSE(voice_audio_of(parsed("[]")));
    // Normalizing is on by default, which makes false worth keeping by itself.
    EXPECT_FALSE(voice_audio_of(parsed(R"({"normalize": false})"))->normalize);
    EXPECT_EQ(voice_audio_of(parsed(R"({"volumeDb": -100})"))->volume_db, -60);
    // Fades are kept to a tenth of a second.
    EXPECT_EQ(voice_audio_of(parsed(R"({"fadeIn": 3.14})"))->fade_in, 3.1);
    EXPECT_EQ(voice_audio_of(parsed(R"({"denoise": {"strength": 150}})"))->denoise, 100);
    const json::Value high = parsed(R"({"strength": "high"})");
    EXPECT_FALSE(denoise_of(&high));
    EXPECT_FALSE(denoise_of(nullptr));
}

TEST(VoiceAudio, ChainPrefersFxAndRoundTrips) {
    const auto a = voice_audio_of(parsed(
        R"({"voice": {"kind": "robot", "strength": 30}, "fx": [{"kind": "room", "value": 20}], "volumeDb": 2.04})"));
    ASSERT_TRUE(a);
    // Both forms are stored side by side and both are written back, but the chain is built from
    // the list alone, so the robot voice isn't heard.
    const chain::Chain c = a->chain();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].kind.key(), "room");
    EXPECT_EQ(json::to_text(a->to_value()),
              R"({"volumeDb":2,"fadeIn":0,"fadeOut":0,"normalize":true,"voice":{"kind":"robot","strength":30},)"
              R"("fx":[{"kind":"room","value":20}]})");
    EXPECT_EQ(voice_audio_of(a->to_value()), a);
    // A lone plain voice step goes into the voice fields and clears the list; otherwise the old
    // list would still win over it. Settings outside the chain, such as the volume, stay.
    const VoiceAudio only_voice = a->with_chain({chain::SoundFx{*chain::kind_of("deep"), 70, false, std::nullopt}});
    EXPECT_EQ(only_voice.voice, voice_fx::VoiceKind{voice_fx::VoiceKind::Deep});
    EXPECT_EQ(only_voice.voice_strength, 70);
    EXPECT_FALSE(only_voice.fx);
    EXPECT_EQ(only_voice.volume_db, 2);
}

}  // namespace
}  // namespace kavro_core::sound::voice_audio
