#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <filesystem>

#include "kavro_ai/key_ais.h"
#include "key_ais_support.h"

namespace gemini_turn_test {

namespace json = boost::json;
using namespace kavro_ai::key_ais;
using kavro_ai::ErrorCode;
using kavro_ai::claude::Cancelled;
using kavro_ai::claude::CutShort;
using kavro_ai::claude::Done;
using kavro_ai::claude::LimitReached;
using kavro_ai::claude::Outcome;
using kavro_net::http::HttpClient;
using kavro_net::http::HttpOptions;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::RawMode;
using kavro_net::testing::RawServer;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;
using key_ais_support::Agent;
using key_ais_support::run_serving;
using key_ais_support::Script;
using key_ais_support::turn_error;
using namespace std::chrono_literals;

const std::string PATH = "/v1beta/models/gemini-2.5-flash:streamGenerateContent";

struct Gemini {
    explicit Gemini(std::chrono::milliseconds timeout = 60s)
        : client(HttpOptions{.timeout = timeout, .ca_file = server.ca_file()}) {}
    TestServer server{Scheme::Https};
    HttpClient client;
    Hosts hosts{.gemini = server.url("/v1beta/models")};
    KeyTurn turn(std::string_view model = "gemini-2.5-flash") {
        return KeyTurn{.transport = client,
                       .key = "AIzaSyD-test-key-0000000000000000000000",
                       .prompt = "Make it calmer.",
                       .system = "You edit videos.",
                       .model = model,
                       .app = "Kavro AI",
                       .hosts = hosts};
    }
    TurnResult run(Agent& agent, std::string_view model = "gemini-2.5-flash") {
        return run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
            return gemini_turn(turn(model), b, agent.stop, agent, agent.wait());
        });
    }
};

std::string event(std::string_view json_text) { return "data: " + std::string(json_text) + "\r\n\r\n"; }

std::string text_event(std::string_view text) {
    return event(R"({"candidates":[{"content":{"parts":[{"text":")" + std::string(text) + R"("}]}}]})");
}

TEST(GeminiTurn, AStreamedTurnWithToolCallsSplitAcrossEventsCompletes) {
    Gemini g;
    Script script(g.server, PATH);
    const std::string call = event(
        R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"get_cut","args":{"cut":99},"id":"f1"}}]}}]})");
    // The events cut at odd places: inside a line, between "\r" and "\n".
    const std::string stream =
        text_event("Let me ") +
        event(R"({"candidates":[{"content":{"parts":[{"text":"secret","thought":true,"thoughtSignature":"sig"}]}}]})") +
        call +
        event(
            R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"get_snapshot","args":[1]}}]},"finishReason":"MAX_TOKENS"}]})");
    script.events({stream.substr(0, 17), stream.substr(17, 101), stream.substr(118, 1), stream.substr(119)});
    script.events({"event: ping\n", text_event("look."), "data: {\"unknown\":true}\n", "data: {not json\n",
                   event(R"({"candidates":[{"finishReason":"STOP"}]})")});
    Agent agent;
    const auto end = g.run(agent);
    ASSERT_EQ(end, TurnResult(Outcome{Done{}}));
    EXPECT_EQ(agent.text_so_far(), "Let me look.");
    ASSERT_EQ(agent.calls.size(), 2u);
    EXPECT_EQ(agent.calls[0].second, json::parse(R"({"cut":99})"));
    EXPECT_EQ(agent.calls[1].first, "get_snapshot");
    EXPECT_EQ(agent.calls[1].second, json::object{});

    const auto asked = script.asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].query, "alt=sse");
    EXPECT_EQ(asked[0].header("x-goog-api-key"), "AIzaSyD-test-key-0000000000000000000000");
    const json::value first = script.body(0);
    EXPECT_EQ(first.at("generationConfig"), json::parse(R"({"thinkingConfig":{"thinkingBudget":0}})"));
    EXPECT_EQ(first.at("toolConfig"), json::parse(R"({"functionCallingConfig":{"mode":"VALIDATED"}})"));
    const json::value second = script.body(1);
    const auto& contents = second.at("contents").as_array();
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[1].at("parts").as_array().size(), 4u);
    EXPECT_EQ(contents[1].at("parts").as_array()[1].at("thoughtSignature"), "sig");
    EXPECT_EQ(
        contents[2],
        json::parse(R"({"role":"user","parts":[)"
                    R"({"functionResponse":{"name":"get_cut","response":{"error":{"error":"No cut 99."}},"id":"f1"}},)"
                    R"({"functionResponse":{"name":"get_snapshot","response":{"output":{"ran":"get_snapshot"}}}}]})"));
}

