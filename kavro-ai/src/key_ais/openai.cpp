/*
 * Runs one OpenAI turn as a loop of requests and tool calls. Each answer's text goes to the sink
 * first; if the answer also holds function calls, they are run through the bridge, and both the
 * answer's items and the call outputs join the input of the next request. The loop ends with an
 * answer without calls, an error, a cancellation or the limit on exchanges. The growing input
 * array is the only memory of the conversation between requests.
 */
#include <fmt/format.h>

#include "kavro_ai/jstext.h"
#include "kavro_ai/key_ais.h"
#include "kavro_ai/log.h"
#include "key_ais/detail.h"

namespace kavro_ai::key_ais {

namespace json = boost::json;

namespace {

constexpr std::size_t OPENAI_MAX_EXCHANGES = 60;

json::object openai_body(std::string_view model, const KeyTurn& turn, const json::array& input) {
    json::object body;
    body["model"] = model;
    body["instructions"] = turn.system;
    body["input"] = input;
    body["tools"] = openai_tools();
    // With storage off, the service has no earlier response to refer back to, so each request
    // carries the full input, and the reasoning items come back encrypted so that they can be sent
    // again.
    body["store"] = false;
    body["include"] = json::array{"reasoning.encrypted_content"};
    return body;
}

// The arguments of a function call, or none when they are not a JSON object.
std::optional<json::value> openai_arguments(const json::value& call) {
    // get_object needs an object here: the calls passed in were picked by their "type" string,
    // which only an object can have.
    const json::value* args = call.get_object().if_contains("arguments");
    // Missing, non-string or blank arguments count as a call without arguments, not as an error.
    if (args == nullptr || !args->is_string()) return json::object{};
    const std::string_view text = kavro_core::text::trim(args->get_string());
    if (text.empty()) return json::object{};
    json::value v = detail::read_json(text);
    if (!v.is_object()) return std::nullopt;
    return v;
}

// Worth asking again: a rate limit that is not the account's spent quota, or the service's own failure.
bool openai_again(const Reply& reply) {
    const json::value answer = detail::read_json(reply.body);
    const auto* code = detail::at(answer, "/error/code");
    // A 429 with this code won't clear after a few seconds, so it isn't retried; status_end then
    // turns it into LimitReached. A 429 without it is asked again.
    const bool no_quota = code != nullptr && code->is_string() && code->get_string() == "insufficient_quota";
    return (reply.status == 429 && !no_quota) || (reply.status >= 500 && reply.status <= 599);
}

// Streams the output text of the answer's messages; the error when a message is a refusal.
std::optional<TurnResult> openai_show_text(const json::array& output, Sink& sink) {
    for (const auto& item : output) {
        if (detail::string_at(item, "type") != "message") continue;
        const json::array* parts = detail::array_at(item, "content");
        if (parts == nullptr) continue;
        for (const auto& part : *parts) {
            const std::string_view type = detail::string_at(part, "type");
            // Text parts ahead of the refusal have already reached the sink by now and are not
            // taken back.
            if (type == "refusal")
                return tl::make_unexpected(Error{ErrorCode::Declined, "OpenAI declined to answer this."});
            if (type == "output_text") {
                const json::value* text = part.get_object().if_contains("text");
                if (text != nullptr && text->is_string()) sink.text(text->get_string());
            }
        }
    }
    return std::nullopt;
}

// Runs each function call and adds its output to the input; false when the turn was cancelled.
bool openai_answer_calls(const std::vector<const json::value*>& calls, const tools::ToolBridge& bridge,
                         const CancelFlag& stop, json::array& input) {
    for (const json::value* call : calls) {
        std::string text;
        if (const auto args = openai_arguments(*call)) {
            const tools::ToolOutcome outcome = detail::call_tool(bridge, detail::string_at(*call, "name"), *args);
            text = jstext::stringify(outcome.data);
        } else {
            // Bad arguments don't end the turn: the model gets this text as the call's output and
            // can correct itself in the next exchange.
            text = R"({"error":"The arguments were not valid JSON."})";
        }
        // Checked after each tool, so a cancellation during a call drops its output and keeps the
        // next call from starting.
        if (cancelled(stop)) return false;
        const json::value* id = call->get_object().if_contains("call_id");
        json::object out;
        out["type"] = "function_call_output";
        // The service pairs an output with its call by this id, so it is passed back unchanged.
        out["call_id"] = id != nullptr ? *id : nullptr;
        out["output"] = std::move(text);
        input.push_back(std::move(out));
    }
    return true;
}

}  // namespace

TurnResult openai_turn(const KeyTurn& turn, const tools::ToolBridge& bridge, const CancelFlag& stop, Sink& sink,
                       const Wait& wait) {
    const std::string key = detail::trimmed_key(turn.key);
    if (key.empty())
        return tl::make_unexpected(Error{ErrorCode::NoKey, "Add an OpenAI API key in Settings → AI & keys."});
    // Goes to each call that may log, so that the key is masked if a reply echoes it.
    const std::vector<std::string> secrets{key};
    std::string model(turn.model);
    if (model.empty()) {
        auto chosen = openai_default_model(turn.transport, key, turn.hosts, stop);
        if (!chosen) return tl::make_unexpected(Error{ErrorCode::NoModel, "Your OpenAI API key lists no text model."});
        model = std::move(*chosen);
    }
    const std::string url = turn.hosts.openai + "/responses";
    const Headers headers{{"Authorization", fmt::format("Bearer {}", key)}};

    json::array input;
    input.push_back(json::object{{"role", "user"}, {"content", turn.prompt}});
    for (std::size_t exchanges = 0;;) {
        const detail::Posted reply = detail::post_retrying(turn, url, headers, openai_body(model, turn, input), stop,
                                                           wait, "OpenAI", secrets, openai_again);
        if (!reply) return reply.error();
        if (auto end = detail::status_end(*reply, "OpenAI", secrets)) return *end;

        // A response always has its list of output items: anything else (cut short, a web page, `{}`) is no answer.
        const json::value answer = detail::read_json(reply->body);
        const json::array* output = detail::array_at(answer, "output");
        if (output == nullptr) {
            log::line(fmt::format("OpenAI: an answer that is not a response: {}", jstext::slice(reply->body, 300)),
                      secrets);
            return tl::make_unexpected(Error{ErrorCode::Unreadable, "OpenAI's answer couldn't be read."});
        }
        if (auto declined = openai_show_text(*output, sink)) return *declined;
        // These pointers reach into answer, which lives until the end of this pass; the items
        // pushed to input below are copies, so the pointers stay valid while the tools run.
        std::vector<const json::value*> calls;
        for (const auto& item : *output)
            if (detail::string_at(item, "type") == "function_call") calls.push_back(&item);
        if (calls.empty()) return claude::Done{};
        // Comes before any tool runs, because the arguments of a cut-off answer may be partial.
        if (detail::string_at(answer, "status") == "incomplete")
            return tl::make_unexpected(
                Error{ErrorCode::Unreadable, "OpenAI's answer was cut off before it finished a tool call."});

        // The calls, along with any reasoning items, must precede their outputs in the input; an
        // output without its call would be rejected.
        for (const auto& item : *output) input.push_back(item);
        if (!openai_answer_calls(calls, bridge, stop, input)) return claude::Cancelled{};
        // Counts rounds of tool calls, not retries: after the 60th round the turn ends as
        // CutShort, without sending those last outputs.
        if (++exchanges == OPENAI_MAX_EXCHANGES) return claude::CutShort{};
    }
}

}  // namespace kavro_ai::key_ais
