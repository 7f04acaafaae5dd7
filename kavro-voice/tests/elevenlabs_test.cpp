// The speech client against a loopback HTTPS server answering in the service's shape (audio in base64 with
// character times), and the reading of its answers and requests.
#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_net_testing/fake_http.h>
#include <kavro_net_testing/test_server.h>
#include <kavro_voice/elevenlabs.h>

#include <boost/json.hpp>

#include <cmath>
#include <memory>
#include <thread>

namespace {

namespace el = kavro_voice::elevenlabs;
namespace json = kavro_core::json;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;

// Only "alignment" is present here, so a reply read from this text must name that as its source.
// Its two characters have two starts and two ends, as as_alignment requires.
constexpr std::string_view GOOD =
    R"({"audio_base64":"SUQzBAA=","alignment":{"characters":["H","i"],)"
    R"("character_start_times_seconds":[0,0.1],"character_end_times_seconds":[0.1,0.25]}})";

std::shared_ptr<kavro_net::http::Http> client_for(const TestServer& server) {
    kavro_net::http::HttpOptions options;
    // The client needs the test server's own CA file to verify its certificate over HTTPS.
    options.ca_file = server.ca_file();
    options.timeout = std::chrono::seconds(30);
    return std::make_shared<kavro_net::http::HttpClient>(options);
}

std::string base_of(const TestServer& server) {
    std::string url = server.url("/");
    // Request paths begin with "/v1", so the base must not end in a slash, or the path would start
    // with two and miss the route.
    url.pop_back();
    return url;
}

// Returned by value because the parsed document is a temporary that ends with this statement. The
// request must have a body holding a JSON object, as nothing is checked here.
json::Object body_of(const kavro_net::http::HttpRequest& r) { return json::parse(r.body->bytes)->as_object(); }

}  // namespace

TEST(ElevenLabsSpeech, SendsTheDocumentedRequestAndReadsAudioWithCharacterTimes) {
    TestServer server(Scheme::Https);
    const std::string path = "/v1/text-to-speech/voice-1/with-timestamps";
    server.route("POST", path, [](const Asked&) { return Answer{200, "application/json", {}, std::string(GOOD)}; });
    auto http = client_for(server);
    el::ElevenLabsOptions options;
    options.output_format = "pcm_44100";
    // The key, voice and text carry spaces on purpose: the checks below expect each of them
    // trimmed, in the header, the path and the body.
    const el::SpeechAsk ask{" key-1 ", " voice-1 ", options, "  Hi.  ", "before", "after"};
    const auto speech = el::speech_with_timestamps(*http, ask, base_of(server));
    ASSERT_TRUE(speech.has_value()) << speech.error();
    // The explicit length 5 keeps the final zero byte; without it the string would end before that
    // byte and hold only four.
    EXPECT_EQ(speech->audio, std::string("ID3\x04\x00", 5));
    EXPECT_EQ(speech->source, "alignment");
    EXPECT_EQ(speech->alignment.characters, (std::vector<std::string>{"H", "i"}));
    EXPECT_EQ(speech->alignment.ends, (std::vector<double>{0.1, 0.25}));

    const auto asked = server.last(path);
    ASSERT_TRUE(asked.has_value());
    // The output format travels in the query and not in the body, and the route is matched on the
    // path alone.
    EXPECT_EQ(asked->query, "output_format=pcm_44100");
    EXPECT_EQ(asked->header("xi-api-key"), "key-1");
    EXPECT_EQ(asked->header("accept"), "application/json");
    EXPECT_EQ(asked->header("content-type"), "application/json");
    // Compared as text, so the order of the members and the form of the numbers (0 and 1, not 0.0
    // and 1.0) are fixed too. Only output_format was set above, so the model and voice settings
    // are the defaults of ElevenLabsOptions.
    EXPECT_EQ(asked->body, R"({"text":"Hi.","model_id":"eleven_multilingual_v2","voice_settings":{"stability":0.5,)"
                           R"("similarity_boost":0.75,"style":0,"speed":1,"use_speaker_boost":true},)"
                           R"("previous_text":"before","next_text":"after"})");
}

TEST(ElevenLabsSpeech, RefusesBlankKeyTextOrVoiceWithoutARequest) {
    struct Case {
        std::string key, voice, option_voice, text, sentence;
    };
    // Each case has one blank input and the others filled, so the sentence shows which check
    // refused it. The ideographic space U+3000 counts as blank, and a voice is missing only when
    // both the argument and the options' voice are blank.
    const std::vector<Case> cases = {
        {" \u3000", "v", "", "hello", "ElevenLabs API key is missing."},
        {"k", "v", "", " \n ", "Voiceover text cannot be empty."},
        {"k", "  ", " ", "hello", "No ElevenLabs voice selected. Please choose a voice."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        kavro_net::testing::FakeHttp http;
        el::ElevenLabsOptions options;
        options.voice_id = c.option_voice;
        const auto r = el::speech_with_timestamps(http, {c.key, c.voice, options, c.text, "", ""}, "https://x.test");
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.sentence);
        // An empty request list shows that the refusal comes before anything is sent.
        EXPECT_TRUE(http.requests().empty());
    }
}

