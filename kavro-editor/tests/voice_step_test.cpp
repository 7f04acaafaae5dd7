// The voiceover step of a script-to-video run against a loopback HTTPS stand-in of ElevenLabs that speaks real MP3
// audio with character times, decoded and joined into one voiceover.
#include "kavro_editor/voice/voice_step.h"

#include <gtest/gtest.h>

#include <kavro_core/voices.h>
#include <kavro_net_testing/test_server.h>
#include <kavro_os/folders.h>
#include <kavro_speech/wav2vec2.h>

#include <boost/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "kavro_test/paths.h"
#include "support/drive.h"

namespace {

namespace rv = kavro_editor::voice;
namespace fs = std::filesystem;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::TestServer;

// The "voice-1" in the path is the voiceId that deps() puts in the settings, so a request reaches
// this route only if the step carries the setting into its address.
constexpr std::string_view SPEECH_ROUTE = "/v1/text-to-speech/voice-1/with-timestamps";

// Packs three bytes into 24 bits and writes them as four characters of 6 bits each, padding the
// end with "=". "Hi" becomes "SGk=".
std::string base64_text(std::string_view bytes) {
    static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size rather than i < size - 2, because the unsigned subtraction would
    // wrap round for input shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Each byte goes through unsigned char first. Where char is signed, a byte such as 0xFF
        // would otherwise widen to a negative number and set the bits of its neighbours.
        const auto v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
        for (int s : {18, 12, 6, 0}) out += A[(v >> s) & 63];
    }
    // One or two bytes are left over: one gives two characters and "==", two give three characters
    // and "=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += A[(v >> 18) & 63];
        out += A[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? A[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The three lines of a script and its phrases, one per line.
struct VoiceScript {
    std::string text = "Hello there.\nSecond line here.\nAnd a third.";
    // After the text come the range of words and the range of characters, each with its end
    // excluded. The second phrase covers words 2 to 4 and starts at character 13, since the line
    // break sits at 12. Changing the text means changing these numbers too.
    std::vector<kavro_core::lines::ScriptPhrase> phrases = {
        {0, "Hello there.", 0, 2, 0, 12}, {1, "Second line here.", 2, 5, 13, 30}, {2, "And a third.", 5, 8, 31, 43}};
};

// A stand-in of the service: one second of tone as MP3 for every chunk, with character times that spell the
// chunk's text (`spell`) or that do not (a single character).
class VoiceService {
  public:
    // The tone is encoded once, in the given folder, and its bytes serve every answer. The route
    // reads audio_ when a request comes in, not when it is set up, which is what lets answer_with
    // change later answers.
    explicit VoiceService(const fs::path& folder, bool spell = true)
        : mp3_(read(support::ffmpeg(folder, "tone.mp3",
                                    {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100", "-ac", "1",
                                     "-c:a", "libmp3lame"}))) {
        server.route("POST", std::string(SPEECH_ROUTE), [this, spell](const Asked& a) {
            const auto body = boost::json::parse(a.body).as_object();
            const std::string text(body.at("text").as_string());
            boost::json::array chars, starts, ends;
            // Without spelling, the alignment is a single "x" lasting 0.9 s, which cannot be
            // matched with the chunk's text.
            const std::size_t n = spell ? text.size() : 1;
            for (std::size_t i = 0; i < n; ++i) {
                chars.emplace_back(spell ? text.substr(i, 1) : "x");
                // The characters share 0.9 s evenly, each starting where the one before ends, so
                // the last word finishes inside the one second of tone. With 43 characters each
                // lasts about 0.021 s.
                starts.emplace_back(0.9 * static_cast<double>(i) / static_cast<double>(n));
                ends.emplace_back(0.9 * static_cast<double>(i + 1) / static_cast<double>(n));
            }
            boost::json::object reply{{"audio_base64", base64_text(audio_)},
                                      {"alignment",
                                       {{"characters", chars},
                                        {"character_start_times_seconds", starts},
                                        {"character_end_times_seconds", ends}}}};
            return Answer{200, "application/json", {}, boost::json::serialize(reply)};
        });
        audio_ = mp3_;
    }

    // Builds fresh settings on each call, with a stop flag of its own, so a test may alter or stop
    // one run without touching the next.
    rv::VoiceDeps deps(const fs::path& data) const {
        kavro_net::http::HttpOptions options;
        // The client has to accept the certificate of the loopback server, which it can do only
        // when given that server's authority file.
        options.ca_file = server.ca_file();
        options.timeout = std::chrono::seconds(30);
        auto settings = kavro_core::voices::eleven_labs(nullptr);
        settings["voiceId"] = "voice-1";
        std::string base = server.url("/");
        // The routes start with their own slash, so the one that ends the server's address is
        // taken off.
        base.pop_back();
        return {std::make_shared<kavro_net::http::HttpClient>(options),
                "stand-in-key",
                settings,
                base,
                data,
                std::make_shared<std::atomic<bool>>(false),
                {},
                {},
                {},
                {}};
    }

    void answer_with(std::string audio) { audio_ = std::move(audio); }

    TestServer server{kavro_net::testing::Scheme::Https};

  private:
    // Opened as binary, since text mode changes line-end bytes on Windows and would spoil the MP3.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string mp3_;
    // What the route sends now: the tone at first, then whatever answer_with was given last.
    std::string audio_;
};

}  // namespace

TEST(VoiceStep, AThreeLineScriptBecomesOneVoiceoverWithTimedWords) {
    const auto dir = kavro_os::folders::fresh_temp_dir("kavro-run-voice");
    VoiceService service(dir);
    const VoiceScript script;
    std::vector<std::pair<std::size_t, std::size_t>> steps;
    const auto voiced = rv::voice_eleven(service.deps(dir), script.text, script.phrases,
                                         [&](std::size_t done, std::size_t n) { steps.emplace_back(done, n); });
    ASSERT_TRUE(voiced.has_value()) << voiced.error().sentence;
    ASSERT_EQ(voiced->chunks.size(), 1u);  // the whole script fits one request
    // Progress is reported before the first chunk as 0 of 1 and ends at 1 of 1.
    EXPECT_EQ(steps.front(), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(steps.back(), (std::pair<std::size_t, std::size_t>{1, 1}));
    // One second of tone, as the decoder gives it back (the encoder's padding included).
    EXPECT_NEAR(voiced->seconds, 1.0, 0.1);
    // The samples are mono at 44100 a second, so their count and the length in seconds must agree
    // exactly after rounding.
    EXPECT_EQ(voiced->samples.size(), static_cast<std::size_t>(std::llround(voiced->seconds * 44100)));
    ASSERT_EQ(voiced->words.size(), 8u);
    EXPECT_EQ(voiced->words[0].text, "Hello");
    EXPECT_EQ(voiced->words[7].text, "third.");
    // Words must follow one another without overlap and end within the audio.
    for (std::size_t i = 1; i < voiced->words.size(); ++i) {
        EXPECT_GE(voiced->words[i].start, voiced->words[i - 1].end) << i;
        EXPECT_LE(voiced->words[i].end, voiced->seconds) << i;
    }
    // The characters spelled the chunk's text, so the service's own times are used directly, and
    // there is nothing to tell in the detail line.
    EXPECT_EQ(voiced->chunks[0].timing, "voice");
    EXPECT_FALSE(voiced->detail.has_value());
    EXPECT_EQ(service.server.last(SPEECH_ROUTE)->header("xi-api-key"), "stand-in-key");
    // The chunk's audio file is gone again.
    EXPECT_TRUE(fs::is_empty(dir / "cache" / "voice"));
    fs::remove_all(dir);
}

TEST(VoiceStep, FailuresAreOneSentenceAndMakeNothing) {
    const auto dir = kavro_os::folders::fresh_temp_dir("kavro-run-voice");
    VoiceService service(dir);
    const VoiceScript script;
    using Code = rv::VoiceError::Code;
    struct Case {
        std::string name;
        std::function<void(rv::VoiceDeps&)> change;
        Code code;
        std::string sentence;  // empty: any sentence
    };
    // The order matters: answer_with alters the shared service for good, so the case that uses it
    // comes last. The other cases change only their own deps. A key of one space counts as
    // missing, and audio that cannot be decoded is reported under Service.
    const std::vector<Case> cases = {
        {"no key", [](rv::VoiceDeps& d) { d.eleven_key = " "; }, Code::Service, "ElevenLabs API key is missing."},
        {"unreadable settings", [](rv::VoiceDeps& d) { d.eleven_settings = boost::json::array{1}; }, Code::Settings,
         "The ElevenLabs voice settings can't be read."},
        {"stopped", [](rv::VoiceDeps& d) { d.stop->store(true); }, Code::Cancelled,
         "Voiceover generation was cancelled."},
        {"audio that is not audio", [&](rv::VoiceDeps&) { service.answer_with("this is no sound file at all"); },
         Code::Service, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a blank key or a raised stop flag does not carry over.
        auto deps = service.deps(dir);
        c.change(deps);
        const auto voiced = rv::voice_eleven(deps, script.text, script.phrases, {});
        ASSERT_FALSE(voiced.has_value());
        EXPECT_EQ(voiced.error().code, c.code);
        if (!c.sentence.empty()) {
            EXPECT_EQ(voiced.error().sentence, c.sentence);
        } else {
            EXPECT_FALSE(voiced.error().sentence.empty());
        }
    }
    fs::remove_all(dir);
}

TEST(VoiceStep, EstimatedTimesAskTheWordTimingModelAndSayHowTheyWereMade) {
    const auto dir = kavro_os::folders::fresh_temp_dir("kavro-run-voice");
    // The times do not spell the text, which rules out using them directly and brings in the
    // word-timing model.
    VoiceService service(dir, false);
    const VoiceScript script;
    auto deps = service.deps(dir);
    // The stand-in network hears the same letter everywhere: the voice does not match the script.
    deps.word_model = []() -> std::unique_ptr<kavro_voice::emissions::RunModel> {
        // Fits the speech library's network to the interface the voice library runs, passing the
        // samples through and turning its error into a VoiceError with the same message.
        struct Model final : kavro_voice::emissions::RunModel {
            kavro_speech::wav2vec2::Wav2Vec2 m;
            explicit Model(kavro_speech::wav2vec2::Wav2Vec2 x) : m(std::move(x)) {}
            tl::expected<std::pair<std::vector<float>, std::size_t>, kavro_voice::VoiceError> run(
                std::span<const float> w) override {
                return m.run(w).map_error(
                    [](kavro_speech::SpeechError e) { return kavro_voice::VoiceError(std::move(e.message)); });
            }
        };
        auto m =
            kavro_speech::wav2vec2::Wav2Vec2::load(fs::path(kavro_test::paths::SPEECH_MODELS) / "wav2vec2_ramp.onnx");
        // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and would not
        // compile in a function that returns a pointer. A failed load is handed on as null.
        EXPECT_TRUE(m.has_value());
        return m ? std::make_unique<Model>(std::move(*m)) : nullptr;
    };
    const auto voiced = rv::voice_eleven(deps, script.text, script.phrases, {});
    ASSERT_TRUE(voiced.has_value()) << voiced.error().sentence;
    // Neither the service's times nor the model's fitted the script, so the words were estimated;
    // the run still succeeds and the detail gives the model's reason.
    EXPECT_EQ(voiced->chunks[0].timing, "estimated");
    EXPECT_EQ(voiced->detail, "word times estimated for 1 part (the voice doesn't match the script closely enough)");
    fs::remove_all(dir);
}

TEST(VoiceStep, TheDetailLineNamesHowEachPartWasTimed) {
    using kavro_voice::generate::ChunkInfo;
    // The first text says where the times came from and the third how the words were timed in the
    // end; the line is put together from these.
    const ChunkInfo aligned{"alignment", "aligned", "aligned", 0, 1};
    const ChunkInfo estimated{"alignment", "proportional", "estimated", 1, 1};
    const ChunkInfo transcript{"transcript", "transcript", "estimated", 1, 1};
    const ChunkInfo voice{"alignment", "direct", "voice", 2, 1};
    struct Case {
        bool ai33;
        std::vector<ChunkInfo> chunks;
        std::optional<std::string> why;
        std::optional<std::string> line;
    };
    // Parts timed "voice" add nothing, so two of them give no line at all, or just "by AI33 Pro".
    // For estimated parts a given reason wins; without one it follows from the source. The same
    // estimated part reads "the voice's timings didn't match the text" for ElevenLabs but "no
    // transcript" for AI33 Pro, while a transcript source reads "the transcript missed words".
    const std::vector<Case> cases = {
        {false, {voice, voice}, std::nullopt, std::nullopt},
        {false, {aligned, aligned, voice}, std::nullopt, "word times placed on this computer for 2 parts"},
        {false,
         {aligned, estimated},
         std::nullopt,
         "word times placed on this computer for 1 part \u00B7 word times estimated for 1 part (the voice's timings "
         "didn't match the text)"},
        {false,
         {estimated},
         "the audio is too short for the script",
         "word times estimated for 1 part (the audio is too short for the script)"},
        {true, {voice}, std::nullopt, "by AI33 Pro"},
        {true, {estimated}, std::nullopt, "by AI33 Pro \u00B7 word times estimated for 1 part (no transcript)"},
        {true,
         {transcript},
         std::nullopt,
         "by AI33 Pro \u00B7 word times estimated for 1 part (the transcript missed words)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.value_or("none"));
        EXPECT_EQ(rv::voice_detail(c.ai33, c.chunks, c.why), c.line);
    }
}

TEST(VoiceStep, Ai33ProVoicesEachChunkAsATaskAndTimesItsWordsByTheTranscript) {
    const auto dir = kavro_os::folders::fresh_temp_dir("kavro-run-voice-ai33");
    VoiceService service(dir);
    TestServer& server = service.server;
    const auto tone = support::ffmpeg(
        dir, "tone2.mp3",
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100", "-ac", "1", "-c:a", "libmp3lame"});
    std::ifstream in(tone, std::ios::binary);
    const std::string mp3{std::istreambuf_iterator<char>(in), {}};
    // Submitting gives back just a task id; the audio and the transcript are fetched through the
    // addresses in the task's answer.
    server.route("POST", "/v3/text-to-speech", [](const Asked&) {
        return Answer{200, "application/json", {}, R"({"success":true,"task_id":"task-7"})"};
    });
    // The task is done at the first question, and both its addresses lead back to this same
    // server.
    server.route("GET", "/v1/task/task-7", [&server](const Asked&) {
        return Answer{
            200,
            "application/json",
            {},
            boost::json::serialize(boost::json::object{
                {"status", "done"},
                {"metadata", {{"audio_url", server.url("/files/a.mp3")}, {"json_url", server.url("/files/a.json")}}}})};
    });
    server.route("GET", "/files/a.mp3", [&mp3](const Asked&) { return Answer{200, "audio/mpeg", {}, mp3}; });
    // The transcript hears every word, each 0.08 s long and 0.1 s apart.
    server.route("GET", "/files/a.json", [](const Asked&) {
        boost::json::array words;
        int i = 0;
        // The words come without the script's full stops, so "there" has to be matched with
        // "there." for the transcript to be accepted.
        for (const char* w : {"Hello", "there", "Second", "line", "here", "And", "a", "third"}) {
            words.emplace_back(boost::json::object{{"text", w}, {"start", 0.1 * i}, {"end", 0.1 * i + 0.08}});
            ++i;
        }
        return Answer{200, "application/json", {}, boost::json::serialize(boost::json::object{{"words", words}})};
    });
    auto deps = service.deps(dir);
    deps.ai33_key = "ai33-key";
    deps.ai33_base = deps.eleven_base;
    kavro_voice::ai33::Ai33Timing fast;
    // Waiting takes no time and the clock stands still, so the polling neither slows the test nor
    // runs into a time limit.
    fast.sleep = [](std::chrono::milliseconds) {};
    fast.now = [] { return 0.0; };
    deps.ai33_timing = fast;
    const VoiceScript script;
    const boost::json::value settings = {{"sourceProvider", "minimax"}, {"voiceId", "m-1"}, {"speed", 1.25}};
    const auto voiced = rv::voice_ai33(deps, settings, script.text, script.phrases, {});
    ASSERT_TRUE(voiced.has_value()) << voiced.error().sentence;
    ASSERT_EQ(voiced->chunks.size(), 1u);
    EXPECT_EQ(voiced->chunks[0].source, "transcript");
    EXPECT_EQ(voiced->chunks[0].timing, "transcript");
    ASSERT_EQ(voiced->words.size(), 8u);
    EXPECT_NEAR(voiced->words[1].start, 0.1, 1e-9);
    // Word 6 is "a": it starts at 0.6 s and lasts 0.08 s, which gives 0.68.
    EXPECT_NEAR(voiced->words[6].end, 0.68, 1e-9);
    EXPECT_NEAR(voiced->words[7].start, 0.7, 1e-9);
    EXPECT_EQ(voiced->detail, "by AI33 Pro");
    const auto submitted = server.last("/v3/text-to-speech");
    ASSERT_TRUE(submitted.has_value());
    // Both services take their key in a header of the same name, so this shows that the AI33 Pro
    // key was sent and not the ElevenLabs one that deps also holds.
    EXPECT_EQ(submitted->header("xi-api-key"), "ai33-key");
    // The settings travel as form fields in text, so the number 1.25 is looked for as "1.25".
    // Other fields may be present and are not checked.
    const auto& form = submitted->form;
    for (const auto& field :
         {std::pair<std::string, std::string>{"speed", "1.25"}, {"voice_id", "m-1"}, {"with_transcript", "true"}})
        EXPECT_NE(std::find(form.begin(), form.end(), field), form.end()) << field.first;
    fs::remove_all(dir);
}

namespace {

TEST(VoiceStep, TheOwnersRecordingIsDecodedToMonoAndItsWordsTimed) {
    const auto dir = kavro_os::folders::fresh_temp_dir("kavro-run-upload");
    // No network client, key or model is set: timing an owner's recording needs none of them, and
    // the missing model leads to estimated times.
    rv::VoiceDeps deps;
    deps.stop = std::make_shared<std::atomic<bool>>(false);
    // Two seconds of a tone; without the word-timing model the words are spread over it.
    std::vector<float> tone(2 * 44100);
    // A step of 0.05 radians per sample at 44100 samples a second is a tone of about 351 Hz.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(static_cast<float>(i) * 0.05f);
    const fs::path wav = dir / "take.wav";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before voice_upload reads it.
    std::ofstream(wav, std::ios::binary) << kavro_voice::generate::encode_wav(tone, 44100);
    const auto voiced = rv::voice_upload(deps, wav, "Whales sing at dawn");
    ASSERT_TRUE(voiced.has_value()) << voiced.error().sentence;
    // A WAV file has no encoder padding, so the length is held to a thousandth of a second, where
    // the MP3 test allows a tenth.
    EXPECT_NEAR(voiced->seconds, 2.0, 1e-3);
    EXPECT_EQ(voiced->samples.size(), tone.size());
    ASSERT_EQ(voiced->words.size(), 4u);
    EXPECT_LE(voiced->words.back().end, 2.0 + 1e-9);
    EXPECT_EQ(voiced->detail,
              "your recording \u00b7 word times estimated (the word-timing model is only in the desktop app)");
    // A file without sound, and one that is not there.
    const fs::path text = dir / "notes.wav";
    std::ofstream(text, std::ios::binary) << "not sound";
    for (const auto& bad : {text, dir / "none.wav"}) {
        SCOPED_TRACE(bad.filename().string());
        const auto refused = rv::voice_upload(deps, bad, "Whales");
        ASSERT_FALSE(refused.has_value());
        // A file that is not sound and a file that does not exist end in the same code, each with
        // a sentence to show.
        EXPECT_EQ(refused.error().code, rv::VoiceError::Code::Decode);
        EXPECT_FALSE(refused.error().sentence.empty());
    }
    fs::remove_all(dir);
}

TEST(VoiceStep, TheOwnRecordingsLineSaysHowFarTheModelPlacedTheWords) {
    EXPECT_EQ(rv::upload_detail(std::nullopt, 120, 120), "your recording \u00b7 word times placed on this computer");
    // The numbers are the recording's length and how far the model got, in seconds. When they are
    // equal no limit is named; here 75.4 s is shown as 1:15.
    EXPECT_EQ(rv::upload_detail(std::nullopt, 120, 75.4),
              "your recording \u00b7 word times placed on this computer up to 1:15, estimated after that");
    // From an hour on, hours are added and the minutes get two digits: 3725 is 3600 + 2 * 60 + 5,
    // so 1:02:05. The reason goes in brackets at the end.
    EXPECT_EQ(rv::upload_detail("the recording ends before the script does", 4000, 3725),
              "your recording \u00b7 word times placed on this computer up to 1:02:05, estimated after that (the "
              "recording ends before the script does)");
    // Nothing placed means the whole recording was estimated, so no time is named.
    EXPECT_EQ(rv::upload_detail("no model", 10, 0), "your recording \u00b7 word times estimated (no model)");
}

}  // namespace
