// The AI33 Pro task client: the protocol against a loopback HTTPS server, and its waits, retries and failures
// against a scripted transport driven by a test clock.
#include <gtest/gtest.h>
#include <kavro_net_testing/fake_http.h>
#include <kavro_net_testing/test_server.h>
#include <kavro_voice/ai33.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ai = kavro_voice::ai33;
namespace http = kavro_net::http;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::FakeHttp;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;

// A clock that moves only when the client sleeps; every sleep is recorded in milliseconds.
struct TestClock {
    // Starts at zero and grows by the slept time, so after a call it equals the sum of `sleeps` in
    // seconds.
    double seconds = 0;
    std::vector<long long> sleeps;

    // Both functions capture `this`: the clock must outlive the timing and must not be moved while
    // a client uses it. The sleep returns at once, so minutes of waiting cost a test no real time.
    ai::Ai33Timing timing() {
        ai::Ai33Timing t;
        t.sleep = [this](std::chrono::milliseconds d) {
            sleeps.push_back(d.count());
            seconds += static_cast<double>(d.count()) / 1000;
        };
        t.now = [this] { return seconds; };
        return t;
    }
};

// A scripted reply labelled as JSON, whatever its body holds; the audio and "not json" cases use
// it as well.
http::HttpReply reply(std::uint16_t status, std::string body) {
    return http::HttpReply{status, "application/json", std::nullopt, std::move(body)};
}

// Here the task id is a string; the loopback test answers with a number, so both forms are
// covered.
constexpr std::string_view SUBMITTED = R"({"success":true,"task_id":"t-1"})";
constexpr std::string_view DONE =
    R"({"status":"done","credit_cost":12,"metadata":{"audio_url":"https://files.test/a.mp3","json_url":"https://files.test/a.json"}})";
// The first word has no "type" and must be read as kind "word"; the second names its own kind.
constexpr std::string_view WORDS =
    R"({"words":[{"text":"Hi","start":0,"end":0.4},{"text":" ","type":"spacing","start":0.4,"end":0.5}]})";

std::string audio_url_of(const TestServer& server) { return server.url("/files/a.mp3"); }

}  // namespace

