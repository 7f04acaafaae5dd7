#include "kavro_editor/mcp/protocol.h"

#include <poll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fmt/format.h>
#include <boost/json/monotonic_resource.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <tl/expected.hpp>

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

// What a connection keeps between its messages: the application's name and the protocol revision agreed.
struct Session {
    std::string& app;
    std::string version;  // none before "initialize"
};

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
            return Reply::text(fmt::format("The person using Kavro didn't allow {} to edit their videos.", caller))
                .failed();
        case Answer::Asking:
            break;
    }
    return Reply::text(
               fmt::format("Kavro is asking whether {} may edit; no answer yet. Try again in a moment.", caller))
        .failed();
}

// A tool call as the connection hands it on: its id, and its tool and arguments once they are known good.
struct ToolCall {
    bj::value id;
    std::string name;
    bj::value args;
};

// The tool a call names and its arguments, copied out of the line's tree (which goes with the line) to travel to
// the UI thread; else the error response.
tl::expected<ToolCall, bj::value> tool_call(const bj::value& id, const bj::value& params) {
    const auto* n = member(params, "name");
    std::string name = n != nullptr && n->is_string() ? std::string(n->get_string()) : "";
    if (!tools::exists(name)) {
        return tl::make_unexpected(err(id, -32602, fmt::format("Unknown tool: {}", kavro_core::utf8::quotable(name))));
    }
    const auto* a = member(params, "arguments");
    return ToolCall{bj::value(id, given_back()), std::move(name),
                    a != nullptr ? bj::value(*a, given_back()) : bj::value(bj::object{}, given_back())};
}

std::string caller_of(const std::string& app) { return app.empty() ? std::string(DEFAULT_APP) : app; }

bj::value call_answer(const bj::value& id, Reply reply) {
    return ok(id, bj::object{{"content", std::move(reply.content)}, {"isError", reply.error}});
}

// Runs a call whole on this thread: the permission, the queue and the UI thread's answer.
bj::value call_tool(ToolCall call, const std::string& app, Shared& shared, const std::function<bool()>& gone,
                    std::shared_ptr<const std::atomic<bool>> cancel = {}) {
    const std::string caller = caller_of(app);
    Reply reply = [&] {
        if (auto refused = refusal(shared, caller)) {
            return std::move(*refused);
        }
        return shared.await(shared.queue(caller, call.name, std::move(call.args), std::move(cancel)), CALL_LIMIT, gone);
    }();
    return call_answer(call.id, std::move(reply));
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

// How a connection serves messages that wait: a batch's tools one after another on this thread, or each call on a
// thread of its own (`Connection`).
struct Calls {
    // The gone test of the request under `id`.
    std::function<std::function<bool()>(const bj::value& id)> gone_for = [](const bj::value&) {
        return std::function<bool()>();
    };
    // Whether the request under `id` was cancelled (its response is then left out).
    std::function<bool(const bj::value& id)> cancelled = [](const bj::value&) { return false; };
    // What tells the UI thread that the request under `id` was cancelled (`Call::cancel`).
    std::function<std::shared_ptr<const std::atomic<bool>>(const bj::value& id)> cancel_of = [](const bj::value&) {
        return std::shared_ptr<const std::atomic<bool>>();
    };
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
        auto answer = call_tool(std::move(*call), session.app, shared, calls.gone_for(id), calls.cancel_of(id));
        if (calls.cancelled(id)) return std::nullopt;
        return answer;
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
    bj::array responses(given_back());
    for (const auto& message : batch) {
        if (auto response = respond(message, session, shared, calls, true)) {
            responses.push_back(std::move(*response));
        }
    }
    if (responses.empty()) return std::nullopt;
    return bj::value(std::move(responses));
}

// One line's JSON, its tree in memory of its own, all of it given back when the line is done with.
kavro_core::json::Read<bj::value> parse_line(std::string_view line) {
    const auto parse = [&](kavro_core::json::HugeNumbers huge) {
        const auto tree = bj::make_shared_resource<bj::monotonic_resource>(std::size_t{4096}, given_back());
        return kavro_core::json::parse(line, kavro_core::json::Bounds{MAX_LINE_BYTES}, {tree, given_back()}, huge);
    };
    auto parsed = parse(kavro_core::json::HugeNumbers::Refused);
    // A number too large to hold is still JSON: the line is read with it as an infinity, which the arguments'
    // check refuses by name under the call's id.
    if (!parsed && parsed.error().huge_number) {
        parsed = parse(kavro_core::json::HugeNumbers::Infinite);
    }
    return parsed;
}

std::optional<bj::value> respond_any(const bj::value& message, Session& session, Shared& shared, const Calls& calls) {
    if (const auto* batch = message.if_array()) {
        return respond_batch(*batch, session, shared, calls);
    }
    return respond(message, session, shared, calls, false);
}

}  // namespace