TEST(GeminiTurn, AMissingModelSwitchesOnceWithANotice) {
    Gemini g;
    g.server.route("GET", "/v1beta/models", [](const Asked&) {
        return Answer{
            .content_type = "application/json",
            .body = R"({"models":[{"name":"models/gemini-3-pro-preview"},{"name":"models/gemini-pro-latest"}]})"};
    });
    Script first(g.server, "/v1beta/models/gemini-2.5-pro:streamGenerateContent");
    first.json("{}", 404);
    Script second(g.server, "/v1beta/models/gemini-pro-latest:streamGenerateContent");
    second.events({text_event("Hello.")});
    Agent agent;
    EXPECT_EQ(g.run(agent, "gemini-2.5-pro"), TurnResult(Outcome{Done{}}));
    EXPECT_EQ(
        agent.text_so_far(),
        "gemini-2.5-pro isn't available to this Gemini API key — Kavro AI switched to gemini-pro-latest.\n\nHello.");
    EXPECT_EQ(agent.switches,
              (std::vector<std::pair<std::string, std::string>>{{"gemini-2.5-pro", "gemini-pro-latest"}}));
    EXPECT_EQ(second.body(0).at("generationConfig"), json::parse(R"({"thinkingConfig":{"thinkingLevel":"low"}})"));
    EXPECT_FALSE(first.body(0).as_object().contains("generationConfig"));

    // A second 404 names the model the owner chose.
    second.json("{}", 404);
    Agent again;
    first.json("{}", 404);
    EXPECT_EQ(g.run(again, "gemini-2.5-pro"),
              turn_error(ErrorCode::NoModel, "Gemini model \"gemini-2.5-pro\" isn't available to this key."));
}

