// Adding Kavro to the command-line agents: where they are found, what is run (an argument vector, never a shell
// line), and the real agents installed for the tests changing their own settings in a private home folder.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/connect.h"
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/env.h"
#include "kavro_test/paths.h"

namespace connect_cli_test {

namespace connect = kavro_editor::mcp::connect;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using kavro_test::EnvGuard;
using kavro_test::script;

// Every request an agent makes goes to this loopback proxy port (the discard port, which nothing here serves):
// nothing leaves the computer.
constexpr std::string_view DEAD_PROXY = "http://127.0.0.1:9";

}  // namespace

// Every case looks for one name with its own PATH and home and the same two fixed folders, and
// expects the exact path. "claude" lies in both fixed folders, so its case also shows that the
// first one listed wins.
TEST(McpConnectCli, TheAgentIsFoundWhereverItIsInstalled) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-find");
    const fs::path home = tmp / "home";
    const fs::path brew = tmp / "brew";
    const fs::path usr_local = tmp / "usr-local";
    const fs::path on_path = tmp / "bin";
    fs::create_directories(on_path / "claude");  // a folder of that name is no program
    script(brew / "claude", "exit 0\n");
    script(usr_local / "claude", "exit 0\n");
    script(home / ".codex/local/codex", "exit 0\n");
    script(tmp / "elsewhere/codex", "exit 0\n");
    // The expected result is the link's own path, not its target. A "codex" also lies in the home,
    // so the same case shows that PATH goes before the home's folders.
    fs::create_symlink(tmp / "elsewhere/codex", on_path / "codex");
    // The target doesn't exist, so this entry can't be run, and the search has to go on to the
    // copy in the home's .local/bin.
    fs::create_symlink(tmp / "nowhere", on_path / "gone");
    script(home / ".local/bin/gone", "exit 0\n");
    // With the working folder set to `tmp`, each entry of "::.:relative" would lead to one of
    // these two copies: the empty ones and "." to the second, "relative" to the first. Finding
    // nothing therefore proves that they are skipped, not that the program is missing.
    script(tmp / "relative/kavro-mcp-relative-only", "exit 0\n");
    script(tmp / "kavro-mcp-relative-only", "exit 0\n");
    // Relative entries would be read from the working folder.
    const fs::path was = fs::current_path();
    // The working folder belongs to the whole process, so it is put back at the end. The loop uses
    // EXPECT, not ASSERT, so that a failing case doesn't return before that.
    fs::current_path(tmp.path());

    // An empty `path` or `home` stands for a variable that isn't set, and an empty `found` for a
    // search that must come back with nothing.
    struct Case {
        const char* what;
        std::string name;
        std::optional<std::string> path;
        std::optional<std::string> home;
        std::optional<fs::path> found;
    } cases[] = {
        {"only in the package manager's folder, a folder of the name on PATH skipped", "claude", on_path.string(),
         home.string(), brew / "claude"},
        {"PATH first, its link followed", "codex", on_path.string(), home.string(), on_path / "codex"},
        {"the agent's own folder in the home", "codex", std::nullopt, home.string(), home / ".codex/local/codex"},
        {"a dangling link is skipped for the home's own folder", "gone", on_path.string(), home.string(),
         home / ".local/bin/gone"},
        {"no home: the fixed folders only", "gone", std::nullopt, std::nullopt, std::nullopt},
        {"empty and relative PATH entries name nothing", "kavro-mcp-relative-only", "::.:relative", home.string(),
         std::nullopt},
        {"nowhere", "gemini", on_path.string(), home.string(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const connect::CliPlaces places{c.path, c.home, {brew, usr_local}};
        EXPECT_EQ(connect::find_cli(c.name, places), c.found);
    }
    fs::current_path(was);
}

// Compares the argument vectors and texts only. None of the programs named here has to exist,
// since nothing is run.
TEST(McpConnectCli, WhatIsRunAndTheSetupPromptNameThisProgram) {
    const auto server = connect::command_of("/opt/kavro/bin/kavro");
    EXPECT_EQ(server.args, (std::vector<std::string>{"--mcp"}));
    EXPECT_EQ(connect::command().args, server.args);
    // An agent starts the program later and from a folder of its own, where a relative path would
    // lead elsewhere.
    EXPECT_TRUE(fs::path(connect::command().program).is_absolute());

    const auto claude = connect::prepare_cli(connect::Cli::ClaudeCode, fs::path("/usr/bin/claude"), server);
    ASSERT_TRUE(claude.has_value());
    EXPECT_EQ(claude->name, "Claude Code");
    // The removal names the same scope as the addition, so that both act on the same settings.
    // Codex gets no scope in either.
    EXPECT_EQ(claude->remove_args, (std::vector<std::string>{"mcp", "remove", "kavro", "--scope", "user"}));
    // The "--" ends the agent's own options: what follows is the command to store, so "--mcp"
    // reaches Kavro instead of being read by the agent.
    EXPECT_EQ(claude->add_args, (std::vector<std::string>{"mcp", "add", "kavro", "--scope", "user", "--",
                                                          "/opt/kavro/bin/kavro", "--mcp"}));
    // The message shows the addition only; the removal that goes before it isn't mentioned.
    EXPECT_EQ(connect::cli_message(*claude),
              "This will run:\n\n/usr/bin/claude mcp add kavro --scope user -- /opt/kavro/bin/kavro --mcp");
    const auto codex = connect::prepare_cli(connect::Cli::Codex, fs::path("/usr/bin/codex"), server);
    ASSERT_TRUE(codex.has_value());
    EXPECT_EQ(codex->name, "ChatGPT (Codex)");
    EXPECT_EQ(codex->remove_args, (std::vector<std::string>{"mcp", "remove", "kavro"}));
    EXPECT_EQ(codex->add_args,
              (std::vector<std::string>{"mcp", "add", "kavro", "--", "/opt/kavro/bin/kavro", "--mcp"}));
    EXPECT_EQ(connect::prepare_cli(connect::Cli::ClaudeCode, std::nullopt, server).error(),
              "Claude Code (the claude command) isn't on this computer.");
    EXPECT_EQ(connect::prepare_cli(connect::Cli::Codex, std::nullopt, server).error(),
              "ChatGPT's Codex (the codex command) isn't on this computer.");

    // The prompt is compared whole, so any change of wording has to be made here too. Only the
    // settings entry comes from `entry_text`, which leaves its layout out of this test. The path
    // is quoted in the two command lines, which are meant for a shell, and bare after "Command:".
    EXPECT_EQ(connect::setup_prompt(server),
              "Please connect the Kavro video editor to yourself as an MCP server, then check it works.\n"
              "\n"
              "Server name: kavro\n"
              "Type: stdio (local command)\n"
              "Command: /opt/kavro/bin/kavro\n"
              "Arguments: --mcp\n"
              "\n"
              "How:\n"
              "- Claude Code: run  claude mcp add kavro --scope user -- \"/opt/kavro/bin/kavro\" --mcp\n"
              "- ChatGPT (Codex): run  codex mcp add kavro -- \"/opt/kavro/bin/kavro\" --mcp\n"
              "- Claude Desktop, Cursor, Windsurf, VS Code or another app: add this under \"mcpServers\" in your MCP "
              "settings file, keeping every other entry as it is:\n" +
                  connect::entry_text("/opt/kavro/bin/kavro") +
                  "\n"
                  "\n"
                  "Then reload your MCP servers (or restart yourself), call the kavro tool get_state and tell me "
                  "what it says. Kavro must be open with Settings \u203a AI connections switched on; the first time, "
                  "Kavro asks me to allow you.");
}

// An agent that fails, is missing or hangs: one sentence each; the removal's outcome never counts.
TEST(McpConnectCli, AFailedAdditionIsSaidInOneSentence) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-agent");
    const fs::path log = tmp / "ran";
    const fs::path agent =
        script(tmp / "agent", "printf '%s|' \"$@\" >> '" + log.string() + "'\necho >> '" + log.string() +
                                  "'\n[ \"$2\" = remove ] && exit 1\n[ \"$5\" = fail ] && { echo ' \n warned\n "
                                  "Error: no way \xff  ' >&2; exit 2; }\n[ \"$5\" = quiet ] && exit 3\n"
                                  "[ \"$5\" = slow ] && exec sleep 30\nexit 0\n");
    // Codex is used because its arguments are `mcp add kavro -- <program> --mcp`, which makes the
    // program the fifth. With Claude Code's scope in between it would be the seventh, and the
    // script would never see its cue.
    const auto addition = [&](const std::string& program) {
        return *connect::prepare_cli(connect::Cli::Codex, agent, connect::command_of(program));
    };
    // The space, both kinds of quote and the semicolon would each change the command if it passed
    // through a shell.
    EXPECT_EQ(connect::apply_cli(addition("/a b/it's \"k\"; touch x")),
              "Added to ChatGPT (Codex) \u2014 its new sessions can use Kavro.")
        << "the failed removal is ignored";
    std::ifstream in(log);
    std::string first;
    std::string second;
    std::getline(in, first);
    std::getline(in, second);
    // The log holds the two runs in order: the removal goes first, and although it ended with
    // status 1 the addition still ran.
    EXPECT_EQ(first, "mcp|remove|kavro|");
    EXPECT_EQ(second, "mcp|add|kavro|--|/a b/it's \"k\"; touch x|--mcp|") << "each argument arrives whole";
    EXPECT_FALSE(fs::exists(tmp / "x"));

    // Blank space around the agent's words is trimmed, the line break between them is kept, and
    // the byte that isn't UTF-8 becomes the replacement character.
    EXPECT_EQ(connect::apply_cli(addition("fail")).error(), "ChatGPT (Codex) said: warned\n Error: no way \uFFFD");
    // With nothing said by the agent, its exit status fills the sentence.
    EXPECT_EQ(connect::apply_cli(addition("quiet")).error(), "ChatGPT (Codex) said: it ended with status 3.");
    // The limit of 300 ms is far below the script's 30 s, so only the time limit can end this run.
    EXPECT_EQ(connect::apply_cli(addition("slow"), 300ms).error(), "ChatGPT (Codex) took too long and was stopped.");
    auto missing = addition("x");
    // Set after preparing, as if the agent had vanished between the question and the run. Only the
    // start of the message is compared, because the reason after it comes from the system.
    missing.program = tmp / "missing";
    const auto refused = connect::apply_cli(missing);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "not-run");
    EXPECT_TRUE(refused.error().message.starts_with("Couldn't run " + (tmp / "missing").string() + ": "))
        << refused.error();

    EXPECT_FALSE(connect::cli_has_kavro(tmp / "missing"));
    // The script exits with 0 and prints nothing for this query, so the exit status alone decides:
    // 0 means listed, while the 1 of the next script means not listed.
    EXPECT_TRUE(connect::cli_has_kavro(agent));
    EXPECT_FALSE(connect::cli_has_kavro(script(tmp / "none", "exit 1\n")));

    // The check runs on a thread of its own and says when it has its result.
    const auto check = std::make_shared<connect::CliCheck>();
    // Atomic because the callback may run on the check's thread while this one reads the count.
    std::atomic<int> woken{0};
    connect::start_check(agent, check, [&] { ++woken; });
    // Up to 3000 waits of 10 ms, about 30 seconds for a slow machine, but done as soon as the
    // callback has counted.
    for (int i = 0; i < 3000 && woken == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(check->added(), true);
    // Uses the same `CliCheck` again, so the earlier `true` has to be cleared and not left
    // standing. The count is already 1, hence the loop below waits for it to move on from there.
    connect::start_check(std::nullopt, check, [&] { ++woken; });
    for (int i = 0; i < 3000 && woken == 1; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(check->added(), std::nullopt) << "no agent: no result";
    EXPECT_FALSE(check->checking());
}

// The agents installed for the tests, each in a private home with every request sent to a loopback port nothing
// listens on: Kavro is not listed, is added (also a second time, over its own entry, and with a path that a shell
// would split), is listed, and its entry holds exactly this program and "--mcp".
TEST(McpConnectCli, TheRealAgentsAddKavroToTheirOwnSettings) {
    const fs::path modules = fs::path(kavro_test::paths::SOURCE_ROOT) / ".deps/npm/node_modules";
    const fs::path claude = modules / "@anthropic-ai/claude-code-linux-x64/claude";
    const fs::path codex = modules / ".bin/codex";
    // The skip returns from the test at once, so on a computer without both agents nothing below
    // runs and no setting is touched.
    if (!fs::exists(claude) || !fs::exists(codex)) {
        GTEST_SKIP() << "no command-line agents installed in " << modules;
    }
    const kavro_os::folders::TempFolder tmp("kavro-mcp-agents");
    EnvGuard env;
    const std::string proxy(DEAD_PROXY);
    // Both spellings are set because programs differ in which one they read.
    for (const char* name : {"HTTPS_PROXY", "HTTP_PROXY", "https_proxy", "http_proxy"}) {
        env.set(name, proxy);
    }
    // A proxy exception would let requests go round the dead proxy, and CODEX_HOME would lead
    // Codex to settings outside the private home.
    for (const char* name : {"NO_PROXY", "no_proxy", "CODEX_HOME"}) {
        env.set(name, std::nullopt);
    }
    // A shell would split this at the space, end the command at the semicolon and expand $HOME, so
    // finding it unchanged in the settings shows that none was involved.
    const std::string program = (tmp / "Kavro Apps/kavro; echo $HOME").string();

    struct Agent {
        connect::Cli cli;
        fs::path path;
        fs::path settings;  // under the home folder
    } agents[] = {{connect::Cli::ClaudeCode, claude, ".claude.json"},
                  {connect::Cli::Codex, codex, ".codex/config.toml"}};
    for (const auto& agent : agents) {
        SCOPED_TRACE(std::string(connect::cli_name(agent.cli)));
        const fs::path home = tmp / std::string(connect::cli_command(agent.cli));
        fs::create_directories(home);
        // Has to be set before the agent's first run: the agents find their settings through HOME,
        // and each gets a folder of its own so that neither sees the other's entry.
        env.set("HOME", home.string());
        EXPECT_FALSE(connect::cli_has_kavro(agent.path)) << "a fresh home lists no kavro";
        const auto addition = connect::prepare_cli(agent.cli, agent.path, connect::command_of(program));
        ASSERT_TRUE(addition.has_value());
        const std::string added = fmt::format("Added to {} \u2014 its new sessions can use Kavro.", addition->name);
        EXPECT_EQ(connect::apply_cli(*addition), added);
        EXPECT_TRUE(connect::cli_has_kavro(agent.path));
        // The removal that goes before each addition matters here, as the entry now exists.
        EXPECT_EQ(connect::apply_cli(*addition), added) << "connecting again replaces the entry";
        EXPECT_TRUE(connect::cli_has_kavro(agent.path));

        // The settings file is read directly, so the check doesn't rest on the agent's own report.
        const auto text = kavro_os::folders::read_text(home / agent.settings);
        ASSERT_TRUE(text.has_value());
        // Claude Code's settings are JSON and are parsed, so spacing and key order don't matter.
        // Codex's are TOML and are searched as text, which works because the path needs no escapes
        // in a quoted TOML string.
        if (agent.cli == connect::Cli::ClaudeCode) {
            const auto doc = kavro_core::json::parse(*text);
            ASSERT_TRUE(doc.has_value());
            boost::system::error_code ec;
            const auto* entry = doc->find_pointer("/mcpServers/kavro", ec);
            ASSERT_NE(entry, nullptr) << *text;
            EXPECT_EQ(entry->at("command"), boost::json::value(program));
            // Comparing whole arrays also rules out any extra argument.
            EXPECT_EQ(entry->at("args"), (boost::json::array{"--mcp"}));
        } else {
            EXPECT_NE(text->find("[mcp_servers.kavro]"), std::string::npos) << *text;
            EXPECT_NE(text->find("command = \"" + program + "\""), std::string::npos) << *text;
            EXPECT_NE(text->find("args = [\"--mcp\"]"), std::string::npos) << *text;
        }
    }
}

}  // namespace connect_cli_test
