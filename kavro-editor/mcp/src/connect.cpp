#include "kavro_editor/mcp/connect.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "kavro_ai/cli.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"

namespace kavro_editor::mcp::connect {

namespace bj = boost::json;
namespace fs = std::filesystem;

namespace {

// Exists as a regular file, links followed.
bool regular_file(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) {
        out += (out.empty() ? "" : " ") + a;
    }
    return out;
}

}  // namespace

ServerCommand command_of(std::string_view program) { return ServerCommand{std::string(program), {"--mcp"}}; }

ServerCommand command() {
    const std::string exe = kavro_os::process::executable_path();
    return command_of(exe.empty() ? std::string("kavro") : kavro_core::utf8::lossy(exe));
}

std::string setup_prompt(const ServerCommand& server) {
    const std::string args = joined(server.args);
    return fmt::format(
        "Please connect the Kavro video editor to yourself as an MCP server, then check it works.\n"
        "\n"
        "Server name: kavro\n"
        "Type: stdio (local command)\n"
        "Command: {0}\n"
        "Arguments: {1}\n"
        "\n"
        "How:\n"
        "- Claude Code: run  claude mcp add kavro --scope user -- \"{0}\" {1}\n"
        "- ChatGPT (Codex): run  codex mcp add kavro -- \"{0}\" {1}\n"
        "- Claude Desktop, Cursor, Windsurf, VS Code or another app: add this under \"mcpServers\" in your MCP "
        "settings file, keeping every other entry as it is:\n"
        "{2}\n"
        "\n"
        "Then reload your MCP servers (or restart yourself), call the kavro tool get_state and tell me what it says. "
        "Kavro must be open with Settings \u203a AI connections switched on; the first time, Kavro asks me to allow "
        "you.",
        server.program, args, entry_text(server.program));
}

CliPlaces CliPlaces::of_this_process() {
    CliPlaces places;
    places.path = kavro_os::folders::env("PATH");
    places.home = kavro_os::folders::env("HOME");
    return places;
}