TEST(GeminiTurn, RateLimitsWaitOrEndTheTurn) {
    struct Case {
        const char* what;
        std::vector<std::string> errors;
        TurnResult end;
        std::vector<std::chrono::milliseconds> waits;
    } cases[] = {
        {"retry delays",
         {R"({"error":{"details":[{"retryDelay":"7s"}]}})", R"({"error":{"details":[{"retryDelay":"0.5s"}]}})"},
         Outcome{Done{}},
         {7s, 1s}},
        {"long delay, then none",
         {R"({"error":{"details":[{"retryDelay":"120s"}]}})", "{}"},
         Outcome{Done{}},
         {60s, 40s}},
        {"three in a turn",
         {"{}", "{}", "{}"},
         turn_error(ErrorCode::Limit, "Gemini's per-minute limit is reached — try again in a minute."),
         {20s, 40s}},
        {"daily quota",
         {R"({"error":{"details":[{"violations":[{"quotaId":"GenerateRequestsPerDay"}]}]}})"},
         Outcome{LimitReached{}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gemini g;
        Script script(g.server, PATH);
        for (const auto& e : c.errors) script.json(e, 429);
        script.events({text_event("ok")});
        Agent agent;
        EXPECT_EQ(g.run(agent), c.end);
        EXPECT_EQ(agent.waits, c.waits);
    }
}

TEST(GeminiTurn, BadStreamsEndTheTurnWithOneSentence) {
    const std::string call_start =
        R"(data: {"candidates":[{"content":{"parts":[{"functionCall":{"name":"get_cut","args":{"cut":)";
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        TurnResult end;
        std::string said;
    } cases[] = {
        {"a tool call whose arguments never close", {text_event("Hm."), call_start + "1\n\n"}, Outcome{Done{}}, "Hm."},
        // Streams that hold no piece of an answer were once a finished turn with nothing said.
        {"no data lines",
         {": keep-alive\n\n"},
         turn_error(ErrorCode::Unreadable, "Gemini's answer couldn't be read."),
         ""},
        {"a web page",
         {"<html><body>Bad gateway</body></html>"},
         turn_error(ErrorCode::Unreadable, "Gemini's answer couldn't be read."),
         ""},
        {"gzip bytes",
         {std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48", 12)},
         turn_error(ErrorCode::Unreadable, "Gemini's answer couldn't be read."),
         ""},
        {"an empty object", {event("{}")}, turn_error(ErrorCode::Unreadable, "Gemini's answer couldn't be read."), ""},
        {"a whole answer not sent as events",
         {R"({"candidates":[{"content":{"parts":[{"text":"x"}]},"finishReason":"STOP"}]})"},
         turn_error(ErrorCode::Unreadable, "Gemini's answer couldn't be read."),
         ""},
        {"a blocked prompt",
         {text_event("a"), event(R"({"promptFeedback":{"blockReason":"OTHER"}})"), text_event("b")},
         turn_error(ErrorCode::Declined, "Gemini declined to answer this."),
         "a"},
        {"a safety stop",
         {event(R"({"candidates":[{"content":{"parts":[{"text":"x"}]},"finishReason":"SAFETY"}]})")},
         turn_error(ErrorCode::Declined, "Gemini declined to answer this."),
         "x"},
        {"another stop",
         {event(R"({"candidates":[{"finishReason":"OTHER"}]})")},
         turn_error(ErrorCode::Failed, "Gemini could not answer."),
         ""},
        {"a 100 MB event",
         {text_event("Start."), "data: \"" + std::string(std::size_t{100} << 20, 'x') + "\"\n"},
         turn_error(ErrorCode::Unreadable, "Gemini's answer couldn't be read."),
         "Start."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gemini g;
        Script script(g.server, PATH);
        script.events(c.pieces);
        Agent agent;
        EXPECT_EQ(g.run(agent), c.end);
        EXPECT_EQ(agent.text_so_far(), c.said);
        EXPECT_TRUE(agent.calls.empty());
    }
    // A 500 ends at once; no key sends nothing.
    Gemini g;
    Script script(g.server, PATH);
    script.json("{}", 500);
    Agent agent;
    EXPECT_EQ(g.run(agent), turn_error(ErrorCode::Status, "Gemini answered 500."));
    EXPECT_EQ(script.asked().size(), 1u);
}

std::size_t threads_now() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

TEST(GeminiTurn, ACancelMidStreamEndsTheTurnAndLeavesNoThread) {
    Gemini g;
    Script script(g.server, PATH);
    // One turn cancelled once its first piece has reached the sink while the stream stays open.
    const auto cancelled_turn = [&] {
        script.events({text_event("Thinking")}, true);
        Agent agent;
        auto [bridge, queue] = kavro_ai::tools::ToolBridge::make();
        std::promise<TurnResult> promise;
        auto ended = promise.get_future();
        std::thread turn(
            [&, b = bridge.clone()] { promise.set_value(gemini_turn(g.turn(), b, agent.stop, agent, agent.wait())); });
        while (agent.text_so_far().empty()) std::this_thread::yield();
        agent.stop->raise();
        EXPECT_EQ(ended.wait_for(60s), std::future_status::ready);
        turn.join();
        EXPECT_EQ(ended.get(), TurnResult(Outcome{Cancelled{}}));
    };
    // The test server and the transport start helper threads of their own on first use, and a loaded machine
    // ends the short-lived ones at its own pace: the count after the first turn is the base, and further cancelled
    // turns must not add to it (waiting for the count generously, never for a fixed time).
    const auto settled = [](std::size_t at_most) {
        for (int k = 0; k < 30'000 && threads_now() > at_most; ++k) std::this_thread::sleep_for(1ms);
        return threads_now();
    };
    cancelled_turn();
    const std::size_t base = threads_now();
    for (int round = 0; round < 3; ++round) cancelled_turn();
    EXPECT_EQ(settled(base), base);
}

TEST(GeminiTurn, ACutOrEndlessStreamEndsAsUnreachable) {
    // The connection closes in the middle of a chunked answer.
    RawServer cut(RawMode::Reply,
                  "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "2c\r\ndata: {\"candidates\":[{\"content\":{\"parts\":[]}}]}\n\r\n10\r\ndata: {\"cand");
    HttpClient client(HttpOptions{.timeout = 60s});
    const Hosts hosts{.gemini = "http://127.0.0.1:" + std::to_string(cut.port()) + "/v1beta/models"};
    Agent agent;
    const auto end = run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
        return gemini_turn(KeyTurn{.transport = client,
                                   .key = "k",
                                   .prompt = "p",
                                   .system = "s",
                                   .model = "gemini-2.5-flash",
                                   .app = "Kavro AI",
                                   .hosts = hosts},
                           b, agent.stop, agent, agent.wait());
    });
    EXPECT_EQ(end, turn_error(ErrorCode::Unreachable, "Gemini could not be reached."));

    // A stream that never ends meets the transport's time-out.
    Gemini g(1s);
    Script script(g.server, PATH);
    script.events({text_event("Still")}, true);
    Agent slow;
    EXPECT_EQ(g.run(slow), turn_error(ErrorCode::Unreachable, "Gemini could not be reached."));
    EXPECT_EQ(slow.text_so_far(), "Still");
}

TEST(GeminiTurn, TwelveExchangesCutTheTurnShort) {
    Gemini g;
    Script script(g.server, PATH);
    for (int i = 0; i < 13; ++i)
        script.events({event(R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"get_snapshot"}}]}}]})")});
    Agent agent;
    EXPECT_EQ(g.run(agent), TurnResult(Outcome{CutShort{}}));
    EXPECT_EQ(agent.calls.size(), 12u);
    EXPECT_EQ(script.asked().size(), 12u);
}

TEST(GeminiTurn, AStopDuringAToolCallCancelsTheTurn) {
    Gemini g;
    Script script(g.server, PATH);
    script.events({event(
        R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"get_snapshot"}},{"functionCall":{"name":"get_snapshot"}}]}}]})")});
    Agent agent;
    agent.cancel_after_calls = 1;
    EXPECT_EQ(g.run(agent), TurnResult(Outcome{Cancelled{}}));
    EXPECT_EQ(agent.calls.size(), 1u);
    EXPECT_EQ(script.asked().size(), 1u);
}

}  // namespace gemini_turn_test
