/*
 * Checks how stored voice settings, possibly missing or malformed, become a complete set for two
 * voice services. Each row gives the stored JSON and the full object expected from it. Unknown
 * keys are dropped, text is trimmed where the rows show it, and numbers out of range are pulled to
 * the nearest limit.
 */
#include "kavro_core/voices.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace kavro_core;
using kavro_test::parsed;

namespace {

struct VoiceCase {
    const char* stored;  ///< nullptr: absent
    const char* expected;
};

}  // namespace

TEST(Voices, ElevenLabsFillsDefaultsTrimsAndClamps) {
    // Something that is no object, such as [1], counts as absent. Stability 1.7 becomes 1.0 and
    // speed 0.1 becomes 0.5, but the text "1" is no number and gives the default 0.5. A model of
    // blanks falls back too, and the output format must match in case. A useSpeakerBoost of 0 is
    // not false, so it stays true.
    const VoiceCase cases[] = {
        {nullptr, R"({"voiceId":"","modelId":"eleven_multilingual_v2","outputFormat":"mp3_44100_128","stability":0.5,)"
                  R"("similarityBoost":0.75,"style":0.0,"speed":1.0,"useSpeakerBoost":true})"},
        {"[1]", R"({"voiceId":"","modelId":"eleven_multilingual_v2","outputFormat":"mp3_44100_128","stability":0.5,)"
                R"("similarityBoost":0.75,"style":0.0,"speed":1.0,"useSpeakerBoost":true})"},
        {R"({"name":"x","voiceId":"  abc ","modelId":"   ","outputFormat":"MP3_44100_64","stability":1.7,)"
         R"("similarityBoost":-0.2,"style":0.3,"speed":3,"useSpeakerBoost":0})",
         R"({"voiceId":"abc","modelId":"eleven_multilingual_v2","outputFormat":"mp3_44100_128","stability":1.0,)"
         R"("similarityBoost":0.0,"style":0.3,"speed":2.0,"useSpeakerBoost":true})"},
        {R"({"modelId":" eleven_turbo ","outputFormat":"mp3_44100_64","speed":0.1,"useSpeakerBoost":false,)"
         R"("stability":"1"})",
         R"({"voiceId":"","modelId":"eleven_turbo","outputFormat":"mp3_44100_64","stability":0.5,)"
         R"("similarityBoost":0.75,"style":0.0,"speed":0.5,"useSpeakerBoost":false})"},
    };
    for (const VoiceCase& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        json::Value stored = c.stored ? parsed(c.stored) : json::Value();
        // Absence is passed as a null pointer; the empty value made above is then never handed
        // over.
        json::Object got = voices::eleven_labs(c.stored ? &stored : nullptr);
        // The expected text is parsed and written again, so that both sides come from the same
        // writer.
        EXPECT_EQ(json::to_text(got), json::to_text(parsed(c.expected)));
    }
}

TEST(Voices, Ai33KeepsKnownProvidersOnly) {
    // Speed stops at 1.5 here, not 2.0. The provider must match exactly: "Edge" and " edge" both
    // fall back to the default, although the voice id is trimmed. A voice id that is a number
    // becomes empty.
    const VoiceCase cases[] = {
        {nullptr, R"({"sourceProvider":"elevenlabs","voiceId":"","speed":1.0})"},
        {R"({"sourceProvider":"minimax","speed":2,"voiceId":" v ","extra":1})",
         R"({"sourceProvider":"minimax","voiceId":"v","speed":1.5})"},
        {R"({"sourceProvider":"Edge","speed":0.2})", R"({"sourceProvider":"elevenlabs","voiceId":"","speed":0.5})"},
        {R"({"sourceProvider":" edge","speed":1.25})", R"({"sourceProvider":"elevenlabs","voiceId":"","speed":1.25})"},
        {R"({"sourceProvider":"kokoro","voiceId":7})", R"({"sourceProvider":"kokoro","voiceId":"","speed":1.0})"},
    };
    for (const VoiceCase& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        json::Value stored = c.stored ? parsed(c.stored) : json::Value();
        json::Object got = voices::ai33(c.stored ? &stored : nullptr);
        EXPECT_EQ(json::to_text(got), json::to_text(parsed(c.expected)));
    }
}
