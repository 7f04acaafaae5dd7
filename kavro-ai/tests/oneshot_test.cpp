#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <deque>

#include "kavro_ai/oneshot.h"
#include "key_ais_support.h"

namespace oneshot_test {

namespace json = boost::json;
using namespace kavro_ai::oneshot;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;
using key_ais_support::Script;
using namespace std::chrono_literals;

const json::value SCHEMA = json::parse(
    R"({"type":"object","properties":{"words":{"type":"array","items":{"type":"string"}},"n":{"type":"integer"}},"required":["words"]})");

// A provider that answers from a script and keeps the prompts it was given.
struct Scripted : Provider {
    std::string own_id;
    std::optional<std::string> not_ready;
    std::deque<tl::expected<Answer, Fail>> answers;
    std::vector<std::string> prompts;
    std::string_view id() const override { return own_id; }
    std::optional<std::string> ready() const override { return not_ready; }
    tl::expected<Answer, Fail> generate(const Request& request, const kavro_ai::CancelFlag&) override {
        prompts.push_back(request.prompt);
        auto a = std::move(answers.front());
        answers.pop_front();
        return a;
    }
};

Answer with_value(const char* text) {
    boost::system::error_code ec;
    auto v = json::parse(text, ec);
    return Answer{
        .text = text, .model = "m", .note = std::nullopt, .value = ec ? std::nullopt : std::optional<json::value>(v)};
}

TEST(OneshotAsk, AnswersAreCheckedAndRepairedOnce) {
    const Request request{.prompt = "Plan the keywords.", .schema = SCHEMA};
    const auto cancel = kavro_ai::make_cancel();

    Scripted repaired;
    repaired.own_id = "anthropic-api";
    repaired.answers = {with_value("Sure, here it is"), with_value(R"({"words":["sea"]})")};
    const auto got = ask({&repaired}, request, SCHEMA, cancel);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(got->value, json::parse(R"({"words":["sea"]})"));
    EXPECT_EQ(got->provider, "anthropic-api");
    ASSERT_EQ(repaired.prompts.size(), 2u);
    EXPECT_NE(repaired.prompts[1].find("no JSON found"), std::string::npos) << repaired.prompts[1];

    Scripted broken;
    broken.own_id = "openai-api";
    broken.answers = {with_value(R"({"words":3})"), with_value(R"({"words":[1],"n":"x"})")};
    const auto bad = ask({&broken}, request, SCHEMA, cancel);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind, FailKind::Other);
    EXPECT_EQ(bad.error().message.rfind("No AI provider could do this. OpenAI \u00B7 API key: The answer did not match "
                                        "the expected JSON ($.",
                                        0),
              0u)
        << bad.error().message;
}

TEST(OneshotAsk, FailuresBecomeOneSentence) {
    const Request request{.prompt = "p", .schema = SCHEMA};
    auto failing = [](const char* id, FailKind kind, const char* message) {
        auto p = std::make_unique<Scripted>();
        p->own_id = id;
        p->answers = {tl::make_unexpected(Fail{kind, message})};
        return p;
    };
    Scripted unready;
    unready.own_id = "gemini-api";
    unready.not_ready = "Add a Gemini API key in Settings → AI & keys.";
    EXPECT_EQ(ask({&unready}, request, SCHEMA, kavro_ai::make_cancel()).error().message,
              "No AI provider could do this. Gemini API: not set up (Add a Gemini API key in Settings → AI & keys.)");

    auto declines = failing("claude-cli", FailKind::Declined, "No.");
    const auto declined = ask({&unready, declines.get()}, request, SCHEMA, kavro_ai::make_cancel());
    EXPECT_EQ(declined.error().kind, FailKind::Declined);
    EXPECT_EQ(
        declined.error().message,
        "The AI providers declined to look at this. Gemini API: not set up (Add a Gemini API key in Settings → AI "
        "& keys.) \u00B7 Claude CLI: No.");

    auto a = failing("openai-api", FailKind::Failed, "A.");
    auto b = failing("codex-cli", FailKind::Limit, "B.");
    auto c = failing("x", FailKind::Failed, "C.");
    const auto three = ask({a.get(), b.get(), c.get()}, request, SCHEMA, kavro_ai::make_cancel());
    EXPECT_EQ(three.error().message,
              "No AI provider could do this. OpenAI \u00B7 API key: A. \u00B7 ChatGPT \u00B7 Codex CLI: B.");
    EXPECT_EQ(c->prompts.size(), 0u);

    EXPECT_EQ(ask({}, request, SCHEMA, kavro_ai::make_cancel()).error(),
              (Fail{FailKind::Other, "No AI provider is selected for this task. Pick an AI in the composer."}));
    auto raised = kavro_ai::make_cancel();
    raised->raise();
    auto never = failing("openai-api", FailKind::Failed, "x");
    EXPECT_EQ(ask({never.get()}, request, SCHEMA, raised).error(),
              (Fail{FailKind::Cancelled, "The request was cancelled."}));
    EXPECT_TRUE(never->prompts.empty());
    EXPECT_EQ(label("nope"), "AI");
}

