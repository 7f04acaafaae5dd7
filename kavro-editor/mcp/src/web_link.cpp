/*
 * Serves assistants on the web by polling a relay for their messages and posting the answers back.
 * `WebLink` starts and stops one detached thread in `run`, which shares ownership of all it uses
 * and so may outlive the `WebLink`. Each round of `run` polls, publishes a `State` through
 * `SharedState`, keeps the link's entry in the connection table in step, and hands the messages to
 * a `Relayed`, which answers through the same `LinkApi`. A stop token ends the polls, replies and
 * pauses.
 */
#include "kavro_editor/mcp/web_link.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/mcp/protocol.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "relayed.h"

namespace kavro_editor::mcp::web_link {

namespace bj = boost::json;
using kavro_net::mcp_link::LinkError;

// Applying it twice changes nothing: a name that already ends in "(web)" is kept, so no second
// suffix is added. An empty or blank name becomes "Claude (web)".
std::string client_name(std::string_view raw) {
    std::string name(kavro_core::text::trim(raw));
    if (name.empty()) {
        name = "Claude";
    }
    return name.ends_with("(web)") ? name : fmt::format("{} (web)", name);
}

std::string link_name() { return client_name("Claude"); }

// Any missing piece, be it no object, no "computer", a value that isn't a string or nothing left
// after cleaning, ends in `UNNAMED_COMPUTER`.
std::string computer_name(const bj::value& facts) {
    const auto* o = facts.if_object();
    const auto* raw = o != nullptr ? o->if_contains("computer") : nullptr;
    const std::string text = raw != nullptr && raw->is_string() ? std::string(raw->get_string()) : std::string();
    // Invalid bytes are replaced first, so that the loop below decodes well-formed text.
    const std::string whole = kavro_core::utf8::lossy(kavro_core::text::trim(text));
    std::string kept;
    for (std::size_t at = 0; at < whole.size();) {
        const auto d = kavro_core::utf8::decode(whole, at);
        // Drops the control characters, 0 to 31 and 127 to 159: "Studio\nMac" becomes "StudioMac".
        // This comes before the cut to 80, so they use up none of it.
        if (d.c >= 32 && (d.c < 127 || d.c > 159)) {
            kavro_core::utf8::append(kept, d.c);
        }
        at = d.next;
    }
    std::string name(kavro_core::utf8::first(kept, 80));
    return name.empty() ? std::string(UNNAMED_COMPUTER) : name;
}

std::chrono::milliseconds next_back_off(std::chrono::milliseconds previous) {
    // Capping before doubling limits the wait to a minute: 20 s gives 40 s, 40 s gives 60 s, and
    // 60 s stays 60 s. It also keeps a huge value from overflowing.
    return 2 * std::min<std::chrono::milliseconds>(previous, std::chrono::seconds(30));
}

std::shared_ptr<LinkApi> link_api_with(std::string_view base, kavro_net::mcp_link::TokenSource token) {
    kavro_net::http::HttpOptions http;
    http.timeout = REQUEST_LIMIT;
    return std::make_shared<LinkApi>(std::make_shared<kavro_net::http::HttpClient>(http), base, std::move(token));
}

std::shared_ptr<LinkApi> link_api(std::shared_ptr<kavro_net::account::Account> account, std::string_view base) {
    using Force = kavro_net::account::Account::Force;
    // The token source holds the account itself, so the account lives as long as the `LinkApi`
    // that asks it for tokens.
    return link_api_with(base, [account = std::move(account)](bool force) {
        return account->access_token(force ? Force::Yes : Force::No);
    });
}

// False when stopped, true when the time has run out. Sleeping in slices of 50 ms lets a stop be
// noticed within about one slice even in a pause of a minute. The stop is looked at first, so a
// pause begun after it returns false at once.
bool sleep_pause(std::chrono::milliseconds time, const std::stop_token& stop) {
    constexpr auto SLICE = std::chrono::milliseconds(50);
    const auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
        if (stop.stop_requested()) {
            return false;
        }
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) {
            return true;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, SLICE));
    }
}

State SharedState::get() const {
    const std::lock_guard lock(mutex_);
    return state_;
}

void SharedState::set(State state) {
    const std::lock_guard lock(mutex_);
    state_ = state;
}

bj::value response_to(std::string_view line, std::string_view client, Shared& shared) {
    std::string app = client_name(client);
    // Read apart from `protocol::handle`, so that an id is at hand when that returns no response.
    // A line that isn't a JSON object leaves it null.
    bj::value id = nullptr;
    if (const auto parsed = kavro_core::json::parse(line); parsed && parsed->is_object()) {
        if (const auto* given = parsed->get_object().if_contains("id")) {
            id = *given;
        }
    }
    auto response = protocol::handle(line, app, shared);
    // A message that calls for no response still gets an empty result, so the caller always has
    // something to post.
    if (!response) response = protocol::detail::empty_result(id);
    return std::move(*response);
}

