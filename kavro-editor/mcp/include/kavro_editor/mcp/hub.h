#pragma once
// The meeting point of the MCP server: outside AI applications reach the editor on connection threads, but tools
// run only on the UI thread, inside its frame. The hub carries every outside tool call to the UI thread and its
// answer back, keeps each application's permission and the list of connected applications, and switches the
// server on and off as the preferences say.
//
// `Hub` belongs to the application and is touched only by the UI thread; `Shared` is what it shares, by reference
// counting, with the accept thread and every connection thread. Each field of `Shared` has its own lock. A call and
// its answer are in call.h, the connection table in connections.h.

#include <sys/types.h>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "kavro_editor/mcp/call.h"
#include "kavro_editor/mcp/connections.h"
#include "kavro_os/unix_socket.h"

namespace kavro_editor::mcp {

/// An outside application's permission; the values are stored as 0, 1, 2.
enum class Answer : std::uint8_t {
    Allowed,  ///< it may call tools
    Refused,  ///< the person said no
    Asking,   ///< the question is open
};

/// The state the hub shares with the server's threads. Every member function is safe from any thread unless it
/// says otherwise.
class Shared : public ConnectionTable {
  public:
    /// At most this many calls of one application (`Call::share_as`) wait for the UI thread at once; more are
    /// refused at once with `TOO_MANY_CALLS`, so that one application's flood never turns another's call away.
    static constexpr std::size_t MAX_QUEUED_CALLS = 256;
    /// At most this many connections beyond the last place are kept at once while they are told why, on the accept
    /// thread (`turning_away_rows`): a burst of newcomers that send nothing is held whole, each told once its moment
    /// to send has passed, in a few hundred descriptors. One more ends the one of them furthest on, told, so that
    /// every newcomer is told.
    static constexpr std::size_t MAX_TURNING_AWAY = 512;

    /// A call queued for the UI thread (`queue`), to be waited for with `await`.
    struct Ticket {
        std::shared_ptr<kavro_core::work::Channel<Reply>> channel;
        std::uint64_t number = 0;
        std::optional<Reply> answered;  ///< refused at once, never queued
    };
    /// Queues a call for the UI thread without waiting: in the order of the calls to `queue`, whichever thread
    /// waits for it. Refused at once (`Ticket::answered`) when the hub is shut, the queue is full or the hub holds
    /// calls (`hold`). `cancel` travels with the call (`Call::cancel`).
    [[nodiscard]] Ticket queue(std::string_view app, std::string_view tool, boost::json::value args,
                               std::shared_ptr<const std::atomic<bool>> cancel = {});
    /// A call handed on by a connection that doesn't wait for it: its answer goes to `answer`, from whichever thread
    /// answers it (`Answerer::take`).
    struct Handing {
        std::string app;
        std::string tool;
        boost::json::value args;
        std::shared_ptr<const std::atomic<bool>> cancel;
        std::uint64_t connection = 0;
        std::shared_ptr<Answerer> answer;
        std::string share_as{};  ///< as `Call::share_as`
    };
    /// Where a handed call went: its place in the queue, or the reply it was refused with at once (as `queue`).
    struct Handed {
        std::uint64_t number = 0;
        std::optional<Reply> refused;
    };
    /// Queues a call as `queue` does, its answer going to `Handing::answer`; the UI thread takes the calls of one
    /// connection in the order they were handed.
    [[nodiscard]] Handed hand(Handing call);
    /// Whether the call numbered `number` still waits in the queue (not taken by the UI thread yet).
    [[nodiscard]] bool in_queue(std::uint64_t number) const;
    /// Takes a queued call back out unrun (its answerer is told nothing); false when the UI thread has taken it
    /// already or it is not queued.
    bool take_back(std::uint64_t number);

    /// Calls `changed` whenever an application's permission is answered or put in force, calls are held or
    /// released, or the hub shuts, for as long as it lives: on the thread that made the change, with no lock of the
    /// hub held.
    void watch(std::weak_ptr<const std::function<void()>> changed);