TEST(Ai33Speech, SubmitsAFormPollsTheTaskAndDownloadsAudioAndTranscript) {
    TestServer server(Scheme::Https);
    server.route("POST", "/v3/text-to-speech", [](const Asked&) {
        // A numeric id, which the client must turn into the text "42" for the poll's path and for
        // the result.
        return Answer{200, "application/json", {}, R"({"success":true,"task_id":42})"};
    });
    int polls = 0;
    // Matches by path prefix, since the task id is part of the path. The first poll finds the task
    // still running and the second finds it done.
    server.route_under("GET", "/v1/task/", [&](const Asked&) {
        if (++polls < 2) return Answer{200, "application/json", {}, R"({"status":"processing"})"};
        // The doubled braces are fmt's escapes for literal JSON braces; the two single pairs take
        // the file addresses.
        return Answer{200,
                      "application/json",
                      {},
                      fmt::format(R"({{"status":"done","credit_cost":3.5,"metadata":{{"audio_url":"{}",)"
                                  R"("json_url":"{}"}}}})",
                                  audio_url_of(server), server.url("/files/a.json"))};
    });
    server.route("GET", "/files/a.mp3", [](const Asked&) { return Answer{200, "audio/mpeg", {}, "ID3-bytes"}; });
    server.route("GET", "/files/a.json", [](const Asked&) {
        // The transcript is served inside an array, the other layout that read_transcript accepts
        // besides a bare object.
        return Answer{200, "application/json", {}, "[" + std::string(WORDS) + "]"};
    });
    http::HttpOptions options;
    // The client has to be given the server's own certificate authority to accept its HTTPS
    // connection.
    options.ca_file = server.ca_file();
    http::HttpClient client(options);
    std::string base = server.url("/");
    // Drops the trailing slash, because the client's paths begin with one and the routes above
    // would not match a doubled slash.
    base.pop_back();
    TestClock clock;
    // Key, voice and text carry outer spaces on purpose; the checks on the submitted form and
    // header expect them trimmed.
    const auto speech = ai::speech_with_transcript(client, {" key ", " voice-9 ", "  Hi  ", 1.25}, base, clock.timing(),
                                                   std::make_shared<std::atomic<bool>>(false));
    ASSERT_TRUE(speech.has_value()) << speech.error();
    EXPECT_EQ(speech->audio, "ID3-bytes");
    EXPECT_EQ(speech->task_id, "42");
    EXPECT_EQ(speech->credit_cost, 3.5);
    ASSERT_TRUE(speech->transcript.has_value());
    ASSERT_EQ(speech->transcript->size(), 2u);
    EXPECT_EQ((*speech->transcript)[0], (kavro_voice::transcript::TranscriptWord{"Hi", "word", 0, 0.4}));
    EXPECT_EQ((*speech->transcript)[1].kind, "spacing");
    // One wait comes before each of the two polls, the first included. The answered "processing"
    // poll leaves the wait at 1.5 s.
    EXPECT_EQ(clock.sleeps, (std::vector<long long>{1500, 1500}));

    const auto submitted = server.last("/v3/text-to-speech");
    ASSERT_TRUE(submitted.has_value());
    EXPECT_EQ(submitted->header("xi-api-key"), "key");
    // The first number of the boundary is the attempt: a retried submit carries 2 in its place.
    EXPECT_EQ(submitted->header("content-type"), "multipart/form-data; boundary=kavro-ai33-1-2");
    // The server parsed the form into its four fields (listed by name).
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"speed", "1.25"}, {"text", "Hi"}, {"voice_id", "voice-9"}, {"with_transcript", "true"}};
    EXPECT_EQ(submitted->form, fields);
    const auto polled = server.last("/v1/task/42");
    ASSERT_TRUE(polled.has_value());
    EXPECT_EQ(polled->header("xi-api-key"), "key");
    // The file address comes from the service's answer and may lie on another host, so the key
    // must not travel with the download, unlike with the poll above.
    EXPECT_EQ(server.last("/files/a.mp3")->count("xi-api-key"), 0u);
}

TEST(Ai33Speech, TheFormIsWrittenFieldByFieldWithItsBoundary) {
    // The line break inside the value stays as it is, since only the boundary ends a field. The
    // closing boundary differs from the others by its trailing "--".
    EXPECT_EQ(ai::form_body("b-1", {{"text", "Hi\r\nthere"}, {"with_transcript", "true"}}),
              "--b-1\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\nHi\r\nthere\r\n"
              "--b-1\r\nContent-Disposition: form-data; name=\"with_transcript\"\r\n\r\ntrue\r\n"
              "--b-1--\r\n");
}

TEST(Ai33Speech, BlankInputsAreRefusedWithoutARequest) {
    struct Case {
        const char* key;
        const char* voice;
        const char* text;
        std::string sentence;
    };
    // Each case blanks one input and leaves the others usable, so its sentence can come from that
    // input alone. The ideographic space U+3000 counts as blank too, not only ASCII white space.
    const std::vector<Case> cases = {
        {" ", "v", "hello", "The AI33 Pro API key is missing. Add it in Settings."},
        {"k", "v", "\u3000\n", "The text to voice is empty."},
        {"k", "\t", "hello", "Choose an AI33 Pro voice."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        FakeHttp h;
        TestClock clock;
        // The last argument is empty: a call may be made without a cancel flag.
        const auto r = ai::speech_with_transcript(h, {c.key, c.voice, c.text, 1}, "https://x.test", clock.timing(), {});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.sentence);
        // Checks that the refusal came before any traffic, not from a failed request.
        EXPECT_TRUE(h.requests().empty());
    }
}

