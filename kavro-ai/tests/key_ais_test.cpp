#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cstdlib>
#include <mutex>

#include "kavro_ai/jstext.h"
#include "kavro_ai/key_ais.h"
#include "kavro_ai/log.h"
#include "kavro_net_testing/ai_sites.h"
#include "kavro_net_testing/fake_http.h"
#include "key_ais_support.h"

namespace key_ais_test {

namespace json = boost::json;
using namespace kavro_ai::key_ais;
using kavro_ai::ErrorCode;
using kavro_ai::claude::CutShort;
using kavro_ai::claude::Done;
using kavro_ai::claude::LimitReached;
using kavro_ai::claude::Outcome;
using kavro_net::http::HttpClient;
using kavro_net::http::HttpOptions;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;
using key_ais_support::Agent;
using key_ais_support::run_serving;
using key_ais_support::Script;
using key_ais_support::turn_error;
using namespace std::chrono_literals;

std::vector<std::string> keys_of(const json::value& v) {
    std::vector<std::string> out;
    for (const auto& [k, _] : v.as_object()) out.emplace_back(k);
    return out;
}

// One service on a loopback HTTPS server, and the transport and hosts that reach it.
struct Service {
    TestServer server{Scheme::Https};
    HttpClient client{HttpOptions{.timeout = 60s, .ca_file = server.ca_file()}};
    Hosts hosts{.anthropic = server.url(""), .openai = server.url("/v1"), .gemini = server.url("/v1beta/models")};
    KeyTurn turn(std::string_view model = "m1", std::string_view key = "  sk-ant-secret-0123456789  ") {
        return KeyTurn{.transport = client,
                       .key = key,
                       .prompt = "Make it calmer.",
                       .system = "You edit videos.",
                       .model = model,
                       .app = "Kavro AI",
                       .hosts = hosts};
    }
};

TEST(KeyAisReaders, UrlEncodeSseStripAndDailyQuota) {
    EXPECT_EQ(url_encode("gemini-2.5-flash"), "gemini-2.5-flash");
    EXPECT_EQ(url_encode("a b/c~"), "a%20b%2Fc~");
    EXPECT_EQ(url_encode("\xC3\xA9"), "%C3%A9");

    struct SseCase {
        const char* what;
        std::string body;
        std::vector<std::string> values;
    } sse_cases[] = {
        {"CRLF, blank line, unreadable data", "data: {\"a\":1}\r\n\r\ndata: [DONE]\n", {R"({"a":1})"}},
        {"no space after the colon", "data:{\"a\":1}", {R"({"a":1})"}},
        {"upper-case DATA", "DATA: {\"a\":1}\n", {}},
        {"event names, ids, comments", "event: x\nid: 3\n: hi\ndata: 2\ndata: {\"b\n", {"2"}},
    };
    // A short answer whose one line is a long list of small numbers is read as it is in pieces: its tree takes
    // many times its text, within the stream's bound.
    std::string numbers = "[7";
    for (int i = 0; i < 3000; ++i) numbers += ",7";
    numbers += "]";
    EXPECT_EQ(sse("data: " + numbers + "\n"), std::vector<json::value>{json::parse(numbers)});
    for (const auto& c : sse_cases) {
        SCOPED_TRACE(c.what);
        const auto got = sse(c.body);
        ASSERT_EQ(got.size(), c.values.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], json::parse(c.values[i]));
    }

    EXPECT_EQ(
        strip(json::parse(
            R"({"type":"object","additionalProperties":false,"properties":{"x":{"type":"array","items":{"$schema":"s","type":"string"}}}})")),
        json::parse(R"({"type":"object","properties":{"x":{"type":"array","items":{"type":"string"}}}})"));

    struct QuotaCase {
        const char* body;
        bool daily;
    } quota_cases[] = {
        {R"({"error":{"details":[{"violations":[{"quotaId":"GenerateRequestsPerDayPerProjectPerModel-FreeTier"}]}]}})",
         true},
        {R"({"error":{"details":[{"violations":[{"quotaId":"GenerateRequestsPerMinutePerProjectPerModel"}]}]}})",
         false},
        {R"({"error":{"details":[{"retryDelay":"3s"}]}})", false},
        {"null", false},
    };
    for (const auto& c : quota_cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(daily_quota(json::parse(c.body)), c.daily);
    }
}