    /// The most calls that draw, decode or export (`tools::heavy`) the UI thread works on at once, for the whole
    /// editor: the rest wait in the queue, in order, holding nothing but their arguments. As many as this computer's
    /// cores and free memory take (`heavy_slots_here`); a seam for tests, set before serving.
    std::size_t heavy_slots = heavy_slots_here();
    /// How many calls that draw, decode or export the UI thread works on now.
    [[nodiscard]] std::size_t heavy_running() const;
    /// The most such calls it worked on at once so far.
    [[nodiscard]] std::size_t most_heavy_running() const;
    /// What runs, off the UI thread, once a burst of such calls has ended (none is worked on, none waits, and none
    /// has begun for `quiet`): by default it gives back the memory they held, as the end of an export does. A seam
    /// for tests, set before serving.
    void set_give_back(std::function<void()> give_back, std::chrono::milliseconds quiet = BURST_QUIET);
    /// How long a burst of heavy calls lasts past its last call's end: calls one after another then reuse the
    /// memory the one before freed instead of fetching it afresh from the system, page by page.
    static constexpr std::chrono::milliseconds BURST_QUIET{1000};
    /// The heavy calls at once this computer takes: a quarter of its cores, two to four, fewer when free memory
    /// is short (about half a gigabyte each).
    [[nodiscard]] static std::size_t heavy_slots_here();

    /// Blocks until the UI thread answers the queued call or `limit` passes (then `NO_ANSWER`). `gone`, when given,
    /// is asked now and then: once it says the caller has gone (or cancelled), the call is taken back unrun if it
    /// still waits in the queue, and `NO_ANSWER` returned at once. While the hub holds calls, a call not answered
    /// yet is answered at once with the hold's sentence. Never called on the UI thread.
    [[nodiscard]] Reply await(Ticket ticket, std::chrono::milliseconds limit, const std::function<bool()>& gone = {});
    /// `queue`, then `await`.
    [[nodiscard]] Reply call(std::string_view app, std::string_view tool, boost::json::value args,
                             std::chrono::milliseconds limit = std::chrono::seconds(180),
                             const std::function<bool()>& gone = {});

    /// Holds every call while the UI thread can't serve them (a system dialog waits for the person): each call
    /// that comes, and each that waits unanswered, is answered at once with `sentence`, a queued one unrun, until
    /// `release_hold`. Any thread.
    void hold(std::string sentence);
    /// Ends the hold: calls are queued and served again.
    void release_hold();
    /// The sentence of the hold in force; none while calls are served.
    [[nodiscard]] std::optional<std::string> holding() const;

    /// The application's permission, asking the person when it is unknown (its entry becomes "asking" and the UI
    /// is woken to show the question). Blocks at most `wait` while the question is open. `asker`, the connection
    /// whose call waits on an open question, keeps the question open until it ends (`withdraw_asks`).
    [[nodiscard]] Answer answer_for(const std::string& app, std::chrono::milliseconds wait,
                                    std::optional<std::uint64_t> asker = {});
    /// The connection `asker` has ended: a question that no other connection, nor a caller waiting on it, still
    /// asks is withdrawn (its entry forgotten, to be asked again when the application comes back).
    void withdraw_asks(std::uint64_t asker);

    /// Where the server's threads write their log lines (`Hub::log`, put in force by `Hub::sync`); nowhere until set.
    void set_log(std::function<void(std::string_view)> log);
    /// Writes a line to the log; any thread.
    void log(std::string_view line) const;
    /// Asks the UI thread for a new frame soon (no-op until the hub has a waker).
    void repaint() const;

    /// The latest call that acts (not one that only reads): who made it, its tool, and when.
    struct LastCall {
        std::string app;
        std::string tool;
        std::chrono::steady_clock::time_point at;
    };
    /// Keeps `call` as the latest call that acts.
    void set_last_call(LastCall call);
    /// The latest call that acts; none before the first.
    [[nodiscard]] std::optional<LastCall> last_call() const;

    // ---- For the UI thread (through `Hub`) --------------------------------------------------------------------
    [[nodiscard]] std::vector<Call> take_calls();
    /// How many calls wait in the queue.
    [[nodiscard]] std::size_t queued() const;
    void answer(const std::string& app, bool allowed);
    [[nodiscard]] std::optional<std::string> asking() const;
    /// How many connections keep `app`'s open question open (their calls wait on it).
    [[nodiscard]] std::size_t askers_of(const std::string& app) const;
    /// Puts the preference lists in force: allowed, then refused (a name in both ends refused); entries in neither
    /// list are forgotten unless their question is open.
    void sync_permissions(const std::vector<std::string>& allowed, const std::vector<std::string>& refused);
    void set_waker(std::function<void()> waker);
    /// Ends the server for good: every queued call and every open question is released unanswered.
    void shut();

