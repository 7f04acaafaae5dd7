#pragma once
// Chat turns through the Codex command-line agent's app server: what a turn is given, how it ended, and the owner's
// ChatGPT rate limits it reports.

#include <boost/json/value.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <variant>
#include <vector>

#include "kavro_ai/cancel.h"
#include "kavro_ai/cli.h"
#include "kavro_ai/error.h"
#include "kavro_ai/tools/bridge.h"
#include "kavro_os/process.h"

namespace kavro_ai::codex {

/// One rate-limit window of the owner's ChatGPT plan.
struct ChatgptWindow {
    double used_percent = 0;
    std::optional<double> resets_at;  ///< as the app server gives it
    bool operator==(const ChatgptWindow&) const = default;
};

/// The owner's ChatGPT rate limits; at least one window is present.
struct ChatgptLimits {
    std::optional<ChatgptWindow> five_hours;  ///< the 300-minute window
    std::optional<ChatgptWindow> week;        ///< the 10,080-minute window
    std::optional<std::string> plan;
    bool operator==(const ChatgptLimits&) const = default;
};

/// The app server reported the turn as completed.
struct Done {
    bool operator==(const Done&) const = default;
};
/// The owner's cancel flag stopped it.
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};
/// This program's own limit stopped it: the time limit, or more than 60 tool calls.
struct CutShort {
    bool operator==(const CutShort&) const = default;
};
/// The app server reported a usage limit of the owner's plan.
struct LimitReached {
    bool operator==(const LimitReached&) const = default;
};
/// The turn failed; the sentence is shown to the owner.
struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
};
/// The turn cannot run with the owner's Codex set-up; the sentence says why.
struct Blocked {
    std::string message;
    bool operator==(const Blocked&) const = default;
};

/// How a Codex turn ended.
using Outcome = std::variant<Done, Cancelled, CutShort, LimitReached, Failed, Blocked>;

/// The receiver of a Codex turn's output; both calls come on the turn thread.
class Sink {
  public:
    virtual ~Sink() = default;
    /// A piece of the assistant's reply text, in order of arrival.
    virtual void text(std::string_view piece) = 0;
    /// The owner's current ChatGPT rate limits, whenever the app server reports them.
    virtual void limits(const ChatgptLimits& limits) = 0;
};

/// The inputs of one Codex turn, made by the chat agent.
struct TurnInput {
    std::vector<std::string> mcp_servers;  ///< the owner's own Codex MCP servers, each switched off for the turn
    std::filesystem::path executable;
    std::filesystem::path cwd;  ///< a fresh folder for the turn
    std::string prompt;
    std::string instructions;
    std::string model;  ///< empty: the app server's default
    std::string app;    ///< "Kavro AI"
};

/// Whether the CLI is installed, which version, and whether the owner is signed in.
struct CodexStatus {
    std::optional<std::filesystem::path> path;
    std::optional<cli::Version> version;
    bool signed_in = false;
    bool operator==(const CodexStatus&) const = default;
};

/// The JSON-RPC line channel to one app-server child (lines without a "jsonrpc" member), read on the thread that
/// owns it: no thread of its own. Messages that arrive while an answer is awaited wait in `pending`.
class Rpc {
  public:
    using Clock = std::chrono::steady_clock;
    explicit Rpc(kavro_os::process::Child child) : child_(std::move(child)) {}
    Rpc(const Rpc&) = delete;
    Rpc& operator=(const Rpc&) = delete;
    ~Rpc() { end(); }

