#include "kavro_editor/mcp/protocol.h"

#include <poll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fmt/format.h>
#include <boost/json/monotonic_resource.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "kavro_core/json.h"
#include "kavro_core/json/parse_in.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_os/memory.h"

namespace kavro_editor::mcp::protocol {

namespace bj = boost::json;
using kavro_os::unix_socket::LineReader;
using kavro_os::unix_socket::Stream;

namespace {

constexpr std::string_view INSTRUCTIONS =
    "Kavro is a video editor running on this computer; these tools work on the open window. Start with get_state. "
    "get_timeline gives the whole timeline of the open project. Act with the editor's own actions (list_actions, "
    "run_action; set_playhead and select first), or with the direct tools: add_text. Every edit is one undo step "
    "(undo, redo). screenshot shows the window; export makes the video file.";

constexpr auto PERMISSION_WAIT = std::chrono::seconds(120);

// Memory for what a line's parse builds: its large blocks come straight from the system and go back to it when the
// line is done, so that a connection thread that once read a long line keeps nothing of it in its heap.
class GivenBack final : public bj::memory_resource {
    void* do_allocate(std::size_t bytes, std::size_t /*align*/) override {
        return kavro_os::memory::take_block(bytes);  // aligned for any type
    }
    void do_deallocate(void* block, std::size_t bytes, std::size_t /*align*/) override {
        kavro_os::memory::give_block(block, bytes);
    }
    [[nodiscard]] bool do_is_equal(const bj::memory_resource& other) const noexcept override { return this == &other; }
};

bj::storage_ptr given_back() {
    static GivenBack* const resource = new GivenBack;  // never destroyed: trees made on it may outlive any owner
    return bj::storage_ptr(resource);
}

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

const bj::value* at_path(const bj::value& v, std::string_view a, std::string_view b) {
    const auto* first = member(v, a);
    return first != nullptr ? member(*first, b) : nullptr;
}

bj::value initialize(const bj::value& params, std::string& app, Shared& shared) {
    const bj::value* raw = at_path(params, "clientInfo", "title");
    if (raw == nullptr) {
        raw = at_path(params, "clientInfo", "name");
    }
    app = tidy_name(raw != nullptr && raw->is_string() ? std::string_view(raw->get_string()) : DEFAULT_APP);
    shared.repaint();
    return bj::object{{"protocolVersion", kavro_ai::tools::protocol_version(params)},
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
            return Reply::text(fmt::format("The person using Kavro didn't allow {} to edit their videos.", caller))
                .failed();
        case Answer::Asking:
            break;
    }
    return Reply::text(
               fmt::format("Kavro is asking whether {} may edit; no answer yet. Try again in a moment.", caller))
        .failed();
}

bj::value call_tool(const bj::value& id, const bj::value& params, const std::string& app, Shared& shared,
                    const std::function<bool()>& gone) {
    const auto* n = member(params, "name");
    const std::string name = n != nullptr && n->is_string() ? std::string(n->get_string()) : "";
    if (!tools::exists(name)) {
        return err(id, -32602, fmt::format("Unknown tool: {}", kavro_core::utf8::quotable(name)));
    }
    // The arguments travel to the UI thread: they are copied out of the line's tree, which goes with the line.
    const auto* a = member(params, "arguments");
    bj::value args = a != nullptr ? bj::value(*a, given_back()) : bj::value(bj::object{});
    const std::string caller = app.empty() ? std::string(DEFAULT_APP) : app;
    Reply reply = [&] {
        if (auto refused = refusal(shared, caller)) {
            return std::move(*refused);
        }
        return shared.call(caller, name, std::move(args), CALL_LIMIT, gone);
    }();
    return ok(id, bj::object{{"content", std::move(reply.content)}, {"isError", reply.error}});
}

bool blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Whether the peer has closed its end entirely (not only its writing half, after which it still reads answers).
bool hung_up(int fd) {
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

// Writes a response by a deadline, a buffer at a time, byte for byte as its compact text: never holding its whole
// text, nor the whole of a long string in it (an answer may carry a picture), so that the connection's thread keeps
// no large block of it in its heap.
class ResponseWriter {
  public:
    ResponseWriter(const Stream& stream, std::chrono::steady_clock::time_point until)
        : stream_(stream), until_(until) {}

    // The response and its line feed; false when it could not be written whole in time.
    bool line(const bj::value& response) {
        value(response);
        put("\n");
        flush();
        return ok_;
    }

  private:
    static constexpr std::size_t SLICE = 16 << 10;

    void value(const bj::value& v) {
        if (const auto* o = v.if_object()) {
            put("{");
            for (auto it = o->begin(); it != o->end(); ++it) {
                if (it != o->begin()) put(",");
                quoted(it->key());
                put(":");
                value(it->value());
            }
            put("}");
        } else if (const auto* a = v.if_array()) {
            put("[");
            for (std::size_t i = 0; i < a->size(); ++i) {
                if (i > 0) put(",");
                value((*a)[i]);
            }
            put("]");
        } else if (const auto* text = v.if_string()) {
            quoted(*text);
        } else {
            put(kavro_core::json::to_text(v));
        }
    }

    // The writer escapes byte by byte, so a long string is escaped a slice at a time.
    void quoted(std::string_view text) {
        put("\"");
        for (std::size_t at = 0; at < text.size() && ok_; at += SLICE) {
            const std::string slice = kavro_core::json::to_text(bj::value(text.substr(at, SLICE)));
            put(std::string_view(slice).substr(1, slice.size() - 2));
        }
        put("\"");
    }

    void put(std::string_view bytes) {
        while (ok_ && !bytes.empty()) {
            const std::size_t take = std::min(bytes.size(), sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, bytes.data(), take);
            used_ += take;
            bytes.remove_prefix(take);
            if (used_ == sizeof buffer_) flush();
        }
    }

    void flush() {
        if (ok_ && used_ > 0) ok_ = stream_.write_all(std::string_view(buffer_, used_), until_).has_value();
        used_ = 0;
    }

    const Stream& stream_;
    std::chrono::steady_clock::time_point until_;
    char buffer_[16 << 10];
    std::size_t used_ = 0;
    bool ok_ = true;
};

}  // namespace

std::optional<bj::value> handle(std::string_view line, std::string& app, Shared& shared,
                                const std::function<bool()>& gone) {
    // The line's tree lives in memory of its own, all of it given back when the line is answered.
    const auto tree = bj::make_shared_resource<bj::monotonic_resource>(std::size_t{4096}, given_back());
    auto parsed = kavro_core::json::parse(line, kavro_core::json::Bounds{MAX_LINE_BYTES}, {tree, given_back()});
    if (!parsed) {
        return err(nullptr, -32700, "Parse error");
    }
    const bj::value& message = *parsed;
    // JSON that is not a request object (a number, a text, a batch, which this protocol no longer has, an object
    // with no method) is an invalid request; an answer to a request of ours (we send none) is left alone.
    const auto* id_member = member(message, "id");
    const auto* m = member(message, "method");
    const bool id_usable =
        id_member == nullptr || id_member->is_null() || id_member->is_string() || id_member->is_number();
    const bool answer = message.is_object() && m == nullptr &&
                        (message.get_object().contains("result") || message.get_object().contains("error"));
    if (!message.is_object() || !id_usable || (m != nullptr && !m->is_string()) || (m == nullptr && !answer)) {
        return err(id_usable && id_member != nullptr ? *id_member : bj::value(nullptr), -32600, "Invalid Request");
    }
    if (answer || id_member == nullptr || id_member->is_null()) {
        return std::nullopt;
    }
    const bj::value id = *id_member;
    const auto* p = member(message, "params");
    const bj::value none;
    const bj::value& params = p != nullptr ? *p : none;
    const std::string_view method = m != nullptr && m->is_string() ? std::string_view(m->get_string()) : "";
    if (method == "ping") {
        return ok(id, bj::object{});
    }
    if (method == "initialize") {
        return ok(id, initialize(params, app, shared));
    }
    if (method == "tools/list") {
        return ok(id, bj::object{{"tools", tools::list()}});
    }
    if (method == "tools/call") {
        return call_tool(id, params, app, shared, gone);
    }
    return err(id, -32601, fmt::format("Method not found: {}", method));
}

void serve(Stream stream, std::shared_ptr<Shared> shared, std::uint64_t number) {
    const int fd = stream.fd();
    const auto gone = [fd] { return hung_up(fd); };
    std::string app;
    LineReader reader(fd, MAX_LINE_BYTES);
    // A line once begun must end in time, so that connections left half way through a line can't hold every place;
    // a connection quiet between lines waits as long as its application likes.
    reader.set_line_limit(shared->line_limit);
    std::string_view line;
    for (;;) {
        const auto status = reader.next_view(line);
        std::optional<bj::value> response;
        if (status == LineReader::Status::TooLong) {
            response = err(nullptr, -32700, "Parse error");
        } else if (status != LineReader::Status::Line) {
            break;
        } else if (blank(line)) {
            continue;
        } else if (!well_formed(line)) {
            break;  // not UTF-8: the connection ends quietly
        } else {
            response = handle(line, app, *shared, gone);
            if (!app.empty()) {
                shared->name_connection(number, app);
            }
        }
        // Done with the line: the reader keeps only bytes not yet read while the answer goes out and the
        // connection waits for its next line.
        reader.release();
        shared->note_held(number, reader.held_bytes());
        // An answer its application doesn't read in time ends the connection, so that it holds no place.
        if (response &&
            !ResponseWriter(stream, std::chrono::steady_clock::now() + shared->write_limit).line(*response)) {
            break;
        }
    }
    shared->close_connection(number);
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
