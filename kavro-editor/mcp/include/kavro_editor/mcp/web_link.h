#pragma once
// The web link: AI assistants that do not run on this computer (a web or phone client) reach the editor's tools
// through the maker's relay. A poller thread asks the relay for waiting messages and hands each, in the order
// relayed, to the link's connection: the same reader and runner as a socket connection's (the on switch, the
// application's permission, calls waiting on it as data, the call through the hub), whose one runner thread posts
// every answer back. To the rest of the server the link is one more connection, named "Claude (web)", while the
// relay says this computer answers; its calls share the heavy places as one application.

#include <boost/json/value.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "kavro_editor/mcp/hub.h"
#include "kavro_net/mcp_link.h"

namespace kavro_net::account {
class Account;
}

namespace kavro_editor::mcp::web_link {

using kavro_net::mcp_link::LinkApi;
using kavro_net::mcp_link::LinkMessage;

/// The link's states, as `WebLink::state` gives them.
enum class State : std::uint8_t {
    Off = 0,            ///< at first, and after `stop`
    Connecting = 1,     ///< started, no poll has come back yet
    Linked = 2,         ///< the relay hands this computer the account's messages
    Elsewhere = 3,      ///< another computer signed in to the account answers
    Unreachable = 4,    ///< a poll failed (no reply, or a status the relay should not give)
    SignInRefused = 5,  ///< the relay refused the account's token after a refresh, or no token could be had
};

/// How long one relay request may take in all.
inline constexpr std::chrono::seconds REQUEST_LIMIT{60};
/// The wait after the first failed poll; it doubles after each further failure, up to a minute.
inline constexpr std::chrono::milliseconds FIRST_BACK_OFF{2000};
inline constexpr std::string_view LOG_ON = "mcp: Claude on the web \u2014 link on";
inline constexpr std::string_view LOG_OFF = "mcp: Claude on the web \u2014 link off";

/// The computer's name the relay shows when the system gives none.
inline constexpr std::string_view UNNAMED_COMPUTER = "This computer";

/// The name a relayed client gets: trimmed, "Claude" when empty, then "{name} (web)" unless it ends in "(web)".
[[nodiscard]] std::string client_name(std::string_view raw);
/// The name of the link's own entry among the connections: "Claude (web)".
[[nodiscard]] std::string link_name();
/// This computer's name from its facts (the text under "computer"): trimmed, control characters removed, at most
/// 80 characters; `UNNAMED_COMPUTER` when nothing is left.
[[nodiscard]] std::string computer_name(const boost::json::value& facts);
/// The wait after a failure that followed a wait of `previous`: twice the smaller of it and 30 s.
[[nodiscard]] std::chrono::milliseconds next_back_off(std::chrono::milliseconds previous);

/// A relay client over a new HTTP client (one overall limit of `REQUEST_LIMIT` a request) whose tokens come from
/// `token`.
[[nodiscard]] std::shared_ptr<LinkApi> link_api_with(std::string_view base, kavro_net::mcp_link::TokenSource token);
/// The relay client of a signed-in account at `base`: its tokens are the account's access tokens.
[[nodiscard]] std::shared_ptr<LinkApi> link_api(std::shared_ptr<kavro_net::account::Account> account,
                                                std::string_view base);

/// The computer the link polls for: the device id of the data folder and a source of the computer's name, asked
/// once on the poller thread (finding it may start a program).
struct Device {
    std::string id;
    std::function<std::string()> name;
};

/// Waits `time` unless `stop` is asked for first; whether the whole time passed. The real one sleeps in slices of
/// at most 50 ms; tests give one that only records.
using Pause = std::function<bool(std::chrono::milliseconds time, const std::stop_token& stop)>;
[[nodiscard]] bool sleep_pause(std::chrono::milliseconds time, const std::stop_token& stop);

/// The state the link shares with its poller, under its own lock.
class SharedState {
  public:
    [[nodiscard]] State get() const;
    void set(State state);

  private:
    mutable std::mutex mutex_;
    State state_ = State::Off;
};

/// The poller thread's body: polls the relay until `stop` is asked for, sending the tool list with the first poll
/// and with the first poll after every failure, keeping `state` and the link's entry in the connection table, and
/// handing every message to the link's connection, whose runner posts the answers. Failures back off (2, 4, 8 …
/// 60 s) through `pause`.
void run(std::shared_ptr<LinkApi> api, std::shared_ptr<Shared> shared, Device device, std::stop_token stop,
         std::shared_ptr<SharedState> state, Pause pause);

/// The answer to one relayed line from `client` on the calling thread: as the link's connection answers it, and for
/// a notification an empty result under the line's id, so that every message is answered. Blocks while a tool call
/// waits for the UI thread.
[[nodiscard]] boost::json::value response_to(std::string_view line, std::string_view client, Shared& shared);

/// The one web link of the application; UI thread only.
class WebLink {
  public:
    WebLink();
    /// Asks a running poller to end.
    ~WebLink();
    WebLink(const WebLink&) = delete;
    WebLink& operator=(const WebLink&) = delete;

    /// Starts the link for the account `account_key` unless it runs already (then nothing happens).
    void start(std::string account_key, std::shared_ptr<LinkApi> api, std::shared_ptr<Shared> shared, Device device);
    /// Stops the link if it runs: the poller ends at its next check (an answer in flight is dropped); the state is
    /// off at once.
    void stop();
    [[nodiscard]] State state() const { return state_->get(); }
    /// The account the link runs for; none while it is off.
    [[nodiscard]] const std::optional<std::string>& account_key() const { return account_key_; }
    [[nodiscard]] bool running() const { return stop_.has_value(); }
    /// The state the next (or the running) poller writes; a stop replaces it.
    [[nodiscard]] const std::shared_ptr<SharedState>& shared_state() const { return state_; }

    /// Where the link writes its log lines; nowhere by default.
    std::function<void(std::string_view)> log;
    /// How the poller waits after a failure; `sleep_pause` by default.
    Pause pause = sleep_pause;

  private:
    std::optional<std::string> account_key_;
    std::shared_ptr<SharedState> state_;
    std::optional<std::stop_source> stop_;
};

}  // namespace kavro_editor::mcp::web_link
