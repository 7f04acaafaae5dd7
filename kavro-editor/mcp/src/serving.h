// What the socket connection's serving (connection.cpp) takes from the protocol's one-message side (protocol.cpp):
// reading a line, answering a message that needs no tool, the tool call's shape and the permission's sentences.
#pragma once

#include <boost/json/storage_ptr.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/hub.h"

namespace kavro_editor::mcp::protocol::detail {

/// How long a call waits for the person to answer its application's permission question.
inline constexpr std::chrono::seconds PERMISSION_WAIT{120};

/// Whether the bytes are well-formed UTF-8.
[[nodiscard]] bool well_formed(std::string_view bytes);
/// Whether a line holds only blanks (spaces, tabs, a carriage return).
[[nodiscard]] bool blank(std::string_view line);
/// One line's JSON, its tree in memory of its own.
[[nodiscard]] kavro_core::json::Read<boost::json::value> parse_line(std::string_view line);

/// What a connection keeps between its messages: the application's name and the protocol revision agreed.
struct Session {
    std::string& app;
    std::string version;  // none before "initialize"
};

/// The response to a message that runs no tool (a tool call is answered by `respond_call`'s caller); none for a
/// notification or an answer. `in_batch` for a message inside a batch.
[[nodiscard]] std::optional<boost::json::value> respond_quick(const boost::json::value& message, Session& session,
                                                              Shared& shared, bool in_batch);

/// A tool call as a connection hands it on: its id, and its tool and arguments once they are known good.
struct ToolCall {
    boost::json::value id;
    std::string name;
    boost::json::value args;
};
/// The tool a call names and its arguments, copied out of the line's tree; else the error response.
[[nodiscard]] tl::expected<ToolCall, boost::json::value> tool_call(const boost::json::value& id,
                                                                   const boost::json::value& params);
/// Whether `message` is a tool call with an id a response can carry.
[[nodiscard]] bool is_tool_call(const boost::json::value& message);
/// The member `key` of an object; none for anything else.
[[nodiscard]] const boost::json::value* member(const boost::json::value& v, std::string_view key);

/// The name a call is asked about and made under: the connection's application, else `DEFAULT_APP`.
[[nodiscard]] std::string caller_of(const std::string& app);
/// The response carrying a tool's reply.
[[nodiscard]] boost::json::value call_answer(const boost::json::value& id, Reply reply);
/// The reply of a call whose application the person refused.
[[nodiscard]] Reply refused_reply(const std::string& caller);
/// The reply of a call whose application's question stayed open for `PERMISSION_WAIT`.
[[nodiscard]] Reply asking_reply(const std::string& caller);

}  // namespace kavro_editor::mcp::protocol::detail