std::optional<bj::value> handle(std::string_view line, std::string& app, Shared& shared,
                                const std::function<bool()>& gone) {
    auto parsed = parse_line(line);
    if (!parsed) {
        return err(nullptr, -32700, "Parse error");
    }
    Session session{app, {}};
    Calls calls;
    calls.gone_for = [&gone](const bj::value&) { return gone; };
    return respond_any(*parsed, session, shared, calls);
}

namespace {

// One socket connection: its reader (the thread of `serve`) answers what is quick itself and hands each tool call
// and each batch to a thread of its own, so that a long call holds neither a ping nor another call behind it, and a
// call can be cancelled while it runs. Answers are written whole, one at a time.
class Connection {
  public:
    Connection(const Stream& stream, Shared& shared) : stream_(stream), shared_(shared) {}

    // Writes a response by the write limit; false once one was not read in time, which ends the connection so that
    // it holds no place.
    bool write(const bj::value& response) {
        const std::lock_guard lock(write_mutex_);
        if (!broken_ &&
            !ResponseWriter(stream_, std::chrono::steady_clock::now() + shared_.write_limit).line(response)) {
            broken_ = true;
        }
        return !broken_;
    }

    // Whether an answer was left unread: the reader stops.
    [[nodiscard]] bool broken() {
        const std::lock_guard lock(write_mutex_);
        return broken_;
    }

    // Takes one line's message: answers it here, or starts a thread for it.
    void take(const bj::value& message, Session& session) {
        if (cancel_of(message)) return;
        const auto* id = member(message, "id");
        const auto* m = member(message, "method");
        const bool call = message.is_object() && id != nullptr && (id->is_string() || id->is_number()) &&
                          m != nullptr && m->is_string() && m->get_string() == "tools/call";
        if (call) {
            start_call(*id, *member_or_null(message, "params"), session);
        } else if (message.is_array() && session.version == BATCH_VERSION && !message.get_array().empty() &&
                   message.get_array().size() <= MAX_BATCH) {
            start_batch(message.get_array(), session);
        } else if (auto response = respond_any(message, session, shared_, {})) {
            write(*response);
        }
    }

    // Waits for every call begun to be answered (or given up), as the peer may still read the answers; once one was
    // left unread, the calls give up at once.
    void finish() {
        std::unique_lock lock(mutex_);
        if (running_ > 0 && broken()) stream_.shutdown_both();
        done_.wait(lock, [&] { return running_ == 0; });
    }

  private:
    using Flag = std::shared_ptr<std::atomic<bool>>;

    static const bj::value* member_or_null(const bj::value& v, std::string_view key) {
        static const bj::value none;
        const auto* found = member(v, key);
        return found != nullptr ? found : &none;
    }

    static std::string key_of(const bj::value& id) { return kavro_core::json::to_text(id); }

    // "notifications/cancelled": the call it names stops and is not answered. A name of no running call (one
    // answered already, or never sent) is let be.
    bool cancel_of(const bj::value& message) {
        const auto* m = member(message, "method");
        if (m == nullptr || !m->is_string() || m->get_string() != "notifications/cancelled" ||
            member(message, "id") != nullptr) {
            return false;
        }
        const auto* request = at_path(message, "params", "requestId");
        if (request != nullptr && (request->is_string() || request->is_number())) {
            const std::lock_guard lock(mutex_);
            if (const auto it = flags_.find(key_of(*request)); it != flags_.end()) {
                it->second->store(true);
            }
        }
        return true;
    }