TEST(KeyAisReaders, ToolDeclarationsFollowEachApisShape) {
    const auto anthropic = anthropic_tools();
    const auto openai = openai_tools();
    const auto gemini = gemini_tools();
    ASSERT_EQ(anthropic.size(), 13u);
    ASSERT_EQ(openai.size(), 13u);
    EXPECT_EQ(keys_of(anthropic[0]), (std::vector<std::string>{"name", "description", "input_schema"}));
    for (const auto& t : openai) {
        EXPECT_EQ(keys_of(t), (std::vector<std::string>{"type", "name", "description", "parameters", "strict"}));
        EXPECT_EQ(t.at("strict"), false);
    }
    ASSERT_EQ(gemini.size(), 1u);
    const auto& declarations = gemini[0].at("functionDeclarations").as_array();
    ASSERT_EQ(declarations.size(), 13u);
    for (const auto& d : declarations) {
        const std::string name(d.at("name").as_string());
        SCOPED_TRACE(name);
        const bool bare = name == "get_snapshot" || name == "review_video" || name == "open_export";
        EXPECT_EQ(d.as_object().contains("parameters"), !bare);
        if (!bare) {
            EXPECT_EQ(json::serialize(d.at("parameters")).find("additionalProperties"), std::string::npos);
        }
    }
}

TEST(KeyAisModels, ReplacementAndDefaultModels) {
    struct Case {
        const char* failed;
        std::vector<std::string> listed;
        std::optional<std::string> replacement;
    } cases[] = {
        {"gemini-2.5-pro", {"gemini-2.5-pro", "gemini-2.5-flash", "gemini-pro-latest"}, "gemini-pro-latest"},
        {"gemini-3-pro-preview", {"gemini-2.5-pro", "gemini-2.0-pro-exp-02-05", "gemini-2.5-flash"}, "gemini-2.5-pro"},
        {"gemini-2.5-flash-lite", {"gemini-2.0-flash-lite", "gemini-2.5-flash"}, "gemini-2.0-flash-lite"},
        {"gemini-2.0-flash", {"gemini-2.5-flash", "gemini-2.10-flash"}, "gemini-2.10-flash"},
        {"gemini-2.5-flash", {"gemini-2.5-flash-001", "gemini-2.5-flash-002"}, "gemini-2.5-flash-002"},
        {"gemini-flash-latest", {"gemini-flash-latest"}, std::nullopt},
        {"other-model", {"gemini-flash-latest"}, std::nullopt},
        {"gemini-1.0-flash", {"gemini-flash-1.5"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failed);
        EXPECT_EQ(replacement_model(c.listed, c.failed), c.replacement);
    }
    EXPECT_EQ(version_of("gemini-2.5-flash"), (std::vector<std::uint32_t>{2, 5}));
    EXPECT_EQ(version_of("gemini-3-pro-preview"), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(version_of("gemini-flash-latest").empty());

    Service s;
    s.server.route("GET", "/v1/models", [](const kavro_net::testing::Asked&) {
        return kavro_net::testing::Answer{
            .content_type = "application/json",
            .body = R"({"data":[{"id":"gpt-4o","created":10},{"id":"gpt-4o-audio-preview","created":30},)"
                    R"({"id":"gpt-4.1","created":20},{"id":"o3","created":40}]})"};
    });
    s.server.route("GET", "/v1beta/models", [](const kavro_net::testing::Asked& asked) {
        if (asked.header("x-goog-api-key") != "gk") return kavro_net::testing::Answer{.status = 403};
        return kavro_net::testing::Answer{
            .content_type = "application/json",
            .body = R"({"models":[{"name":"models/gemini-2.5-flash"},{"name":"tunedModels/x"},{"name":"models/"}]})"};
    });
    EXPECT_EQ(openai_default_model(s.client, " ok ", s.hosts), "gpt-4.1");
    EXPECT_EQ(s.server.last("/v1/models")->header("Authorization"), "Bearer ok");
    EXPECT_EQ(gemini_models(s.client, "gk", s.hosts), (std::vector<std::string>{"gemini-2.5-flash", ""}));
    EXPECT_TRUE(gemini_models(s.client, "wrong", s.hosts).empty());
}

TEST(KeyAisRequests, PostSendsCompactJsonAndReturnsEveryStatus) {
    Service s;
    const auto echoed =
        post(s.client, s.server.url("/echo"), {{"a", "1"}, {"b", "2"}}, json::parse(R"({"x":1.0,"y":[]})"));
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(echoed->body, R"({"x":1.0,"y":[]})");
    EXPECT_EQ(s.server.last("/echo")->header("content-type"), "application/json");
    const auto failed = get(s.client, s.server.url("/status/500"), {});
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->status, 500);
    kavro_net::testing::FakeHttp down;
    EXPECT_FALSE(post(down, "https://127.0.0.1:1/", {}, nullptr).has_value());
}

// ---- Anthropic ------------------------------------------------------------------------------------------------

TEST(AnthropicTurn, ATurnWithTwoToolCallsCompletes) {
    Service s;
    Script script(s.server, "/v1/messages");
    script.json(R"({"content":[{"type":"text","text":"Looking. "},)"
                R"({"type":"tool_use","id":"t1","name":"get_snapshot","input":{}},)"
                R"({"type":"tool_use","name":"get_cut","input":{"cut":99}}],"stop_reason":"tool_use"})");
    script.json(R"({"content":[{"type":"text","text":"Done."}],"stop_reason":"end_turn"})");
    Agent agent;
    const auto end = run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
        return anthropic_turn(s.turn(), b, agent.stop, agent, agent.wait());
    });
    ASSERT_TRUE(end.has_value()) << end.error().message;
    EXPECT_EQ(*end, Outcome{Done{}});
    EXPECT_EQ(agent.text_so_far(), "Looking. Done.");
    ASSERT_EQ(agent.calls.size(), 2u);
    EXPECT_EQ(agent.calls[0].first, "get_snapshot");
    EXPECT_EQ(agent.calls[1].second, json::parse(R"({"cut":99})"));

    const auto asked = script.asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].header("x-api-key"), "sk-ant-secret-0123456789");
    EXPECT_EQ(asked[0].header("anthropic-version"), "2023-06-01");
    const json::value first = script.body(0);
    EXPECT_EQ(keys_of(first), (std::vector<std::string>{"model", "max_tokens", "system", "tools", "messages"}));
    EXPECT_EQ(first.at("messages"), json::parse(R"([{"role":"user","content":"Make it calmer."}])"));
    const json::value second = script.body(1);
    const auto& messages = second.at("messages").as_array();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].at("role"), "assistant");
    EXPECT_EQ(messages[1].at("content").as_array().size(), 3u);
    EXPECT_EQ(
        messages[2].at("content"),
        json::parse(
            R"([{"type":"tool_result","tool_use_id":"t1","content":"{\"ran\":\"get_snapshot\"}"},)"
            R"({"type":"tool_result","tool_use_id":null,"content":"{\"error\":\"No cut 99.\"}","is_error":true}])"));
}

