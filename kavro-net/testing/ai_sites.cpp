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

}  // namespace

Answer gemini_turn_answer(const Asked& asked, const GeminiTurn& turn) {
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

}  // namespace kavro_net::testing
