#pragma once
// Adding this program, as the stdio MCP server "kavro", to a desktop AI application's settings file: the entry it
// gets, where the file is, and the change itself — only "mcpServers"."kavro" changes, every other key and server
// stays, and the file as it was is kept in a dated backup beside it first.

#include <tl/expected.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

namespace kavro_editor::mcp::connect {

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
};

inline constexpr std::string_view NOT_JSON = "Claude Desktop's settings file isn't JSON; add Kavro by hand (Copy).";
inline constexpr std::string_view READ_ONLY = "Claude Desktop's settings file is read-only; add Kavro by hand (Copy).";

/// Reads the file and prepares its new text with "mcpServers"."kavro" set to the entry of `program`. One sentence
/// when the file is not JSON or is read-only.
[[nodiscard]] tl::expected<DesktopAddition, std::string> prepare_desktop(const std::filesystem::path& file,
                                                                         std::string_view program);

/// The backup's name for a file changed at `when` (local time): "{name}.bak-kavro-%Y%m%d-%H%M%S".
[[nodiscard]] std::filesystem::path backup_of(const std::filesystem::path& file,
                                              std::chrono::system_clock::time_point when);

/// Makes the change: the file as read goes to its backup first (a failure stops here), then the new text is
/// written. One sentence on failure; the file is untouched unless the backup was kept.
[[nodiscard]] tl::expected<void, std::string> apply_desktop(const DesktopAddition& addition,
                                                            std::chrono::system_clock::time_point when);

/// What the settings file says of "kavro": not there, this program's, or another copy's.
enum class Added { No, Yes, OtherCopy };
[[nodiscard]] Added desktop_state(const std::filesystem::path& file, std::string_view program);

}  // namespace kavro_editor::mcp::connect