    /// Writes {"id", "method", "params"} and gives the id (1 for the first request). A failed write is ignored.
    std::uint64_t send(std::string_view method, boost::json::value params);
    /// Writes {"method"} alone.
    void notify(std::string_view method);
    /// Writes any message as one line.
    void write(const boost::json::value& message);
    /// Waits for the response to `id`: its "result" (null when none), or an error: `Stopped` ("stopped") for a
    /// raised flag, `TimedOut` ("ChatGPT took too long.") past the deadline, `Unreachable` ("ChatGPT stopped
    /// unexpectedly.") once the output ended, `Failed` with the error's "message", else "ChatGPT could not answer.".
    /// Other messages are kept in `pending`.
    [[nodiscard]] tl::expected<boost::json::value, Error> answer(std::uint64_t id, const CancelFlag& cancel,
                                                                 Clock::time_point deadline);
    /// The next message: the oldest kept one, else one read within `wait`. `Closed` once the output ended.
    enum class Next { Message, Nothing, Closed };
    Next next(boost::json::value& message, std::chrono::milliseconds wait);
    /// Kills the child, closes its input and waits for it. Later calls do nothing.
    void end();

  private:
    // Reads what the child wrote within `wait` and queues each JSON line; false once its output ended.
    bool pump(std::chrono::milliseconds wait);
    kavro_os::process::Child child_;
    std::deque<boost::json::value> pending_;
    std::string partial_;
    bool closed_ = false;
    bool ended_ = false;
    std::uint64_t next_id_ = 0;
};

/// {"type": "inputText", "text": text} in an array of one.
[[nodiscard]] boost::json::value text_items(std::string_view text);

/// The Codex features every Kavro run of the program turns off (`--disable`), in this order: its own shell, browser,
/// pictures, plugins, agents and background work; a chat turn also turns off "goals" and "sleep_tool".
inline constexpr std::string_view DISABLED_FEATURES[] = {"shell_tool",
                                                         "unified_exec",
                                                         "unified_exec_tty",
                                                         "shell_snapshot",
                                                         "code_mode_host",
                                                         "view_image",
                                                         "browser_use",
                                                         "browser_use_external",
                                                         "browser_use_full_cdp_access",
                                                         "computer_use",
                                                         "in_app_browser",
                                                         "in_app_local_automation",
                                                         "image_generation",
                                                         "apps",
                                                         "plugins",
                                                         "remote_plugin",
                                                         "multi_agent",
                                                         "hooks",
                                                         "skill_mcp_dependency_install",
                                                         "skill_search",
                                                         "tool_suggest",
                                                         "workspace_dependencies",
                                                         "daemon_auto_start"};

/// The app server's command line: "app-server", every Codex tool and feature off, and each of the owner's MCP
/// servers switched off.
[[nodiscard]] std::vector<std::string> args(const std::vector<std::string>& mcp_servers);
/// The chat tools as the app server's dynamic tools, one "kavro" namespace.
[[nodiscard]] boost::json::value tool_specs(std::string_view app);
/// The names of the owner's Codex MCP servers; none when they cannot be listed.
[[nodiscard]] std::optional<std::vector<std::string>> mcp_names(const std::filesystem::path& executable);
/// The owner's ChatGPT limits out of a rate-limit report.
[[nodiscard]] std::optional<ChatgptLimits> parse_rate_limits(const boost::json::value& value);
/// Asks a short-lived app server for the owner's limits (15 s at most).
[[nodiscard]] std::optional<ChatgptLimits> read_limits(const std::filesystem::path& executable);
/// Finds the CLI and asks for its version and sign-in state.
[[nodiscard]] CodexStatus status();

/// Runs one turn through a new app-server child; the child is gone when it returns. The flag is read at least
/// every 100 ms.
[[nodiscard]] Outcome run_turn(const TurnInput& input, const tools::ToolBridge& bridge, const CancelFlag& cancel,
                               std::chrono::milliseconds limit, Sink& sink);
/// The conversation of one turn over an open channel.
[[nodiscard]] Outcome turn(Rpc& rpc, const TurnInput& input, const tools::ToolBridge& bridge, const CancelFlag& cancel,
                           Rpc::Clock::time_point deadline, Sink& sink);

}  // namespace kavro_ai::codex
