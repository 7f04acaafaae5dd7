#include "kavro_editor/mcp/protocol.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fmt/format.h>
#include <boost/json/monotonic_resource.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/json/parse_in.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/mcp/tools.h"
#include "serving.h"

namespace kavro_editor::mcp::protocol {

namespace bj = boost::json;
namespace detail {

// Whether the bytes are well-formed UTF-8, without making a copy of a line that may be megabytes long.
bool well_formed(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const auto d = kavro_core::utf8::decode(bytes, at);
        if (d.c == U'\uFFFD' && d.next == at + 1) return false;
        at = d.next;
    }
    return true;
}

const bj::value* member(const bj::value& v, std::string_view key) {
    return v.is_object() ? v.get_object().if_contains(key) : nullptr;
}

bool blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// One line's JSON, its tree in memory of its own, all of it freed when the line is done with.
kavro_core::json::Read<bj::value> parse_line(std::string_view line) {
    const auto parse = [&](kavro_core::json::HugeNumbers huge) {
        const auto tree = bj::make_shared_resource<bj::monotonic_resource>(std::size_t{4096});
        return kavro_core::json::parse(line, kavro_core::json::Bounds{MAX_LINE_BYTES}, {tree, {}}, huge);
    };
    auto parsed = parse(kavro_core::json::HugeNumbers::Refused);
    // A number too large to hold is still JSON: the line is read with it as an infinity, which the arguments'
    // check refuses by name under the call's id.
    if (!parsed && parsed.error().huge_number) {
        parsed = parse(kavro_core::json::HugeNumbers::Infinite);
    }
    return parsed;
}

// The tool a call names and its arguments, copied out of the line's tree (which goes with the line) to travel to
// the UI thread; else the error response.
tl::expected<ToolCall, bj::value> tool_call(const bj::value& id, const bj::value& params) {
    const auto* n = member(params, "name");
    std::string name = n != nullptr && n->is_string() ? std::string(n->get_string()) : "";
    if (!tools::exists(name)) {
        return tl::make_unexpected(err(id, -32602, fmt::format("Unknown tool: {}", kavro_core::utf8::quotable(name))));
    }
    const auto* a = member(params, "arguments");
    return ToolCall{bj::value(id), std::move(name), a != nullptr ? bj::value(*a) : bj::value(bj::object{})};
}

std::string caller_of(const std::string& app) { return app.empty() ? std::string(DEFAULT_APP) : app; }

bj::value call_answer(const bj::value& id, Reply reply) {
    return ok(id, bj::object{{"content", std::move(reply.content)}, {"isError", reply.error}});
}

Reply refused_reply(const std::string& caller) {
    return Reply::text(fmt::format("The person using Kavro didn't allow {} to edit their videos.", caller)).failed();
}

Reply asking_reply(const std::string& caller) {
    return Reply::text(
               fmt::format("Kavro is asking whether {} may edit; no answer yet. Try again in a moment.", caller))
        .failed();
}

bool is_tool_call(const bj::value& message) {
    const auto* id = member(message, "id");
    const auto* m = member(message, "method");
    return message.is_object() && id != nullptr && (id->is_string() || id->is_number()) && m != nullptr &&
           m->is_string() && m->get_string() == "tools/call";
}

}  // namespace detail

using namespace detail;

