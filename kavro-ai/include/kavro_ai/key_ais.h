#pragma once
// Chat turns with the owner's own API key: Anthropic, OpenAI and Gemini. What the three share: the turn's inputs,
// its sink, the requests over the HTTP transport, the chat tools as each API declares them, and the model lists
// and model choice of a key.

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

#include "kavro_ai/cancel.h"
#include "kavro_ai/claude.h"
#include "kavro_ai/error.h"
#include "kavro_ai/tools/bridge.h"
#include "kavro_net/http.h"

namespace kavro_ai::key_ais {

/// Where each API is reached; the defaults are the services' own hosts. Tests point them at a loopback server.
struct Hosts {
    std::string anthropic = "https://api.anthropic.com";
    std::string openai = "https://api.openai.com/v1";
    std::string gemini = "https://generativelanguage.googleapis.com/v1beta/models";
    bool operator==(const Hosts&) const = default;

    /// The services' hosts, each replaced by the https address in KAVRO_ANTHROPIC_API, KAVRO_OPENAI_API or
    /// KAVRO_GEMINI_API when one is set (a stand-in service on this computer); any other value is ignored.
    [[nodiscard]] static Hosts from_env();
};

/// The inputs of one API-key chat turn, borrowed for the turn's length.
struct KeyTurn {
    /// The transport (the chat agent gives one with a 300 s time-out per request).
    kavro_net::http::Http& transport;
    /// The owner's key as handed over; trimmed before use, never logged, never put in a URL.
    std::string_view key;
    /// The owner's message, already wrapped with the project's facts and history.
    std::string_view prompt;
    std::string_view system;
    /// The chosen model; the OpenAI turn picks the key's newest text model when it is empty.
    std::string_view model;
    /// The application's display name ("Kavro AI"), named in the Gemini model-switch notice.
    std::string_view app;
    /// Where the APIs are reached.
    const Hosts& hosts;
};

/// The receiver of a turn's answer; both calls come on the turn thread.
class Sink {
  public:
    virtual ~Sink() = default;
    /// A piece of the answer's text (UTF-8), in answer order, as soon as it has been read.
    virtual void text(std::string_view piece) = 0;
    /// The Gemini turn switched from `from` to `to` because the key cannot use `from`.
    virtual void model_changed(std::string_view /*from*/, std::string_view /*to*/) {}
};

/// Returns when `duration` has passed, or earlier once the stop flag is set.
using Wait = std::function<void(std::chrono::milliseconds duration)>;

/// How an API-key turn ended: `Done`, `Cancelled`, `CutShort` or `LimitReached` (without a reset time), or an error
/// whose sentence is shown to the owner unchanged.
using TurnResult = tl::expected<claude::Outcome, Error>;

/// Runs one turn against the Anthropic Messages API. Blocks its thread for the whole turn; starts no thread.
[[nodiscard]] TurnResult anthropic_turn(const KeyTurn& turn, const tools::ToolBridge& bridge, const CancelFlag& stop,
                                        Sink& sink, const Wait& wait);
/// Runs one turn against the OpenAI Responses API.
[[nodiscard]] TurnResult openai_turn(const KeyTurn& turn, const tools::ToolBridge& bridge, const CancelFlag& stop,
                                     Sink& sink, const Wait& wait);
/// Runs one turn against the Gemini API, its answers streamed as server-sent events.
[[nodiscard]] TurnResult gemini_turn(const KeyTurn& turn, const tools::ToolBridge& bridge, const CancelFlag& stop,
                                     Sink& sink, const Wait& wait);

// ---- Requests ---------------------------------------------------------------------------------------------------

/// A reply of any status: the status and the body as text (invalid UTF-8 replaced by U+FFFD).
struct Reply {
    std::uint16_t status = 0;
    std::string body;
    bool operator==(const Reply&) const = default;
};
using Headers = std::vector<std::pair<std::string, std::string>>;
using ReplyResult = tl::expected<Reply, kavro_net::http::Unreachable>;

/// One GET. `Unreachable` only when no HTTP reply came (or the stop flag ended the call).
[[nodiscard]] ReplyResult get(kavro_net::http::Http& transport, const std::string& url, const Headers& headers,
                              const CancelFlag& stop = {});
/// One POST of compact JSON ("application/json").
[[nodiscard]] ReplyResult post(kavro_net::http::Http& transport, const std::string& url, const Headers& headers,
                               const boost::json::value& body, const CancelFlag& stop = {});

// ---- Tool declarations ------------------------------------------------------------------------------------------

/// The 13 chat tools as {"name", "description", "input_schema"} objects.
[[nodiscard]] boost::json::array anthropic_tools();
/// The 13 chat tools as function tools with "strict": false.
[[nodiscard]] boost::json::array openai_tools();
/// One {"functionDeclarations": […]} object; tools without arguments get no "parameters".
[[nodiscard]] boost::json::array gemini_tools();
/// A deep copy without "additionalProperties" and "$schema" at any depth.
[[nodiscard]] boost::json::value strip(const boost::json::value& schema);

// ---- Small readers ----------------------------------------------------------------------------------------------

/// Each byte but ASCII letters, digits and "-._~" as "%XX".
[[nodiscard]] std::string url_encode(std::string_view text);
/// The JSON values of a server-sent-event stream's "data:" lines, in order; unreadable data is skipped.
[[nodiscard]] std::vector<boost::json::value> sse(std::string_view body);
/// Whether a Gemini error reply reports a used-up per-day quota.
[[nodiscard]] bool daily_quota(const boost::json::value& error);

// ---- Models -----------------------------------------------------------------------------------------------------

/// The Gemini models the key may use, in the API's order; empty when they cannot be listed.
[[nodiscard]] std::vector<std::string> gemini_models(kavro_net::http::Http& transport, std::string_view key,
                                                     const Hosts& hosts, const CancelFlag& stop = {});
/// The model that takes the place of `failed` among `models`: the family's alias, else its newest stable member.
[[nodiscard]] std::optional<std::string> replacement_model(const std::vector<std::string>& models,
                                                           std::string_view failed);
/// The newest general GPT model the OpenAI key lists.
[[nodiscard]] std::optional<std::string> openai_default_model(kavro_net::http::Http& transport, std::string_view key,
                                                              const Hosts& hosts, const CancelFlag& stop = {});
/// The version numbers of a Gemini model name: gemini-2.5-flash gives [2, 5], "gemini-flash-latest" gives [].
[[nodiscard]] std::vector<std::uint32_t> version_of(std::string_view model);

}  // namespace kavro_ai::key_ais
