#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "kavro_core/json.h"
#include "kavro_core/project_file.h"
#include "kavro_net/account.h"
#include "kavro_os/fs.h"

#ifndef KAVRO_ACCOUNT_BASE
#define KAVRO_ACCOUNT_BASE "https://api.kavro.app"
#endif

namespace kavro_net::account {

namespace json = kavro_core::json;
using kavro_net::http::HttpBody;
using kavro_net::http::HttpRequest;

std::string_view default_base() { return KAVRO_ACCOUNT_BASE; }

std::uint64_t system_clock_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// ---- Device id --------------------------------------------------------------------------------------------------

namespace {

constexpr std::size_t DEVICE_ID_CHARS = 24;
// device.json holds one short member; anything much larger is not ours.
constexpr std::uint64_t MAX_DEVICE_FILE_BYTES = 4096;

bool is_id_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::optional<std::string> kept_device_id(const std::filesystem::path& file) {
    auto bytes = kavro_os::read_all(file, MAX_DEVICE_FILE_BYTES);
    if (!bytes) return std::nullopt;
    auto parsed = json::parse(*bytes, json::Bounds{MAX_DEVICE_FILE_BYTES, 0});
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto id = json::str_of(parsed->get_object(), "id");
    if (!id || id->size() != DEVICE_ID_CHARS || !std::all_of(id->begin(), id->end(), is_id_char)) {
        return std::nullopt;
    }
    return std::string(*id);
}

// 18 random bytes in the URL-safe base64 alphabet: exactly 24 characters, no padding.
std::string new_device_id() {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::array<unsigned char, 18> raw{};
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
        // The entropy source failing is unheard of; a fixed id would merge devices, so fall back to the clock.
        const auto t = std::chrono::steady_clock::now().time_since_epoch().count() ^ system_clock_ms();
        for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(t >> ((i % 8) * 8));
    }
    std::string out;
    for (std::size_t i = 0; i < raw.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{raw[i]} << 16) | (std::uint32_t{raw[i + 1]} << 8) | raw[i + 2];
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += ALPHABET[(v >> 6) & 63];
        out += ALPHABET[v & 63];
    }
    return out;
}

}  // namespace

std::string device_id(const std::filesystem::path& data_folder) {
    const auto file = data_folder / DEVICE_FILE;
    if (auto kept = kept_device_id(file)) return *kept;
    auto id = new_device_id();
    json::Object o;
    o.emplace("id", id);
    // A folder or file that cannot be written only costs the id's permanence.
    (void)kavro_os::atomic_write(file, json::to_text(Value(std::move(o))));
    return id;
}

// ---- The request ------------------------------------------------------------------------------------------------