TEST(ElevenLabsSpeech, RequestShapeFollowsVoiceModelAndContextRules) {
    el::ElevenLabsOptions options;
    options.voice_id = "opt-voice";
    // JSON has no form for NaN or infinity, so these two values show what the body holds in their
    // place.
    options.stability = std::nan("");
    options.similarity_boost = INFINITY;
    const std::string long_before(1000, 'a');
    {
        // The options' voice stands in for a blank argument; an argument wins over it.
        auto r = el::speech_request({"k", " ", options, "x", "", ""}, "https://b.test");
        // speech_request only builds the request, so these checks need no server and no fake
        // client.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->url, "https://b.test/v1/text-to-speech/opt-voice/with-timestamps?output_format=mp3_44100_128");
        // A voice id is one path segment, encoded; the output format goes unchanged.
        el::ElevenLabsOptions formatted = options;
        formatted.output_format = "pcm 16000";
        // A bare slash in the voice id would split it into two path segments, hence %2F. The space
        // in the format stays a space, which shows that this part is not encoded.
        auto r2 = el::speech_request({"k", "a b/c", formatted, "x", "", ""}, "https://b.test");
        EXPECT_EQ(r2->url, "https://b.test/v1/text-to-speech/a%20b%2Fc/with-timestamps?output_format=pcm 16000");
        // Blank contexts are left out; non-finite settings are null.
        const auto body = body_of(*r);
        // The three members are text, model_id and voice_settings; an empty context adds no
        // member, not even an empty string.
        EXPECT_EQ(body.size(), 3u);
        EXPECT_TRUE(body.at("voice_settings").as_object().at("stability").is_null());
        EXPECT_TRUE(body.at("voice_settings").as_object().at("similarity_boost").is_null());
    }
    {
        // Context is cut to 600 UTF-16 units from the near end; a cut through an emoji leaves U+FFFD.
        const std::string before = "\U0001F600" + std::string(599, 'b');
        // As following text it is trimmed first and then keeps its first 600 units: the emoji and
        // 598 letters. Cutting before trimming would spend two of the units on spaces.
        auto r = el::speech_request({"k", "v", options, "x", long_before, "  " + before + " "}, "https://b.test");
        const auto body = body_of(*r);
        EXPECT_EQ(body.at("previous_text").as_string(), std::string(600, 'a'));
        EXPECT_EQ(std::string(body.at("next_text").as_string()), "\U0001F600" + std::string(598, 'b'));
        // As preceding text the same string keeps its last 600 units, so the emoji loses its first
        // half and the other half becomes U+FFFD before 599 letters.
        auto r2 = el::speech_request({"k", "v", options, "x", before, ""}, "https://b.test");
        EXPECT_EQ(std::string(body_of(*r2).at("previous_text").as_string()), "\uFFFD" + std::string(599, 'b'));
    }
    // These models get no context members. The match ignores case and leading space and accepts a
    // suffix, yet model_id is sent exactly as given, leading space included.
    for (const std::string model : {" Eleven_V3_alpha", "eleven_v3"}) {
        SCOPED_TRACE(model);
        options.model_id = model;
        auto r = el::speech_request({"k", "v", options, "x", "before", "after"}, "https://b.test");
        const auto body = body_of(*r);
        EXPECT_FALSE(body.contains("previous_text"));
        EXPECT_FALSE(body.contains("next_text"));
        EXPECT_EQ(body.at("model_id").as_string(), model);
    }
}

