// The MCP server's connection table.
#include "kavro_editor/mcp/connections.h"

#include <algorithm>

namespace kavro_editor::mcp {

using kavro_os::unix_socket::Stream;

// Shuts down both directions of each held stream but leaves the entries in the table; an entry
// goes only when close_connection is called with its id.
void ConnectionTable::close_all() {
    const std::lock_guard lock(connections_mutex_);
    for (const auto& [id, c] : connections_) {
        if (c.handle) {
            c.handle->shutdown_both();
        }
    }
}

std::vector<std::string> ConnectionTable::connected() const {
    std::vector<std::string> names;
    {
        const std::lock_guard lock(connections_mutex_);
        for (const auto& [id, c] : connections_) {
            // A connection from open_connection has an empty name until name_connection sets it,
            // so it's counted but not listed here.
            if (!c.name.empty()) {
                names.push_back(c.name);
            }
        }
    }
    // unique drops only adjacent repeats, so the sort must come first: "b", "a", "b" becomes "a",
    // "b", "b", then "a", "b".
    std::stable_sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::size_t ConnectionTable::connection_count() const {
    const std::lock_guard lock(connections_mutex_);
    return connections_.size();
}

std::vector<std::size_t> ConnectionTable::held_bytes() const {
    const std::lock_guard lock(connections_mutex_);
    std::vector<std::size_t> held;
    held.reserve(connections_.size());
    for (const auto& [id, c] : connections_) held.push_back(c.held);
    return held;
}

void ConnectionTable::note_held(std::uint64_t id, std::size_t bytes) {
    const std::lock_guard lock(connections_mutex_);
    if (const auto it = connections_.find(id); it != connections_.end()) it->second.held = bytes;
}

std::optional<std::uint64_t> ConnectionTable::open_connection(std::optional<Stream> handle) {
    const std::lock_guard lock(connections_mutex_);
    // Checked under the same lock as the insertion, so two callers can't both take the last place.
    // A refused caller uses up no id.
    if (connections_.size() >= max_connections) {
        return std::nullopt;
    }
    const std::uint64_t id = next_connection_.fetch_add(1);
    connections_.emplace(id, Connection{{}, std::move(handle)});
    return id;
}

void ConnectionTable::name_connection(std::uint64_t id, const std::string& name) {
    const std::lock_guard lock(connections_mutex_);
    if (const auto it = connections_.find(id); it != connections_.end()) {
        it->second.name = name;
    }
}

void ConnectionTable::put_connection(std::uint64_t id, const std::string& name) {
    {
        const std::lock_guard lock(connections_mutex_);
        // An id already in the table keeps its entry, name and handle included.
        connections_.try_emplace(id, Connection{name, std::nullopt});
    }
    // Called after the lock is released, so the callback can call connected(), which takes the
    // same mutex.
    changed_();
}

void ConnectionTable::close_connection(std::uint64_t id) {
    {
        const std::lock_guard lock(connections_mutex_);
        // An unknown id erases nothing, yet changed_ still runs.
        connections_.erase(id);
    }
    changed_();
}

}  // namespace kavro_editor::mcp