std::optional<fs::path> find_cli(std::string_view name, const CliPlaces& places) {
    std::vector<fs::path> candidates;
    if (places.path) {
        std::string_view rest = *places.path;
        while (true) {
            const auto colon = rest.find(':');
            const fs::path folder(std::string(rest.substr(0, colon)));
            // An empty or relative entry would name a program of whatever folder the editor was started in.
            if (folder.is_absolute()) {
                candidates.push_back(folder / std::string(name));
            }
            if (colon == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(colon + 1);
        }
    }
    if (places.home && fs::path(*places.home).is_absolute()) {
        const fs::path home(*places.home);
        candidates.push_back(home / ".local" / "bin" / std::string(name));
        candidates.push_back(home / ("." + std::string(name)) / "local" / std::string(name));
    }
    for (const auto& folder : places.fixed) {
        candidates.push_back(folder / std::string(name));
    }
    for (const auto& c : candidates) {
        if (regular_file(c)) {
            return c;
        }
    }
    return std::nullopt;
}

std::string_view cli_command(Cli cli) { return cli == Cli::ClaudeCode ? "claude" : "codex"; }

std::string_view cli_name(Cli cli) { return cli == Cli::ClaudeCode ? "Claude Code" : "ChatGPT (Codex)"; }

std::optional<fs::path> claude_cli() { return find_cli("claude", CliPlaces::of_this_process()); }

std::optional<fs::path> codex_cli() { return find_cli("codex", CliPlaces::of_this_process()); }

tl::expected<CliAddition, McpError> prepare_cli(Cli cli, const std::optional<fs::path>& program,
                                                const ServerCommand& server) {
    if (!program) {
        return tl::make_unexpected(
            mcp_error("not-found", cli == Cli::ClaudeCode ? "Claude Code (the claude command) isn't on this computer."
                                                          : "ChatGPT's Codex (the codex command) isn't on this "
                                                            "computer."));
    }
    CliAddition a;
    a.name = std::string(cli_name(cli));
    a.program = *program;
    if (cli == Cli::ClaudeCode) {
        a.remove_args = {"mcp", "remove", "kavro", "--scope", "user"};
        a.add_args = {"mcp", "add", "kavro", "--scope", "user", "--"};
    } else {
        a.remove_args = {"mcp", "remove", "kavro"};
        a.add_args = {"mcp", "add", "kavro", "--"};
    }
    a.add_args.push_back(server.program);
    a.add_args.insert(a.add_args.end(), server.args.begin(), server.args.end());
    return a;
}

std::string cli_message(const CliAddition& addition) {
    return fmt::format("This will run:\n\n{} {}", kavro_core::utf8::lossy(addition.program.native()),
                       joined(addition.add_args));
}

namespace {

// The agents' "mcp" subcommands change only the person's own settings; they run from the temporary folder so that
// no project folder's settings are read or written.
fs::path agent_folder() {
    std::error_code ec;
    auto folder = fs::temp_directory_path(ec);
    return ec ? fs::path("/") : folder;
}

}  // namespace

tl::expected<std::string, McpError> apply_cli(const CliAddition& addition, std::chrono::nanoseconds limit) {
    const auto folder = agent_folder();
    (void)kavro_ai::cli::run(addition.program, addition.remove_args, folder, "", limit, {});
    const auto ran = kavro_ai::cli::run(addition.program, addition.add_args, folder, "", limit, {});
    const std::string program = kavro_core::utf8::lossy(addition.program.native());
    if (!ran) {
        if (ran.error().kind == kavro_ai::cli::CliEnd::Kind::TimedOut) {
            return tl::make_unexpected(
                mcp_error("timed-out", fmt::format("{} took too long and was stopped.", addition.name)));
        }
        return tl::make_unexpected(
            mcp_error("not-run", fmt::format("Couldn't run {}: {}", program, ran.error().message)));
    }
    if (ran->code != 0) {
        std::string said(kavro_core::text::trim(ran->stderr_text));
        if (said.empty()) {
            said = ran->code ? fmt::format("it ended with status {}.", *ran->code) : "it was stopped.";
        }
        return tl::make_unexpected(mcp_error("refused", fmt::format("{} said: {}", addition.name, said)));
    }
    return fmt::format("Added to {} \u2014 its new sessions can use Kavro.", addition.name);
}

bool cli_has_kavro(const fs::path& program, std::chrono::nanoseconds limit) {
    kavro_os::process::Command c = kavro_ai::cli::command(program, {"mcp", "get", "kavro"}, agent_folder());
    c.in = c.out = c.err = kavro_os::process::Stdio::Null;
    kavro_os::process::RunOptions o;
    o.time_limit = limit;
    const auto end = kavro_os::process::run(c, o);
    return end && end->code == 0;
}

std::optional<bool> CliCheck::added() const {
    const std::lock_guard lock(mutex_);
    return added_;
}

bool CliCheck::checking() const {
    const std::lock_guard lock(mutex_);
    return running_ > 0;
}

void CliCheck::started() {
    const std::lock_guard lock(mutex_);
    ++running_;
}

void CliCheck::put(std::optional<bool> added) {
    const std::lock_guard lock(mutex_);
    added_ = added;
    running_ = std::max(0, running_ - 1);
}

void start_check(std::optional<fs::path> program, std::shared_ptr<CliCheck> check, std::function<void()> wake) {
    check->started();
    try {
        std::thread([program = std::move(program), check, wake = std::move(wake)] {
            check->put(program ? std::optional<bool>(cli_has_kavro(*program)) : std::nullopt);
            if (wake) {
                wake();
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the row keeps its latest result until the next check.
        check->put(check->added());
    }
}

std::optional<tl::expected<std::string, McpError>> CliAdding::result() const {
    const std::lock_guard lock(mutex_);
    return result_;
}

void CliAdding::put(tl::expected<std::string, McpError> result) {
    const std::lock_guard lock(mutex_);
    result_ = std::move(result);
}

bool start_adding(CliAddition addition, std::shared_ptr<CliAdding> adding, std::function<void()> wake) {
    const std::string program = kavro_core::utf8::lossy(addition.program.native());
    try {
        std::thread([addition = std::move(addition), adding, wake = std::move(wake)] {
            adding->put(apply_cli(addition));
            if (wake) {
                wake();
            }
        }).detach();
        return true;
    } catch (const std::system_error& e) {
        adding->put(tl::make_unexpected(mcp_error("not-run", fmt::format("Couldn't run {}: {}", program, e.what()))));
        return false;
    }
}

}  // namespace kavro_editor::mcp::connect