TEST(AnthropicTurn, StatusesAndAnswersEndTheTurnAsTheyShould) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::string>> replies;
        kavro_ai::key_ais::TurnResult end;
        std::vector<std::chrono::milliseconds> waits;
        std::string said;
    } cases[] = {
        {"401", {{401, "{}"}}, turn_error(ErrorCode::KeyRefused, "Anthropic refused the API key."), {}, ""},
        {"429", {{429, "{}"}}, Outcome{LimitReached{}}, {}, ""},
        {"503 then 200",
         {{503, ""}, {200, R"({"content":[{"type":"text","text":"ok"}]})"}},
         Outcome{Done{}},
         {2s},
         "ok"},
        {"three 503",
         {{503, ""}, {503, ""}, {503, ""}},
         turn_error(ErrorCode::Status, "Anthropic answered 503."),
         {2s, 5s},
         ""},
        {"201", {{201, "{}"}}, turn_error(ErrorCode::Status, "Anthropic answered 201."), {}, ""},
        {"not JSON", {{200, "{"}}, turn_error(ErrorCode::Unreadable, "Anthropic's answer couldn't be read."), {}, ""},
        // Answers that are no message were once a finished turn with nothing said.
        {"no content",
         {{200, "{}"}},
         turn_error(ErrorCode::Unreadable, "Anthropic's answer couldn't be read."),
         {},
         ""},
        {"a bare list",
         {{200, R"([{"type":"text","text":"hi"}])"}},
         turn_error(ErrorCode::Unreadable, "Anthropic's answer couldn't be read."),
         {},
         ""},
        {"cut short",
         {{200, R"({"content":[{"type":"text","text":"hal)"}},
         turn_error(ErrorCode::Unreadable, "Anthropic's answer couldn't be read."),
         {},
         ""},
        {"over the answer's bound",
         {{200, R"({"content":[)" + std::string(5 << 20, ' ') + "]}"}},
         turn_error(ErrorCode::Unreadable, "Anthropic's answer couldn't be read."),
         {},
         ""},
        {"refusal",
         {{200, R"({"content":[{"type":"text","text":"No."}],"stop_reason":"refusal"})"}},
         turn_error(ErrorCode::Declined, "Claude declined to answer this."),
         {},
         "No."},
        {"cut-off tool call",
         {{200, R"({"content":[{"type":"tool_use","name":"get_snapshot"}],"stop_reason":"max_tokens"})"}},
         turn_error(ErrorCode::Unreadable, "Claude's answer was cut off before it finished a tool call."),
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Service s;
        Script script(s.server, "/v1/messages");
        for (const auto& [status, body] : c.replies) script.json(body, status);
        Agent agent;
        const auto end = run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
            return anthropic_turn(s.turn(), b, agent.stop, agent, agent.wait());
        });
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(agent.waits, c.waits);
        EXPECT_EQ(agent.text_so_far(), c.said);
        EXPECT_TRUE(agent.calls.empty());
    }
    // No key: nothing is sent.
    Service s;
    Agent agent;
    const auto end = run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
        return anthropic_turn(s.turn("m1", " \t"), b, agent.stop, agent, agent.wait());
    });
    EXPECT_EQ(end, turn_error(ErrorCode::NoKey, "Add an Anthropic API key in Settings → AI & keys."));
    EXPECT_EQ(s.server.total_hits(), 0u);
}

