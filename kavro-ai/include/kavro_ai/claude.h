#pragma once
// Chat turns through the Claude Code command-line agent: its command line and input message, the reading of its
// stream-json output, how a turn ended, and the pre-tool hook that keeps it to the chat tools. How every chat turn
// ends (the API-key turns too) is `Outcome`.

#include <boost/json/value.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_ai/cancel.h"
#include "kavro_ai/cli.h"

namespace kavro_ai::claude {

/// The last answer asked for no tool (the CLI's result reported "success").
struct Done {
    bool operator==(const Done&) const = default;
};
/// The turn's cancel flag was seen set.
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};
/// Stopped at this program's own limit: the time limit, the tool-call cap, or the CLI's "error_max_turns".
struct CutShort {
    bool operator==(const CutShort&) const = default;
};
/// The provider's usage limit; the reset time as the provider gives it (seconds since 1970) when known.
struct LimitReached {
    std::optional<double> resets_at;
    bool operator==(const LimitReached&) const = default;
};
/// The turn failed; one sentence that can be shown to the owner unchanged.
struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
};

/// How a chat turn ended.
using Outcome = std::variant<Done, Cancelled, CutShort, LimitReached, Failed>;

/// One rate-limit report of the CLI.
struct ClaudeLimits {
    std::string status;  ///< "allowed", "allowed_warning" or "rejected"
    std::optional<std::string> rate_limit_type;
    std::optional<double> resets_at;
    std::optional<double> utilization;
    bool operator==(const ClaudeLimits&) const = default;
};

/// One parsed output line of the CLI.
struct Line {
    struct Init {
        std::vector<std::string> tools;
        std::vector<std::pair<std::string, std::string>> mcp_servers;  ///< (name, status)
        bool operator==(const Init&) const = default;
    };
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Tool {
        std::string name;
        bool operator==(const Tool&) const = default;
    };
    struct Limits {
        ClaudeLimits limits;
        bool operator==(const Limits&) const = default;
    };
    struct Result {
        std::string subtype;
        bool is_error = false;
        std::string result;
        bool operator==(const Result&) const = default;
    };
    struct Skip {
        bool operator==(const Skip&) const = default;
    };
    std::variant<Init, Text, Tool, Limits, Result, Skip> what;
    bool operator==(const Line&) const = default;
};

/// The receiver of a turn's output; every call comes on the turn thread.
class Sink {
  public:
    virtual ~Sink() = default;
    /// A piece of the answer's text, in answer order.
    virtual void text(std::string_view piece) = 0;
    /// Every rate-limit report, whatever its status.
    virtual void limits(const ClaudeLimits& limits) = 0;
    /// The name of a tool the CLI calls.
    virtual void tool(std::string_view /*name*/) {}
    /// The CLI's tools and MCP servers, from its first line.
    virtual void init(const std::vector<std::string>& /*tools*/,
                      const std::vector<std::pair<std::string, std::string>>& /*servers*/) {}
    /// Every raw output line, before it is read.
    virtual void line(std::string_view /*raw*/) {}
};

/// The arguments of a turn (without the program): stream-json both ways, only the chat tools of the "kavro" MCP
/// server allowed, the given settings (compact JSON) and nothing stored.
[[nodiscard]] std::vector<std::string> turn_args(std::string_view model, std::string_view system,
                                                 const std::filesystem::path& mcp_config,
                                                 const boost::json::value& settings);

/// The one input message of a turn, compact JSON without its line feed.
[[nodiscard]] std::string input_line(std::string_view message);

/// Reads one output line; anything unknown or unreadable is `Skip`.
[[nodiscard]] Line parse_line(std::string_view line);

/// Runs one turn: starts the CLI in a process group of its own, writes the message, hands its output to the sink
/// as it comes and classifies the end. Blocks for the whole turn; the CLI has exited when it returns. The cancel
/// flag is read at least every 100 ms.
[[nodiscard]] Outcome run_turn(const std::filesystem::path& cli, const std::vector<std::string>& args,
                               const std::filesystem::path& cwd, std::string_view message, const CancelFlag& cancel,
                               std::chrono::milliseconds limit, Sink& sink);

// ---- Set-up -----------------------------------------------------------------------------------------------------

/// The text of the hook's refusal.
inline constexpr std::string_view GATE_REFUSAL =
    R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"deny","permissionDecisionReason":"Only the Kavro AI tools can be used here."}})";

/// The pre-tool hook's decision for the hook's input (JSON text): empty when the tool is one of the chat tools of
/// the "kavro" server, `GATE_REFUSAL` for anything else, bad input included.
[[nodiscard]] std::string gate(std::string_view input);

/// The settings the CLI is given: the pre-tool hook running `hook` (the words of a command line).
[[nodiscard]] boost::json::value settings_json(const std::vector<std::string>& hook);

/// The MCP configuration naming the one server "kavro", run as `relay` (the program, then its arguments).
[[nodiscard]] boost::json::value mcp_config(const std::vector<std::string>& relay);

/// The text quoted for a POSIX shell.
[[nodiscard]] std::string shell_quote(std::string_view text);

/// Whether the CLI is installed, which version, and whether the owner is signed in.
struct ClaudeStatus {
    std::optional<std::filesystem::path> path;
    std::optional<cli::Version> version;
    bool logged_in = false;
    bool operator==(const ClaudeStatus&) const = default;
};

/// Finds the CLI and asks it for its version and sign-in state (two short runs of at most 15 s each).
[[nodiscard]] ClaudeStatus status();

}  // namespace kavro_ai::claude
