// The speech services' loopback stand-in (the one the editor is tried against) through the real clients: a
// three-line script voiced chunk by chunk by each service gives one voiceover whose every word is timed from the
// service's own timing data, where the stand-in's audio sounds it.
#include <gtest/gtest.h>
#include <kavro_net_testing/speech_sites.h>
#include <kavro_net_testing/test_server.h>
#include <kavro_voice/generate.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace gen = kavro_voice::generate;
namespace el = kavro_voice::elevenlabs;
namespace ai = kavro_voice::ai33;
namespace http = kavro_net::http;
using kavro_net::testing::Scheme;
using kavro_net::testing::SPOKEN_CHARACTER_SECONDS;
using kavro_net::testing::SPOKEN_SAMPLE_RATE;
using kavro_net::testing::TestServer;

// The expected numbers below rest on these lines: 5, 6 and 5 words make 16, and 24, 29 and 27
// characters make 80. Changing a line means changing the word count in the test as well.
const std::vector<std::string> LINES = {"The sea is calm tonight.", "Small boats rest by the pier.",
                                        "Gulls drift over the water."};

// The samples of the stand-in's 16-bit mono WAV, or a sentence when it is not one.
tl::expected<std::vector<float>, kavro_voice::VoiceError> decode_wav(const std::string& bytes) {
    // The size is tested first because substr throws when its start lies past the end. Just the
    // plain layout passes, with the data chunk at byte 36 and the samples from byte 44. The length
    // written in the header isn't read: the samples run to the end of the bytes.
    if (bytes.size() < 44 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 8) != "WAVEfmt " ||
        bytes.substr(36, 4) != "data")
        return tl::make_unexpected(std::string("That isn't a WAV file."));
    std::vector<float> out;
    // An odd last byte is left out: 47 bytes give one sample, from bytes 44 and 45.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        std::int16_t v = 0;
        // Copying the bytes avoids reading a 16-bit value through a char pointer that may not be
        // aligned for it. The bytes are taken in the machine's own order, which matches WAV on a
        // little-endian one.
        std::memcpy(&v, bytes.data() + at, 2);
        // The lowest value, -32768, becomes exactly -1, and the highest, 32767, stays just below
        // 1.
        out.push_back(static_cast<float>(v) / 32768.0F);
    }
    return out;
}

// The parameter picks the service: false for ElevenLabs, true for AI33. The order of the members
// matters, as base is built from server, and client, declared last, is destroyed before the server
// it talks to.
struct StandInSpeech : ::testing::TestWithParam<bool> {
    TestServer server{Scheme::Https};
    // The closing slash is cut off because the request paths bring their own leading one.
    std::string base = server.url("/").substr(0, server.url("/").size() - 1);
    std::unique_ptr<http::HttpClient> client;
    void SetUp() override {
        kavro_net::testing::serve_speech(server, base);
        http::HttpOptions options;
        // The loopback server speaks HTTPS, so the client needs the server's own CA file to accept
        // its certificate.
        options.ca_file = server.ca_file();
        client = std::make_unique<http::HttpClient>(options);
    }
};