    // A flag for each request key of a call or a batch about to run. Past the bound the reader waits for one to
    // end, as a connection served one line at a time would.
    std::vector<Flag> enter(const std::vector<std::string>& keys) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return running_ < MAX_RUNNING_CALLS; });
        ++running_;
        std::vector<Flag> flags;
        for (const auto& key : keys) {
            flags.push_back(std::make_shared<std::atomic<bool>>(false));
            flags_[key] = flags.back();
        }
        return flags;
    }

    void leave(const std::vector<std::string>& keys, const std::vector<Flag>& flags) {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (const auto it = flags_.find(keys[i]); it != flags_.end() && it->second == flags[i]) {
                flags_.erase(it);
            }
        }
        --running_;
        // Under the lock: once `finish` sees none running, the connection may go.
        done_.notify_all();
    }

    std::function<bool()> gone_with(Flag flag) const {
        const int fd = stream_.fd();
        return [fd, flag = std::move(flag)] { return flag->load() || hung_up(fd); };
    }

    // Runs `work` on a thread of its own; on this one when no thread can be had.
    static void run(std::function<void()> work) {
        try {
            std::thread(work).detach();
        } catch (const std::system_error&) {
            work();
        }
    }

    void start_call(const bj::value& id, const bj::value& params, Session& session) {
        auto call = tool_call(id, params);
        if (!call) {
            write(call.error());
            return;
        }
        const std::string caller = caller_of(session.app);
        const std::string key = key_of(id);
        Flag flag = enter({key}).front();
        // Queued here, by the reader, when the application may call: the UI thread takes a connection's calls in
        // the order they were sent. A question still open is waited for on the call's own thread.
        std::optional<Shared::Ticket> ticket;
        if (shared_.on.load() && shared_.answer_for(caller, std::chrono::milliseconds(0)) == Answer::Allowed) {
            ticket = shared_.queue(caller, call->name, std::move(call->args), flag);
        }
        run([this, flag, key, caller, call = std::move(*call), ticket = std::move(ticket)]() mutable {
            const auto gone = gone_with(flag);
            const bj::value id = call.id;
            const bj::value response = ticket ? call_answer(id, shared_.await(std::move(*ticket), CALL_LIMIT, gone))
                                              : call_tool(std::move(call), caller, shared_, gone, flag);
            if (!flag->load() && !write(response)) stream_.shutdown_both();  // the reader sees the end
            leave({key}, {flag});
        });
    }

    void start_batch(const bj::array& batch, Session& session) {
        std::vector<std::string> keys;
        for (const auto& message : batch) {
            const auto* id = member(message, "id");
            if (id != nullptr && (id->is_string() || id->is_number())) keys.push_back(key_of(*id));
        }
        std::vector<Flag> flags = enter(keys);
        // The batch and the session travel with the thread.
        run([this, keys, flags, app = session.app, version = session.version,
             copy = bj::value(batch, given_back())]() mutable {
            Session own{app, version};
            const auto flag_of = [&](const bj::value& id) -> Flag {
                const auto it = std::find(keys.begin(), keys.end(), key_of(id));
                return it == keys.end() ? std::make_shared<std::atomic<bool>>(false)
                                        : flags[static_cast<std::size_t>(it - keys.begin())];
            };
            Calls calls;
            calls.gone_for = [&](const bj::value& id) { return gone_with(flag_of(id)); };
            calls.cancelled = [&](const bj::value& id) { return flag_of(id)->load(); };
            calls.cancel_of = [&](const bj::value& id) -> std::shared_ptr<const std::atomic<bool>> {
                return flag_of(id);
            };
            if (auto response = respond_batch(copy.get_array(), own, shared_, calls); response && !write(*response)) {
                stream_.shutdown_both();  // the reader sees the end
            }
            leave(keys, flags);
        });
    }

    const Stream& stream_;
    Shared& shared_;
    std::mutex write_mutex_;
    bool broken_ = false;  // guarded by `write_mutex_`
    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t running_ = 0;            // guarded by `mutex_`
    std::map<std::string, Flag> flags_;  // the running requests by their id's text; guarded by `mutex_`
};

}  // namespace

void serve(Stream stream, std::shared_ptr<Shared> shared, std::uint64_t number) {
    std::string app;
    Session session{app, {}};
    Connection connection(stream, *shared);
    LineReader reader(stream.fd(), MAX_LINE_BYTES);
    // A line once begun must end in time, so that connections left half way through a line can't hold every place;
    // a connection quiet between lines waits as long as its application likes.
    reader.set_line_limit(shared->line_limit);
    std::string_view line;
    for (;;) {
        const auto status = reader.next_view(line);
        if (status == LineReader::Status::TooLong) {
            connection.write(err(nullptr, -32700, "Parse error"));
        } else if (status != LineReader::Status::Line) {
            break;
        } else if (blank(line)) {
            continue;
        } else if (!well_formed(line)) {
            break;  // not UTF-8: the connection ends quietly
        } else if (auto parsed = parse_line(line); !parsed) {
            connection.write(err(nullptr, -32700, "Parse error"));
        } else {
            connection.take(*parsed, session);
            if (!app.empty()) {
                shared->name_connection(number, app);
            }
        }
        if (connection.broken()) {
            break;
        }
        // Done with the line: the reader keeps only bytes not yet read while the connection waits for its next.
        reader.release();
        shared->note_held(number, reader.held_bytes());
    }
    connection.finish();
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
