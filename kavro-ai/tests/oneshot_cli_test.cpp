// One-shot structured requests through the command-line agents: the arguments each CLI gets, what is read from
// their output, and whole requests against stand-in CLIs that print what the real ones print.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <fstream>

#include "cli_support.h"
#include "kavro_ai/oneshot.h"
#include "kavro_os/temp_folder.h"

namespace oneshot_cli_test {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace kavro_ai::oneshot;
using cli_support::prints;
using cli_support::quoted;
using cli_support::script;

const json::value SCHEMA = json::parse(R"({"type":"object","properties":{"lines":{"type":"array"}}})");

TEST(OneShotCli, Arguments) {
    const auto bare = claude_args(SCHEMA, "", "");
    ASSERT_EQ(bare.size(), 14u);
    EXPECT_EQ(bare[5], R"({"type":"object","properties":{"lines":{"type":"array"}}})");
    EXPECT_EQ(bare.back(), "") << "no tool of the CLI's own";
    const auto full = claude_args(SCHEMA, "Be brief.", "opus");
    EXPECT_EQ(std::vector<std::string>(full.begin() + 14, full.end()),
              (std::vector<std::string>{"--model", "opus", "--system-prompt", "Be brief."}));

    const auto codex = codex_args("/tmp/r", "/tmp/r/schema.json", "/tmp/r/last-message.txt", "");
    ASSERT_EQ(codex.size(), 11u + 46u + 4u + 4u + 1u);
    EXPECT_EQ(codex[8], "/tmp/r");
    EXPECT_EQ(codex[11], "--disable");
    EXPECT_EQ(codex[12], "shell_tool");
    EXPECT_EQ(codex[58], "web_search=\"disabled\"");
    EXPECT_EQ(codex.back(), "-");
    const auto with_model = codex_args("/tmp/r", "s", "l", "gpt-x");
    EXPECT_EQ(with_model[with_model.size() - 3], "-m");
    EXPECT_EQ(with_model[with_model.size() - 2], "gpt-x");
}

TEST(OneShotCli, ReadingClaudesOutput) {
    const auto kind = std::optional<std::string>("object");
    struct Case {
        const char* name;
        std::string out;
        std::optional<json::value> value;  // none: no JSON found
        std::optional<std::string> model;
    };
    const std::vector<Case> answers = {
        {"plain text with JSON", "Here you go: {\"lines\":[1]} done", json::parse(R"({"lines":[1]})"), std::nullopt},
        {"pretty-printed result", "{\n  \"type\": \"result\",\n  \"result\": \"{\\\"lines\\\":[2]}\"\n}\n",
         json::parse(R"({"lines":[2]})"), std::nullopt},
        {"structured output wins",
         R"({"type":"system"})"
         "\r\n"
         R"({"type":"result","result":"{\"lines\":[3]}","structured_output":{"lines":[4]},"modelUsage":{"claude-z":{},"b":{}}})",
         json::parse(R"({"lines":[4]})"), "claude-z"},
        {"no JSON at all", "just words", std::nullopt, std::nullopt},
    };
    for (const auto& c : answers) {
        SCOPED_TRACE(c.name);
        const auto a = parse_claude_stream(c.out, kind);
        ASSERT_TRUE(a) << a.error().message;
        EXPECT_EQ(a->value, c.value);
        EXPECT_EQ(a->model, c.model);
    }
    EXPECT_EQ(parse_claude_stream("no json\n", kind)->text, "no json\n") << "the whole output, untrimmed";

    const std::pair<std::string, Fail> failures[] = {
        {R"({"type":"system"})"
         "\n"
         R"({"type":"assistant"})",
         {FailKind::CliFailed, "Claude: Claude sent no answer."}},
        {R"({"type":"result","is_error":true,"result":""})", {FailKind::CliFailed, "Claude: error"}},
        {R"({"type":"result","is_error":true,"subtype":"error_max_turns"})",
         {FailKind::CliFailed, "Claude: error_max_turns"}},
        {R"({"type":"result","is_error":true,"result":"Not logged in \u00b7 Please run /login"})",
         {FailKind::SignIn, "Claude: Not logged in \u00b7 Please run /login"}},
        {R"({"type":"result","is_error":true,"result":"Invalid API key sk-ant-api03-abcdefghijklmnop"})",
         {FailKind::CliFailed, "Claude: Invalid API key [redacted]"}},
    };
    for (const auto& [out, fail] : failures) {
        SCOPED_TRACE(out);
        const auto a = parse_claude_stream(out, kind);
        ASSERT_FALSE(a);
        EXPECT_EQ(a.error().kind, fail.kind);
        if (fail.message.find("[redacted]") == std::string::npos) {
            EXPECT_EQ(a.error().message, fail.message);
        } else {
            EXPECT_EQ(a.error().message.find("abcdefghijklmnop"), std::string::npos) << a.error().message;
        }
    }
}