struct Keyed {
    TestServer server{Scheme::Https};
    kavro_net::http::HttpClient client{kavro_net::http::HttpOptions{.timeout = 60s, .ca_file = server.ca_file()}};
    kavro_ai::key_ais::Hosts hosts{.anthropic = server.url(""), .openai = server.url("/v1")};
    std::vector<std::chrono::milliseconds> waits;
    KeyOneShot make(bool openai) {
        auto p = openai ? KeyOneShot::openai(client, " sk-test-key ", "gpt-x", hosts)
                        : KeyOneShot::anthropic(client, "sk-ant-key", "claude-x", hosts);
        p.set_sleep([this](std::chrono::milliseconds d, const kavro_ai::CancelFlag&) { waits.push_back(d); });
        return p;
    }
};

TEST(KeyOneShot, StructuredThenPlainRequestsAgainstTheServices) {
    Keyed k;
    Script openai(k.server, "/v1/responses");
    openai.json(R"({"error":{"message":""}})", 400);
    openai.json(R"({"error":{}})", 503);
    openai.json(
        R"({"model":"gpt-x-2","output":[{"type":"message","content":[{"type":"output_text","text":"Here: {\"words\":[\"a\"],\"n\":null}"}]}]})");
    auto p = k.make(true);
    const auto got = p.generate(Request{.prompt = "P", .schema = SCHEMA}, kavro_ai::make_cancel());
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(got->value, json::parse(R"({"words":["a"],"n":null})"));
    EXPECT_EQ(got->model, "gpt-x-2");
    EXPECT_EQ(k.waits, std::vector<std::chrono::milliseconds>{2s});
    const json::value structured = openai.body(0);
    EXPECT_TRUE(structured.as_object().contains("text"));
    EXPECT_FALSE(structured.as_object().contains("instructions"));
    EXPECT_EQ(openai.asked()[0].header("Authorization"), "Bearer sk-test-key");
    const json::value plain = openai.body(2);
    EXPECT_FALSE(plain.as_object().contains("text"));
    EXPECT_NE(std::string(plain.at("input").at(0).at("content").at(0).at("text").as_string()).find("JSON Schema"),
              std::string::npos);

    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::string>> replies;
        Fail fail;
        std::size_t waits;
    } cases[] = {
        {"rate limit three times",
         {{429, "{}"}, {429, "{}"}, {429, "{}"}},
         {FailKind::Limit, "Anthropic's rate limit for your API key is reached — try again in a minute."},
         2},
        {"key rejected", {{401, "{}"}}, {FailKind::SignIn, "The Anthropic API key was rejected."}, 0},
        {"400 twice",
         {{400, R"({"error":{"message":"bad sk-ant-api03-abcdefghijklmnop"}})"}, {400, "{}"}},
         {FailKind::Failed, "Anthropic refused the request (400)."},
         0},
        {"refusal",
         {{200, R"({"content":[{"type":"text","text":"no"}],"stop_reason":"refusal"})"}},
         {FailKind::Declined, "Claude declined to answer this."},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Keyed kk;
        Script anthropic(kk.server, "/v1/messages");
        for (const auto& [status, body] : c.replies) anthropic.json(body, status);
        auto a = kk.make(false);
        const auto end = a.generate(Request{.system = "S", .prompt = "P", .schema = SCHEMA}, kavro_ai::make_cancel());
        ASSERT_FALSE(end.has_value());
        EXPECT_EQ(end.error(), c.fail);
        EXPECT_EQ(kk.waits.size(), c.waits);
    }
    const auto unready = KeyOneShot::openai(k.client, "  ", "m", k.hosts);
    EXPECT_EQ(unready.ready(), "Add an OpenAI API key in Settings → AI & keys.");
}

}  // namespace oneshot_test

namespace gemini_oneshot_test {

namespace json = boost::json;
using namespace kavro_ai::oneshot;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;
using key_ais_support::Script;
using namespace std::chrono_literals;

const json::value SCHEMA = json::parse(R"({"type":"object","properties":{"words":{"type":"array"}}})");
const std::string OK_ANSWER = R"({"candidates":[{"content":{"parts":[{"text":" {\"words\":[]} "}]}}]})";

struct GeminiKey {
    TestServer server{Scheme::Https};
    kavro_net::http::HttpClient client{kavro_net::http::HttpOptions{.timeout = 60s, .ca_file = server.ca_file()}};
    kavro_ai::key_ais::Hosts hosts{.gemini = server.url("/v1beta/models")};
    std::vector<std::chrono::milliseconds> waits;
    GeminiOneShot make(std::string model) {
        GeminiOneShot p(client, "gk", std::move(model), hosts);
        p.set_sleep([this](std::chrono::milliseconds d, const kavro_ai::CancelFlag&) { waits.push_back(d); });
        return p;
    }
};

