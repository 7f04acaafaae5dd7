// A chat turn through a command-line agent standing in for the Codex CLI: a shell script on the owner's path that
// answers the version, sign-in and MCP questions and speaks the app server's JSON-RPC lines, calling two chat tools
// that edit the project.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cstdlib>
#include <fstream>

#include "chat_fixture.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_test/env.h"
#include "kavro_test/paths.h"

namespace {

using namespace chat_fixture;
namespace bj = boost::json;

using kavro_test::EnvGuard;

// The fake CLI: the app server reads each of our lines into `log` and plays `after_setup` once the turn started,
// reading our answer after each line marked as a request.
fs::path fake_codex(const fs::path& home, const fs::path& log,
                    const std::vector<std::pair<std::string, bool>>& after_setup) {
    const std::string take = "read -r l; printf '%s\\n' \"$l\" >> " + kavro_test::shell_word(log.string()) + "\n";
    const auto say = [](std::string_view line) { return "printf '%s\\n' " + kavro_test::shell_word(line) + "\n"; };
    std::string s =
        "#!/bin/sh\n"
        "case \"$1\" in\n"
        "  --version) echo 'codex-cli 0.177.3'; exit 0;;\n"
        "  login) exit 0;;\n"
        "  mcp) echo '[]'; exit 0;;\n"
        "  app-server) ;;\n"
        "  *) exit 2;;\n"
        "esac\n";
    s += take + say(R"({"id":1,"result":{}})") + take;
    s += take + say(R"({"id":2,"result":{"thread":{"id":"th"},"instructionSources":[]}})");
    s += take + say(R"({"id":3,"result":{"data":[]}})");
    s += take + say(R"({"id":4,"result":{"turn":{"id":"tu"}}})");
    for (const auto& [line, request] : after_setup) s += say(line) + (request ? take : "");
    s += "sleep 600\n";
    const fs::path cli = home / ".local" / "bin" / "codex";
    fs::create_directories(cli.parent_path());
    {
        std::ofstream out(cli, std::ios::binary);
        out << s;
    }
    ::chmod(cli.c_str(), 0755);
    return cli;
}

std::string tool_call(std::string_view id, std::string_view tool, std::string_view args) {
    return fmt::format(
        R"({{"id":"{}","method":"item/tool/call","params":{{"threadId":"th","namespace":"kavro","tool":"{}","arguments":{}}}}})",
        id, tool, args);
}

TEST(ChatThroughCodex, AnAppServerTurnCallsTwoToolsThatEditTheProject) {
    Host host;
    const fs::path home = host.dir / "home";
    const fs::path log = host.dir / "rpc.log";
    fake_codex(
        home, log,
        {{R"({"method":"item/agentMessage/delta","params":{"threadId":"th","itemId":"a","delta":"Smoother now."}})",
          false},
         {tool_call("s1", "set_transitions", R"({"scope":"all","type":"Dissolve"})"), true},
         {tool_call("s2", "use_candidate", R"({"cut":3,"candidateId":"alt2"})"), true},
         {R"({"method":"account/rateLimits/updated","params":{"rateLimits":{"primary":{"usedPercent":45,"windowDurationMins":300},"planType":"plus"}}})",
          false},
         {R"({"method":"turn/completed","params":{"threadId":"th","turn":{"status":"completed"}}})", false}});
    EnvGuard env;
    env.set("HOME", home.string());
    host.open_editor();
    host.hold_project_chat();
    host.provider = ar::Provider::CodexCli;
    host.model = "";

    ASSERT_TRUE(ac::send(host, "make the cuts smoother"));
    host.pump();
    EXPECT_TRUE(host.toasts.empty()) << host.toasts.front();

    const auto& reply = host.reply(1);
    EXPECT_EQ(reply.at("state"), "done") << bj::serialize(reply);
    EXPECT_EQ(reply.at("provider"), "codex-cli");
    EXPECT_EQ(reply.at("text"), "Smoother now.");
    const auto& tools = reply.at("tools").as_array();
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].at("ok"), true);
    EXPECT_EQ(tools[1].at("summary"), "Cut 3: picture changed (Strong)");

    // The project changed as the two tools said, as undo steps of the open editor.
    const auto after = host.session->snapshot().items;
    EXPECT_EQ(transition_into(after[1]), "dissolve");
    EXPECT_EQ(after[2].shot().visual->id, "alt2");
    ASSERT_TRUE(ac::undo_reply(host, 1));
    EXPECT_EQ(host.session->snapshot().items[2].shot().visual->id, "c2");

    // The limits the app server reported during the turn are kept for the sidebar and the model menu.
    ASSERT_TRUE(host.agent_.chatgpt_limits);
    ASSERT_TRUE(host.agent_.chatgpt_limits->five_hours);
    EXPECT_EQ(host.agent_.chatgpt_limits->five_hours->used_percent, 45);

    // What the app server was told: the prompt with the owner's message, and each tool's answer.
    std::ifstream in(log);
    std::vector<bj::value> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(bj::parse(line));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4].at("method"), "turn/start");
    EXPECT_NE(
        std::string(lines[4].at("params").at("input").at(0).at("text").as_string()).find("make the cuts smoother"),
        std::string::npos);
    EXPECT_EQ(lines[5].at("id"), "s1");
    EXPECT_EQ(lines[5].at("result").at("success"), true);
    EXPECT_EQ(lines[6].at("id"), "s2");
}

