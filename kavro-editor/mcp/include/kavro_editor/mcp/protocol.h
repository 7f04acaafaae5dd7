#pragma once
// The server side of the Model Context Protocol as the editor speaks it: JSON-RPC 2.0, one JSON message a line.
// `serve` runs one socket connection: a reader that never stops reading and a runner that hands its tool calls on in
// the order sent and writes the answers, whatever number of calls wait; `handle` turns one incoming line into at
// most one response. The
// methods are "initialize", "ping", "tools/list" and "tools/call"; a tool call is checked against the tool table, the
// on switch and the application's permission, then queued for the UI thread through the hub.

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

/// The protocol revision under which JSON-RPC batches are taken; under any other a batch is refused, saying so.
inline constexpr std::string_view BATCH_VERSION = "2025-03-26";
/// The most messages one batch may hold.
inline constexpr std::size_t MAX_BATCH = 64;
/// The most tool calls of a connection handed to the UI thread and not answered yet; the others wait in the
/// connection's queue, in the order sent.
inline constexpr std::size_t MAX_HANDED_CALLS = 16;
/// What the calls waiting in a connection's queue may hold: their lines, and `WAITING_CALL_BYTES` more for each.
/// A line of calls past it is refused at once, saying why.
inline constexpr std::size_t MAX_WAITING_BYTES = 2 * MAX_LINE_BYTES;
/// What a call waiting in a connection's queue is counted as holding beyond its line.
inline constexpr std::size_t WAITING_CALL_BYTES = 512;
/// The reply of a call refused because its connection's queue holds `MAX_WAITING_BYTES` already.
inline constexpr std::string_view TOO_MANY_WAITING =
    "This connection has as many calls waiting as Kavro keeps for it; send more once some are answered.";

/// The message of the progress a caller that asked for it ("progressToken") is sent while its call waits in the
/// queue, every `Shared::progress_every`.
inline constexpr std::string_view WAITING_ITS_TURN =
    "Waiting its turn: Kavro is drawing, decoding or exporting for other calls.";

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
/// or `Shared::close_all`), then waits for the answers of its calls while the peer may still read them (not once
/// it has hung up) and removes its entry. Runs on the connection's own thread, with one more thread of the
/// connection's that hands its tool calls and batches (taken once `BATCH_VERSION` is agreed) to the UI thread in the
/// order sent, each as data, not a thread (`MAX_HANDED_CALLS`, `MAX_WAITING_BYTES`). A call whose application's
/// permission question is open waits for the answer at most 120 s, and less when its caller cancels it or hangs up;
/// "notifications/cancelled" stops the call it names, which is then not answered. Between its lines the connection
/// keeps nothing of the last one.
void serve(kavro_os::unix_socket::Stream stream, std::shared_ptr<Shared> shared, std::uint64_t number);

/// The response to one message line, or none for a notification or an answer; a null id is an invalid request. A
/// batch is refused (no revision is agreed here).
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