TEST(OneShotCli, ReadingCodexsOutput) {
    EXPECT_EQ(
        codex_model("OpenAI Codex\n--------\nworkdir: /x\nmodel: gpt-5.5-codex\nprovider: openai\n--------\nuser"),
        "gpt-5.5-codex");
    EXPECT_EQ(codex_model("--------\nmodel: a\n"), std::nullopt) << "the header starts after a line feed";
    EXPECT_EQ(codex_model("x\n--------\nworkdir: /x\n--------\nmodel: late\n"), std::nullopt);
    EXPECT_EQ(codex_model("x\n--------\nmodel: -bad\n"), std::nullopt);

    EXPECT_EQ(codex_error_line("start\nERROR: first\nmore\nERROR: {\"message\": \"quota \\\"used\\\"\"}\n", ""),
              "quota \"used\"");
    EXPECT_EQ(codex_error_line("x\nERROR: plain words\nnext line", ""), "plain words");
    std::string words;
    for (int i = 0; i < 100; ++i) words += "ab ";
    const auto cut = codex_error_line("x\nERROR: " + words + "a", "");
    EXPECT_EQ(cut, words + "\u2026") << "301 characters are cut to 300";
    EXPECT_EQ(codex_error_line("warning\nerror: token expired\n", ""), "error: token expired");

    using K = kavro_ai::cli::CliEnd::Kind;
    EXPECT_EQ(cli_end({K::Cancelled, ""}, "Claude", 180), (Fail{FailKind::Cancelled, "The request was cancelled."}));
    EXPECT_EQ(cli_end({K::TimedOut, ""}, "ChatGPT", 90),
              (Fail{FailKind::TimedOut, "ChatGPT did not answer within 90 s."}));
    EXPECT_EQ(cli_end({K::Failed, "No such file"}, "Claude", 1),
              (Fail{FailKind::CliFailed, "Claude didn't start: No such file"}));
}

TEST(OneShotCli, RequestFoldersAreOwnAndRemoved) {
    fs::path first, second;
    {
        auto a = RequestDir::make();
        auto b = RequestDir::make();
        ASSERT_TRUE(a && b);
        first = a->path();
        second = b->path();
        EXPECT_NE(first, second);
        EXPECT_TRUE(fs::is_directory(first));
        std::ofstream(first / "left.txt") << "x";
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

TEST(OneShotCli, WholeRequestsAgainstStandInClis) {
    const kavro_os::folders::TempFolder tmp("kavro-oneshot-cli");
    const fs::path input = tmp.path() / "input";
    Request r;
    r.prompt = "Plan the pictures.";
    r.system = "You plan.";
    r.schema = SCHEMA;
    r.limit = std::chrono::seconds(60);
    const auto cancel = kavro_ai::make_cancel();

    // Claude: the prompt on standard input, the structured answer in the result line.
    const auto claude = script(
        tmp.path() / "claude",
        "cat > " + quoted(input.string()) + "\n" +
            prints(
                {R"({"type":"system","subtype":"init"})",
                 R"({"type":"result","result":"ok","structured_output":{"lines":[]},"modelUsage":{"claude-q":{}}})"}));
    ClaudeOneShot c(claude, "");
    const auto answer = c.generate(r, cancel);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->value, json::parse(R"({"lines":[]})"));
    EXPECT_EQ(answer->model, "claude-q");
    std::ifstream in(input);
    std::string sent((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(sent, "Plan the pictures.");

    struct Bad {
        const char* name;
        std::string body;
        Fail fail;
    };
    const std::vector<Bad> bad = {
        {"exit 1 after a result",
         prints({R"({"type":"result","result":"{}"})"}) + "echo 'error: disk full' >&2\nexit 1\n",
         {FailKind::CliFailed, "claude exited with code 1: error: disk full"}},
        {"ended by a signal",
         prints({R"({"type":"result","result":"{}"})"}) + "kill -9 $$\n",
         {FailKind::CliFailed, "claude exited with code -1: {\"type\":\"result\",\"result\":\"{}\"}"}},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        ClaudeOneShot p(script(tmp.path() / "claude-bad", "cat > /dev/null\n" + b.body), "");
        const auto got = p.generate(r, cancel);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), b.fail);
    }

    // Codex: system and prompt on standard input, the answer in the last-message file named after "-o".
    const std::string find_out = "while [ \"$1\" != \"-o\" ]; do shift; done; out=\"$2\"\n";
    const auto codex = script(tmp.path() / "codex", "cat > " + quoted(input.string()) + "\n" + find_out +
                                                        "printf '%s' '{\"lines\":[\"x\"]}' > \"$out\"\n"
                                                        "printf 'Codex\\n--------\\nmodel: gpt-q\\n--------\\n' >&2\n");
    CodexOneShot x(codex, "gpt-chosen");
    const auto got = x.generate(r, cancel);
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(got->value, json::parse(R"({"lines":["x"]})"));
    EXPECT_EQ(got->model, "gpt-q");
    std::ifstream in2(input);
    std::string sent2((std::istreambuf_iterator<char>(in2)), {});
    EXPECT_EQ(sent2, "You plan.\n\nPlan the pictures.");

    CodexOneShot no_file(script(tmp.path() / "codex-stdout", "cat >/dev/null\necho '{\"lines\":[7]}'\n"), "mine");
    const auto from_stdout = no_file.generate(r, cancel);
    ASSERT_TRUE(from_stdout);
    EXPECT_EQ(from_stdout->value, json::parse(R"({"lines":[7]})"));
    EXPECT_EQ(from_stdout->model, "mine");

    CodexOneShot signed_out(
        script(tmp.path() / "codex-out",
               "cat >/dev/null\nprintf 'x\\nERROR: {\"message\":\"Please log in again\"}\\n' >&2\nexit 1\n"),
        "");
    EXPECT_EQ(signed_out.generate(r, cancel).error(),
              (Fail{FailKind::SignIn, "codex exited with code 1: Please log in again"}));
}

}  // namespace oneshot_cli_test