TEST(ChatThroughCodex, SetUpProblemsEndTheTurnWithTheirSentence) {
    struct Case {
        const char* name;
        std::string script;  // the fake CLI's whole text
        std::string error;
    };
    const std::vector<Case> cases = {
        {"mcp list unreadable",
         "#!/bin/sh\ncase \"$1\" in --version) echo 'codex-cli 0.177.3';; login) exit 0;; mcp) echo 'nope';; esac\n",
         "Kavro AI couldn't read your Codex MCP servers, so it won't run ChatGPT."},
        {"app server dies at once",
         "#!/bin/sh\ncase \"$1\" in --version) echo 'codex-cli 0.177.3';; login) exit 0;; mcp) echo '[]';; "
         "app-server) exit 3;; esac\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const fs::path home = host.dir / "home";
        const fs::path cli = home / ".local" / "bin" / "codex";
        fs::create_directories(cli.parent_path());
        {
            std::ofstream out(cli, std::ios::binary);
            out << c.script;
        }
        ::chmod(cli.c_str(), 0755);
        EnvGuard env;
        env.set("HOME", home.string());
        host.hold_project_chat();
        host.provider = ar::Provider::CodexCli;
        host.model = "";
        ASSERT_TRUE(ac::send(host, "hello"));
        host.pump();
        const auto& reply = host.reply(1);
        EXPECT_EQ(reply.at("state"), "error");
        ASSERT_TRUE(reply.contains("error"));
        if (!c.error.empty()) {
            EXPECT_EQ(reply.at("error"), bj::value(c.error));
        }
        EXPECT_FALSE(std::string(reply.at("error").as_string()).empty());
    }
}

TEST(ChatThroughCodex, ReadinessNeedsASignedInCliOfAtLeastTheOldestVersionThatWorks) {
    namespace cx = kavro_ai::codex;
    struct Case {
        std::optional<kavro_ai::cli::Version> version;
        bool signed_in;
        bool ready;
    };
    const Case cases[] = {{kavro_ai::cli::Version{0, 157, 0}, true, false},
                          {kavro_ai::cli::Version{0, 157, 1}, true, true},
                          {kavro_ai::cli::Version{0, 158, 0}, true, true},
                          {kavro_ai::cli::Version{0, 177, 3}, false, false},
                          {std::nullopt, true, false}};
    for (const auto& c : cases) {
        cx::CodexStatus s{fs::path("/usr/bin/codex"), c.version, c.signed_in};
        EXPECT_EQ(ar::codex_ready(s), c.ready) << (c.version ? c.version->minor : 0);
    }
    EXPECT_FALSE(ar::codex_ready(cx::CodexStatus{std::nullopt, kavro_ai::cli::Version{1, 0, 0}, true}));
}

// A stand-in for the Claude Code CLI, in Node: it answers the version and sign-in questions; for a turn it reads the
// owner's message, starts the chat-tools relay that the MCP configuration names (with this build's assistant
// program in place of the test binary), calls two chat tools through it, logs their answers and streams a reply.
fs::path fake_claude(const fs::path& home, const fs::path& log) {
    const std::string script = std::string("#!/usr/bin/node\n") +
                               "const RELAY = " + bj::serialize(bj::value(kavro_test::paths::KAVRO_AI_EXE)) + ";\n" +
                               "const LOG = " + bj::serialize(bj::value(log.string())) + ";\n" + R"JS(
const fs = require('fs');
const { spawn } = require('child_process');
const readline = require('readline');
const args = process.argv.slice(2);
if (args[0] === '--version') { console.log('2.1.358 (Claude Code)'); process.exit(0); }
if (args[0] === 'auth') { console.log(JSON.stringify({ loggedIn: true })); process.exit(0); }
const config = JSON.parse(fs.readFileSync(args[args.indexOf('--mcp-config') + 1], 'utf8'));
const server = config.mcpServers.kavro;
const say = (o) => process.stdout.write(JSON.stringify(o) + '\n');
const calls = [
  { name: 'set_transitions', arguments: { scope: 'all', type: 'Dissolve' } },
  { name: 'use_candidate', arguments: { cut: 3, candidateId: 'alt2' } },
];
const input = readline.createInterface({ input: process.stdin });
input.once('line', (message) => {
  input.close();
  fs.appendFileSync(LOG, message + '\n');
  const relay = spawn(RELAY, server.args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const answers = readline.createInterface({ input: relay.stdout });
  let next = 0;
  const call = () => {
    relay.stdin.write(JSON.stringify({ jsonrpc: '2.0', id: next + 1, method: 'tools/call', params: calls[next] }) + '\n');
  };
  answers.on('line', (line) => {
    fs.appendFileSync(LOG, line + '\n');
    next += 1;
    if (next < calls.length) return call();
    relay.stdin.end();
    say({ type: 'stream_event', event: { type: 'content_block_delta', delta: { type: 'text_delta', text: 'Smoother now.' } } });
    say({ type: 'result', subtype: 'success', is_error: false, result: 'Smoother now.' });
  });
  relay.on('exit', () => process.exit(0));
  call();
});
)JS";
    const fs::path cli = home / ".local" / "bin" / "claude";
    fs::create_directories(cli.parent_path());
    {
        std::ofstream out(cli, std::ios::binary);
        out << script;
    }
    ::chmod(cli.c_str(), 0755);
    return cli;
}

TEST(ChatThroughClaudeCode, ATurnCallsTwoToolsOverTheChatToolsSocket) {
    if (!fs::exists("/usr/bin/node")) GTEST_SKIP() << "the stand-in CLI runs on Node";
    Host host;
    const fs::path home = host.dir / "home";
    const fs::path log = host.dir / "agent.log";
    fake_claude(home, log);
    EnvGuard env;
    env.set("HOME", home.string());
    host.open_editor();
    host.hold_project_chat();

    ASSERT_TRUE(ac::send(host, "make the cuts smoother"));
    host.pump();
    EXPECT_TRUE(host.toasts.empty()) << host.toasts.front();
    const auto& reply = host.reply(1);
    EXPECT_EQ(reply.at("state"), "done") << bj::serialize(reply);
    EXPECT_EQ(reply.at("provider"), "claude-cli");
    EXPECT_EQ(reply.at("text"), "Smoother now.");
    ASSERT_EQ(reply.at("tools").as_array().size(), 2u);

    // The edits reached the open project through the socket, and undo as one step.
    const auto after = host.session->snapshot().items;
    EXPECT_EQ(transition_into(after[1]), "dissolve");
    EXPECT_EQ(after[2].shot().visual->id, "alt2");
    ASSERT_TRUE(ac::undo_reply(host, 1));
    EXPECT_EQ(host.session->snapshot().items[2].shot().visual->id, "c2");

    // The agent got the owner's message on its input and one answer per call from the relay.
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("make the cuts smoother"), std::string::npos);
    EXPECT_EQ(bj::parse(lines[1]).at("id"), 1);
    EXPECT_EQ(bj::parse(lines[2]).at("id"), 2);
    for (const std::size_t i : {1u, 2u}) {
        const auto answer = bj::parse(lines[i]);
        ASSERT_TRUE(answer.as_object().contains("result")) << lines[i];
        EXPECT_FALSE(answer.at("result").as_object().contains("isError")) << lines[i];
    }
}

}  // namespace
