#include <fmt/format.h>

#include <boost/json/parse.hpp>
#include <condition_variable>
#include <mutex>

#include "kavro_ai/json.h"
#include "kavro_ai/jstext.h"
#include "kavro_ai/log.h"
#include "kavro_ai/oneshot.h"
#include "kavro_ai/redact.h"
#include "kavro_core/text.h"
#include "key_ais/detail.h"

namespace kavro_ai::oneshot {

namespace bj = boost::json;

namespace {

// A wait that a raised flag ends at once.
void cancellable_sleep(std::chrono::milliseconds d, const CancelFlag& cancel) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    const std::stop_token token = cancel ? cancel->token() : std::stop_token{};
    cv.wait_for(lock, token, d, [] { return false; });
}

const bj::value* member(const bj::value& v, std::string_view key) {
    return v.is_object() ? v.get_object().if_contains(key) : nullptr;
}

bool has_string(const bj::value& v, std::string_view key, std::string_view text) {
    const auto* m = member(v, key);
    return m != nullptr && m->is_string() && m->get_string() == text;
}

}  // namespace

KeyOneShot::KeyOneShot(kavro_net::http::Http& transport, std::string key, std::string model,
                       const key_ais::Hosts& hosts, bool openai)
    : transport_(&transport),
      key_(std::move(key)),
      model_(std::move(model)),
      hosts_(&hosts),
      openai_(openai),
      sleep_(&cancellable_sleep) {}

KeyOneShot KeyOneShot::openai(kavro_net::http::Http& transport, std::string key, std::string model,
                              const key_ais::Hosts& hosts) {
    return KeyOneShot(transport, std::move(key), std::move(model), hosts, true);
}

KeyOneShot KeyOneShot::anthropic(kavro_net::http::Http& transport, std::string key, std::string model,
                                 const key_ais::Hosts& hosts) {
    return KeyOneShot(transport, std::move(key), std::move(model), hosts, false);
}

std::optional<std::string> KeyOneShot::ready() const {
    if (!kavro_core::text::trim(key_).empty()) return std::nullopt;
    return fmt::format("Add an {} API key in Settings → AI & keys.", openai_ ? "OpenAI" : "Anthropic");
}

tl::expected<Answer, Fail> KeyOneShot::generate(const Request& request, const CancelFlag& cancel) {
    auto first = once(request, true, cancel);
    if (first) return std::move(*first);
    if (!first.error().second) return tl::make_unexpected(std::move(first.error().first));
    auto plain = once(request, false, cancel);
    if (plain) return std::move(*plain);
    return tl::make_unexpected(std::move(plain.error().first));
}

namespace {

using Failure = std::pair<Fail, bool>;

tl::unexpected<Failure> failure(FailKind kind, std::string message, bool plain_retry = false) {
    return tl::make_unexpected(Failure{Fail{kind, std::move(message)}, plain_retry});
}

// The request's body: a response with a strict JSON schema for OpenAI, a message with an output format for
// Anthropic; a plain ask carries the schema in its prompt instead.
bj::object request_body(const Request& request, bool structured, bool openai, const std::string& model) {
    const std::string prompt =
        structured
            ? request.prompt
            : fmt::format("{}\n\nReturn only a JSON value that matches this JSON Schema, with no other text:\n{}",
                          request.prompt, jstext::stringify(request.schema));
    bj::object body;
    body["model"] = model;
    if (openai) {
        if (!request.system.empty()) body["instructions"] = request.system;
        body["input"] = bj::array{
            bj::object{{"role", "user"}, {"content", bj::array{bj::object{{"type", "input_text"}, {"text", prompt}}}}}};
        if (structured) {
            bj::object format;
            format["type"] = "json_schema";
            format["name"] = "kavro_answer";
            format["strict"] = true;
            format["schema"] = json::convert(request.schema, true, false);
            body["text"] = bj::object{{"format", std::move(format)}};
        }
        body["store"] = false;
    } else {
        body["max_tokens"] = 16000;
        if (!request.system.empty()) body["system"] = request.system;
        body["messages"] = bj::array{
            bj::object{{"role", "user"}, {"content", bj::array{bj::object{{"type", "text"}, {"text", prompt}}}}}};
        if (structured) {
            bj::object format{{"type", "json_schema"}, {"schema", json::convert(request.schema, false, false)}};
            body["output_config"] = bj::object{{"format", std::move(format)}};
        }
    }
    return body;
}

// What an error status means; a 400 is worth a plain ask without the output format.
tl::unexpected<Failure> status_failure(const std::string& service, std::uint16_t status, const bj::value& answer) {
    boost::system::error_code ec;
    const auto* m = answer.find_pointer("/error/message", ec);
    const std::string message =
        m != nullptr && m->is_string() ? jstext::slice(redact::redact_secrets(m->get_string()), 200) : "";
    if (status == 400)
        return failure(
            FailKind::Failed,
            fmt::format("{} refused the request (400){}.", service, message.empty() ? std::string() : ": " + message),
            true);
    if (status == 401 || status == 403)
        return failure(FailKind::SignIn, fmt::format("The {} API key was rejected.", service));
    if (status == 429)
        return failure(FailKind::Limit,
                       fmt::format("{}'s rate limit for your API key is reached — try again in a minute.", service));
    return failure(FailKind::Failed, fmt::format("{} returned HTTP {}.", service, status));
}

// Calls `each` with every content part of every message item of a response.
template <class Each>
void each_message_part(const bj::value& answer, Each each) {
    const auto* output = member(answer, "output");
    if (output == nullptr || !output->is_array()) return;
    for (const auto& item : output->get_array()) {
        if (!has_string(item, "type", "message")) continue;
        const auto* content = member(item, "content");
        if (content == nullptr || !content->is_array()) continue;
        for (const auto& part : content->get_array()) each(part);
    }
}

// The text of a response, or why it is none: a refusal anywhere, or a failed response.
tl::expected<std::string, Failure> openai_text(const bj::value& answer) {
    bool refused = false;
    each_message_part(answer, [&](const bj::value& part) { refused = refused || has_string(part, "type", "refusal"); });
    if (refused) return failure(FailKind::Declined, "OpenAI declined to answer this.");
    if (has_string(answer, "status", "failed"))
        return failure(FailKind::Failed, "OpenAI could not answer this request.");
    std::string text;
    each_message_part(answer, [&](const bj::value& part) {
        const auto* t = member(part, "text");
        if (has_string(part, "type", "output_text") && t != nullptr && t->is_string()) text += t->get_string();
    });
    return text;
}

// The text of a message, or the refusal it ends with.
tl::expected<std::string, Failure> anthropic_text(const bj::value& answer) {
    std::string text;
    const auto* content = member(answer, "content");
    if (content != nullptr && content->is_array())
        for (const auto& block : content->get_array()) {
            const auto* t = member(block, "text");
            if (has_string(block, "type", "text") && t != nullptr && t->is_string()) text += t->get_string();
        }
    if (has_string(answer, "stop_reason", "refusal"))
        return failure(FailKind::Declined, "Claude declined to answer this.");
    return text;
}

}  // namespace