TEST(Ai33Speech, SpeedIsHeldToItsRangeAndWrittenShort) {
    // Values outside 0.5 to 1.5 move to the nearer bound, so 0.2 becomes "0.5" and 2 becomes
    // "1.5". No trailing zeros are written. NaN needs its own answer, 1, because comparing it with
    // the bounds decides nothing.
    const std::vector<std::pair<double, std::string>> cases = {{0.2, "0.5"},   {2, "1.5"},   {1, "1"},
                                                               {1.25, "1.25"}, {0.7, "0.7"}, {std::nan(""), "1"}};
    for (const auto& [speed, text] : cases) EXPECT_EQ(ai::speed_text(speed), text) << speed;
}

TEST(Ai33Speech, SubmitRetriesARateLimitTwiceThenSaysSo) {
    FakeHttp h;
    // Three answers for one submit and two retries.
    for (int i = 0; i < 3; ++i) h.answer(reply(429, "{}"));
    TestClock clock;
    const auto r = ai::speech_with_transcript(h, {"k", "v", "ab", 1}, "https://x.test", clock.timing(), {});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "AI33 Pro quota exceeded or rate limit reached. Try again later.");
    // The pause doubles between attempts, and none follows the last one, where waiting would only
    // delay the error.
    EXPECT_EQ(clock.sleeps, (std::vector<long long>{1500, 3000}));
    const auto asked = h.requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].body->content_type, "multipart/form-data; boundary=kavro-ai33-1-2");
    // The form is built anew for the retry, with the attempt's number in its boundary.
    EXPECT_EQ(asked[1].body->content_type, "multipart/form-data; boundary=kavro-ai33-2-2");
}

TEST(Ai33Speech, SubmitAnswersWithoutATaskOrWithAFailure) {
    struct Case {
        http::HttpResult<http::HttpReply> answer;
        std::string sentence;
    };
    // The cases fix which source of wording wins. A time-out is named only when the limit is known
    // too. A 401 has a fixed sentence that hides the service's own "x". Otherwise the service's
    // text is used, from "error_message" or "message", and the bare status is the last resort. A
    // 200 is no success by itself: it must also carry a task id.
    const std::vector<Case> cases = {
        {tl::make_unexpected(http::Unreachable{}), "Couldn't reach AI33 Pro."},
        // Reached and holding its answer past the request's time: said as a time-out, not as no connection.
        {tl::make_unexpected(http::Unreachable{.stalled = true, .limit = std::chrono::seconds(15)}),
         "AI33 Pro didn't answer within 15 s."},
        {tl::make_unexpected(http::Unreachable{.stalled = true}), "Couldn't reach AI33 Pro."},
        {reply(200, R"({"success":false,"error_message":"Not enough credits"})"), "AI33 Pro: Not enough credits"},
        {reply(200, R"({"success":true,"task_id":null})"), "AI33 Pro did not return a task."},
        {reply(200, "not json"), "AI33 Pro did not return a task."},
        {reply(401, R"({"error_message":"x"})"),
         "Invalid AI33 Pro API key or unauthorized request. Check it in Settings."},
        {reply(422, R"({"message":"Bad voice"})"), "AI33 Pro: Bad voice"},
        {reply(500, "oops"), "AI33 Pro request failed (HTTP 500)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        FakeHttp h;
        // The single answer is for the submit, so each sentence arises before any poll.
        h.answer(c.answer);
        TestClock clock;
        const auto r = ai::speech_with_transcript(h, {"k", "v", "ab", 1}, "https://x.test", clock.timing(), {});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.sentence);
    }
}

