#pragma once
// The MCP server's connection table: every connection served now, socket or web link, with its application's name
// and a handle to shut it by, and the count of newcomers being turned away.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_os/unix_socket.h"

namespace kavro_editor::mcp {

/// The connections served now. Every member function is safe from any thread.
class ConnectionTable {
  public:
    /// At most this many connections are served at once (`max_connections`); more are turned away as they arrive.
    static constexpr std::size_t MAX_CONNECTIONS = 64;

    /// `changed` runs whenever a connection is entered with a name or removed, with no lock of the table held:
    /// whoever shows the table is told.
    explicit ConnectionTable(std::function<void()> changed) : changed_(std::move(changed)) {}
    ~ConnectionTable() = default;
    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;

    /// Shuts every socket connection down in both directions; each connection thread then ends on its own.
    void close_all();
    /// The names of the connected applications, sorted by bytes, each once; unnamed connections are left out.
    [[nodiscard]] std::vector<std::string> connected() const;
    /// How many connections are open, named or not.
    [[nodiscard]] std::size_t connection_count() const;
    /// What each open connection keeps between its lines (its reading buffer's room), in the order they came.
    [[nodiscard]] std::vector<std::size_t> held_bytes() const;

    /// Enters a new connection with a handle to shut it down by; none when `max_connections` are open already.
    [[nodiscard]] std::optional<std::uint64_t> open_connection(std::optional<kavro_os::unix_socket::Stream> handle);
    /// Names a connection (its application's tidied name).
    void name_connection(std::uint64_t id, const std::string& name);
    /// Notes what a connection keeps between its lines (`held_bytes`).
    void note_held(std::uint64_t id, std::size_t bytes);
    /// Notes how many connections are being turned away now (the accept thread's count).
    void set_turning_away(std::size_t count) { turning_away_.store(count); }
    /// How many connections are being turned away now.
    [[nodiscard]] std::size_t turning_away() const { return turning_away_.load(); }
    /// Removes a connection's entry (closing its handle) and wakes the UI thread.
    void close_connection(std::uint64_t id);
    /// A connection number of its own for a connection that comes and goes without a socket (the web link).
    [[nodiscard]] std::uint64_t take_connection_number() { return next_connection_.fetch_add(1); }
    /// Enters a named connection without a handle under `id` unless it is there, and wakes the UI thread.
    void put_connection(std::uint64_t id, const std::string& name);

    /// How many connections are served at once; a seam for tests, set before serving.
    std::size_t max_connections = MAX_CONNECTIONS;

  private:
    struct Connection {
        std::string name;
        std::optional<kavro_os::unix_socket::Stream> handle;
        std::size_t held = 0;
    };

    mutable std::mutex connections_mutex_;
    std::map<std::uint64_t, Connection> connections_;
    std::atomic<std::uint64_t> next_connection_{0};
    std::atomic<std::size_t> turning_away_{0};
    std::function<void()> changed_;
};

}  // namespace kavro_editor::mcp