namespace {

constexpr std::string_view INSTRUCTIONS =
    "Kavro is a video editor running on this computer; these tools work on the open window. Start with get_state. "
    "get_timeline gives the whole timeline of the open project. Act with the editor's own actions (list_actions, "
    "run_action; set_playhead and select first), or with the direct tools: add_text. Every edit is one undo step "
    "(undo, redo). screenshot shows the window; export makes the video file.";

const bj::value* at_path(const bj::value& v, std::string_view a, std::string_view b) {
    const auto* first = member(v, a);
    return first != nullptr ? member(*first, b) : nullptr;
}

bj::value initialize(const bj::value& params, Session& session, Shared& shared) {
    const bj::value* raw = at_path(params, "clientInfo", "title");
    if (raw == nullptr) {
        raw = at_path(params, "clientInfo", "name");
    }
    session.app = tidy_name(raw != nullptr && raw->is_string() ? std::string_view(raw->get_string()) : DEFAULT_APP);
    session.version = kavro_ai::tools::protocol_version(params);
    shared.repaint();
    return bj::object{{"protocolVersion", session.version},
                      {"capabilities", bj::object{{"tools", bj::object{{"listChanged", false}}}}},
                      {"serverInfo", bj::object{{"name", "kavro"}, {"title", "Kavro"}, {"version", KAVRO_VERSION}}},
                      {"instructions", INSTRUCTIONS}};
}

std::optional<Reply> refusal(Shared& shared, const std::string& caller) {
    if (!shared.on.load()) {
        return Reply::text(OFF).failed();
    }
    switch (shared.answer_for(caller, PERMISSION_WAIT)) {
        case Answer::Allowed:
            return std::nullopt;
        case Answer::Refused:
            return refused_reply(caller);
        case Answer::Asking:
            break;
    }
    return asking_reply(caller);
}

// Runs a call whole on this thread: the permission, the queue and the UI thread's answer.
bj::value call_tool(ToolCall call, const std::string& app, Shared& shared, const std::function<bool()>& gone) {
    const std::string caller = caller_of(app);
    Reply reply = [&] {
        if (auto refused = refusal(shared, caller)) {
            return std::move(*refused);
        }
        return shared.await(shared.queue(caller, call.name, std::move(call.args)), CALL_LIMIT, gone);
    }();
    return call_answer(call.id, std::move(reply));
}

// How `handle` serves a line whose tools wait, one after another on its caller's thread (a socket connection queues
// its calls instead, connection.cpp): whether the caller has gone, when it can tell.
struct Calls {
    std::function<bool()> gone;
};

// The response to one message that is not a batch; none for a notification or an answer.
std::optional<bj::value> respond(const bj::value& message, Session& session, Shared& shared, const Calls& calls,
                                 bool in_batch) {
    // JSON that is not a request object (a number, a text, an object with no method) is an invalid request, and so
    // is a null id, which no request may have; an answer to a request of ours (we send none) is left alone.
    const auto* id_member = member(message, "id");
    const auto* m = member(message, "method");
    const bool id_usable = id_member == nullptr || id_member->is_string() || id_member->is_number();
    const bool answer = message.is_object() && m == nullptr &&
                        (message.get_object().contains("result") || message.get_object().contains("error"));
    if (answer) {
        return std::nullopt;
    }
    if (!message.is_object() || !id_usable || m == nullptr || !m->is_string()) {
        return err(id_usable && id_member != nullptr ? *id_member : bj::value(nullptr), -32600, "Invalid Request");
    }
    if (id_member == nullptr) {
        return std::nullopt;  // a notification: "cancelled" is the connection's own business
    }
    const bj::value& id = *id_member;
    const auto* p = member(message, "params");
    const bj::value none;
    const bj::value& params = p != nullptr ? *p : none;
    const std::string_view method = m->get_string();
    if (method == "ping") {
        return ok(id, bj::object{});
    }
    if (method == "initialize") {
        if (in_batch) return err(id, -32600, "Invalid Request: initialize is never part of a batch");
        return ok(id, initialize(params, session, shared));
    }
    if (method == "tools/list") {
        return ok(id, bj::object{{"tools", tools::list()}});
    }
    if (method == "tools/call") {
        auto call = tool_call(id, params);
        if (!call) return std::move(call.error());
        return call_tool(std::move(*call), session.app, shared, calls.gone);
    }
    return err(id, -32601, fmt::format("Method not found: {}", method));
}

// A batch is taken under the revision that has them; its responses come back as one array, in the order of its
// requests, once all are done. None when it holds only notifications and answers.
std::optional<bj::value> respond_batch(const bj::array& batch, Session& session, Shared& shared, const Calls& calls) {
    if (session.version != BATCH_VERSION) {
        return err(nullptr, -32600,
                   fmt::format("Invalid Request: this server takes batches only under protocol {}; send one "
                               "message a line",
                               BATCH_VERSION));
    }
    if (batch.empty()) {
        return err(nullptr, -32600, "Invalid Request");
    }
    if (batch.size() > MAX_BATCH) {
        return err(nullptr, -32600, fmt::format("Invalid Request: a batch holds at most {} messages", MAX_BATCH));
    }
    bj::array responses;
    for (const auto& message : batch) {
        if (auto response = respond(message, session, shared, calls, true)) {
            responses.push_back(std::move(*response));
        }
    }
    if (responses.empty()) return std::nullopt;
    return bj::value(std::move(responses));
}

std::optional<bj::value> respond_any(const bj::value& message, Session& session, Shared& shared, const Calls& calls) {
    if (const auto* batch = message.if_array()) {
        return respond_batch(*batch, session, shared, calls);
    }
    return respond(message, session, shared, calls, false);
}

}  // namespace

std::optional<bj::value> detail::respond_quick(const bj::value& message, Session& session, Shared& shared,
                                               bool in_batch) {
    return in_batch ? respond(message, session, shared, {}, true) : respond_any(message, session, shared, {});
}

std::optional<bj::value> handle(std::string_view line, std::string& app, Shared& shared,
                                const std::function<bool()>& gone) {
    auto parsed = parse_line(line);
    if (!parsed) {
        return err(nullptr, -32700, "Parse error");
    }
    Session session{app, {}};
    const Calls calls{gone};
    return respond_any(*parsed, session, shared, calls);
}

std::string tidy_name(std::string_view raw) {
    const std::string_view name = kavro_core::text::trim(raw);
    std::string lower(name.substr(0, 5));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (lower == "codex") {
        return "ChatGPT (Codex)";
    }
    bool reads_as_name = false;
    for (std::size_t at = 0; at < name.size();) {
        const auto d = kavro_core::utf8::decode(name, at);
        reads_as_name = reads_as_name || d.c == U' ' || u_isupper(static_cast<UChar32>(d.c));
        at = d.next;
    }
    // The name shows on the permission question and in the log: nothing in it may break a line or turn it.
    const auto first_40 = [](std::string_view text) {
        return kavro_core::utf8::quotable(kavro_core::utf8::first(text, 40));
    };
    if (reads_as_name) {
        return first_40(kavro_core::utf8::lossy(name));
    }
    std::string words;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("-_", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view piece = name.substr(start, end - start);
        if (!piece.empty()) {
            if (!words.empty()) {
                words += ' ';
            }
            const auto d = kavro_core::utf8::decode(piece, 0);
            icu::UnicodeString(static_cast<UChar32>(d.c)).toUpper().toUTF8String(words);
            words += kavro_core::utf8::lossy(piece.substr(d.next));
        }
        start = end + 1;
    }
    return first_40(words);
}

}  // namespace kavro_editor::mcp::protocol