TEST(GeminiOneShot, RetriesFallbacksAndFailures) {
    {
        SCOPED_TRACE("busy five times, then the lighter model answers");
        GeminiKey g;
        Script chosen(g.server, "/v1beta/models/gemini-2.5-flash:generateContent");
        for (int i = 0; i < 6; ++i) chosen.json(R"({"error":{"message":"overloaded"}})", 503);
        Script lighter(g.server, "/v1beta/models/gemini-flash-lite-latest:generateContent");
        lighter.json(OK_ANSWER);
        auto p = g.make("gemini-2.5-flash");
        const auto got = p.generate(Request{.prompt = "P", .schema = SCHEMA}, kavro_ai::make_cancel());
        ASSERT_TRUE(got.has_value()) << got.error().message;
        EXPECT_EQ(got->value, json::parse(R"({"words":[]})"));
        EXPECT_EQ(got->note,
                  "gemini-2.5-flash was too busy (Google: high demand); gemini-flash-lite-latest answered "
                  "this request.");
        EXPECT_EQ(g.waits, (std::vector<std::chrono::milliseconds>{2s, 5s, 12s, 25s, 45s}));
        const json::value body = chosen.body(0);
        EXPECT_EQ(body.at("generationConfig").at("thinkingConfig"), json::parse(R"({"thinkingBudget":0})"));
        EXPECT_FALSE(body.as_object().contains("systemInstruction"));
        EXPECT_EQ(chosen.asked()[0].header("x-goog-api-key"), "gk");
    }
    {
        SCOPED_TRACE("a missing model is replaced");
        GeminiKey g;
        g.server.route("GET", "/v1beta/models", [](const Asked&) {
            return Answer{.content_type = "application/json",
                          .body = R"({"models":[{"name":"models/gemini-pro-latest"}]})"};
        });
        Script chosen(g.server, "/v1beta/models/gemini-3-pro:generateContent");
        chosen.json("{}", 404);
        Script other(g.server, "/v1beta/models/gemini-pro-latest:generateContent");
        other.json(OK_ANSWER);
        auto p = g.make("gemini-3-pro");
        const auto got = p.generate(Request{.prompt = "P", .schema = SCHEMA}, kavro_ai::make_cancel());
        ASSERT_TRUE(got.has_value()) << got.error().message;
        EXPECT_EQ(got->note,
                  "gemini-3-pro isn't available to this Gemini API key: Kavro AI switched to gemini-pro-latest.");
    }
    {
        SCOPED_TRACE("a refused thinking setting is dropped once");
        GeminiKey g;
        Script chosen(g.server, "/v1beta/models/gemini-3-pro:generateContent");
        chosen.json(R"({"error":{"message":"thinking level not supported"}})", 400);
        chosen.json(R"({"error":{"message":"still bad"}})", 400);
        auto p = g.make("gemini-3-pro");
        const auto got = p.generate(Request{.prompt = "P", .schema = SCHEMA}, kavro_ai::make_cancel());
        EXPECT_EQ(got.error(), (Fail{FailKind::Failed, "Gemini returned HTTP 400: still bad."}));
        EXPECT_TRUE(chosen.body(0).at("generationConfig").as_object().contains("thinkingConfig"));
        EXPECT_FALSE(chosen.body(1).at("generationConfig").as_object().contains("thinkingConfig"));
    }
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::string>> replies;
        Fail fail;
        std::vector<std::chrono::milliseconds> waits;
    } cases[] = {
        {"daily quota",
         {{429, R"({"error":{"details":[{"violations":[{"quotaId":"PerDay","quotaValue":"250"}]}]}})"}},
         {FailKind::Limit,
          "Gemini's daily limit for gemini-x (250 requests a day) is used up; it resets at midnight Pacific time."},
         {}},
        {"rate limited three times",
         {{429, R"({"error":{"details":[{"retryDelay":"3.5s"}]}})"}, {429, "{}"}, {429, "{}"}},
         {FailKind::Limit, "Gemini quota or rate limit exceeded."},
         {3500ms, 40s}},
        {"a key named in a 400",
         {{400, R"({"error":{"message":"API key not valid."}})"}},
         {FailKind::SignIn, "The Gemini API key was rejected."},
         {}},
        {"a blocked prompt",
         {{200, R"({"promptFeedback":{"blockReason":"SAFETY"}})"}},
         {FailKind::Declined, "Gemini declined to look at these pictures (SAFETY)."},
         {}},
        {"an empty answer",
         {{200, R"({"candidates":[{"content":{"parts":[{"text":" "}]},"finishReason":"MAX_TOKENS"}]})"}},
         {FailKind::Declined, "Gemini declined to look at these pictures (MAX_TOKENS)."},
         {}},
        {"another model missing",
         {{404, "{}"}},
         {FailKind::Failed,
          "Gemini model \"gemini-x\" isn't available to this key. Choose another in the composer\u2019s model menu."},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GeminiKey g;
        Script chosen(g.server, "/v1beta/models/gemini-x:generateContent");
        for (const auto& [status, body] : c.replies) chosen.json(body, status);
        auto p = g.make("gemini-x");
        const auto got = p.generate(Request{.prompt = "P", .schema = SCHEMA}, kavro_ai::make_cancel());
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error(), c.fail);
        EXPECT_EQ(g.waits, c.waits);
    }
}

}  // namespace gemini_oneshot_test
