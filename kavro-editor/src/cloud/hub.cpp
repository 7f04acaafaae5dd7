/*
 * Runs cloud backup on one detached thread and answers the UI from state that both sides share.
 * Calls on the hub become commands in a Channel; the thread ticks the sync object, then sleeps
 * until the next due time or the next command, and the statuses it reports are read back through
 * status(). Commands count only between start() and stop(), and stop() clears the session so that
 * start() can run again. The thread captures shared pointers and copies rather than the hub, so
 * the hub can go while a tick is still running.
 */
#include "kavro_editor/cloud/hub.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <pthread.h>

#include "kavro_core/fsx.h"
#include "kavro_core/json.h"
#include "kavro_core/project_file.h"
#include "kavro_os/fs.h"
#include "kavro_os/keep.h"

namespace kavro_editor::cloud {

namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;
using kavro_net::cloud::CloudStatus;

/// The command channel: many senders in principle, one here; closed when the sending end goes.
struct Channel {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Cmd> queue;
    bool closed = false;

    void push(Cmd cmd) {
        {
            const std::lock_guard lock(mutex);
            // A command pushed after the close is dropped, and the sender is not told.
            if (closed) return;
            queue.push_back(std::move(cmd));
        }
        arrived.notify_one();
    }
    void close() {
        {
            const std::lock_guard lock(mutex);
            closed = true;
        }
        arrived.notify_one();
    }
    /// The next command within `wait`; none when the wait ran out; `Stop` once the channel is closed and empty.
    std::optional<Cmd> take(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex);
        // The predicate catches a command pushed before the wait began and ignores spurious
        // wake-ups.
        arrived.wait_for(lock, wait, [&] { return !queue.empty() || closed; });
        // The queue is looked at before the closed flag, so commands sent before the close are
        // still handed out, oldest first.
        if (!queue.empty()) {
            Cmd cmd = std::move(queue.front());
            queue.pop_front();
            return cmd;
        }
        if (closed) return Stop{};
        return std::nullopt;
    }
};

std::optional<json::Value> read_project(const fs::path& root, const std::string& id) {
    return kavro_core::project_file::read(root / id / "project.json");
}

}  // namespace

class Runner {
  public:
    explicit Runner(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
    // Closing here ends the thread even when no Stop was sent, since take() makes one up once the
    // queue is empty.
    ~Runner() { channel_->close(); }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;
    void send(Cmd cmd) { channel_->push(std::move(cmd)); }

  private:
    std::shared_ptr<Channel> channel_;
};

// State used by the hub and its threads, kept alive by whichever holds it last. Each mutex guards
// the field right after it; the clock has none because the constructor sets it before a thread
// exists.
struct CloudHub::Shared {
    Clock clock;
    std::mutex on_mutex;
    bool backup_on = true;
    std::mutex status_mutex;
    std::map<std::string, CloudStatus> statuses;
    std::mutex usage_mutex;
    UsageState usage = NotRead{};
};

std::uint64_t system_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A system clock set before 1970 gives a negative count, which the cast alone would turn into
    // a huge time.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::string amount_words(std::uint64_t bytes) {
    constexpr double MIB = 1024.0 * 1024.0;
    constexpr std::uint64_t GIB = 1ull << 30;
    if (bytes < GIB) return fmt::format("{:.1f} MB", static_cast<double>(bytes) / MIB);
    // Rounding to tenths comes first, so that the whole-number test sees the value that is
    // printed: 2.04 GiB gives 20 tenths and "2 GB", 1.5 GiB gives 15 tenths and "1.5 GB".
    const double tenths = std::round(static_cast<double>(bytes) / static_cast<double>(GIB) * 10.0);
    const double g = tenths / 10.0;
    if (std::fmod(tenths, 10.0) == 0) return fmt::format("{} GB", static_cast<std::uint64_t>(g));
    return fmt::format("{} GB", g);
}

