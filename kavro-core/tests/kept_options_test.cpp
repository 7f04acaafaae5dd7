/*
 * Checks how the caption, caption language, voice and lane values among a project's extra option
 * keys are written back, compared for sound and read as numbers. Each case gives the extra keys as
 * JSON text, which kept_extra turns into options, and a null text stands for an absent value. A
 * write is judged by what put_values returns, by what write_options then shows and by the order of
 * the keys. Whether another copy shares the options changes what a write gives back, so that has a
 * test of its own.
 */
#include "kavro_core/kept_options.h"

#include "kavro_core/caption_tracks.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kavro_core;
namespace ko = kavro_core::kept_options;

namespace {

model::Options kept_extra(const char* extra) {
    model::Options o;
    o.extra = json::Kept(kavro_test::object(extra));
    return o;
}

// The kept keys as the options write them: the main captions may be held apart from the tree, in their key's place.
json::Object written_extra(const model::Options& o) {
    json::Object out;
    for (const auto& kv : model::write_options(o)) {
        // write_options may give keys that are not among the extra ones; those are left out, so a
        // case needs to list just the kept keys. The order of the result is the order of writing,
        // which the checks on keys_of rely on.
        if (o.extra.contains(kv.key())) out.emplace(kv.key(), kv.value());
    }
    return out;
}

// A null pointer and the text "null" differ: the first means no value, so the key is removed,
// while the second is a JSON null that is written under its key.
std::optional<json::Value> kept_value(const char* text) {
    return text != nullptr ? std::optional(kavro_test::parsed(text)) : std::nullopt;
}

}  // namespace

TEST(KeptOptions, ValuesWriteBackInPlaceAddNewKeysLastAndDropAbsentOnes) {
    struct Case {
        const char* name;
        const char* extra;
        const char* captions;  // the values written back (null: absent)
        const char* languages;
        const char* voice;
        const char* lanes;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing kept, nothing written", R"({"other":1})", nullptr, nullptr, nullptr, nullptr, R"({"other":1})"},
        {"kept keys keep their places", R"({"laneVolume":[1],"other":1,"captions":{"on":true}})", R"({"on":false})",
         nullptr, nullptr, "[2.0]", R"({"laneVolume":[2.0],"other":1,"captions":{"on":false}})"},
        {"new keys in the written order", R"({"other":1})", "null", "[]", R"({"volumeDb":3})", nullptr,
         R"({"other":1,"captions":null,"captionLanguages":[],"voiceAudio":{"volumeDb":3}})"},
        {"absent values remove their keys",
         R"({"captions":1,"captionLanguages":2,"voiceAudio":3,"laneVolume":4,"other":5})", nullptr, nullptr, nullptr,
         nullptr, R"({"other":5})"},
    };
    for (const Case& c : cases) {
        model::Options o = kept_extra(c.extra);
        // Read before the write, because put_values replaces these values in o and the returned
        // ones are compared with them.
        const ko::Values held = ko::values_of(o);
        // What the options held of the keys written or removed is given back.
        EXPECT_EQ(ko::put_values(o, ko::Values{kept_value(c.captions), kept_value(c.languages), kept_value(c.voice),
                                               kept_value(c.lanes)}),
                  held)
            << c.name;
        const json::Object expected = kavro_test::object(c.expected);
        EXPECT_EQ(written_extra(o), expected) << c.name;
        // The key list pins the order: a replaced value stays where its key was, and a new one
        // goes after "other".
        EXPECT_EQ(kavro_test::keys_of(written_extra(o)), kavro_test::keys_of(expected)) << c.name;
        // Read back, the values are the ones written.
        EXPECT_EQ(ko::values_of(o), (ko::Values{kept_value(c.captions), kept_value(c.languages), kept_value(c.voice),
                                                kept_value(c.lanes)}))
            << c.name;
    }
}