TEST(Ai33Speech, PollWaitsGrowWhileUnansweredAndATaskThatNeverEndsTimesOut) {
    {
        // Every poll answered "processing": a poll each 1.5 s, then the plain time-out after 300 s.
        FakeHttp h;
        h.answer(reply(200, std::string(SUBMITTED)));
        // More answers than the time limit lets the client use, so the script can't run out and
        // turn the plain time-out into the busy one.
        for (int i = 0; i < 250; ++i) h.answer(reply(200, R"({"status":"processing"})"));
        TestClock clock;
        const auto r = ai::speech_with_transcript(h, {"k", "v", "ab", 1}, "https://x.test", clock.timing(), {});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), "AI33 Pro did not finish this part of the voiceover in 5 minutes; it timed out.");
        // 200 waits of 1.5 s make exactly 300 s, which is not yet over the limit; the 201st brings
        // the clock to 301.5 s and ends the call.
        EXPECT_EQ(clock.sleeps.size(), 201u);
        EXPECT_TRUE(std::all_of(clock.sleeps.begin(), clock.sleeps.end(), [](long long s) { return s == 1500; }));
    }
    {
        // Unanswered polls wait 1.5, 3, 6, 12, 12 s; one answer brings the wait back; a time-out while polls go
        // unanswered says the server stayed busy.
        FakeHttp h;
        h.answer(reply(200, std::string(SUBMITTED)));
        for (int i = 0; i < 5; ++i) h.answer(tl::make_unexpected(http::Unreachable{}));
        h.answer(reply(200, R"({"status":"processing"})"));
        // A gateway error counts as unanswered, just like a lost connection.
        h.answer(reply(502, ""));
        // A 400 normally ends the call. This one is taken as passing because of its wording, and
        // the capitals check that case doesn't matter.
        h.answer(reply(400, R"({"error_message":"Server TEMPORARILY overloaded"})"));
        TestClock clock;
        const auto r = ai::speech_with_transcript(h, {"k", "v", "ab", 1}, "https://x.test", clock.timing(), {});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(),
                  "AI33 Pro's server stayed busy: this part of the voiceover didn't finish in 5 minutes; it "
                  "timed out.");
        // The five lost polls raise the wait from 1.5 s to its ceiling of 12 s, where the fifth
        // leaves it. The "processing" answer resets it to 1.5 s, then the 502 and the 400 raise it
        // to 3 s and 6 s. These nine waits total only 57 s, so the call goes on past the scripted
        // answers until its time-out.
        const std::vector<long long> first = {1500, 3000, 6000, 12000, 12000, 12000, 1500, 3000, 6000};
        // Must hold before the range below is formed, or it would reach past the end of the
        // vector.
        ASSERT_GE(clock.sleeps.size(), 9u);
        EXPECT_EQ(std::vector<long long>(clock.sleeps.begin(), clock.sleeps.begin() + 9), first);
    }
}

TEST(Ai33Speech, PollFailuresEndTheCallUnlessTheyLookPassing) {
    struct Case {
        http::HttpReply answer;
        std::string sentence;
    };
    // These answers are final at the first poll. The 400 has no wording that suggests a passing
    // fault, and a task that reports "error" ends the call even with status 200. The last case
    // gives up on the transcript, so nothing is left to wait for and the missing audio is reported
    // at once.
    const std::vector<Case> cases = {
        {reply(400, R"({"error_message":"Voice not found"})"), "AI33 Pro: Voice not found"},
        {reply(403, ""), "Invalid AI33 Pro API key or unauthorized request. Check it in Settings."},
        {reply(200, R"({"status":"error","error_message":"Text rejected"})"), "AI33 Pro: Text rejected"},
        {reply(200, R"({"status":"error"})"), "AI33 Pro: the voiceover failed."},
        {reply(200, R"({"status":"done","metadata":{"transcript_status":"failed"}})"),
         "AI33 Pro finished but returned no audio."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        FakeHttp h;
        h.answer(reply(200, std::string(SUBMITTED)));
        h.answer(c.answer);
        TestClock clock;
        const auto r = ai::speech_with_transcript(h, {"k", "v", "ab", 1}, "https://x.test", clock.timing(), {});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.sentence);
        // One submit and one poll: the failure was not polled again.
        EXPECT_EQ(h.requests().size(), 2u);
    }
}

