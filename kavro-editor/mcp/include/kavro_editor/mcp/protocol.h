#pragma once
// The server side of the Model Context Protocol as the editor speaks it: JSON-RPC 2.0, one JSON object a line.
// `serve` runs one socket connection on its own thread; `handle` turns one incoming line into at most one
// response. The methods are "initialize", "ping", "tools/list" and "tools/call"; a tool call is checked against
// the tool table, the on switch and the application's permission, then queued for the UI thread through the hub.

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_ai/tools/mcp.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_os/unix_socket.h"

namespace kavro_editor::mcp::protocol {

/// The longest line a connection reads; a longer one is skipped as it arrives and answered with a parse error.
inline constexpr std::size_t MAX_LINE_BYTES = 16u << 20;

/// The name of an application that has not introduced itself.
inline constexpr std::string_view DEFAULT_APP = "An AI app";
/// The -32000 message to a process of another user, whose connection is closed at once.
inline constexpr std::string_view OTHER_USER = "Only the person using Kavro can connect to it.";
/// The -32000 message to a connection beyond the last place (`Shared::max_connections`), which then ends.
inline constexpr std::string_view TOO_MANY_CONNECTIONS =
    "Kavro is serving as many AI connections as it can; close one, then try again.";
inline constexpr std::string_view OFF = "AI connections are off in Kavro (Settings \u203a AI connections).";

/// Serves one connection, entered in the hub's table as `number`, until it ends (the peer closes it, a read fails,
/// a line is not UTF-8 or not whole within `Shared::line_limit`, an answer is not read within `Shared::write_limit`,
/// or `Shared::close_all`), then removes its entry. Runs on the connection's own thread. Between its lines the
/// connection keeps nothing of the last one.
void serve(kavro_os::unix_socket::Stream stream, std::shared_ptr<Shared> shared, std::uint64_t number);

/// The response to one message line, or none for a notification or a message without an id (or a null one).
/// `app` is the connection's application name, replaced by "initialize". Blocks while a tool call waits for the
/// UI thread. `gone`, when given, tells whether the caller has gone (its queued call is then taken back).
[[nodiscard]] std::optional<boost::json::value> handle(std::string_view line, std::string& app, Shared& shared,
                                                       const std::function<bool()>& gone = {});

/// The success and failure objects of JSON-RPC 2.0, shared with the chat tools' server.
using kavro_ai::tools::err;
using kavro_ai::tools::ok;

/// The name shown to the person for a raw application name: trimmed; "ChatGPT (Codex)" for any name beginning
/// with "codex" in any case; a name with a space or a capital as it is; a lower-case identifier split at "-" and
/// "_" into capitalised words ("some-client" → "Some Client"); at most 40 characters, with line breaks, other
/// control characters and direction characters shown escaped (`kavro_core::utf8::quotable`).
[[nodiscard]] std::string tidy_name(std::string_view raw);

}  // namespace kavro_editor::mcp::protocol
