// One socket connection of the MCP server. Its reader takes every line as it comes, whatever runs: it answers what
// needs no tool at once, acts on "notifications/cancelled" and on a hang-up, and enters each tool call and batch in
// the connection's queue. Its runner hands the queued calls on to the UI thread in the order they were sent, keeps
// those of an application whose permission question is open as data until the person answers (or the caller
// cancels or hangs up), and writes every answer. Two threads a connection, however many calls it sends.
#include <poll.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/protocol.h"
#include "relayed.h"
#include "serving.h"

namespace kavro_editor::mcp::protocol {

namespace bj = boost::json;
using namespace detail;
using kavro_os::unix_socket::LineReader;
using kavro_os::unix_socket::Stream;
using Clock = std::chrono::steady_clock;

namespace {

// Whether the peer has closed its end entirely (not only its writing half, after which it still reads answers).
bool peer_gone(int fd) {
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

// A socket connection's side: answers written in time as lines, and the peer's hang-up seen on the socket.
class SocketOutlet final : public Outlet {
  public:
    SocketOutlet(Stream& stream, const Shared& shared) : stream_(stream), shared_(shared) {}
    bool write(const bj::value& response, std::string_view /*to*/) override {
        return ResponseWriter(stream_, Clock::now() + shared_.write_limit).line(response);
    }
    bool hung_up() override { return peer_gone(stream_.fd()); }
    void shut() override { stream_.shutdown_both(); }

  private:
    Stream& stream_;
    const Shared& shared_;
};

using Flag = std::shared_ptr<std::atomic<bool>>;

std::string key_of(const bj::value& id) { return kavro_core::json::to_text(id); }

const bj::value& member_or_null(const bj::value& v, std::string_view key) {
    static const bj::value none;
    const auto* found = member(v, key);
    return found != nullptr ? *found : none;
}

// An answer to write, and where it goes: for a relayed line, the relay's message it answers.
struct Outgoing {
    bj::value response;
    std::string to;
};

// One request of a line: a tool call waiting for its answer, or a message of a batch answered at once.
struct Request {
    bj::value id;
    std::optional<bj::value> response;
    bool omitted = false;  // a notification or an answer inside a batch, or a call its caller cancelled
    // A tool call's own:
    std::string tool;
    std::optional<bj::value> args;        // copied out of the line's tree
    Flag cancel;                          // "notifications/cancelled" named it
    bool handed = false;                  // handed on to the UI thread's queue
    std::optional<std::uint64_t> queued;  // its place in the hub's queue, until answered
    Clock::time_point until{};            // handed: answered `NO_ANSWER` then
    std::optional<bj::value> progress;    // the caller's "progressToken": told of a long wait in the queue
    Clock::time_point tell_at{};          // handed: when the caller is next told that it still waits
    std::int64_t told = 0;                // how often it was told

    [[nodiscard]] bool done() const { return omitted || response.has_value(); }
    [[nodiscard]] bool call() const { return cancel != nullptr; }
};

// A line's tool call or batch, kept in the order sent until each of its requests is answered.
struct Group {
    std::uint64_t seq = 0;
    bool batch = false;
    std::string to;  // as `Outgoing::to`
    std::string caller;
    std::vector<Request> requests;
    bool settled = false;             // the permission is known: its calls are handed on or answered
    Clock::time_point asked_until{};  // the end of waiting on the permission question
    std::size_t bytes = 0;            // what it holds while it waits to be handed on (`MAX_WAITING_BYTES`)

    [[nodiscard]] bool done() const {
        return std::all_of(requests.begin(), requests.end(), [](const Request& r) { return r.done(); });
    }
};

// What the reader, the runner and the answerers of the connection's calls share. Every member is guarded by
// `lock`; `wake` tells the runner that something changed (`poked`) or that an answer waits to be written.
struct State {
    std::mutex lock;
    std::condition_variable wake;
    std::list<Group> groups;            // in the order sent
    std::deque<Outgoing> outbox;        // answers to write, in the order made
    std::map<std::string, Flag> flags;  // the calls not answered yet, by their id's text
    std::uint64_t next_seq = 0;
    std::size_t waiting_bytes = 0;  // what the groups not handed on yet hold (`MAX_WAITING_BYTES`)
    bool reading_done = false;
    bool runner_done = false;
    bool gone = false;  // hung up, or an answer left unread: nothing more is written
    bool poked = false;

    Request* request(std::uint64_t seq, std::size_t index) {
        for (auto& g : groups) {
            if (g.seq == seq) return index < g.requests.size() ? &g.requests[index] : nullptr;
        }
        return nullptr;
    }
    void poke() {
        poked = true;
        wake.notify_all();
    }
};

// The answering end of one call of the connection, held by the UI thread: it never waits on the connection.
class RequestAnswerer final : public Answerer {
  public:
    RequestAnswerer(std::weak_ptr<State> state, std::uint64_t seq, std::size_t index)
        : state_(std::move(state)), seq_(seq), index_(index) {}

    bool take(std::optional<Reply> reply) override {
        const auto state = state_.lock();
        if (!state) return false;
        const std::lock_guard hold(state->lock);
        Request* r = state->request(seq_, index_);
        if (r == nullptr || r->done() || state->gone) return false;
        r->queued.reset();
        if (r->cancel->load()) {
            r->omitted = true;  // a cancelled call is not answered, however its tool ends
            state->poke();
            return false;
        }
        const bool answered = reply.has_value();
        r->response = call_answer(r->id, answered ? std::move(*reply) : Reply::text(NO_ANSWER).failed());
        state->poke();
        return answered;
    }

    [[nodiscard]] bool waiting() const override {
        const auto state = state_.lock();
        if (!state) return false;
        const std::lock_guard hold(state->lock);
        const Request* r = state->request(seq_, index_);
        return r != nullptr && !r->done() && !state->gone && !r->cancel->load();
    }

  private:
    std::weak_ptr<State> state_;
    std::uint64_t seq_;
    std::size_t index_;
};

// The most answers made by the reader (pings, errors) that wait to be written: a peer that sends and doesn't read
// makes the reader wait for it, not memory grow.
constexpr std::size_t MOST_UNWRITTEN = 256;

class Connection {
  public:
    Connection(Outlet& outlet, std::shared_ptr<Shared> shared, std::uint64_t number, std::string share_as = {})
        : outlet_(outlet), shared_(std::move(shared)), number_(number), share_as_(std::move(share_as)) {
        // The hub tells of a permission answered, calls held or the hub shut through this.
        watcher_ = std::make_shared<const std::function<void()>>([weak = std::weak_ptr<State>(state_)] {
            if (const auto state = weak.lock()) {
                const std::lock_guard hold(state->lock);
                state->poke();
            }
        });
        shared_->watch(watcher_);
    }

    // ---- The reader's side -------------------------------------------------------------------------------------

    // Takes one line's message: answers it, acts on it, or enters it in the queue. Whether an answer comes of it.
    bool take(const bj::value& message, Session& session, std::size_t bytes, const std::string& to = {}) {
        if (cancel_of(message)) return false;
        if (is_tool_call(message)) {
            Group g;
            g.to = to;
            g.requests.push_back(call_request(message));
            enter(std::move(g), session, bytes);
        } else if (message.is_array() && session.version == BATCH_VERSION && !message.get_array().empty() &&
                   message.get_array().size() <= MAX_BATCH) {
            Group g;
            g.batch = true;
            g.to = to;
            for (const auto& m : message.get_array()) {
                if (is_tool_call(m)) {
                    g.requests.push_back(call_request(m));
                    continue;
                }
                Request r;
                if (auto response = respond_quick(m, session, *shared_, true)) {
                    r.response = std::move(*response);
                } else {
                    r.omitted = true;
                }
                g.requests.push_back(std::move(r));
            }
            enter(std::move(g), session, bytes);
        } else if (auto response = respond_quick(message, session, *shared_, false)) {
            post(std::move(*response), to);
        } else {
            return false;
        }
        return true;
    }

    // An answer the reader makes itself, written in turn. While many wait to be written the reader waits for the
    // peer to read them, at most the write limit, after which the connection ends.
    void post(bj::value response, const std::string& to = {}) {
        std::unique_lock hold(state_->lock);
        state_->wake.wait(hold, [&] { return state_->gone || state_->outbox.size() < MOST_UNWRITTEN; });
        if (state_->gone) return;
        state_->outbox.push_back(Outgoing{std::move(response), to});
        state_->wake.notify_all();
    }

    [[nodiscard]] bool gone() {
        const std::lock_guard hold(state_->lock);
        return state_->gone;
    }

    // The reader has read its last line. The peer may still read the answers of what it sent (it shut only its
    // writing half): they are waited for, until it hangs up altogether, when nothing more is done for it.
    void end_of_reading() {
        std::unique_lock hold(state_->lock);
        state_->reading_done = true;
        state_->poke();
        while (!state_->runner_done) {
            if (outlet_.hung_up()) {
                state_->gone = true;
                state_->poke();
                break;
            }
            state_->wake.wait_for(hold, std::chrono::milliseconds(100), [&] { return state_->runner_done; });
        }
    }

    // ---- The runner ---------------------------------------------------------------------------------------------

    // Hands the calls on, answers what is due and writes the answers, until the connection is done with.
    void run() {
        std::unique_lock hold(state_->lock);
        for (;;) {
            if (state_->gone) break;
            if (!state_->outbox.empty()) {
                write_next(hold);
                continue;
            }
            const auto next = step();
            if (!state_->outbox.empty()) continue;
            if (state_->reading_done && state_->groups.empty()) break;
            state_->wake.wait_until(hold, next,
                                    [&] { return state_->poked || state_->gone || !state_->outbox.empty(); });
        }
        abandon();
    }

    // The runner's thread body: `run`, and an error of its own ends only this connection.
    void run_guarded() {
        try {
            run();
        } catch (const std::exception& e) {
            fail("runner", e.what());
        } catch (...) {
            fail("runner", "an unknown error");
        }
        const std::lock_guard hold(state_->lock);
        state_->runner_done = true;
        state_->wake.notify_all();
    }

    // The connection ends on an error of its own thread: said in the log, its calls taken back unrun and nothing
    // more written; the reader sees its end, and the server serves the others on.
    void fail(std::string_view side, std::string_view what) {
        shared_->log(fmt::format("mcp: a connection's {} failed ({}); the connection is closed", side, what));
        {
            const std::lock_guard hold(state_->lock);
            abandon();
            state_->poke();
        }
        outlet_.shut();
    }

    // Ends the connection now, whatever waits: its calls are taken back unrun and nothing more is written.
    void end_now() {
        const std::lock_guard hold(state_->lock);
        state_->reading_done = true;
        state_->gone = true;
        state_->poke();
    }

  private:
    // The request of a tool call of the line, or the error that answers it at once (an unknown tool).
    static Request call_request(const bj::value& message) {
        const bj::value& id = *member(message, "id");
        Request r;
        auto call = tool_call(id, member_or_null(message, "params"));
        if (!call) {
            r.response = std::move(call.error());
            return r;
        }
        r.id = std::move(call->id);
        r.tool = std::move(call->name);
        r.args.emplace(std::move(call->args));  // moved, not copied into this thread's heap
        r.cancel = std::make_shared<std::atomic<bool>>(false);
        if (const auto* meta = member(member_or_null(message, "params"), "_meta")) {
            if (const auto* token = member(*meta, "progressToken"); token && (token->is_string() || token->is_number()))
                r.progress.emplace(*token);
        }
        return r;
    }

    // Tells the caller of a call that still waits in the queue why, as the protocol's progress: it waits its turn
    // for a place. Holds the lock; gives when to tell it next.
    Clock::time_point tell_waiting(Request& r, const Group& g, Clock::time_point now) {
        if (!r.progress || !g.to.empty() || !r.queued) return Clock::time_point::max();
        if (now < r.tell_at) return r.tell_at;
        r.tell_at = now + shared_->progress_every;
        if (!shared_->in_queue(*r.queued)) return r.tell_at;  // taken by the UI thread: its tool says how far it is
        ++r.told;
        bj::object params{{"progressToken", *r.progress}, {"progress", r.told}, {"message", WAITING_ITS_TURN}};
        state_->outbox.push_back(Outgoing{
            bj::object{{"jsonrpc", "2.0"}, {"method", "notifications/progress"}, {"params", std::move(params)}}, {}});
        return r.tell_at;
    }

    // Enters a group in the queue; past the bound its calls are refused at once, saying why.
    void enter(Group g, const Session& session, std::size_t bytes) {
        g.caller = caller_of(session.app);
        g.asked_until = Clock::now() + std::chrono::duration_cast<Clock::duration>(PERMISSION_WAIT);
        const auto calls = static_cast<std::size_t>(
            std::count_if(g.requests.begin(), g.requests.end(), [](const Request& r) { return r.call(); }));
        const std::lock_guard hold(state_->lock);
        if (state_->gone) return;
        if (calls == 0) {
            g.settled = true;
        } else if (const std::size_t held = bytes + calls * WAITING_CALL_BYTES;
                   state_->waiting_bytes + held > MAX_WAITING_BYTES) {
            for (auto& r : g.requests) {
                if (r.call()) r.response = call_answer(r.id, Reply::text(TOO_MANY_WAITING).failed());
            }
            g.settled = true;
        } else {
            g.bytes = held;
            state_->waiting_bytes += held;
            for (auto& r : g.requests) {
                if (r.call()) state_->flags[key_of(r.id)] = r.cancel;
            }
        }
        g.seq = state_->next_seq++;
        state_->groups.push_back(std::move(g));
        state_->poke();
    }

    // The calls handed on and not answered yet. Holds the lock.
    std::size_t calls_handed() const {
        std::size_t n = 0;
        for (const auto& g : state_->groups) {
            for (const auto& r : g.requests) n += r.handed && !r.done() ? 1 : 0;
        }
        return n;
    }

    // "notifications/cancelled": the call it names stops and is not answered. A name of no call waiting (one
    // answered already, or never sent) is let be.
    bool cancel_of(const bj::value& message) {
        const auto* m = member(message, "method");
        if (m == nullptr || !m->is_string() || m->get_string() != "notifications/cancelled" ||
            member(message, "id") != nullptr) {
            return false;
        }
        const auto* params = member(message, "params");
        const auto* request = params != nullptr ? member(*params, "requestId") : nullptr;
        if (request != nullptr && (request->is_string() || request->is_number())) {
            const std::lock_guard hold(state_->lock);
            if (const auto it = state_->flags.find(key_of(*request)); it != state_->flags.end()) {
                it->second->store(true);
                state_->poke();
            }
        }
        return true;
    }

    // Writes the first answer waiting, without the lock; an answer not read in time ends the connection.
    void write_next(std::unique_lock<std::mutex>& hold) {
        Outgoing out = std::move(state_->outbox.front());
        state_->outbox.pop_front();
        hold.unlock();
        const bool written = outlet_.write(out.response, out.to);
        out.response = nullptr;  // freed before the lock is taken again
        hold.lock();
        state_->wake.notify_all();  // room for the reader's next
        if (!written) {
            state_->gone = true;
            // Its place is free before the peer sees the end; the reader sees it too.
            shared_->close_connection(number_);
            outlet_.shut();
        }
    }

    // One pass over the queue: cancelled calls taken back, handed calls answered once held or late, the groups
    // whose permission is known handed on in the order sent, and the groups answered whole put out. Holds the
    // lock; gives the time of the next thing due.
    Clock::time_point step() {
        state_->poked = false;
        const auto now = Clock::now();
        auto next = Clock::time_point::max();
        const auto held = shared_->holding();
        bool in_turn = true;  // a group still asking, or past the calls handed at once, holds the groups behind it
        std::size_t handed = calls_handed();
        for (auto it = state_->groups.begin(); it != state_->groups.end();) {
            Group& g = *it;
            for (auto& r : g.requests) {
                if (!r.call() || r.done()) continue;
                if (r.cancel->load()) {
                    take_back(r);
                    r.omitted = true;
                } else if (r.handed && (held || now >= r.until)) {
                    take_back(r);
                    r.response = call_answer(r.id, Reply::text(held ? *held : std::string(NO_ANSWER)).failed());
                } else if (r.handed) {
                    next = std::min({next, r.until, tell_waiting(r, g, now)});
                }
            }
            if (!g.settled && in_turn && !g.done()) {
                const auto calls = static_cast<std::size_t>(std::count_if(
                    g.requests.begin(), g.requests.end(), [](const Request& r) { return r.call() && !r.done(); }));
                // A batch larger than the bound goes on its own.
                if (handed > 0 && handed + calls > MAX_HANDED_CALLS) {
                    in_turn = false;
                } else if (!settle(g, now)) {
                    in_turn = false;
                    next = std::min(next, g.asked_until);
                } else {
                    handed += calls;
                    // Its calls' limits and tellings are due from now on.
                    for (const auto& r : g.requests) {
                        if (r.handed && !r.done()) next = std::min({next, r.until, r.tell_at});
                    }
                }
            }
            if (g.done()) {
                put_out(g);
                it = state_->groups.erase(it);
                continue;
            }
            ++it;
        }
        return next;
    }

    // Hands the group's calls on once its application's permission is known; false while its question is open and
    // its time to wait has not passed. Holds the lock (the hub never calls back into a connection under its own).
    bool settle(Group& g, Clock::time_point now) {
        std::optional<Reply> refused;
        if (!shared_->on.load()) {
            refused = Reply::text(OFF).failed();
        } else {
            switch (shared_->answer_for(g.caller, std::chrono::milliseconds(0), number_)) {
                case Answer::Allowed:
                    break;
                case Answer::Refused:
                    refused = refused_reply(g.caller);
                    break;
                case Answer::Asking:
                    if (now < g.asked_until) return false;
                    refused = asking_reply(g.caller);
                    break;
            }
        }
        g.settled = true;
        state_->waiting_bytes -= g.bytes;
        g.bytes = 0;
        for (std::size_t i = 0; i < g.requests.size(); ++i) {
            Request& r = g.requests[i];
            if (!r.call() || r.done()) continue;
            if (refused) {
                r.response = call_answer(r.id, Reply(*refused));
                continue;
            }
            auto handed =
                shared_->hand(Shared::Handing{g.caller, r.tool, std::move(*r.args), r.cancel, number_,
                                              std::make_shared<RequestAnswerer>(state_, g.seq, i), share_as_});
            if (handed.refused) {
                r.response = call_answer(r.id, std::move(*handed.refused));
                continue;
            }
            r.handed = true;
            r.queued = handed.number;
            r.until = now + std::chrono::duration_cast<Clock::duration>(CALL_LIMIT);
            r.tell_at = now + shared_->progress_every;
        }
        return true;
    }

    // Takes a handed call back out of the hub's queue if it still waits there. Holds the lock.
    void take_back(Request& r) {
        if (r.queued) (void)shared_->take_back(*r.queued);
        r.queued.reset();
    }

    // A group answered whole: its answer (a batch's as one array, in its order) goes to be written.
    void put_out(Group& g) {
        for (const auto& r : g.requests) {
            if (!r.call()) continue;
            if (const auto f = state_->flags.find(key_of(r.id)); f != state_->flags.end() && f->second == r.cancel) {
                state_->flags.erase(f);
            }
        }
        state_->waiting_bytes -= g.bytes;
        if (!g.batch) {
            if (!g.requests[0].omitted) {
                state_->outbox.push_back(Outgoing{std::move(*g.requests[0].response), std::move(g.to)});
            } else if (!g.to.empty()) {
                // A relayed line is always answered: its caller cancelled it, so nothing of the call is said.
                state_->outbox.push_back(Outgoing{empty_result(g.requests[0].id), std::move(g.to)});
            }
            return;
        }
        bj::array responses;
        for (auto& r : g.requests) {
            if (!r.omitted) responses.push_back(std::move(*r.response));
        }
        if (!responses.empty()) state_->outbox.push_back(Outgoing{bj::value(std::move(responses)), std::move(g.to)});
    }

    // The connection is done with: its calls still queued are taken back unrun, and nothing more is written.
    void abandon() {
        for (auto& g : state_->groups) {
            for (auto& r : g.requests) take_back(r);
        }
        state_->groups.clear();
        state_->outbox.clear();
        state_->flags.clear();
        state_->waiting_bytes = 0;
        state_->gone = true;
    }

    Outlet& outlet_;
    std::shared_ptr<Shared> shared_;
    std::uint64_t number_;
    std::string share_as_;  // `Call::share_as`
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_ptr<const std::function<void()>> watcher_;
};

// Reads the connection's lines until it ends, taking each as it comes.
void read_lines(Stream& stream, Shared& shared, std::uint64_t number, Connection& connection) {
    std::string app;
    Session session{app, {}};
    LineReader reader(stream.fd(), MAX_LINE_BYTES);
    // A line once begun must end in time, so that connections left half way through a line can't hold every place;
    // a connection quiet between lines waits as long as its application likes.
    reader.set_line_limit(shared.line_limit);
    std::string_view line;
    for (;;) {
        const auto status = reader.next_view(line);
        if (status == LineReader::Status::TooLong) {
            connection.post(err(nullptr, -32700, "Parse error"));
        } else if (status != LineReader::Status::Line) {
            break;
        } else if (blank(line)) {
            continue;
        } else if (!well_formed(line)) {
            break;  // not UTF-8: the connection ends quietly
        } else if (auto parsed = parse_line(line); !parsed) {
            connection.post(err(nullptr, -32700, "Parse error"));
        } else {
            connection.take(*parsed, session, line.size());
            if (!app.empty()) {
                shared.name_connection(number, app);
            }
        }
        if (connection.gone()) {
            break;
        }
        // Done with the line: the reader keeps only bytes not yet read while the connection waits for its next.
        reader.release();
        shared.note_held(number, reader.held_bytes());
    }
}

// The web link's side: each answer posted to the relay under the message it answers. The relay has no hang-up of
// its own; the link ends the connection when it stops.
class LinkOutlet final : public Outlet {
  public:
    explicit LinkOutlet(Relayed::Post post) : post_(std::move(post)) {}
    bool write(const bj::value& response, std::string_view to) override {
        post_(to, response);
        return true;  // the relay gets no second try: an assistant whose answer was lost asks again
    }
    bool hung_up() override { return false; }
    void shut() override {}

  private:
    Relayed::Post post_;
};

}  // namespace

bj::value detail::empty_result(const bj::value& id) { return ok(id, bj::object{}); }

struct Relayed::Serving {
    Serving(std::shared_ptr<Shared> s, std::uint64_t n, std::string share_as, Post post)
        : outlet(std::move(post)), connection(outlet, s, n, std::move(share_as)), shared(std::move(s)), number(n) {}
    LinkOutlet outlet;
    Connection connection;
    std::shared_ptr<Shared> shared;
    std::uint64_t number;
    std::thread runner;
};

Relayed::Relayed(std::shared_ptr<Shared> shared, std::uint64_t number, std::string share_as, Post post)
    : serving_(std::make_unique<Serving>(std::move(shared), number, std::move(share_as), std::move(post))) {
    serving_->runner = std::thread([serving = serving_.get()] { serving->connection.run_guarded(); });
}

Relayed::~Relayed() {
    serving_->connection.end_now();
    serving_->runner.join();
    serving_->shared->withdraw_asks(serving_->number);
}

void Relayed::take(std::string_view line, const std::string& app, const std::string& to) {
    auto& connection = serving_->connection;
    const auto parsed = parse_line(line);
    if (!parsed) {
        connection.post(err(nullptr, -32700, "Parse error"), to);
        return;
    }
    const auto* id = member(*parsed, "id");
    const bj::value id_or_null = id != nullptr ? bj::value(*id) : bj::value(nullptr);
    // Each relayed line is on its own: the application named by the relay, no revision agreed.
    std::string name = app;
    Session session{name, {}};
    try {
        if (!connection.take(*parsed, session, line.size(), to)) connection.post(empty_result(id_or_null), to);
    } catch (const std::exception& e) {
        // The line alone fails: the link serves the next.
        serving_->shared->log(fmt::format("mcp: a relayed message failed ({})", e.what()));
        connection.post(err(id_or_null, -32603, "Internal error"), to);
    }
}

void serve(Stream stream, std::shared_ptr<Shared> shared, std::uint64_t number) {
    SocketOutlet outlet(stream, *shared);
    Connection connection(outlet, shared, number);
    std::thread runner;
    try {
        runner = std::thread([&connection] { connection.run_guarded(); });
    } catch (const std::system_error&) {
        shared->close_connection(number);  // no thread for it: the connection closes, the server goes on
        return;
    }
    try {
        read_lines(stream, *shared, number, connection);
    } catch (const std::exception& e) {
        connection.fail("reader", e.what());
    } catch (...) {
        connection.fail("reader", "an unknown error");
    }
    connection.end_of_reading();
    runner.join();
    // A question only this connection's calls asked goes with it.
    shared->withdraw_asks(number);
    shared->close_connection(number);
}

}  // namespace kavro_editor::mcp::protocol
