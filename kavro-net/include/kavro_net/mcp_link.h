// The client of the maker's MCP relay: assistants that do not run on this computer send their MCP messages to the
// relay, and the editor fetches them (`poll`) and posts each answer back (`reply`). Single requests only: the loop,
// its threads and the MCP handling belong to the caller.
//
// Every request blocks on the network: call it from a worker thread. A `LinkApi` holds no mutable state and may
// be shared by the poll thread and the answer threads at once.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_net/account.h"
#include "kavro_net/account_values.h"
#include "kavro_net/http.h"

namespace kavro_net::mcp_link {

using kavro_net::account::Value;

/// The relay's HTTPS base address this build talks to (a build setting, apart from the account server's).
[[nodiscard]] std::string_view default_base();

/// One relayed message. A key missing from the poll reply, or not a string, gives empty text.
struct LinkMessage {
    /// The relay's id of the message; the answer is posted under it.
    std::string id{};
    std::string session{};
    /// The name of the outside AI application.
    std::string client{};
    /// One JSON-RPC message as text.
    std::string line{};
    bool operator==(const LinkMessage&) const = default;
};

/// Why a request of the relay failed.
struct LinkError {
    enum class Kind : std::uint8_t {
        /// No reply from the relay, or no token because the account is offline.
        Offline,
        /// No token for another reason (no session, two-step pending, refresh refused), or 401 twice.
        SignedOut,
        /// Any other status outside 200–299 (`status` holds it).
        Status,
    };
    Kind kind = Kind::Offline;
    std::uint16_t status = 0;
    bool operator==(const LinkError&) const = default;
};

template <class T>
using LinkResult = tl::expected<T, LinkError>;

/// The access token of the signed-in account; `force` asks for a refreshed one. An error whose code is "offline"
/// means the account could not be reached.
using TokenSource = std::function<kavro_net::account::AccountResult<std::string>(bool force)>;

/// What a poll gives: the waiting messages and whether this computer answers the account's assistants.
struct Polled {
    std::vector<LinkMessage> messages{};
    bool active = false;
    bool operator==(const Polled&) const = default;
};

/// The request body of a poll: {"device": {"id", "name"}, "start", "tools"} ("tools" only when given).
[[nodiscard]] Value poll_body(std::string_view device_id, std::string_view name, bool start,
                              const std::optional<Value>& tools);

/// Reads a poll reply. Never fails: a reply that is not an object, a "messages" that is not an array and an
/// "active" that is not a boolean read as no messages and not active; elements that are not objects and messages
/// without an id are dropped.
[[nodiscard]] Polled polled_of(const Value& reply);

class LinkApi {
  public:
    /// `base` loses every trailing "/".
    LinkApi(std::shared_ptr<kavro_net::http::Http> transport, std::string_view base, TokenSource token);

    /// A relay client that asks `account` for its access token.
    [[nodiscard]] static std::shared_ptr<LinkApi> of_account(std::shared_ptr<kavro_net::http::Http> transport,
                                                             std::string_view base,
                                                             std::shared_ptr<kavro_net::account::Account> account);

    /// Fetches the waiting messages (POST "/v1/mcp/link/poll").
    [[nodiscard]] LinkResult<Polled> poll(std::string_view device_id, std::string_view name, bool start,
                                          const std::optional<Value>& tools, std::stop_token stop = {}) const;
    /// Posts the answer to one message (POST "/v1/mcp/link/reply"); the relay's reply is not read.
    [[nodiscard]] LinkResult<void> reply(std::string_view id, const Value& message, std::stop_token stop = {}) const;
    /// The one request: a bearer token, "accept: application/json", the body as compact JSON; after a 401 one
    /// forced refresh and one more request. A 2xx body that is not JSON reads as null.
    [[nodiscard]] LinkResult<Value> send(std::string_view method, std::string_view path,
                                         const std::optional<Value>& body, std::stop_token stop = {}) const;

    [[nodiscard]] const std::string& base() const { return base_; }

  private:
    std::shared_ptr<kavro_net::http::Http> transport_;
    std::string base_;
    TokenSource token_;
};

}  // namespace kavro_net::mcp_link