TEST(AnthropicTurn, SixtyExchangesCutTheTurnShort) {
    Service s;
    Script script(s.server, "/v1/messages");
    for (int i = 0; i < 61; ++i)
        script.json(R"({"content":[{"type":"tool_use","id":"t","name":"get_snapshot"}],"stop_reason":"tool_use"})");
    Agent agent;
    const auto end = run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
        return anthropic_turn(s.turn(), b, agent.stop, agent, agent.wait());
    });
    EXPECT_EQ(end, TurnResult(Outcome{CutShort{}}));
    EXPECT_EQ(agent.calls.size(), 60u);
    EXPECT_EQ(script.asked().size(), 60u);
}

// ---- OpenAI ---------------------------------------------------------------------------------------------------

TEST(OpenaiTurn, FunctionCallsRunAndTheWholeConversationTravelsBack) {
    Service s;
    s.server.route("GET", "/v1/models", [](const kavro_net::testing::Asked&) {
        return kavro_net::testing::Answer{.content_type = "application/json",
                                          .body = R"({"data":[{"id":"gpt-5","created":5}]})"};
    });
    Script script(s.server, "/v1/responses");
    script.json(R"({"output":[{"type":"reasoning","encrypted_content":"xyz"},)"
                R"({"type":"message","content":[{"type":"output_text","text":"A"},{"type":"output_text","text":"B"}]},)"
                R"({"type":"function_call","call_id":"c1","name":"get_snapshot","arguments":"  "},)"
                R"({"type":"function_call","call_id":"c2","name":"get_cut","arguments":"[1]"}]})");
    script.json(R"({"error":{"code":"rate_limit_exceeded"}})", 429);
    script.json(
        R"({"output":[{"type":"message","content":[{"type":"output_text","text":"C"}]}],"status":"incomplete"})");
    Agent agent;
    const auto end = run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
        return openai_turn(s.turn(""), b, agent.stop, agent, agent.wait());
    });
    EXPECT_EQ(end, TurnResult(Outcome{Done{}}));
    EXPECT_EQ(agent.text_so_far(), "ABC");
    ASSERT_EQ(agent.calls.size(), 1u);
    EXPECT_EQ(agent.calls[0].second, json::object{});
    EXPECT_EQ(agent.waits, std::vector<std::chrono::milliseconds>{2s});
    const auto asked = script.asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].header("Authorization"), "Bearer sk-ant-secret-0123456789");
    const json::value first = script.body(0);
    EXPECT_EQ(keys_of(first),
              (std::vector<std::string>{"model", "instructions", "input", "tools", "store", "include"}));
    EXPECT_EQ(first.at("model"), "gpt-5");
    const json::value third = script.body(2);
    const auto& input = third.at("input").as_array();
    ASSERT_EQ(input.size(), 7u);
    EXPECT_EQ(input[1], json::parse(R"({"type":"reasoning","encrypted_content":"xyz"})"));
    EXPECT_EQ(input[5],
              json::parse(R"({"type":"function_call_output","call_id":"c1","output":"{\"ran\":\"get_snapshot\"}"})"));
    EXPECT_EQ(
        input[6],
        json::parse(
            R"({"type":"function_call_output","call_id":"c2","output":"{\"error\":\"The arguments were not valid JSON.\"}"})"));
}

TEST(OpenaiTurn, LimitsAndRefusals) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::string>> replies;
        TurnResult end;
        std::size_t waits;
    } cases[] = {
        {"no quota", {{429, R"({"error":{"code":"insufficient_quota"}})"}}, Outcome{LimitReached{}}, 0},
        {"three rate limits", {{429, "{}"}, {429, "{}"}, {429, "{}"}}, Outcome{LimitReached{}}, 2},
        {"403", {{403, "{}"}}, turn_error(ErrorCode::KeyRefused, "OpenAI refused the API key."), 0},
        // Answers that are no response were once a finished turn with nothing said.
        {"not JSON", {{200, "nope"}}, turn_error(ErrorCode::Unreadable, "OpenAI's answer couldn't be read."), 0},
        {"a web page",
         {{200, "<!doctype html><html><body>Bad gateway</body></html>"}},
         turn_error(ErrorCode::Unreadable, "OpenAI's answer couldn't be read."),
         0},
        {"gzip bytes",
         {{200, std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48", 12)}},
         turn_error(ErrorCode::Unreadable, "OpenAI's answer couldn't be read."),
         0},
        {"cut short",
         {{200, R"({"output":[{"type":"message","content":[{"type":"output_text","text":"C)"}},
         turn_error(ErrorCode::Unreadable, "OpenAI's answer couldn't be read."),
         0},
        {"an empty object", {{200, "{}"}}, turn_error(ErrorCode::Unreadable, "OpenAI's answer couldn't be read."), 0},
        {"refusal",
         {{200, R"({"output":[{"type":"message","content":[{"type":"refusal","refusal":"no"}]}]})"}},
         turn_error(ErrorCode::Declined, "OpenAI declined to answer this."),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Service s;
        Script script(s.server, "/v1/responses");
        for (const auto& [status, body] : c.replies) script.json(body, status);
        Agent agent;
        const auto end = run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
            return openai_turn(s.turn(), b, agent.stop, agent, agent.wait());
        });
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(agent.waits.size(), c.waits);
    }
    // No model chosen and none listed (the model list is unreachable).
    Service s;
    Agent agent;
    const auto end = run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
        return openai_turn(s.turn(""), b, agent.stop, agent, agent.wait());
    });
    EXPECT_EQ(end, turn_error(ErrorCode::NoModel, "Your OpenAI API key lists no text model."));
}

