/*
 * Talks to a relay on behalf of one device: poll announces the device and collects waiting
 * messages, and reply sends back the answer to one of them by its id. Both go through
 * LinkApi::send, which fetches a token, posts the JSON and sorts failures into Offline, SignedOut
 * or Status. Reading is lenient: a successful answer of an unexpected shape yields an empty result
 * rather than an error.
 */
#include "kavro_net/mcp_link.h"

#include <utility>

#include "kavro_core/json.h"

namespace kavro_net::mcp_link {

namespace json = kavro_core::json;

namespace {

// A missing key and a value that is not a string both read as empty, which polled_of relies on to
// drop messages without an id.
std::string link_text(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

LinkError token_failure(const kavro_net::account::AccountError& e) {
    // A server that took the request and stopped answering leaves the account signed in, as one out of reach does.
    const bool passing = e.code == "offline" || e.code == "stalled";
    return LinkError{passing ? LinkError::Kind::Offline : LinkError::Kind::SignedOut, 0};
}

}  // namespace

std::string_view default_base() { return KAVRO_MCP_RELAY_BASE; }

Value poll_body(std::string_view device_id, std::string_view name, bool start, const std::optional<Value>& tools) {
    json::Object device;
    device.emplace("id", device_id);
    device.emplace("name", name);
    json::Object o;
    o.emplace("device", std::move(device));
    o.emplace("start", start);
    // With no tools given the key is left out altogether, not sent as null.
    if (tools) o.emplace("tools", *tools);
    return Value(std::move(o));
}

// Anything malformed is skipped on its own, so one bad element does not lose the rest of the list.
// A reply that is not an object, such as the null send returns for an unreadable body, gives a
// default Polled.
Polled polled_of(const Value& reply) {
    Polled out;
    const auto* o = reply.if_object();
    if (!o) return out;
    if (const auto* list = o->if_contains("messages"); list && list->is_array()) {
        for (const auto& element : list->get_array()) {
            const auto* m = element.if_object();
            if (!m) continue;
            LinkMessage message{link_text(*m, "id"), link_text(*m, "session"), link_text(*m, "client"),
                                link_text(*m, "line")};
            if (message.id.empty()) continue;
            out.messages.push_back(std::move(message));
        }
    }
    if (const auto* active = o->if_contains("active"); active && active->is_bool()) out.active = active->get_bool();
    return out;
}

LinkApi::LinkApi(std::shared_ptr<kavro_net::http::Http> transport, std::string_view base, TokenSource token)
    : transport_(std::move(transport)), base_(base), token_(std::move(token)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

std::shared_ptr<LinkApi> LinkApi::of_account(std::shared_ptr<kavro_net::http::Http> transport, std::string_view base,
                                             std::shared_ptr<kavro_net::account::Account> account) {
    using Force = kavro_net::account::Account::Force;
    // The lambda shares ownership of the account, so the account lives at least as long as the
    // LinkApi that asks it for tokens.
    return std::make_shared<LinkApi>(std::move(transport), base, [account = std::move(account)](bool force) {
        return account->access_token(force ? Force::Yes : Force::No);
    });
}

// Makes at most two attempts. The first uses the token at hand; a 401 asks the source for a forced
// new one and sends the same request again, and a second 401 means SignedOut. Other statuses
// outside 200 to 299 are returned at once with their number, so a 500 is not retried.
LinkResult<Value> LinkApi::send(std::string_view method, std::string_view path, const std::optional<Value>& body,
                                std::stop_token stop) const {
    auto token = token_(false);
    if (!token) return tl::make_unexpected(token_failure(token.error()));
    std::optional<kavro_net::http::HttpBody> bytes;
    if (body) bytes = kavro_net::http::HttpBody{json::to_text(*body), "application/json"};
    for (int attempt = 0; attempt < 2; ++attempt) {
        kavro_net::http::HttpRequest request{
            .url = base_ + std::string(path),
            .headers = {{"authorization", "Bearer " + *token}, {"accept", "application/json"}},
            .body = bytes,
            .method = std::string(method),
        };
        auto reply = transport_->send(std::move(request), stop);
        if (!reply) return tl::make_unexpected(LinkError{LinkError::Kind::Offline, 0});
        if (reply->status >= 200 && reply->status <= 299) {
            // The relay hands over one request of an outside app at a time, a tool call's arguments at most.
            auto parsed = json::parse(reply->body, json::Bounds{4 << 20, 0});
            // A success status whose body does not parse, or exceeds the bounds, still counts as
            // success and yields null: by then the relay has accepted the request.
            return parsed ? std::move(*parsed) : Value(nullptr);
        }
        if (reply->status != 401) return tl::make_unexpected(LinkError{LinkError::Kind::Status, reply->status});
        if (attempt == 1) break;
        token = token_(true);
        if (!token) return tl::make_unexpected(token_failure(token.error()));
    }
    return tl::make_unexpected(LinkError{LinkError::Kind::SignedOut, 0});
}

LinkResult<Polled> LinkApi::poll(std::string_view device_id, std::string_view name, bool start,
                                 const std::optional<Value>& tools, std::stop_token stop) const {
    auto reply = send("POST", "/v1/mcp/link/poll", poll_body(device_id, name, start, tools), std::move(stop));
    if (!reply) return tl::make_unexpected(reply.error());
    return polled_of(*reply);
}

// Only the success of the request matters here; whatever the relay writes in its answer is
// dropped.
LinkResult<void> LinkApi::reply(std::string_view id, const Value& message, std::stop_token stop) const {
    json::Object o;
    o.emplace("id", id);
    o.emplace("msg", message);
    auto answer = send("POST", "/v1/mcp/link/reply", Value(std::move(o)), std::move(stop));
    if (!answer) return tl::make_unexpected(answer.error());
    return {};
}

}  // namespace kavro_net::mcp_link