Account::Account(AccountOptions options)
    : base_(std::move(options.base)),
      user_agent_(std::move(options.user_agent)),
      device_(std::move(options.device)),
      app_(std::move(options.app)),
      transport_(std::move(options.transport)),
      store_(std::move(options.store)),
      clock_(options.clock ? std::move(options.clock) : Clock(system_clock_ms)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

namespace {

// The bounds of each kind of answer of `bytes` bytes; a larger answer is not one of its kind, and is not read. A
// list's tree is mostly strings of a few members each, some four times its text; a project is read as a project
// file is, its tree held to a multiple of its own size.
json::Bounds bounds_of(ReplyAs as, std::size_t bytes) {
    switch (as) {
        case ReplyAs::Listing:
            return {32u << 20, 128u << 20};
        case ReplyAs::Document: {
            auto bounds = kavro_core::project_file::bounds_of(bytes);
            bounds.max_bytes = std::min<std::size_t>(bounds.max_bytes, kavro_net::http::SEND_LIMIT);
            return bounds;
        }
        default:
            return {1u << 20, 0};
    }
}

// No answer came: the server took the request and then stopped sending ("stalled"), or it was never reached.
AccountError no_answer(const kavro_net::http::Unreachable& why) {
    return why.stalled ? err("stalled", STALLED_TEXT) : err("offline", OFFLINE_TEXT);
}

AccountResult<Reply> reply_of(const kavro_net::http::HttpReply& reply, ReplyAs as) {
    const auto status = reply.status;
    if (status >= 300 && status <= 399) return tl::make_unexpected(err("offline", OFFLINE_TEXT));
    if (status == 204) return Reply(Value(nullptr));
    const bool ok = status >= 200 && status <= 299;
    if (as == ReplyAs::Bytes && ok) return Reply(Bytes{reply.body, reply.content_type});
    // Too large or not JSON alike: an answer of no shape, which every caller tells as not understood.
    auto parsed = json::parse(reply.body, bounds_of(as, reply.body.size()));
    Value value = parsed ? std::move(*parsed) : Value(nullptr);
    if (ok) return Reply(std::move(value));
    if (status < 500 && status >= 200) {
        if (const auto* o = value.if_object()) {
            const auto e = o->find("error");
            if (e != o->end() && e->value().is_object()) {
                const auto& eo = e->value().get_object();
                if (const auto code = json::str_of(eo, "code")) {
                    const auto message = json::str_of(eo, "message");
                    return tl::make_unexpected(err(*code, message ? *message : *code));
                }
            }
        }
    }
    return tl::make_unexpected(err("server_error", SERVER_ERROR_TEXT));
}

}  // namespace

AccountResult<Reply> Account::request(std::string_view method, std::string_view path, Body body,
                                      const std::optional<std::string>& token, ReplyAs as) const {
    HttpRequest req;
    req.method = std::string(method);
    req.url = base_ + std::string(path);
    auto& h = req.headers;
    h.emplace_back("accept", as == ReplyAs::Bytes ? "*/*" : "application/json");
    if (user_agent_) h.emplace_back("user-agent", *user_agent_);
    if (device_) h.emplace_back("x-kavro-device", *device_);
    if (app_) h.emplace_back("x-kavro-app", *app_);
    if (beta_.load()) h.emplace_back("x-kavro-channel", "beta");
    if (token) h.emplace_back("authorization", "Bearer " + *token);
    if (auto* value = std::get_if<Value>(&body)) {
        h.emplace_back("content-type", "application/json");
        req.body = HttpBody{json::to_text(*value), "application/json"};
    } else if (auto* bytes = std::get_if<Bytes>(&body)) {
        h.emplace_back("content-type", bytes->content_type);
        req.body = HttpBody{std::move(bytes->bytes), bytes->content_type};
    } else if (auto* streamed = std::get_if<Streamed>(&body); streamed != nullptr && streamed->body) {
        h.emplace_back("content-type", streamed->body->content_type);
        auto reply = transport_->send_stream(std::move(req), *streamed->body);
        if (!reply) return tl::make_unexpected(no_answer(reply.error()));
        return reply_of(*reply, as);
    } else if (method != "GET" && method != "HEAD") {
        // A bodiless POST still says its length is 0: without it a server waits for a body until its time-out.
        // An empty type sends no content-type header at all.
        req.body = HttpBody{};
    }
    auto reply = transport_->send(std::move(req));
    if (!reply) return tl::make_unexpected(no_answer(reply.error()));
    return reply_of(*reply, as);
}

// ---- Tokens -----------------------------------------------------------------------------------------------------

AccountResult<std::string> Account::access_token(Force force) {
    const auto held = hold_session();
    const auto stored = load();
    if (!stored) return tl::make_unexpected(err("unauthorized", SIGN_IN_FIRST_TEXT));
    if (stored->mfa_pending) return tl::make_unexpected(err("mfa_required", MFA_FIRST_TEXT));
    const double left = stored->expires_at - static_cast<double>(now_ms()) / 1000.0;
    // A NaN comparison is false, so an expiry the clock cannot compare keeps the token.
    if (force == Force::No && !(left < 300.0)) return stored->access_token;
    auto renewed = refreshed(*stored);
    if (!renewed) return tl::make_unexpected(renewed.error());
    return renewed->access_token;
}

AccountResult<Stored> Account::refreshed(const Stored& stored) {
    json::Object body;
    body.emplace("refreshToken", stored.refresh_token);
    auto reply = request("POST", "/v1/auth/refresh", Value(std::move(body)), std::nullopt);
    if (!reply) return tl::make_unexpected(reply.error());
    auto session = session_of(json_of(*reply));
    if (!session) return tl::make_unexpected(session.error());
    Stored next{std::move(session->access_token),
                std::move(session->refresh_token),
                session->expires_at,
                std::move(session->user),
                now_ms(),
                stored.recovery,
                stored.mfa_pending};
    if (auto saved = save(next); !saved) return tl::make_unexpected(saved.error());
    return next;
}

AccountResult<Reply> Account::call(std::string_view method, std::string_view path, Body body, ReplyAs as) {
    auto token = access_token(Force::No);
    if (!token) return tl::make_unexpected(token.error());
    auto first = request(method, path, body, *token, as);
    if (first || first.error().code != "unauthorized") return first;
    auto renewed = access_token(Force::Yes);
    if (!renewed) return tl::make_unexpected(renewed.error());
    return request(method, path, std::move(body), *renewed, as);
}

}  // namespace kavro_net::account