namespace {

// The link's entry in the connection table, present while the relay hands this computer the messages.
void show_entry(Shared& shared, std::uint64_t number, bool shown) {
    if (shown) {
        shared.put_connection(number, link_name());
    } else {
        shared.close_connection(number);
    }
}

// The link's messages served as one connection's lines, named "Claude (web)": in the order relayed, each call as
// data while it waits, every answer posted back under its message.
std::optional<protocol::detail::Relayed> relayed_for(const std::shared_ptr<LinkApi>& api,
                                                     const std::shared_ptr<Shared>& shared, std::uint64_t number,
                                                     const std::stop_token& stop) {
    try {
        return std::optional<protocol::detail::Relayed>(
            std::in_place, shared, number, link_name(),
            [api, stop](std::string_view to, const bj::value& response) { (void)api->reply(to, response, stop); });
    } catch (const std::system_error&) {
        return std::nullopt;  // no thread for it: the messages go unanswered and the assistants ask again
    }
}

}  // namespace

// Returns only on a stop or when `pause` says false. The name is asked for once, so a later change
// shows only after a new start.
void run(std::shared_ptr<LinkApi> api, std::shared_ptr<Shared> shared, Device device, std::stop_token stop,
         std::shared_ptr<SharedState> state, Pause pause) {
    const std::uint64_t number = shared->take_connection_number();
    const std::string name = device.name ? device.name() : std::string(UNNAMED_COMPUTER);
    auto relayed = relayed_for(api, shared, number, stop);
    bool first = true;
    auto back_off = FIRST_BACK_OFF;
    while (!stop.stop_requested()) {
        std::optional<bj::value> tools;
        if (first) {
            tools = bj::value(tools::list());
        }
        auto polled = api->poll(device.id, name, first, tools, stop);
        // A failed poll makes the next one a first one again, which sends the tool list anew.
        first = !polled;
        if (!polled) {
            show_entry(*shared, number, false);
            // Looked at before the error is reported, so that a poll ended by the stop isn't shown
            // as unreachable.
            if (stop.stop_requested()) {
                break;
            }
            state->set(polled.error().kind == LinkError::Kind::SignedOut ? State::SignInRefused : State::Unreachable);
            if (!pause(back_off, stop)) {
                break;
            }
            back_off = next_back_off(back_off);
            continue;
        }
        // Messages that come in together with a stop are left unserved.
        if (stop.stop_requested()) {
            break;
        }
        state->set(polled->active ? State::Linked : State::Elsewhere);
        show_entry(*shared, number, polled->active);
        if (relayed) {
            for (const auto& message : polled->messages) {
                relayed->take(message.line, client_name(message.client), message.id);
            }
        }
        back_off = FIRST_BACK_OFF;
    }
    // Every way out of the loop passes here, so the entry doesn't outlast the poller.
    show_entry(*shared, number, false);
}

WebLink::WebLink() : state_(std::make_shared<SharedState>()) {}

// Only asks the poller to stop and doesn't wait for it, so destruction isn't held up by a poll
// under way.
WebLink::~WebLink() {
    if (stop_) {
        stop_->request_stop();
    }
}

void WebLink::start(std::string account_key, std::shared_ptr<LinkApi> api, std::shared_ptr<Shared> shared,
                    Device device) {
    // A second start without a stop changes nothing, even with another account key: switching
    // accounts takes `stop` first.
    if (stop_) {
        return;
    }
    stop_.emplace();
    account_key_ = std::move(account_key);
    state_->set(State::Connecting);
    try {
        std::thread(run, std::move(api), std::move(shared), std::move(device), stop_->get_token(), state_, pause)
            .detach();
    } catch (const std::system_error&) {
        // No poller: the link shows "connecting" until it is stopped.
    }
    if (log) {
        log(LOG_ON);
    }
}

void WebLink::stop() {
    if (!stop_) {
        return;
    }
    // Has to precede the reset: destroying a stop source doesn't request a stop, and the poller
    // would run on.
    stop_->request_stop();
    stop_.reset();
    account_key_.reset();
    // A new state for a later start: a poller that has not seen its stop yet writes only into the old one.
    state_ = std::make_shared<SharedState>();
    if (log) {
        log(LOG_OFF);
    }
}

}  // namespace kavro_editor::mcp::web_link
