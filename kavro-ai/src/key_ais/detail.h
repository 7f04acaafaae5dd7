// What the three API-key turns share inside the library.
#pragma once

#include <boost/json/value.hpp>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_ai/key_ais.h"
#include "kavro_core/text.h"

namespace kavro_ai::key_ais::detail {

/// The transport's stop for the flag: raised flag, stopped call.
[[nodiscard]] std::stop_token token_of(const CancelFlag& stop);
/// The most bytes of one answer read: a turn's answer, a list of models or an error is far less. A longer answer is
/// not read (its body is given empty, which no driver reads).
inline constexpr std::size_t ANSWER_BYTES = std::size_t{4} << 20;
/// The request sent with its answer read whole as it streams in (at most `ANSWER_BYTES`).
[[nodiscard]] ReplyResult collect(kavro_net::http::Http& transport, kavro_net::http::HttpRequest request,
                                  const CancelFlag& stop);
[[nodiscard]] kavro_net::http::HttpRequest post_request(const std::string& url, const Headers& headers,
                                                        const boost::json::value& body);
[[nodiscard]] std::string trimmed_key(std::string_view key);
/// The text as JSON, within the bounds of an answer; null when it does not read.
[[nodiscard]] boost::json::value read_json(std::string_view text);
/// The value at a JSON pointer, or null.
[[nodiscard]] const boost::json::value* at(const boost::json::value& v, std::string_view pointer);
/// The object member as a string; empty when absent or of another kind.
[[nodiscard]] std::string_view string_at(const boost::json::value& v, std::string_view key);
[[nodiscard]] const boost::json::array* array_at(const boost::json::value& v, std::string_view key);
/// A chat tool through the bridge with its own time limit and strict checking.
[[nodiscard]] tools::ToolOutcome call_tool(const tools::ToolBridge& bridge, std::string_view name,
                                           const boost::json::value& args);

/// How one POST of a turn ended: the reply to read, or the end of the turn (cancelled, or the service unreachable).
using Posted = tl::expected<Reply, TurnResult>;
/// Posts `body`, asking twice more (after 2 s, then 5 s) while `again` says the reply is worth waiting for. `who`
/// names the service in the log and the sentence; `secrets` are kept out of the log.
[[nodiscard]] Posted post_retrying(const KeyTurn& turn, const std::string& url, const Headers& headers,
                                   const boost::json::value& body, const CancelFlag& stop, const Wait& wait,
                                   std::string_view who, const std::vector<std::string>& secrets,
                                   const std::function<bool(const Reply&)>& again);
/// How the turn ends on a reply that is not 200: the key refused, the limit reached, or the status; none on 200.
[[nodiscard]] std::optional<TurnResult> status_end(const Reply& reply, std::string_view who,
                                                   const std::vector<std::string>& secrets);

}  // namespace kavro_ai::key_ais::detail
