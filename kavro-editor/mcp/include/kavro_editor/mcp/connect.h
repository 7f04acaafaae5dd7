#pragma once
// Adding this program, as the stdio MCP server "kavro", to a desktop AI application's settings file: the entry it
// gets, where the file is, and the change itself — only "mcpServers"."kavro" changes, every other key and server
// stays, and the file as it was is kept in a dated backup beside it first. And adding it to the two command-line
// agents through their own "mcp" subcommands, each run from an argument vector (never through a shell).

#include <tl/expected.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/json/object.hpp>

#include "kavro_editor/mcp/error.h"

namespace kavro_editor::mcp::connect {

/// The command other applications start the server with: this executable's path (invalid bytes replaced; "kavro"
/// when it cannot be found) and the single argument "--mcp".
struct ServerCommand {
    std::string program;
    std::vector<std::string> args;
};
[[nodiscard]] ServerCommand command();
/// The same for a given program path.
[[nodiscard]] ServerCommand command_of(std::string_view program);

/// The text a person gives any other AI application so that it adds Kavro itself.
[[nodiscard]] std::string setup_prompt(const ServerCommand& server);

/// {"command": `program`, "args": ["--mcp"]}.
[[nodiscard]] boost::json::object server_entry(std::string_view program);
/// {"kavro": entry}, pretty-printed, as the page shows and copies it.
[[nodiscard]] std::string entry_text(std::string_view program);

/// Claude Desktop's settings file on this desktop: "Claude/claude_desktop_config.json" in the user's configuration
/// folder (`xdg_config_home` when absolute, else home/.config); none without a home.
[[nodiscard]] std::optional<std::filesystem::path> desktop_config(const std::optional<std::string>& home,
                                                                  const std::optional<std::string>& xdg_config_home);

/// A change prepared and shown before it is made.
struct DesktopAddition {
    std::filesystem::path file;
    std::optional<std::string> as_read;  ///< none: there is no file yet
    std::string new_text;
    std::size_t other_servers = 0;  ///< servers under "mcpServers" besides "kavro"
    std::string program;            ///< the command of the entry
};

/// The largest settings file read: an application's settings take some kilobytes, and a parsed document takes many
/// times the memory of its text.
inline constexpr std::uint64_t MAX_SETTINGS_BYTES = std::uint64_t{4} << 20;

inline constexpr std::string_view NOT_JSON = "Claude Desktop's settings file isn't JSON; add Kavro by hand (Copy).";
inline constexpr std::string_view UNREADABLE =
    "Claude Desktop's settings file can't be read; add Kavro by hand (Copy).";
inline constexpr std::string_view READ_ONLY = "Claude Desktop's settings file is read-only; add Kavro by hand (Copy).";
inline constexpr std::string_view NOT_OBJECT =
    "Claude Desktop's settings file doesn't hold named settings; add Kavro by hand (Copy).";
inline constexpr std::string_view SERVERS_NOT_OBJECT =
    "Claude Desktop's \"mcpServers\" setting isn't a list of named servers; add Kavro by hand (Copy).";
inline constexpr std::string_view TOO_LARGE =
    "Claude Desktop's settings file is larger than 4 MB; add Kavro by hand (Copy).";
inline constexpr std::string_view KEEPS_CHANGING =
    "Claude Desktop's settings file kept changing while Kavro was added; try again once Claude Desktop is closed.";

/// Reads the file and prepares its new text with "mcpServers"."kavro" set to the entry of `program`. One sentence
/// when the file is not JSON, is read-only, is larger than `MAX_SETTINGS_BYTES`, holds no object of settings or of
/// servers, or is there but cannot be read (it would be written over unkept).
[[nodiscard]] tl::expected<DesktopAddition, McpError> prepare_desktop(const std::filesystem::path& file,
                                                                      std::string_view program);

/// The backup's first name for a file changed at `when` (local time): "{name}.bak-kavro-%Y%m%d-%H%M%S"; when that is
/// taken, "-2", "-3"… follow it.
[[nodiscard]] std::filesystem::path backup_of(const std::filesystem::path& file,
                                              std::chrono::system_clock::time_point when);

/// Removes what changes of the settings file killed before `now` left (`kavro_os::remove_if_abandoned`), by the exact
/// names those writes make and only where they make them: the new text's temporary file beside the file written (the
/// one a link in the settings file's place names) and a backup's beside the settings file's own name. Every other
/// file there is the other application's, whatever it looks like. Run at every change and at start; metadata and
/// removals only, off the UI thread.
void sweep_desktop_leftovers(const std::filesystem::path& file, std::filesystem::file_time_type now);

/// Makes the change on the file as it is now (read again, so that what the other application wrote since the
/// preparation stays): it goes to a new backup first (never over an earlier one; a failure stops here), then the
/// new text replaces it whole, with the file's permissions and owner, through a temporary file beside it (a link
/// in its place stays, and so does the file it names). When the file changes again meanwhile the change is made
/// afresh. One sentence on failure; the file is then as it was.
[[nodiscard]] tl::expected<void, McpError> apply_desktop(const DesktopAddition& addition,
                                                         std::chrono::system_clock::time_point when);

/// What the settings file says of "kavro": not there, this program's, or another copy's.
enum class Added { No, Yes, OtherCopy };
[[nodiscard]] Added desktop_state(const std::filesystem::path& file, std::string_view program);

/// Where a command-line agent is looked for: every absolute folder of `path` (split at ":"), then
/// home/.local/bin/name and home/.name/local/name, then each of `fixed`.
struct CliPlaces {
    std::optional<std::string> path;
    std::optional<std::string> home;
    std::vector<std::filesystem::path> fixed{"/opt/homebrew/bin", "/usr/local/bin"};
    /// PATH and HOME of this process.
    [[nodiscard]] static CliPlaces of_this_process();
};
/// The first candidate that exists as a regular file (links followed), or none.
[[nodiscard]] std::optional<std::filesystem::path> find_cli(std::string_view name, const CliPlaces& places);

/// The two command-line agents the page adds Kavro to.
enum class Cli { ClaudeCode, Codex };
/// The program name looked for: "claude" or "codex".
[[nodiscard]] std::string_view cli_command(Cli cli);
/// The name the page shows: "Claude Code" or "ChatGPT (Codex)".
[[nodiscard]] std::string_view cli_name(Cli cli);
[[nodiscard]] std::optional<std::filesystem::path> claude_cli();
[[nodiscard]] std::optional<std::filesystem::path> codex_cli();

/// An addition through a command-line agent: its shown name, the program found, and the arguments of the removal
/// (run first, outcome ignored) and of the addition.
struct CliAddition {
    std::string name;
    std::filesystem::path program;
    std::vector<std::string> remove_args;
    std::vector<std::string> add_args;
};
/// The addition for `cli` found at `program`; the sentence that it is not on this computer without one.
[[nodiscard]] tl::expected<CliAddition, McpError> prepare_cli(Cli cli,
                                                              const std::optional<std::filesystem::path>& program,
                                                              const ServerCommand& server);
/// "This will run:", an empty line, then the program and the addition's arguments.
[[nodiscard]] std::string cli_message(const CliAddition& addition);

/// How long one run of an agent's "mcp" subcommand may take before it is ended.
inline constexpr std::chrono::seconds CLI_LIMIT{60};
/// Runs the removal and then the addition: the notice to show when the addition succeeded, else its sentence.
[[nodiscard]] tl::expected<std::string, McpError> apply_cli(const CliAddition& addition,
                                                            std::chrono::nanoseconds limit = CLI_LIMIT);

/// Whether the agent at `program` lists a server named "kavro" ("mcp get kavro" ends with status 0); false also when
/// it cannot be started or does not end within the limit.
[[nodiscard]] bool cli_has_kavro(const std::filesystem::path& program, std::chrono::nanoseconds limit = CLI_LIMIT);

/// The latest check of one agent, shared with the threads that make it: none before the first result or when the
/// agent is not on this computer.
class CliCheck {
  public:
    [[nodiscard]] std::optional<bool> added() const;
    /// Whether a check started has not yet put its result.
    [[nodiscard]] bool checking() const;
    void started();
    void put(std::optional<bool> added);

  private:
    mutable std::mutex mutex_;
    std::optional<bool> added_;
    int running_ = 0;
};
/// Checks the agent found at `program` on a detached thread (none: not on this computer), keeps the result in
/// `check` and then calls `wake`.
void start_check(std::optional<std::filesystem::path> program, std::shared_ptr<CliCheck> check,
                 std::function<void()> wake);

/// An addition under way on a thread of its own (the page stays usable while the agent runs): none until it ends.
class CliAdding {
  public:
    [[nodiscard]] std::optional<tl::expected<std::string, McpError>> result() const;
    void put(tl::expected<std::string, McpError> result);

  private:
    mutable std::mutex mutex_;
    std::optional<tl::expected<std::string, McpError>> result_;
};
/// Runs `apply_cli` on a detached thread, keeps its outcome in `adding` and then calls `wake`. False when no thread
/// could be started (`adding` then holds the sentence).
bool start_adding(CliAddition addition, std::shared_ptr<CliAdding> adding, std::function<void()> wake);

/// A change the page shows before it is made.
using Connect = std::variant<CliAddition, DesktopAddition>;

}  // namespace kavro_editor::mcp::connect
