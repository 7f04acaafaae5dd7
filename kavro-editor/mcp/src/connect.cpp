#include "kavro_editor/mcp/connect.h"

#include <sys/stat.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "kavro_ai/cli.h"
#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/keep.h"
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

bj::object server_entry(std::string_view program) {
    return bj::object{{"command", program}, {"args", bj::array{"--mcp"}}};
}

std::string entry_text(std::string_view program) {
    return kavro_core::json::to_pretty(bj::value(bj::object{{"kavro", server_entry(program)}}));
}

std::optional<fs::path> desktop_config(const std::optional<std::string>& home,
                                       const std::optional<std::string>& xdg_config_home) {
    if (xdg_config_home && fs::path(*xdg_config_home).is_absolute()) {
        return fs::path(*xdg_config_home) / "Claude" / "claude_desktop_config.json";
    }
    if (!home || home->empty() || !fs::path(*home).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(*home) / ".config" / "Claude" / "claude_desktop_config.json";
}

namespace {

// The settings file as it is now: its text (none: no file) and what identifies this version of it.
struct Settings {
    std::optional<std::string> text;
    std::optional<kavro_os::Identity> version;
    std::optional<kavro_os::Access> access;
};

tl::expected<Settings, McpError> read_settings(const fs::path& file) {
    Settings s;
    s.version = kavro_os::identity(file);
    s.access = kavro_os::access_of(file);
    auto text = kavro_os::read_all(file, MAX_SETTINGS_BYTES);
    if (text) {
        s.text = std::move(*text);
        if (s.access && (s.access->mode & S_IWUSR) == 0) {
            return tl::make_unexpected(mcp_error("read-only", std::string(READ_ONLY)));
        }
        return s;
    }
    std::error_code ec;
    if (text.error().code == ENOENT && fs::symlink_status(file, ec).type() == fs::file_type::not_found) {
        s.version.reset();
        return s;
    }
    if (text.error().code == EFBIG) return tl::make_unexpected(mcp_error("too-large", std::string(TOO_LARGE)));
    return tl::make_unexpected(mcp_error("unreadable", std::string(UNREADABLE)));
}

// The text with "mcpServers"."kavro" set, and the number of other servers; a sentence for what is no object of
// settings, whose every other part would be lost.
tl::expected<DesktopAddition, McpError> edited(const fs::path& file, const std::optional<std::string>& text,
                                               std::string_view program) {
    DesktopAddition a;
    a.file = file;
    a.as_read = text;
    a.program = std::string(program);
    bj::object doc;
    if (text) {
        auto parsed = kavro_core::json::parse(*text);
        if (!parsed) {
            return tl::make_unexpected(mcp_error("not-json", std::string(NOT_JSON)));
        }
        if (!parsed->is_object()) {
            return tl::make_unexpected(mcp_error("not-object", std::string(NOT_OBJECT)));
        }
        doc = std::move(parsed->as_object());
    }
    auto* servers = doc.if_contains("mcpServers");
    if (servers == nullptr) {
        servers = &(doc["mcpServers"] = bj::object{});
    } else if (!servers->is_object()) {
        return tl::make_unexpected(mcp_error("servers-not-object", std::string(SERVERS_NOT_OBJECT)));
    }
    auto& list = servers->as_object();
    a.other_servers = list.size() - (list.contains("kavro") ? 1 : 0);
    list["kavro"] = server_entry(program);
    a.new_text = kavro_core::json::to_pretty(bj::value(std::move(doc))) + "\n";
    return a;
}

// The file a link in the settings file's place names, so that the link stays.
fs::path written_file(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec))) {
        return file;
    }
    auto target = fs::canonical(file, ec);
    return ec ? file : target;
}

enum class Put { Done, Changed };

// Writes `text` in place of `file` whole, with the access the file had, unless the file is no longer the version
// read.
tl::expected<Put, McpError> put_settings(const fs::path& file, std::string_view text, const Settings& read) {
    const auto failed = [](const kavro_os::IoError& e) {
        return tl::make_unexpected(
            mcp_error("not-written", fmt::format("Couldn't write Claude Desktop's settings: {}", e.text)));
    };
    if (auto made = kavro_os::make_folders(file.parent_path()); !made) {
        return failed(made.error());
    }
    auto temp = kavro_os::TempFile::create(file);
    if (!temp) {
        return failed(temp.error());
    }
    if (read.access) {
        if (auto given = kavro_os::give_access(temp->fd(), *read.access); !given) {
            return failed(given.error());
        }
    }
    if (auto w = temp->write(text); !w) {
        return failed(w.error());
    }
    if (kavro_os::identity(file) != read.version) {
        return Put::Changed;
    }
    if (auto c = temp->commit(); !c) {
        return failed(c.error());
    }
    return Put::Done;
}

// Rounds of reading, keeping and writing before a file that keeps changing is given up on.
constexpr int APPLY_ROUNDS = 3;

}  // namespace

tl::expected<DesktopAddition, McpError> prepare_desktop(const fs::path& file, std::string_view program) {
    auto read = read_settings(file);
    if (!read) {
        return tl::make_unexpected(read.error());
    }
    return edited(file, read->text, program);
}

fs::path backup_of(const fs::path& file, std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&t, &local);
    return fs::path(file.string() + fmt::format(".bak-kavro-{:%Y%m%d-%H%M%S}", local));
}

tl::expected<void, McpError> apply_desktop(const DesktopAddition& addition,
                                           std::chrono::system_clock::time_point when) {
    const fs::path target = written_file(addition.file);
    // What killed writes of earlier additions left beside the file (only this program's temporary naming).
    (void)kavro_os::sweep_temp_files(target.parent_path(), fs::file_time_type::clock::now());
    for (int round = 0; round < APPLY_ROUNDS; ++round) {
        auto read = read_settings(addition.file);
        if (!read) {
            return tl::make_unexpected(read.error());
        }
        auto change = edited(addition.file, read->text, addition.program);
        if (!change) {
            return tl::make_unexpected(change.error());
        }
        if (read->text) {
            if (auto kept = kavro_os::write_new(backup_of(addition.file, when), *read->text, read->access); !kept) {
                return tl::make_unexpected(
                    mcp_error("no-backup", fmt::format("Couldn't keep a backup: {}", kept.error().text)));
            }
        }
        auto put = put_settings(target, change->new_text, *read);
        if (!put) {
            return tl::make_unexpected(put.error());
        }
        if (*put == Put::Done) {
            return {};
        }
    }
    return tl::make_unexpected(mcp_error("keeps-changing", std::string(KEEPS_CHANGING)));
}

Added desktop_state(const fs::path& file, std::string_view program) {
    const auto text = kavro_os::read_all(file, MAX_SETTINGS_BYTES);
    if (!text) {
        return Added::No;
    }
    const auto doc = kavro_core::json::parse(*text);
    if (!doc) {
        return Added::No;
    }
    boost::system::error_code ec;
    const auto* command = doc->find_pointer("/mcpServers/kavro/command", ec);
    if (command == nullptr || !command->is_string()) {
        return Added::No;
    }
    return command->get_string() == program ? Added::Yes : Added::OtherCopy;
}

}  // namespace kavro_editor::mcp::connect