    /// AI connections switched on, as passed to the latest `Hub::sync`.
    std::atomic<bool> on{false};
    /// The user whose processes may connect: the owner of this process. A seam for tests, set before serving.
    uid_t owner_uid = 0;
    /// How long a connection's line may take from its first byte to its line feed: a half-sent line holds a place
    /// no longer, while a connection quiet between lines stays. Set before serving.
    std::chrono::milliseconds line_limit{std::chrono::seconds(10)};
    /// How long an answer may take to be written whole: a connection whose application doesn't read its answers
    /// ends then, and its place is free again. Set before serving.
    std::chrono::milliseconds write_limit{std::chrono::seconds(10)};
    /// How long a newcomer beyond the last place may take to send its request, which is then answered under its id;
    /// one that sends none by then is told without an id. A seam for tests, set before serving.
    std::chrono::milliseconds refused_read{std::chrono::seconds(2)};
    /// How often a caller that asked for progress is told that its call still waits in the queue; a seam for
    /// tests, set before serving.
    std::chrono::milliseconds progress_every{std::chrono::seconds(2)};
    /// How many newcomers beyond the last place are kept at once while they are told why; a seam for tests, set
    /// before serving.
    std::size_t turning_away_rows = MAX_TURNING_AWAY;

    Shared();

    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    /// What bounds the calls that draw, decode or export; shared with the answerers of the calls it lets run.
    struct Gate;

  private:
    // Queues `call` under the queue's lock, numbering it; the reply it is refused with at once otherwise.
    std::optional<Reply> enqueue(Call call, std::uint64_t& number);
    // Which queued calls that draw, decode or export get the free places, by their index in the queue: round the
    // applications and their connections in turn. Holds the queue's and the gate's locks.
    std::vector<bool> grant_places();
    // Calls every watcher (`watch`).
    void changed() const;

    mutable std::mutex calls_mutex_;
    std::deque<Call> calls_;
    std::uint64_t next_call_ = 0;
    std::optional<std::string> hold_;  // guarded by `calls_mutex_`

    mutable std::mutex permissions_mutex_;
    std::condition_variable answered_;
    std::map<std::string, Answer> permissions_;
    std::map<std::string, std::vector<std::uint64_t>> askers_;  // by application, while its question is open
    std::map<std::string, std::size_t> blocked_;                // callers blocked in `answer_for`, by application
    std::atomic<bool> shut_{false};

    mutable std::mutex last_call_mutex_;
    std::optional<LastCall> last_call_;

    mutable std::mutex waker_mutex_;
    std::function<void()> waker_;

    mutable std::mutex log_mutex_;
    std::function<void(std::string_view)> log_;

    mutable std::mutex watchers_mutex_;
    std::vector<std::weak_ptr<const std::function<void()>>> watchers_;

    std::shared_ptr<Gate> gate_;
};

/// Where the server's socket of `data_folder` may be, first choice first: "mcp.sock" in the data folder, then
/// the user's private folder (`kavro_os::unix_socket::places`). The hub binds at the first that takes it; the
/// `--mcp` bridge tries them in the same order.
[[nodiscard]] std::vector<kavro_os::unix_socket::Place> socket_places(const std::filesystem::path& data_folder);

/// The MCP hub owned by the application; UI thread only.
class Hub {
  public:
    /// No socket, a fresh `Shared`; starts no thread and touches no file.
    Hub();
    /// Stops the server as `sync` does when switched off.
    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    /// Once per frame: takes the waker, puts the permission lists in force and switches the server on (binds the
    /// socket for `data_folder`, starts the accept thread) or off (stops it, shuts every connection, removes the
    /// socket file). A failed bind is logged through `log` and tried again at the next `sync`.
    void sync(const std::function<void()>& waker, const std::filesystem::path& data_folder, bool on,
              const std::vector<std::string>& allowed, const std::vector<std::string>& refused);

    /// Every queued call in arrival order.
    [[nodiscard]] std::vector<Call> take_calls() { return shared_->take_calls(); }
    /// Records the person's answer for an application and wakes every thread waiting for it.
    void answer(const std::string& app, bool allowed) { shared_->answer(app, allowed); }
    /// The first application (in byte order) whose question is open.
    [[nodiscard]] std::optional<std::string> asking() const { return shared_->asking(); }

    [[nodiscard]] const std::shared_ptr<Shared>& shared() const { return shared_; }
    /// The socket the server listens at; none while it is off.
    [[nodiscard]] const std::optional<std::filesystem::path>& listening() const { return socket_; }

    /// Where the hub writes its log lines ("mcp: AI connections on" …); the application's log by default.
    std::function<void(std::string_view)> log;

  private:
    void stop();

    std::shared_ptr<Shared> shared_;
    std::optional<std::filesystem::path> socket_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::thread accept_;
};

}  // namespace kavro_editor::mcp
