/*
 * Carries the HTTP and JSON work that the services share. GET and POST both pass through one
 * collector, which gathers the streamed body up to a size limit; the retrying POST adds repeats
 * and logging on top and turns failures into finished turn results. The JSON readers answer null,
 * an empty view or a null pointer for input of the wrong shape, so callers can chain them without
 * checking each level. The tool lists are built from one shared table, in the form each service
 * expects.
 */
#include <fmt/format.h>
#include <boost/json/parse.hpp>

#include "kavro_ai/jstext.h"
#include "kavro_ai/key_ais.h"
#include "kavro_ai/log.h"
#include "kavro_ai/sse.h"
#include "kavro_ai/tools.h"
#include "kavro_core/json.h"
#include "kavro_core/utf8.h"
#include "key_ais/detail.h"

namespace kavro_ai::key_ais {

namespace json = boost::json;
using kavro_net::http::HttpBody;
using kavro_net::http::HttpReply;
using kavro_net::http::HttpRequest;
using kavro_net::http::StreamSink;
using kavro_net::http::Unreachable;

namespace detail {

// Without a flag the token is empty and can never ask for a stop.
std::stop_token token_of(const CancelFlag& stop) { return stop ? stop->token() : std::stop_token{}; }

ReplyResult collect(kavro_net::http::Http& transport, HttpRequest request, const CancelFlag& stop) {
    Reply reply;
    std::string bytes;
    bool too_big = false;
    const StreamSink sink{.head =
                              [&](const HttpReply& head) {
                                  reply.status = head.status;
                                  return true;
                              },
                          .chunk =
                              [&](std::string_view piece) {
                                  // Tested before appending, so bytes never grows beyond
                                  // ANSWER_BYTES; a body of exactly that size still passes.
                                  // Returning false stops the transfer.
                                  if (bytes.size() + piece.size() > ANSWER_BYTES) {
                                      too_big = true;
                                      return false;
                                  }
                                  bytes.append(piece);
                                  return !cancelled(stop);
                              }};
    auto done = transport.stream(std::move(request), sink, token_of(stop));
    // Has to come before the check of done, since stopping the transfer on purpose may look like a
    // failed one. The reply keeps the status from the head and an empty body, so openai_turn
    // reports a 200 as unreadable, not as unreachable. A cancellation takes precedence.
    if (too_big && !cancelled(stop)) return reply;
    if (!done) return tl::make_unexpected(Unreachable{});
    reply.status = done->status;
    // Converted only once the body is whole: a piece may end in the middle of a multi-byte
    // character, and converting it alone would damage that character.
    reply.body = kavro_core::utf8::lossy(bytes);
    return reply;
}

HttpRequest post_request(const std::string& url, const Headers& headers, const json::value& body) {
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = headers;
    request.body = HttpBody{jstext::stringify(body), "application/json"};
    return request;
}

std::string trimmed_key(std::string_view key) { return std::string(kavro_core::text::trim(key)); }

json::value read_json(std::string_view text) {
    auto v = kavro_core::json::parse(text, kavro_core::json::Bounds{ANSWER_BYTES, 0});
    // Text that doesn't parse becomes JSON null, in which string_at and array_at find nothing, so
    // callers need no separate error path.
    if (!v) return nullptr;
    return std::move(*v);
}

const json::value* at(const json::value& v, std::string_view pointer) {
    boost::system::error_code ec;
    // The error code overload reports a missing path as a null pointer instead of throwing.
    return v.find_pointer(pointer, ec);
}

// The view borrows from v, which must outlive it. A missing key, a non-string and an empty string
// all look the same to the caller.
std::string_view string_at(const json::value& v, std::string_view key) {
    if (!v.is_object()) return {};
    const auto* s = v.get_object().if_contains(key);
    return s != nullptr && s->is_string() ? std::string_view(s->get_string()) : std::string_view{};
}

const json::array* array_at(const json::value& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    const auto* a = v.get_object().if_contains(key);
    return a != nullptr && a->is_array() ? &a->get_array() : nullptr;
}

tools::ToolOutcome call_tool(const tools::ToolBridge& bridge, std::string_view name, const json::value& args) {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(tools::tool_timeout(name));
    return bridge.call_checked(name, args, limit);
}

// Sends at most three requests, with waits of 2 s and 5 s between them. The error side holds a
// finished TurnResult that the caller can return as it is. A reply of any status counts as success
// here, even a third one that again would still repeat; status_end judges it afterwards.
Posted post_retrying(const KeyTurn& turn, const std::string& url, const Headers& headers, const json::value& body,
                     const CancelFlag& stop, const Wait& wait, std::string_view who,
                     const std::vector<std::string>& secrets, const std::function<bool(const Reply&)>& again) {
    using namespace std::chrono_literals;
    for (int retries = 0;; ++retries) {
        if (retries == 0 && cancelled(stop)) return tl::make_unexpected(TurnResult(claude::Cancelled{}));
        const auto got = post(turn.transport, url, headers, body, stop);
        if (!got) {
            // A cancelled transfer also arrives without a reply, so this check keeps it from being
            // logged and reported as unreachable.
            if (cancelled(stop)) return tl::make_unexpected(TurnResult(claude::Cancelled{}));
            log::line(fmt::format("{}: no answer", who), secrets);
            return tl::make_unexpected(TurnResult(
                tl::make_unexpected(Error{ErrorCode::Unreachable, fmt::format("Could not reach {}.", who)})));
        }
        if (again(*got) && retries < 2) {
            log::line(fmt::format("{}: status {}, asking again", who, got->status), secrets);
            wait(retries == 0 ? 2s : 5s);
            // The stop may have come during the wait; without this check another request would
            // still go out.
            if (cancelled(stop)) return tl::make_unexpected(TurnResult(claude::Cancelled{}));
            continue;
        }
        return *got;
    }
}

// Gives nothing only for status 200, which means the body can be read; even 201 ends the turn with
// an error. 429 is taken out first because it is a limit, not a failure.
std::optional<TurnResult> status_end(const Reply& reply, std::string_view who,
                                     const std::vector<std::string>& secrets) {
    if (reply.status == 401 || reply.status == 403)
        return tl::make_unexpected(Error{ErrorCode::KeyRefused, fmt::format("{} refused the API key.", who)});
    if (reply.status == 429) return claude::LimitReached{};
    if (reply.status != 200) {
        log::line(fmt::format("{}: status {}: {}", who, reply.status, jstext::slice(reply.body, 300)), secrets);
        return tl::make_unexpected(Error{ErrorCode::Status, fmt::format("{} answered {}.", who, reply.status)});
    }
    return std::nullopt;
}

}  // namespace detail

ReplyResult get(kavro_net::http::Http& transport, const std::string& url, const Headers& headers,
                const CancelFlag& stop) {
    HttpRequest request;
    request.url = url;
    request.method = "GET";
    request.headers = headers;
    return detail::collect(transport, std::move(request), stop);
}

ReplyResult post(kavro_net::http::Http& transport, const std::string& url, const Headers& headers,
                 const json::value& body, const CancelFlag& stop) {
    return detail::collect(transport, detail::post_request(url, headers, body), stop);
}

namespace {

const json::value& field(const json::value& entry, std::string_view key) {
    // Static, so the returned reference stays valid after the call. A missing key thus reads as
    // JSON null, and lookups can be nested, as gemini_tools does with schema and properties.
    static const json::value null;
    if (!entry.is_object()) return null;
    const auto* v = entry.get_object().if_contains(key);
    return v != nullptr ? *v : null;
}

}  // namespace

json::array anthropic_tools() {
    json::array out;
    for (const auto& entry : *tools::SPECS) {
        json::object o;
        o["name"] = field(entry, "name");
        o["description"] = field(entry, "description");
        // Only the key changes: the table says inputSchema, Anthropic expects input_schema.
        o["input_schema"] = field(entry, "inputSchema");
        out.push_back(std::move(o));
    }
    return out;
}

json::array openai_tools() {
    json::array out;
    for (const auto& entry : *tools::SPECS) {
        json::object o;
        o["type"] = "function";
        o["name"] = field(entry, "name");
        o["description"] = field(entry, "description");
        o["parameters"] = field(entry, "inputSchema");
        // Strict mode demands schemas that list each property as required and forbid others; with
        // it off, the table's schemas can be sent unchanged.
        o["strict"] = false;
        out.push_back(std::move(o));
    }
    return out;
}

json::array gemini_tools() {
    json::array declarations;
    for (const auto& entry : *tools::SPECS) {
        json::object d;
        d["name"] = field(entry, "name");
        d["description"] = field(entry, "description");
        const json::value& schema = field(entry, "inputSchema");
        const json::value& properties = field(schema, "properties");
        // A tool without properties is declared without parameters, since Gemini may reject an
        // object schema whose properties are empty.
        if (properties.is_object() && !properties.get_object().empty()) d["parameters"] = strip(schema);
        declarations.push_back(std::move(d));
    }
    json::object wrap;
    wrap["functionDeclarations"] = std::move(declarations);
    // All declarations share a single tool entry, unlike the other two lists, which have one entry
    // per tool.
    return json::array{std::move(wrap)};
}

// Returns a copy without the two keys, at any depth: arrays and nested objects are walked
// recursively, and plain values come back as they are.
json::value strip(const json::value& schema) {
    if (schema.is_array()) {
        json::array out;
        for (const auto& item : schema.get_array()) out.push_back(strip(item));
        return out;
    }
    if (!schema.is_object()) return schema;
    json::object out;
    for (const auto& [key, value] : schema.get_object()) {
        // These are JSON Schema keywords outside the subset that Gemini's function parameters are
        // built on.
        if (key == "additionalProperties" || key == "$schema") continue;
        out[key] = strip(value);
    }
    return out;
}

std::string url_encode(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // char may be signed; as an unsigned byte, each part of a UTF-8 character gives two hex
        // digits, so "é" becomes %C3%A9. A space becomes %20 and a slash %2F.
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~';
        if (plain)
            out += c;
        else
            out += fmt::format("%{:02X}", b);
    }
    return out;
}

std::vector<json::value> sse(std::string_view body) { return sse::read_all(body); }

// Tells a spent daily quota from a short-term limit. Takes the whole parsed reply, not its inner
// error object, and gives false when the details are missing or oddly shaped.
bool daily_quota(const json::value& error) {
    const auto* details = detail::at(error, "/error/details");
    if (details == nullptr || !details->is_array()) return false;
    for (const auto& d : details->get_array()) {
        const auto* violations = detail::array_at(d, "violations");
        if (violations == nullptr) continue;
        for (const auto& v : *violations) {
            const std::string_view id = detail::string_at(v, "quotaId");
            std::string lower(id);
            // Lowercasing lets an id such as RequestsPerDay match "perday". The cast matters
            // because tolower is undefined for negative char values.
            for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower.find("perday") != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace kavro_ai::key_ais