TEST_P(StandInSpeech, AThreeLineScriptIsVoicedWithEveryWordTimedWhereItSounds) {
    const bool ai33 = GetParam();
    std::vector<kavro_voice::chunks::VoiceoverChunk> chunks;
    for (std::size_t i = 0; i < LINES.size(); ++i) {
        kavro_voice::chunks::VoiceoverChunk c;
        c.text = LINES[i];
        c.index = i;
        chunks.push_back(std::move(c));
    }
    const el::ElevenLabsOptions options;
    ai::Ai33Timing timing;
    // Waits take no time and the clock stands at 0, so a time limit measured on it can't run out
    // during the test.
    timing.sleep = [](std::chrono::milliseconds) {};
    timing.now = [] { return 0.0; };
    // Both services' replies are wrapped in gen::Spoken, so the same generate_voiceover call and
    // the same checks serve either parameter.
    const gen::Synthesize speak =
        [&](const kavro_voice::chunks::VoiceoverChunk& c) -> tl::expected<gen::Spoken, kavro_voice::VoiceError> {
        if (ai33) {
            auto s = ai::speech_with_transcript(*client, {"stand-in-key", "minimax-1", c.text, 1}, base, timing, {});
            if (!s) return tl::make_unexpected(s.error());
            return gen::Spoken{std::move(*s)};
        }
        auto s = el::speech_with_timestamps(*client, {"stand-in-key", "el-2", options, c.text, "", ""}, base);
        if (!s) return tl::make_unexpected(s.error());
        return gen::Spoken{std::move(*s)};
    };
    const auto decode = [](const std::string& audio) -> tl::expected<std::vector<float>, kavro_voice::VoiceError> {
        auto samples = decode_wav(audio);
        if (!samples) return samples;
        // At the voiceover's rate, as the editor's decoder gives it (every sample held twice).
        std::vector<float> out;
        // Repeating samples keeps the length in seconds the same at the higher rate. The ratio of
        // the rates has to be a whole number, or the audio would no longer match the timings.
        for (const float v : *samples) out.insert(out.end(), gen::SAMPLE_RATE / SPOKEN_SAMPLE_RATE, v);
        return out;
    };
    const auto made = gen::generate_voiceover(chunks, speak, decode, nullptr, nullptr, {});
    ASSERT_TRUE(made.has_value()) << made.error();

    std::size_t characters = 0;
    for (const auto& l : LINES) characters += l.size();
    EXPECT_NEAR(made->seconds, static_cast<double>(characters) * SPOKEN_CHARACTER_SECONDS, 0.01);
    // One entry for each chunk names where its times came from. Times that were merely estimated
    // would fail here even if they happened to lie close enough.
    EXPECT_EQ(made->timings, std::vector<std::string>(3, ai33 ? "transcript" : "voice"));
    // The loop below reads words[w] without a range check and finds 16 word starts, so a shorter
    // list has to stop the test here.
    ASSERT_EQ(made->words.size(), 16u);
    // Every word starts where its first letter sounds in the joined audio: the chunks follow one another.
    double chunk_start = 0;
    std::size_t w = 0;
    for (const auto& line : LINES) {
        for (std::size_t at = 0; at < line.size(); ++at) {
            // A word starts at a character that isn't a space and is first in the line or follows
            // a space. In the first line that is at 0, 4, 8, 11 and 16.
            if (line[at] == ' ' || (at > 0 && line[at - 1] != ' ')) continue;
            SCOPED_TRACE(made->words[w].text);
            // For "boats", at character 6 of the second line, the expected start is 24 + 6 = 30
            // character times.
            EXPECT_NEAR(made->words[w].start, chunk_start + static_cast<double>(at) * SPOKEN_CHARACTER_SECONDS, 0.02);
            EXPECT_LT(made->words[w].start, made->words[w].end);
            ++w;
        }
        chunk_start += static_cast<double>(line.size()) * SPOKEN_CHARACTER_SECONDS;
    }
    EXPECT_EQ(made->words.front().text, "The");
    EXPECT_EQ(made->words.back().text, "water.");
}

// The last argument turns the parameter into the ending of the test's name, where gtest doesn't
// allow spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(BothServices, StandInSpeech, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ai33Pro" : "ElevenLabs"; });

TEST(StandInSpeechErrors, AMissingKeyAnUnknownVoiceAndAnUnknownTaskAreRefused) {
    TestServer server(Scheme::Https);
    const std::string base = server.url("/").substr(0, server.url("/").size() - 1);
    kavro_net::testing::serve_speech(server, base);
    http::HttpOptions o;
    o.ca_file = server.ca_file();
    http::HttpClient client(o);
    const el::ElevenLabsOptions options;
    // The clients refuse a blank key before asking; the stand-in itself answers 401 to a request without one.
    http::HttpRequest bare;
    bare.method = "POST";
    bare.url = base + "/v1/text-to-speech/el-1/with-timestamps";
    bare.body = http::HttpBody{R"({"text":"hi"})", "application/json"};
    const auto unauthorised = client.send(bare);
    // An HTTP error status is still a reply to the plain client, so the result holds a value and
    // the status is checked separately. The speech client further down turns such a status into an
    // error.
    ASSERT_TRUE(unauthorised.has_value());
    EXPECT_EQ(unauthorised->status, 401);
    const auto unknown = el::speech_with_timestamps(client, {"k", "el-404", options, "Hello there", "", ""}, base);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_NE(unknown.error().message.find("404"), std::string::npos) << unknown.error();
    http::HttpRequest task;
    task.url = base + "/v1/task/task-99";
    // With a key sent, the answer is about the unknown task and not the 401 for a request without
    // one.
    task.headers = {{"xi-api-key", "k"}};
    const auto missing = client.send(task);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->status, 404);
}

}  // namespace