// The stand-ins for trying the assistant by hand answer in each service's own shape: the driver runs the call, sends
// its answer back and ends with the closing text.
TEST(KeyAisStandIns, EachServiceTurnCallsTheToolThenCloses) {
    const kavro_net::testing::ScriptedTurn scripted{"Smoothing. ", "set_transitions",
                                                    R"({"scope":"all","type":"dissolve"})", "Done."};
    struct Case {
        const char* what;
        const char* path;
        kavro_net::testing::Answer (*answer)(const kavro_net::testing::Asked&, const kavro_net::testing::ScriptedTurn&);
        TurnResult (*turn)(const KeyTurn&, const kavro_ai::tools::ToolBridge&, const kavro_ai::CancelFlag&, Sink&,
                           const Wait&);
    } cases[] = {
        {"Anthropic", "/v1/messages", kavro_net::testing::anthropic_turn_answer, anthropic_turn},
        {"OpenAI", "/v1/responses", kavro_net::testing::openai_turn_answer, openai_turn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Service s;
        s.server.route("POST", c.path, [&](const kavro_net::testing::Asked& a) { return c.answer(a, scripted); });
        s.server.route("GET", "/v1/models", kavro_net::testing::openai_models_answer);
        Agent agent;
        const auto end = run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
            return c.turn(s.turn(""), b, agent.stop, agent, agent.wait());
        });
        EXPECT_EQ(end, TurnResult(Outcome{Done{}}));
        EXPECT_EQ(agent.text_so_far(), "Smoothing. Done.");
        ASSERT_EQ(agent.calls.size(), 1u);
        EXPECT_EQ(agent.calls[0].first, "set_transitions");
        EXPECT_EQ(agent.calls[0].second, json::parse(R"({"scope":"all","type":"dissolve"})"));
        EXPECT_EQ(s.server.hits(c.path), 2u);
        // Without a key the stand-in refuses, as the service does.
        kavro_net::testing::Asked bare;
        EXPECT_EQ(c.answer(bare, scripted).status, 401);
    }
}

}  // namespace key_ais_test