tl::expected<Answer, std::pair<Fail, bool>> KeyOneShot::once(const Request& request, bool structured,
                                                             const CancelFlag& cancel) {
    const std::string service = openai_ ? "OpenAI" : "Anthropic";
    // Trimmed like the chat turns' keys: a pasted line break would make the header unsendable.
    const std::string key(kavro_core::text::trim(key_));
    const key_ais::Headers headers = openai_
                                         ? key_ais::Headers{{"Authorization", fmt::format("Bearer {}", key)}}
                                         : key_ais::Headers{{"x-api-key", key}, {"anthropic-version", "2023-06-01"}};
    const std::string url = openai_ ? hosts_->openai + "/responses" : hosts_->anthropic + "/v1/messages";
    if (cancelled(cancel)) return failure(FailKind::Cancelled, "The request was cancelled.");
    const bj::object body = request_body(request, structured, openai_, model_);

    key_ais::Reply reply;
    bj::value answer;
    for (int retries = 0;;) {
        const auto got = key_ais::post(*transport_, url, headers, body, cancel);
        if (!got) {
            if (cancelled(cancel)) return failure(FailKind::Cancelled, "The request was cancelled.");
            return failure(FailKind::NoConnection, fmt::format("Could not reach {}.", service));
        }
        reply = *got;
        answer = key_ais::detail::read_json(reply.body);
        if (reply.status <= 299 || !((reply.status == 429 || reply.status >= 500) && retries < 2)) break;
        ++retries;
        log::line(fmt::format("{} one-shot: status {}, asking again", service, reply.status), {key});
        sleep_(std::chrono::seconds(2 * retries), cancel);
        if (cancelled(cancel)) return failure(FailKind::Cancelled, "The request was cancelled.");
    }
    if (reply.status > 299) return status_failure(service, reply.status, answer);

    // A response has its list of output items, a message its content blocks: anything else is no answer.
    if (const auto* items = member(answer, openai_ ? "output" : "content"); items == nullptr || !items->is_array())
        return failure(FailKind::Failed, fmt::format("{}'s answer couldn't be read.", service));
    auto text = openai_ ? openai_text(answer) : anthropic_text(answer);
    if (!text) return tl::make_unexpected(std::move(text.error()));

    Answer out;
    if (structured) {
        boost::system::error_code ec;
        bj::value v = bj::parse(kavro_core::text::trim(*text), ec);
        if (!ec) out.value = openai_ ? json::prune_nulls(v, request.schema) : std::move(v);
    } else {
        out.value = json::extract_first_json(*text, json::top_kind(request.schema));
    }
    const auto* model = member(answer, "model");
    out.model = model != nullptr && model->is_string() && !model->get_string().empty()
                    ? std::string(model->get_string())
                    : model_;
    out.text = std::move(*text);
    return out;
}

}  // namespace kavro_ai::oneshot