TEST(Ai33Speech, AShortenedTextFailsOnlyWhenShorterInUtf16Units) {
    // "a😀" is three UTF-16 units.
    for (const auto& [length, fails] : std::vector<std::pair<int, bool>>{{3, false}, {2, true}}) {
        SCOPED_TRACE(length);
        FakeHttp h;
        h.answer(reply(200, std::string(SUBMITTED)));
        h.answer(reply(
            200, fmt::format(R"({{"status":"done","text_truncated":true,"text_length":{},)"
                             R"("metadata":{{"audio_url":"https://files.test/a","transcript_status":"failed"}}}})",
                             length)));
        // The audio file for the passing case; its body need not be real sound.
        h.answer(reply(200, "audio"));
        TestClock clock;
        const auto r =
            ai::speech_with_transcript(h, {"k", "v", "a\U0001F600", 1}, "https://x.test", clock.timing(), {});
        if (fails) {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(),
                      "AI33 Pro shortened the text (text_truncated): this part of the script is too long for it.");
        } else {
            ASSERT_TRUE(r.has_value()) << r.error();
            // A failed transcript doesn't fail the speech: the audio is returned without one.
            EXPECT_FALSE(r->transcript.has_value());
        }
    }
}

TEST(Ai33Speech, ATranscriptThatNeverArrivesIsWaitedForThirtySeconds) {
    FakeHttp h;
    h.answer(reply(200, std::string(SUBMITTED)));
    // The answer has audio but says nothing about a transcript, so the client can't tell whether
    // one is still coming and keeps polling.
    for (int i = 0; i < 40; ++i)
        h.answer(reply(200, R"({"status":"done","metadata":{"audio_url":"https://f.test/a"}})"));
    TestClock clock;
    // The answers after the wait are the audio's: the 22nd done answer is taken as the file.
    const auto r = ai::speech_with_transcript(h, {"k", "v", "ab", 1}, "https://x.test", clock.timing(), {});
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_FALSE(r->transcript.has_value());
    // Done first seen after 1.5 s; polls go on each 1.5 s until 30 s have passed since then.
    EXPECT_EQ(clock.sleeps.size(), 21u);
    // The first done answer comes at 1.5 s, and 20 more waits of 1.5 s add the 30 s. With the
    // submit and the download that makes 23 requests for 21 waits.
    EXPECT_DOUBLE_EQ(clock.seconds, 31.5);
    // The last request goes to the audio address, so the wait ended in a download and not in an
    // error.
    EXPECT_EQ(h.requests().back().url, "https://f.test/a");
}

TEST(Ai33Speech, AudioDownloadsAreTriedThreeTimes) {
    struct Case {
        std::vector<http::HttpResult<http::HttpReply>> answers;
        // The pauses between download attempts only, without the wait before the poll.
        std::vector<long long> pauses;
        std::string sentence;  // empty: the audio arrives
    };
    const auto none = tl::make_unexpected(http::Unreachable{});
    // 503, 404 and a lost connection are tried again, 404 included, with pauses of 1.5 s and 3 s.
    // A 403 or an empty file ends the call at the first attempt. The connection error names the
    // host without its port, which is why the address below carries one.
    const std::vector<Case> cases = {
        {{reply(503, ""), reply(503, ""), reply(200, "sound")}, {1500, 3000}, ""},
        {{reply(404, ""), reply(404, ""), reply(404, "")},
         {1500, 3000},
         "Couldn't download the AI33 Pro audio (HTTP 404)."},
        {{reply(403, "")}, {}, "Couldn't download the AI33 Pro audio (HTTP 403)."},
        {{reply(200, "")}, {}, "AI33 Pro returned an empty audio file."},
        {{none, none, none},
         {1500, 3000},
         "Couldn't download the AI33 Pro audio: the connection to AI33's file server (files.test) failed three times. "
         "Check the internet connection and try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        FakeHttp h;
        h.answer(reply(200, std::string(SUBMITTED)));
        // The transcript status "error" ends the wait for a transcript as "failed" does, so the
        // download follows the first poll directly.
        h.answer(reply(
            200,
            R"({"status":"done","metadata":{"audio_url":"https://files.test:8443/a.mp3","transcript_status":"error"}})"));
        for (const auto& a : c.answers) h.answer(a);
        TestClock clock;
        const auto r = ai::speech_with_transcript(h, {"k", "v", "ab", 1}, "https://x.test", clock.timing(), {});
        // Skips the first sleep, the wait before the single poll.
        EXPECT_EQ(std::vector<long long>(clock.sleeps.begin() + 1, clock.sleeps.end()), c.pauses);
        if (c.sentence.empty()) {
            ASSERT_TRUE(r.has_value()) << r.error();
            EXPECT_EQ(r->audio, "sound");
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), c.sentence);
        }
    }
}

TEST(Ai33Speech, CancelIsSeenBeforeSubmitAfterAPollWaitAndDuringADownload) {
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    FakeHttp h;
    TestClock clock;
    // The flag is already set, so the call must end before it submits anything.
    EXPECT_EQ(ai::speech_with_transcript(h, {"k", "v", "ab", 1}, "https://x.test", clock.timing(), cancel).error(),
              "Voiceover generation was cancelled.");
    EXPECT_TRUE(h.requests().empty());

    // Set while the client waits before its first poll.
    cancel->store(false);
    FakeHttp h2;
    h2.answer(reply(200, std::string(SUBMITTED)));
    auto timing = clock.timing();
    // Replaces the recording sleep with one that only sets the flag. `now` still reads the clock,
    // which stands still from here on, so no time-out can interfere.
    timing.sleep = [&](std::chrono::milliseconds) { cancel->store(true); };
    EXPECT_EQ(ai::speech_with_transcript(h2, {"k", "v", "ab", 1}, "https://x.test", timing, cancel).error(),
              "Voiceover generation was cancelled.");
    // Only the submit went out: the flag is read after the wait and before the poll.
    EXPECT_EQ(h2.requests().size(), 1u);

    // Set during the pause after a failed audio download.
    cancel->store(false);
    FakeHttp h3;
    h3.answer(reply(200, std::string(SUBMITTED)));
    h3.answer(
        reply(200, R"({"status":"done","metadata":{"audio_url":"https://f.test/a","transcript_status":"failed"}})"));
    h3.answer(reply(503, ""));
    int sleeps = 0;
    timing.sleep = [&](std::chrono::milliseconds) {
        // The first sleep precedes the poll and the second is the pause after the 503, so the flag
        // is set between two download attempts.
        if (++sleeps == 2) cancel->store(true);
    };
    EXPECT_EQ(ai::speech_with_transcript(h3, {"k", "v", "ab", 1}, "https://x.test", timing, cancel).error(),
              "Voiceover generation was cancelled.");
}

TEST(Ai33Transcript, FilesAreReadAsAnObjectOrTheFirstOfAnArray) {
    struct Case {
        const char* body;
        std::size_t words;  // 0: none
    };
    // A word lacking its text, start or end is dropped and the rest are kept, so the second case
    // gives 1. If none remain, as in the third, there is no transcript at all. Only the first
    // element of an array is looked at: the fifth case has a valid object behind the 3 and still
    // gives none.
    const std::vector<Case> cases = {
        {R"({"words":[{"text":"a","start":0,"end":1}]})", 1},
        {R"([{"words":[{"text":"a","start":0,"end":1},{"text":"b","start":1}]}])", 1},
        {R"([{"words":[{"text":"b","start":1},{"start":0,"end":1}]}])", 0},
        {R"([])", 0},
        {R"([3,{"words":[{"text":"a","start":0,"end":1}]}])", 0},
        {R"({"words":{}})", 0},
        {"not json", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto words = ai::read_transcript(c.body);
        EXPECT_EQ(words ? words->size() : 0u, c.words);
        if (c.words == 0) {
            // The line above can't tell an empty list from no transcript; this one demands the
            // latter.
            EXPECT_FALSE(words.has_value());
        }
    }
}