namespace key_ais_log_test {

using namespace kavro_ai::key_ais;
using kavro_ai::ErrorCode;
using key_ais_support::Agent;
using key_ais_support::run_serving;
using key_ais_support::Script;
using key_ais_support::turn_error;
using namespace std::chrono_literals;

// Every line a driver logs is masked: the turn's own key (whatever its form), other keys and private paths.
TEST(KeyAisLog, DriverLinesNeverCarryTheKey) {
    std::vector<std::string> lines;
    std::mutex mutex;
    kavro_ai::log::set_sink([&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    });
    kavro_net::testing::TestServer server(kavro_net::testing::Scheme::Https);
    kavro_net::http::HttpClient client(kavro_net::http::HttpOptions{.timeout = 60s, .ca_file = server.ca_file()});
    const Hosts hosts{.anthropic = server.url("")};
    Script script(server, "/v1/messages");
    script.json(R"({"error":{"message":"key short-key-42 is not valid, see /home/owner/.config"}})", 418);
    Agent agent;
    const auto end = run_serving(agent, [&](const kavro_ai::tools::ToolBridge& b) {
        return anthropic_turn(KeyTurn{.transport = client,
                                      .key = "short-key-42",
                                      .prompt = "p",
                                      .system = "s",
                                      .model = "m",
                                      .app = "Kavro AI",
                                      .hosts = hosts},
                              b, agent.stop, agent, agent.wait());
    });
    kavro_ai::log::set_sink({});
    EXPECT_EQ(end, turn_error(ErrorCode::Status, "Anthropic answered 418."));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("short-key-42"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("/home/owner"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("418"), std::string::npos) << lines[0];
    EXPECT_EQ(kavro_ai::log::masked("a sk-ant-api03-abcdefghijklmnopqrstuv b", {}), "a [hidden] b");
}

}  // namespace key_ais_log_test

namespace key_ais_hosts_test {

// A stand-in service on this computer is named by an https address in the environment; anything else is ignored.
TEST(KeyAisHosts, TheEnvironmentNamesStandInsOverHttpsOnly) {
    const kavro_ai::key_ais::Hosts defaults;
    struct Case {
        const char* value;
        std::string want;
    };
    const Case cases[] = {
        {nullptr, defaults.gemini},
        {"https://127.0.0.1:4443/v1beta/models/", "https://127.0.0.1:4443/v1beta/models"},
        {"http://127.0.0.1:4443/v1beta/models", defaults.gemini},
        {"https://", defaults.gemini},
        {"", defaults.gemini},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value) {
            ::setenv("KAVRO_GEMINI_API", c.value, 1);
        } else {
            ::unsetenv("KAVRO_GEMINI_API");
        }
        const auto hosts = kavro_ai::key_ais::Hosts::from_env();
        EXPECT_EQ(hosts.gemini, c.want);
        EXPECT_EQ(hosts.anthropic, defaults.anthropic);
        EXPECT_EQ(hosts.openai, defaults.openai);
    }
    ::unsetenv("KAVRO_GEMINI_API");
}

}  // namespace key_ais_hosts_test
