#pragma once
// The chat tools as a Model Context Protocol server, one JSON-RPC message a line: the handshake, the tool list and
// tool calls run through a host (the turn's bridge). Keeps nothing between lines.

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kavro_ai/tools/bridge.h"

namespace kavro_ai::tools {

/// The reply to one line, or none when no reply is to be written (a notification, a message without an id).
/// Blocks while `host` runs a tool.
[[nodiscard]] std::optional<boost::json::value> mcp_handle(std::string_view line, ToolHost& host);

/// The protocol version to answer an `initialize` with: the one its params ask for when this server speaks it,
/// else "2025-06-18".
[[nodiscard]] std::string_view protocol_version(const boost::json::value& params);

/// {"jsonrpc":"2.0","id":…,"result":…}
[[nodiscard]] boost::json::value ok(const boost::json::value& id, boost::json::value result);
/// {"jsonrpc":"2.0","id":…,"error":{"code":…,"message":…}}
[[nodiscard]] boost::json::value err(const boost::json::value& id, std::int64_t code, std::string_view message);

}  // namespace kavro_ai::tools
