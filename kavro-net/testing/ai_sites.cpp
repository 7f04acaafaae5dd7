#include "kavro_net_testing/ai_sites.h"

#include <boost/json.hpp>

namespace kavro_net::testing {

namespace bj = boost::json;

namespace {

// One server-sent event of a streamed answer.
std::string event(const bj::array& parts) {
    const bj::object candidate{{"content", bj::object{{"role", "model"}, {"parts", parts}}}, {"finishReason", "STOP"}};
    return "data: " + bj::serialize(bj::object{{"candidates", bj::array{candidate}}}) + "\r\n\r\n";
}

// Whether the request's last turn answers a tool call.
bool answers_a_call(const std::string& body) {
    boost::system::error_code ec;
    const bj::value v = bj::parse(body, ec);
    const auto* contents = !ec && v.is_object() ? v.get_object().if_contains("contents") : nullptr;
    if (contents == nullptr || !contents->is_array() || contents->get_array().empty()) return false;
    const auto& last = contents->get_array().back();
    const auto* parts = last.is_object() ? last.get_object().if_contains("parts") : nullptr;
    if (parts == nullptr || !parts->is_array()) return false;
    for (const auto& p : parts->get_array())
        if (p.is_object() && p.get_object().contains("functionResponse")) return true;
    return false;
}

bj::value parsed(const std::string& text) {
    boost::system::error_code ec;
    bj::value v = bj::parse(text, ec);
    return ec ? bj::value{} : v;
}

// The call's arguments as an object ({} when they are none).
bj::object call_arguments(const ScriptedTurn& turn) {
    bj::value v = parsed(turn.arguments);
    return v.is_object() ? std::move(v.get_object()) : bj::object{};
}

// Whether any item of the array under `key` of the request has a "type" of `type` (in its own "content" too).
bool carries(const std::string& body, std::string_view key, std::string_view type) {
    const bj::value v = parsed(body);
    const auto* items = v.is_object() ? v.get_object().if_contains(key) : nullptr;
    if (items == nullptr || !items->is_array()) return false;
    const auto typed = [&](const bj::value& item) {
        const auto* t = item.is_object() ? item.get_object().if_contains("type") : nullptr;
        return t != nullptr && t->is_string() && t->get_string() == type;
    };
    for (const auto& item : items->get_array()) {
        if (typed(item)) return true;
        const auto* content = item.is_object() ? item.get_object().if_contains("content") : nullptr;
        if (content == nullptr || !content->is_array()) continue;
        for (const auto& part : content->get_array())
            if (typed(part)) return true;
    }
    return false;
}

Answer object_answer(std::uint16_t status, const bj::object& body) {
    return Answer{status, "application/json", {}, bj::serialize(body)};
}

}  // namespace

Answer gemini_turn_answer(const Asked& asked, const ScriptedTurn& turn) {
    if (asked.header("x-goog-api-key").empty())
        return Answer{403, "application/json", {}, R"({"error":{"code":403,"message":"API key missing"}})"};
    Answer out{200, "text/event-stream", {}, {}};
    if (answers_a_call(asked.body)) {
        out.body = event(bj::array{bj::object{{"text", turn.after}}});
        return out;
    }
    boost::system::error_code ec;
    bj::value arguments = bj::parse(turn.arguments, ec);
    if (ec || !arguments.is_object()) arguments = bj::object{};
    const bj::object call{{"name", turn.tool}, {"args", std::move(arguments)}};
    out.body = event(bj::array{bj::object{{"text", turn.before}}, bj::object{{"functionCall", call}}});
    return out;
}

Answer anthropic_turn_answer(const Asked& asked, const ScriptedTurn& turn) {
    if (asked.header("x-api-key").empty())
        return object_answer(
            401, {{"type", "error"}, {"error", bj::object{{"type", "authentication_error"}, {"message", "no key"}}}});
    if (carries(asked.body, "messages", "tool_result"))
        return object_answer(200, {{"role", "assistant"},
                                   {"content", bj::array{bj::object{{"type", "text"}, {"text", turn.after}}}},
                                   {"stop_reason", "end_turn"}});
    const bj::object call{
        {"type", "tool_use"}, {"id", "toolu_1"}, {"name", turn.tool}, {"input", call_arguments(turn)}};
    return object_answer(200, {{"role", "assistant"},
                               {"content", bj::array{bj::object{{"type", "text"}, {"text", turn.before}}, call}},
                               {"stop_reason", "tool_use"}});
}

Answer openai_turn_answer(const Asked& asked, const ScriptedTurn& turn) {
    if (!asked.header("Authorization").starts_with("Bearer "))
        return object_answer(401, {{"error", bj::object{{"code", "invalid_api_key"}, {"message", "no key"}}}});
    const auto message = [](const std::string& text) {
        return bj::object{{"type", "message"},
                          {"role", "assistant"},
                          {"content", bj::array{bj::object{{"type", "output_text"}, {"text", text}}}}};
    };
    if (carries(asked.body, "input", "function_call_output"))
        return object_answer(200, {{"status", "completed"}, {"output", bj::array{message(turn.after)}}});
    const bj::object call{{"type", "function_call"},
                          {"call_id", "call_1"},
                          {"name", turn.tool},
                          {"arguments", bj::serialize(call_arguments(turn))}};
    return object_answer(200, {{"status", "completed"}, {"output", bj::array{message(turn.before), call}}});
}

Answer openai_models_answer(const Asked& asked) {
    if (!asked.header("Authorization").starts_with("Bearer "))
        return object_answer(401, {{"error", bj::object{{"code", "invalid_api_key"}}}});
    return object_answer(200, {{"data", bj::array{bj::object{{"id", "gpt-5"}, {"created", 5}}}}});
}

}  // namespace kavro_net::testing