TEST(ElevenLabsSpeech, AnswersBecomeTheirSentences) {
    struct Case {
        std::uint16_t status;
        std::string body;
        std::string sentence;  // empty: a speech
        // Has a default so that the failing cases can leave it out; it is compared only when a
        // speech is expected.
        std::string source = {};
    };
    // A bare member without the outer braces, so that a case can put it after other members and
    // close the object itself.
    const std::string norm = R"("normalized_alignment":{"characters":["a"],"character_start_times_seconds":[0],)"
                             R"("character_end_times_seconds":[1]})";
    // For a failing status a non-empty message in the body wins, whether "detail" is an object or
    // a string; otherwise the status picks the sentence. For 200 the order is readable JSON, then
    // audio, then times: "[1]" is valid JSON but holds no audio. The two faulty base64 cases, a
    // trailing space and a wrong length, carry good times so that only the audio can fail. In the
    // normalized case "alignment" has two characters but one start, so it is passed over for the
    // other.
    const std::vector<Case> cases = {
        {400, R"({"detail":{"message":"voice not found"}})", "ElevenLabs error: voice not found"},
        {400, R"({"detail":"quota"})", "ElevenLabs error: quota"},
        {401, "{}", "Invalid ElevenLabs API key or unauthorized request."},
        {403, "nope", "Invalid ElevenLabs API key or unauthorized request."},
        {422, R"({"detail":{"message":""}})", "ElevenLabs rejected the request settings or text."},
        {429, "", "ElevenLabs quota exceeded or rate limit reached."},
        {503, "<html>", "ElevenLabs generation failed with status HTTP 503."},
        {200, "<html>", "ElevenLabs returned an unreadable response."},
        {200, "[1]", "ElevenLabs returned no audio."},
        {200, R"({"audio_base64":""})", "ElevenLabs returned no audio."},
        {200, R"({"audio_base64":"SUQz"})", "ElevenLabs returned no timing data (alignment) for the voiceover."},
        {200,
         R"({"audio_base64":"SUQz","alignment":{"characters":[],"character_start_times_seconds":[],)"
         R"("character_end_times_seconds":[]}})",
         "ElevenLabs returned no timing data (alignment) for the voiceover."},
        {200, R"({"audio_base64":"SUQz ",)" + norm + "}", "ElevenLabs returned an unreadable response."},
        {200, R"({"audio_base64":"SUQ",)" + norm + "}", "ElevenLabs returned an unreadable response."},
        {200,
         R"({"audio_base64":"SUQz","alignment":{"characters":["a","b"],"character_start_times_seconds":[0],)"
         R"("character_end_times_seconds":[1]},)" +
             norm + "}",
         "", "normalized_alignment"},
        {200, std::string(GOOD), "", "alignment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        const auto r = el::read_reply(c.status, c.body);
        if (c.sentence.empty()) {
            ASSERT_TRUE(r.has_value()) << r.error();
            EXPECT_EQ(r->source, c.source);
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), c.sentence);
        }
    }
}

TEST(ElevenLabsSpeech, SlowFailingAndBrokenServersGiveASentence) {
    TestServer server(Scheme::Https);
    server.route("POST", "/v1/text-to-speech/v/with-timestamps", [](const Asked&) {
        Answer a{200, "application/json", {}, {}};
        // Twenty characters end inside the audio string. The status is still 200, so the failure
        // shows up when the body is parsed, not as a lost connection.
        a.chunks = {std::string(GOOD.substr(0, 20))};  // a cut-off answer: half a JSON text
        return a;
    });
    auto http = client_for(server);
    const el::ElevenLabsOptions options;
    const auto cut = el::speech_with_timestamps(*http, {"k", "v", options, "x", "", ""}, base_of(server));
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error(), "ElevenLabs returned an unreadable response.");

    // No server on the port at all.
    std::string gone;
    {
        // The server is destroyed at the end of this block, so the address saved in gone has
        // nothing listening behind it any more.
        TestServer closed(Scheme::Https);
        gone = base_of(closed);
    }
    const auto none = el::speech_with_timestamps(*http, {"k", "v", options, "x", "", ""}, gone);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "Failed to connect to ElevenLabs. Please check network connectivity.");

    // A stop request ends a request the server never answers.
    TestServer hanging(Scheme::Https);
    hanging.route("POST", "/v1/text-to-speech/v/with-timestamps", [](const Asked&) {
        Answer a{200, "application/json", {}, {}};
        a.chunks = {"{"};
        // After the first byte the answer stays open and never completes, so the call can end only
        // through the stop request or the client's 30-second timeout.
        a.hold_open = true;
        return a;
    });
    auto http2 = client_for(hanging);
    std::stop_source stop;
    // Waiting for the first hit makes the stop arrive while the request is under way; an earlier
    // stop would test a request that was never sent. The thread is declared after hanging and
    // stop, which it uses by reference, so it is joined before they are destroyed.
    std::jthread stopper([&] {
        hanging.wait_for_hits("/v1/text-to-speech/v/with-timestamps", 1);
        stop.request_stop();
    });
    const auto stopped =
        el::speech_with_timestamps(*http2, {"k", "v", options, "x", "", ""}, base_of(hanging), stop.get_token());
    ASSERT_FALSE(stopped.has_value());
    // A stopped request reads like a failed connection, not like the "didn't answer within"
    // sentence of a timeout.
    EXPECT_EQ(stopped.error(), "Failed to connect to ElevenLabs. Please check network connectivity.");
}

