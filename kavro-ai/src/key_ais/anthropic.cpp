/*
 * Runs one turn against Anthropic's messages endpoint as a loop: post the conversation, pass the
 * answer's text to the sink, run the tools it asks for, append both sides and post again. The
 * conversation lives in a local messages array that is sent whole each time. The loop ends when an
 * answer asks for no tool, on an error, on cancellation, or at the exchange limit.
 */
#include <fmt/format.h>

#include "kavro_ai/jstext.h"
#include "kavro_ai/key_ais.h"
#include "kavro_ai/log.h"
#include "key_ais/detail.h"

namespace kavro_ai::key_ais {

namespace json = boost::json;

namespace {

constexpr std::size_t ANTHROPIC_MAX_EXCHANGES = 60;

json::object anthropic_body(const KeyTurn& turn, const json::array& messages) {
    json::object body;
    body["model"] = turn.model;
    body["max_tokens"] = 8192;
    body["system"] = turn.system;
    body["tools"] = anthropic_tools();
    body["messages"] = messages;
    return body;
}

// Runs each tool use and gives the results as the next user message; false when the turn was cancelled.
bool anthropic_answer_uses(const std::vector<const json::value*>& uses, const tools::ToolBridge& bridge,
                           const CancelFlag& stop, json::array& messages) {
    json::array results;
    for (const json::value* use : uses) {
        const json::object& block = use->get_object();
        const std::string_view name = detail::string_at(*use, "name");
        const json::value* input = block.if_contains("input");
        // A missing input is handed on as JSON null.
        const tools::ToolOutcome outcome = detail::call_tool(bridge, name, input != nullptr ? *input : nullptr);
        // Checked after each tool, so a cancelled turn starts no further one; the results gathered
        // so far are dropped and messages gets no user entry.
        if (cancelled(stop)) return false;
        json::object result;
        result["type"] = "tool_result";
        const json::value* id = block.if_contains("id");
        // The id is echoed unchanged, since it ties the result to its request.
        result["tool_use_id"] = id != nullptr ? *id : nullptr;
        result["content"] = jstext::stringify(outcome.data);
        if (!outcome.ok) result["is_error"] = true;
        results.push_back(std::move(result));
    }
    // All results of one answer go into a single user message, in the order of the uses.
    messages.push_back(json::object{{"role", "user"}, {"content", std::move(results)}});
    return true;
}

}  // namespace

TurnResult anthropic_turn(const KeyTurn& turn, const tools::ToolBridge& bridge, const CancelFlag& stop, Sink& sink,
                          const Wait& wait) {
    const std::string key = detail::trimmed_key(turn.key);
    if (key.empty())
        return tl::make_unexpected(Error{ErrorCode::NoKey, "Add an Anthropic API key in Settings → AI & keys."});
    const std::vector<std::string> secrets{key};
    const std::string url = turn.hosts.anthropic + "/v1/messages";
    const Headers headers{{"x-api-key", key}, {"anthropic-version", "2023-06-01"}};
    // Only 5xx is worth asking again: 503 or 529 is retried, while 429 goes straight to
    // status_end.
    const auto again = [](const Reply& reply) { return reply.status >= 500 && reply.status <= 599; };

    json::array messages;
    messages.push_back(json::object{{"role", "user"}, {"content", turn.prompt}});
    for (std::size_t exchanges = 0;;) {
        const detail::Posted reply = detail::post_retrying(turn, url, headers, anthropic_body(turn, messages), stop,
                                                           wait, "Anthropic", secrets, again);
        if (!reply) return reply.error();
        if (auto end = detail::status_end(*reply, "Anthropic", secrets)) return *end;
        // A message always has its list of content blocks: anything else (cut short, a web page, `{}`) is no answer.
        const json::value answer = detail::read_json(reply->body);
        const json::array* content = detail::array_at(answer, "content");
        if (content == nullptr) {
            log::line(fmt::format("Anthropic: an answer that is not a message: {}", jstext::slice(reply->body, 300)),
                      secrets);
            return tl::make_unexpected(Error{ErrorCode::Unreadable, "Anthropic's answer couldn't be read."});
        }
        // Text goes out before the stop reason is looked at, so a refused or cut-off answer may
        // already have shown some.
        for (const auto& block : *content)
            if (detail::string_at(block, "type") == "text" && block.get_object().contains("text") &&
                block.get_object().at("text").is_string())
                sink.text(block.get_object().at("text").get_string());
        const std::string_view stop_reason = detail::string_at(answer, "stop_reason");
        if (stop_reason == "refusal")
            return tl::make_unexpected(Error{ErrorCode::Declined, "Claude declined to answer this."});
        // These pointers reach into answer, which lives until the end of this pass; the assistant
        // message below takes a copy, so they stay valid.
        std::vector<const json::value*> uses;
        for (const auto& block : *content)
            if (detail::string_at(block, "type") == "tool_use") uses.push_back(&block);
        if (uses.empty()) return claude::Done{};
        // Checked only when tools were asked for: the last use may have incomplete input, so none
        // is run. Text cut off by the limit still counts as done.
        if (stop_reason == "max_tokens")
            return tl::make_unexpected(
                Error{ErrorCode::Unreadable, "Claude's answer was cut off before it finished a tool call."});

        // Has to precede the results, which refer to the tool use ids in this message.
        messages.push_back(json::object{{"role", "assistant"}, {"content", *content}});
        if (!anthropic_answer_uses(uses, bridge, stop, messages)) return claude::Cancelled{};
        // The 60th exchange still runs its tools, but their results are never sent.
        if (++exchanges == ANTHROPIC_MAX_EXCHANGES) return claude::CutShort{};
    }
}

}  // namespace kavro_ai::key_ais