bool enabled_in(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return true;
    const json::Value* on = parsed->get_object().if_contains("enabled");
    // Only a literal false turns the backup off. A missing key, a value of another type such as
    // "no", or text that does not parse leaves it on.
    return !(on != nullptr && on->is_bool() && !on->get_bool());
}

CloudHub::CloudHub(fs::path data_dir, fs::path projects_root, Clock clock, std::uint64_t delay_ms)
    : data_dir_(std::move(data_dir)),
      projects_root_(std::move(projects_root)),
      shared_(std::make_shared<Shared>()),
      delay_ms_(delay_ms) {
    shared_->clock = std::move(clock);
    // A switch file that cannot be read is set aside, so that the next switch writes a fresh one without losing it.
    const fs::path file = data_dir_ / SWITCH_FILE;
    if (auto text = kavro_os::read_or_set_aside(file, 1 << 20)) {
        shared_->backup_on = enabled_in(*text);
        const auto parsed = json::parse(*text);
        if (!text->empty() && !(parsed && parsed->is_object())) (void)kavro_os::set_aside(file, "damaged");
    }
}

CloudHub::~CloudHub() = default;

void CloudHub::start(std::shared_ptr<kavro_net::library::LibraryApi> api, std::function<void()> repaint) {
    // A second start is ignored while a runner exists; a new api takes effect only after stop().
    if (runner_) return;
    repaint_ = repaint;
    api_ = api;
    kavro_net::cloud::CloudSync sync(kavro_net::cloud::CloudApi(api), data_dir_ / "cloud-state.json",
                                     [root = projects_root_](const std::string& id) { return read_project(root, id); });
    // The listener holds the shared state, not the hub. The lock ends before repaint runs, so a
    // repaint that calls status() does not wait on a mutex its own thread holds.
    sync.set_listener([shared = shared_, repaint](const std::string& id, const CloudStatus& status) {
        {
            const std::lock_guard lock(shared->status_mutex);
            shared->statuses[id] = status;
        }
        if (repaint) repaint();
    });
    auto channel = std::make_shared<Channel>();
    try {
        std::thread([sync = std::move(sync), channel, shared = shared_, delay = delay_ms_]() mutable {
            pthread_setname_np(pthread_self(), "kavro-cloud");
            for (;;) {
                bool on = true;
                {
                    // The switch is copied and the lock let go before the tick, so set_enabled()
                    // need not wait for a tick to end. A changed switch is picked up at the next
                    // round.
                    const std::lock_guard lock(shared->on_mutex);
                    on = shared->backup_on;
                }
                sync.tick(shared->clock(), on);
                std::uint64_t wait = 60'000;
                if (const auto due = sync.next_due(); due && !sync.stopped()) {
                    const std::uint64_t now = shared->clock();
                    // The comparison keeps the unsigned subtraction from wrapping when the due
                    // time has passed. The wait is then held between 50 ms and a minute: due in 10
                    // ms or overdue waits 50, due in 5,000 waits 5,000.
                    wait = *due > now ? *due - now : 0;
                    wait = std::clamp<std::uint64_t>(wait, 50, 60'000);
                }
                const auto cmd = channel->take(std::chrono::milliseconds(wait));
                if (!cmd) continue;
                if (std::holds_alternative<Stop>(*cmd)) return;
                if (const auto* saved = std::get_if<Saved>(&*cmd)) {
                    // The time passed on counts from when the command is taken: taken at 10,000
                    // with a delay of 5,000, it is 15,000.
                    sync.queue(saved->id, shared->clock() + delay);
                } else if (std::holds_alternative<Reset>(*cmd)) {
                    sync.reset();
                } else if (const auto* forget = std::get_if<Forget>(&*cmd)) {
                    sync.forget_project(forget->id, shared->clock());
                } else if (const auto* again = std::get_if<BackUp>(&*cmd)) {
                    sync.back_up(again->id, shared->clock());
                }
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without its thread the backup stays idle until the next sign-in.
    }
    runner_ = std::make_unique<Runner>(std::move(channel));
}

void CloudHub::stop() {
    if (!runner_) return;
    // The queue keeps its order, so the thread resets the sync state before Stop makes it return.
    // Both must be sent before the runner goes, because send() does nothing without one.
    send(Reset{});
    send(Stop{});
    runner_.reset();
    api_.reset();
    dialog.reset();
    seen_.clear();
    usage_asked_ = false;
    {
        const std::lock_guard lock(shared_->usage_mutex);
        shared_->usage = NotRead{};
    }
    const std::lock_guard lock(shared_->status_mutex);
    shared_->statuses.clear();
}

void CloudHub::send(Cmd cmd) {
    if (runner_) runner_->send(std::move(cmd));
}

void CloudHub::saw(const std::vector<std::pair<std::string, std::string>>& projects) {
    // Nothing is noted in seen_ without a runner, so the first call after start() sends each
    // listed project.
    if (!runner_ || projects.empty()) return;
    for (const auto& [id, stamp] : projects) {
        const auto it = seen_.find(id);
        // A project is sent again only when its stamp differs from the last one seen.
        if (it != seen_.end() && it->second == stamp) continue;
        seen_[id] = stamp;
        send(Saved{id});
    }
}

std::optional<CloudStatus> CloudHub::status(std::string_view id) const {
    const std::lock_guard lock(shared_->status_mutex);
    const auto it = shared_->statuses.find(std::string(id));
    if (it == shared_->statuses.end()) return std::nullopt;
    return it->second;
}

bool CloudHub::enabled() const {
    const std::lock_guard lock(shared_->on_mutex);
    return shared_->backup_on;
}

void CloudHub::set_enabled(bool on) {
    {
        const std::lock_guard lock(shared_->on_mutex);
        shared_->backup_on = on;
    }
    std::error_code ec;
    fs::create_directories(data_dir_, ec);
    (void)kavro_core::fsx::atomic_write(data_dir_ / SWITCH_FILE, on ? R"({"enabled":true})" : R"({"enabled":false})");
    // Forgetting the stamps makes the next saw() send each project again, including those whose
    // stamp has not changed.
    if (on) seen_.clear();
}

void CloudHub::forget_project(const std::string& id) {
    // Without its old stamp, a project that turns up again under this id counts as new.
    seen_.erase(id);
    send(Forget{id});
}

void CloudHub::back_up(std::string_view id) { send(BackUp{std::string(id)}); }

std::optional<std::string> CloudHub::usage_words(bool inline_calls) {
    if (!usage_asked_ && api_) {
        // Set before the read starts, so that repeated calls do not start a second one. A failed
        // read is not tried again until stop() clears the flag.
        usage_asked_ = true;
        auto read = [shared = shared_, api = api_, repaint = repaint_] {
            const auto got = kavro_net::cloud::CloudApi(api).usage();
            {
                const std::lock_guard lock(shared->usage_mutex);
                if (got) {
                    shared->usage = Known{got->used, got->limit};
                } else {
                    shared->usage = Failed{};
                }
            }
            if (repaint) repaint();
        };
        if (inline_calls) {
            // The read takes usage_mutex itself, so it has to finish before the lock further down
            // is taken; inline, the words are ready in this same call.
            read();
        } else {
            try {
                std::thread(std::move(read)).detach();
            } catch (const std::system_error&) {
                const std::lock_guard lock(shared_->usage_mutex);
                shared_->usage = Failed{};
            }
        }
    }
    const std::lock_guard lock(shared_->usage_mutex);
    if (std::holds_alternative<Failed>(shared_->usage)) return std::string("The space used could not be read.");
    if (const auto* known = std::get_if<Known>(&shared_->usage)) {
        return fmt::format("{} of {}", amount_words(known->used), amount_words(known->limit));
    }
    return std::nullopt;
}

void CloudHub::open_dialog() {
    if (!api_) return;
    dialog = dialog::CloudDialog{};
    // The job holds its own reference to the api, so stop() can drop the hub's while a load is
    // running.
    dialog->job = dialog::run([api = api_] { return dialog::load(api); }, dialog::load_failed(), inline_calls);
}

}  // namespace kavro_editor::cloud