TEST(ElevenLabsSpeech, ARequestThatGotNoAnswerInTimeSaysSo) {
    struct Case {
        kavro_net::http::Unreachable why;
        std::string sentence;
    };
    // The limit is shown in whole seconds, so 90,400 ms becomes "90 s". A default Unreachable is
    // not stalled and gets the connection sentence instead.
    const std::vector<Case> cases = {
        {{.stalled = true, .limit = std::chrono::seconds(15)}, "ElevenLabs didn't answer within 15 s."},
        {{.stalled = true, .limit = std::chrono::milliseconds(90'400)}, "ElevenLabs didn't answer within 90 s."},
        {{}, "Failed to connect to ElevenLabs. Please check network connectivity."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        kavro_net::testing::FakeHttp http;
        // The error side of the result stands for a request that got no HTTP answer at all, unlike
        // the statuses that read_reply handles.
        http.answer(tl::make_unexpected(c.why));
        const el::ElevenLabsOptions options;
        const auto r = el::speech_with_timestamps(http, {"k", "v", options, "x", "", ""}, "https://x.test");
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.sentence);
    }
}

TEST(ElevenLabsSpeech, AlignmentValuesAreReadLeniently) {
    // The four entries per list mix types on purpose. A character that is not a string turns into
    // its text, so 5 becomes "5" and null becomes "null". A time may be a number or a numeric
    // string, with spaces, a plus sign or an exponent.
    const auto v = json::parse(R"({"characters":["a",5,null,"d"],)"
                               R"("character_start_times_seconds":[" 0.5 ","x",null,2],)"
                               R"("character_end_times_seconds":[1,"+2",true,"3e0"]})");
    const auto a = el::as_alignment(*v);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->characters, (std::vector<std::string>{"a", "5", "null", "d"}));
    EXPECT_EQ(a->starts[0], 0.5);
    // An unreadable time becomes NaN instead of being dropped, so the lists keep equal lengths and
    // index i still means the same character in all three.
    EXPECT_TRUE(std::isnan(a->starts[1]));
    EXPECT_TRUE(std::isnan(a->starts[2]));
    EXPECT_EQ(a->ends[1], 2.0);
    EXPECT_TRUE(std::isnan(a->ends[2]));
    EXPECT_EQ(a->ends[3], 3.0);
    // Refused as a whole: not an object, the time lists missing, and one end too many for one
    // character.
    for (const std::string bad : {R"([])", R"({"characters":["a"]})",
                                  R"({"characters":["a"],"character_start_times_seconds":[0],)"
                                  R"("character_end_times_seconds":[0,1]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(el::as_alignment(*json::parse(bad)).has_value());
    }
}

TEST(ElevenLabsSpeech, EncodesLikeEncodeUriComponentAndReadsOptions) {
    EXPECT_EQ(el::encode("a b/c?d=e&f"), "a%20b%2Fc%3Fd%3De%26f");
    // Each of these characters stays as it is; a stricter encoder would also escape marks such as
    // the apostrophe and parentheses.
    EXPECT_EQ(el::encode("AZaz09!'()*-._~"), "AZaz09!'()*-._~");
    // Encoding works on UTF-8 bytes: this one character is two bytes and gives two escapes with
    // upper-case digits.
    EXPECT_EQ(el::encode("\u00E9"), "%C3%A9");

    // The empty model and format are accepted as values, and the unknown member "x" is ignored.
    const auto object = json::parse(R"({"voiceId":"v","modelId":"","outputFormat":"","stability":0.3,)"
                                    R"("similarityBoost":1,"style":0,"speed":1.1,"useSpeakerBoost":false,"x":1})");
    const auto o = el::read_options(*object);
    ASSERT_TRUE(o.has_value()) << o.error().message;
    EXPECT_EQ(o->voice_id, "v");
    EXPECT_EQ(o->stability, 0.3);
    EXPECT_FALSE(o->use_speaker_boost);
    // The same options as a list, read by position: voice, model, format, stability, similarity,
    // style, speed, boost. A new option must keep these places, or the list and object forms stop
    // agreeing.
    const auto array = el::read_options(*json::parse(R"(["v","","",0.3,1,0,1.1,false])"));
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(*array, *o);
    const auto missing = el::read_options(*json::parse(R"({"voiceId":"v"})"));
    ASSERT_FALSE(missing.has_value());
    // An absent member is an error that names it, unlike the empty string accepted above.
    EXPECT_NE(missing.error().message.find("modelId"), std::string::npos);
    // The stability is a string here and is refused: options are read strictly, whereas alignment
    // times accept numeric strings.
    EXPECT_FALSE(el::read_options(*json::parse(R"(["v","","","0.3",1,0,1.1,false])")).has_value());
}
