// A connection's serving without a socket of its own: where its answers go (`Outlet`), and the web link's lines
// served by the same reader and runner as a socket's (`Relayed`).
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kavro_editor/mcp/hub.h"

namespace kavro_editor::mcp::protocol::detail {

/// Where a connection's answers go, from its runner's thread.
class Outlet {
  public:
    virtual ~Outlet() = default;
    /// Writes one answer; `to` is the relayed message it answers (empty for a socket's). False ends the connection.
    virtual bool write(const boost::json::value& response, std::string_view to) = 0;
    /// Whether the peer has gone altogether.
    virtual bool hung_up() = 0;
    /// Shuts the way in and out, so that a reader waiting on it ends.
    virtual void shut() = 0;
};

/// The web link's lines, each answered under the relay's message it came in: a connection with a reader (the
/// link's poller, through `take`) and a runner thread of its own that hands its calls on in the order relayed,
/// keeps those waiting on the permission question as data, and posts every answer through `post`. Its calls share
/// the heavy places as one party, `share_as`.
class Relayed {
  public:
    /// Posts one answer to the relay: `to` is the message it answers. A failed post is dropped.
    using Post = std::function<void(std::string_view to, const boost::json::value& response)>;
    /// Starts the runner; throws `std::system_error` when no thread can be had.
    Relayed(std::shared_ptr<Shared> shared, std::uint64_t number, std::string share_as, Post post);
    /// Ends at once: calls still waiting are taken back unrun, answers not posted yet are dropped, and a question
    /// only these calls asked is withdrawn.
    ~Relayed();
    Relayed(const Relayed&) = delete;
    Relayed& operator=(const Relayed&) = delete;

    /// Takes one relayed line from the application `app`, the message `to`: every line is answered, a notification
    /// with an empty result under its id. Waits only while many answers wait to be posted.
    void take(std::string_view line, const std::string& app, const std::string& to);

  private:
    struct Serving;
    std::unique_ptr<Serving> serving_;
};

/// The empty result under a message's id that answers a relayed line that has no answer of its own.
[[nodiscard]] boost::json::value empty_result(const boost::json::value& id);

}  // namespace kavro_editor::mcp::protocol::detail