// A tree only the values hold is moved into the options; options another copy of the project shares are left to
// that copy as they were, and nothing of theirs is given back.
TEST(KeptOptions, ValuesAreMovedInAndACopySharingTheOptionsKeepsThem) {
    model::Options o = kept_extra(R"({"captions":{"on":true},"other":1,"laneVolume":[1]})");
    // From here o and copy share one tree, so the write below has to leave that tree alone.
    const model::Options copy = o;
    ko::Values next{kept_value(R"({"on":false,"words":[{"t":"a"}]})"), std::nullopt, std::nullopt, std::nullopt};
    // The address of the first word is noted before next is moved from. Finding the same address
    // in the options at the end shows that the tree was moved in and not copied.
    const json::Value* word = &(**next.captions).get_object().at("words").get_array()[0];
    const ko::Values replaced = ko::put_values(o, std::move(next));
    // o held captions and lanes, yet nothing comes back, because copy still has them.
    EXPECT_EQ(replaced, ko::Values{});
    EXPECT_EQ(copy.extra.get(), kavro_test::object(R"({"captions":{"on":true},"other":1,"laneVolume":[1]})"));
    // The lanes are absent from next, so their key goes, and the new captions stand before "other"
    // as the old ones did.
    const json::Object expected = kavro_test::object(R"({"captions":{"on":false,"words":[{"t":"a"}]},"other":1})");
    EXPECT_EQ(written_extra(o), expected);
    EXPECT_EQ(kavro_test::keys_of(written_extra(o)), kavro_test::keys_of(expected));
    EXPECT_EQ(&caption_tracks::main_settings(o)->get_object().at("words").get_array()[0], word);
}

TEST(KeptOptions, TheMixsValuesDifferOnlyByTheVoiceAndTheLanes) {
    struct Case {
        const char* name;
        const char* extra;
        const char* voice;
        const char* lanes;
        bool differs;
    };
    const Case cases[] = {
        {"both absent", R"({"captions":{}})", nullptr, nullptr, false},
        {"the same in another key order", R"({"voiceAudio":{"a":1,"b":2},"laneVolume":[1]})", R"({"b":2,"a":1})", "[1]",
         false},
        {"1 and 1.0 differ", R"({"laneVolume":[1]})", nullptr, "[1.0]", true},
        {"a value given where none is kept", R"({})", R"({})", nullptr, true},
        {"a kept value dropped", R"({"voiceAudio":{}})", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        const model::Options o = kept_extra(c.extra);
        // The captions given here match none of the cases' options, so the two cases that expect
        // no difference would fail if captions were compared as well.
        ko::Values v{kept_value(R"({"changed":true})"), std::nullopt, kept_value(c.voice), kept_value(c.lanes)};
        EXPECT_EQ(ko::sound_differs(v, o), c.differs) << c.name;
    }
    model::Options to = kept_extra(R"({"other":1})");
    // The source's captions stay behind and "other" is untouched. The voice is added before the
    // lanes although the source lists them the other way round.
    ko::copy_sound(kept_extra(R"({"captions":{},"laneVolume":[3],"voiceAudio":{"volumeDb":2}})"), to);
    EXPECT_EQ(to.extra.get(), kavro_test::object(R"({"other":1,"voiceAudio":{"volumeDb":2},"laneVolume":[3]})"));
}

TEST(KeptOptions, TheVoiceAndTheLanesReadAsTheirReaders) {
    struct Case {
        const char* name;
        const char* extra;
        bool has_voice;
        double volume_db;  // of the voice, when read
        // How many effects of the voice's chain the reader drops: with "echo" listed twice, one is
        // left out and the count is 1.
        std::size_t left_out;
        double lane1_db;
    };
    const Case cases[] = {
        {"none kept", "{}", false, 0, 0, 0},
        {"a voice and lanes", R"({"voiceAudio":{"volumeDb":-6},"laneVolume":[0,4.5]})", true, -6, 0, 4.5},
        {"wrong types", R"({"voiceAudio":[1],"laneVolume":{"1":3}})", false, 0, 0, 0},
        {"a lane out of range is limited", R"({"laneVolume":[0,99]})", false, 0, 0, 20},
        {"a chain with a repeat leaves it out",
         R"({"voiceAudio":{"fx":[{"kind":"echo","strength":50},{"kind":"echo","strength":20}]}})", true, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const model::Options o = kept_extra(c.extra);
        const auto voice = ko::voice_audio_of(o);
        EXPECT_EQ(voice.has_value(), c.has_voice) << c.name;
        // volume_db is compared just when a voice was read; in the other cases the 0 is a filler.
        if (voice) {
            EXPECT_EQ(voice->volume_db, c.volume_db) << c.name;
        }
        EXPECT_EQ(ko::voice_left_out(o), c.left_out) << c.name;
        // Lanes count from 0, so lane 1 is the second entry: [0,4.5] gives 4.5 and [0,99] gives
        // the limit of 20. With no list, or an object in its place, the volume is 0.
        EXPECT_EQ(ko::lane_volume_db(o, 1), c.lane1_db) << c.name;
    }
}
