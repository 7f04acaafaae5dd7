#include <fmt/format.h>

#include "kavro_ai/jstext.h"
#include "kavro_ai/key_ais.h"
#include "kavro_ai/log.h"
#include "key_ais/detail.h"

namespace kavro_ai::key_ais {

namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t OPENAI_MAX_EXCHANGES = 60;

json::object openai_body(std::string_view model, const KeyTurn& turn, const json::array& input) {
    json::object body;
    body["model"] = model;
    body["instructions"] = turn.system;
    body["input"] = input;
    body["tools"] = openai_tools();
    body["store"] = false;
    body["include"] = json::array{"reasoning.encrypted_content"};
    return body;
}

// The arguments of a function call, or none when they are not a JSON object.
std::optional<json::value> openai_arguments(const json::value& call) {
    const json::value* args = call.get_object().if_contains("arguments");
    if (args == nullptr || !args->is_string()) return json::object{};
    const std::string_view text = kavro_core::text::trim(args->get_string());
    if (text.empty()) return json::object{};
    json::value v = detail::read_json(text);
    if (!v.is_object()) return std::nullopt;
    return v;
}

}  // namespace

TurnResult openai_turn(const KeyTurn& turn, const tools::ToolBridge& bridge, const CancelFlag& stop, Sink& sink,
                       const Wait& wait) {
    const std::string key = detail::trimmed_key(turn.key);
    if (key.empty())
        return tl::make_unexpected(Error{ErrorCode::NoKey, "Add an OpenAI API key in Settings → AI & keys."});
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
        Reply reply;
        json::value answer;
        for (int retries = 0;; ++retries) {
            if (retries == 0 && cancelled(stop)) return claude::Cancelled{};
            const auto got = post(turn.transport, url, headers, openai_body(model, turn, input), stop);
            if (!got) {
                if (cancelled(stop)) return claude::Cancelled{};
                log::line("OpenAI: no answer", secrets);
                return tl::make_unexpected(Error{ErrorCode::Unreachable, "Could not reach OpenAI."});
            }
            reply = *got;
            answer = detail::read_json(reply.body);
            const auto* code = detail::at(answer, "/error/code");
            const bool no_quota = code != nullptr && code->is_string() && code->get_string() == "insufficient_quota";
            const bool again = (reply.status == 429 && !no_quota) || (reply.status >= 500 && reply.status <= 599);
            if (again && retries < 2) {
                log::line(fmt::format("OpenAI: status {}, asking again", reply.status), secrets);
                wait(retries == 0 ? 2s : 5s);
                if (cancelled(stop)) return claude::Cancelled{};
                continue;
            }
            break;
        }
        if (reply.status == 401 || reply.status == 403)
            return tl::make_unexpected(Error{ErrorCode::KeyRefused, "OpenAI refused the API key."});
        if (reply.status == 429) return claude::LimitReached{};
        if (reply.status != 200) {
            log::line(fmt::format("OpenAI: status {}: {}", reply.status, jstext::slice(reply.body, 300)), secrets);
            return tl::make_unexpected(Error{ErrorCode::Status, fmt::format("OpenAI answered {}.", reply.status)});
        }

        // A response always has its list of output items: anything else (cut short, a web page, `{}`) is no answer.
        const json::array* output = detail::array_at(answer, "output");
        if (output == nullptr) {
            log::line(fmt::format("OpenAI: an answer that is not a response: {}", jstext::slice(reply.body, 300)),
                      secrets);
            return tl::make_unexpected(Error{ErrorCode::Unreadable, "OpenAI's answer couldn't be read."});
        }
        for (const auto& item : *output) {
            if (detail::string_at(item, "type") != "message") continue;
            const json::array* parts = detail::array_at(item, "content");
            if (parts == nullptr) continue;
            for (const auto& part : *parts) {
                const std::string_view type = detail::string_at(part, "type");
                if (type == "refusal")
                    return tl::make_unexpected(Error{ErrorCode::Declined, "OpenAI declined to answer this."});
                if (type == "output_text") {
                    const json::value* text = part.get_object().if_contains("text");
                    if (text != nullptr && text->is_string()) sink.text(text->get_string());
                }
            }
        }
        std::vector<const json::value*> calls;
        for (const auto& item : *output)
            if (detail::string_at(item, "type") == "function_call") calls.push_back(&item);
        if (calls.empty()) return claude::Done{};
        if (detail::string_at(answer, "status") == "incomplete")
            return tl::make_unexpected(
                Error{ErrorCode::Unreadable, "OpenAI's answer was cut off before it finished a tool call."});

        for (const auto& item : *output) input.push_back(item);
        for (const json::value* call : calls) {
            std::string text;
            if (const auto args = openai_arguments(*call)) {
                const tools::ToolOutcome outcome = detail::call_tool(bridge, detail::string_at(*call, "name"), *args);
                text = jstext::stringify(outcome.data);
            } else {
                text = R"({"error":"The arguments were not valid JSON."})";
            }
            if (cancelled(stop)) return claude::Cancelled{};
            const json::value* id = call->get_object().if_contains("call_id");
            json::object out;
            out["type"] = "function_call_output";
            out["call_id"] = id != nullptr ? *id : nullptr;
            out["output"] = std::move(text);
            input.push_back(std::move(out));
        }
        if (++exchanges == OPENAI_MAX_EXCHANGES) return claude::CutShort{};
    }
}

}  // namespace kavro_ai::key_ais
