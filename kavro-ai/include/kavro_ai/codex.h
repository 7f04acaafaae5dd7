#pragma once
// Chat turns through the Codex command-line agent's app server: what a turn is given, how it ended, and the owner's
// ChatGPT rate limits it reports.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

}  // namespace kavro_ai::codex
