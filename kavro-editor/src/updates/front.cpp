/*
 * Schedules update checks, runs them and gives the interface one status to draw. `tick` decides
 * when a check is due, `check` claims the busy flag, and `Shared::run_check` asks the rules and
 * then the updater, inline or on a detached thread. The updater reports through a hook to
 * `on_status`, which logs, stores the status and wakes the window. What worker threads touch lives
 * in `Shared`, with a mutex for each group of data. The front's own members, such as the clocks
 * and the next check time, have no lock, so the calls that use them belong on one thread.
 */
#include "kavro_editor/updates/front.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "kavro_os/process.h"

namespace kavro_editor::updates {

namespace update = kavro_net::update;
using update::UpdateState;

namespace {

// Five minutes, well above MAX_IDLE_MS: idle frames up to a minute apart must not look like a
// sleep.
constexpr std::uint64_t SLEEP_JUMP_MS = 300'000;
// The longest an idle window waits for its next frame while a check is scheduled.
constexpr std::int64_t MAX_IDLE_MS = 60'000;
constexpr auto CHECK_EVERY = std::chrono::hours(4);
// An updater without a feed asks the server's rules this long after they are named, then on the check schedule.
constexpr auto RULES_FIRST_DELAY = std::chrono::seconds(10);
constexpr std::string_view PAUSED_LINE = "updates are paused by Kavro: no check";

std::chrono::steady_clock::time_point steady_now() { return std::chrono::steady_clock::now(); }

}  // namespace

std::uint64_t now_ms() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // A clock set before 1970 gives 0, since a negative count would wrap to a huge unsigned time.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// ---- The front ----

struct Updates::Shared {
    std::mutex status_mutex;
    UpdateStatus status;
    // Claimed by `check`, and cleared by `run_check` on both of its ways out.
    std::atomic<bool> busy{false};
    std::mutex repaint_mutex;
    std::function<void()> repaint;
    std::mutex rules_mutex;
    // The last rules that arrived; an ask that brings none leaves them as they were.
    std::optional<UpdateRules> rules;
    std::function<std::optional<UpdateRules>()> rules_source;
    // Held for the whole of a check or clean-up, which is why the install calls only try to take
    // it.
    std::mutex updater_mutex;
    std::unique_ptr<AppUpdater> updater;
    // Null in a front made by `off` alone, so readers test it before they lock its mutex.
    SharedFailed failed;
    std::mutex log_mutex;
    std::optional<log::UpdateLog> log;

    void wake() {
        std::function<void()> call;
        {
            // The callback is copied under the lock and called after it, so a callback that calls
            // `set_repaint` cannot deadlock.
            const std::lock_guard lock(repaint_mutex);
            call = repaint;
        }
        if (call) call();
    }
    void on_status(const UpdateStatus& next) {
        {
            const std::lock_guard lock(log_mutex);
            if (log) log->status(next);
        }
        {
            const std::lock_guard lock(status_mutex);
            status = next;
        }
        wake();
    }
    void note(std::string_view text) {
        const std::lock_guard lock(log_mutex);
        if (log) log->note(text);
    }
    // One check on the calling thread; `busy` is set by the caller and cleared here.
    void run_check(bool automatic) {
        std::function<std::optional<UpdateRules>()> source;
        {
            const std::lock_guard lock(rules_mutex);
            // Copied so that the ask runs without the lock, and `rules` does not wait for it to
            // finish.
            source = rules_source;
        }
        if (source) {
            if (auto fresh = source()) {
                // Read before the move below empties `fresh` of its contents.
                const bool paused = fresh->paused;
                {
                    const std::lock_guard lock(rules_mutex);
                    rules = std::move(fresh);
                }
                // The rules are stored before this return, so `must_update` still applies while
                // updates are paused.
                if (paused) {
                    note(PAUSED_LINE);
                    busy = false;
                    return;
                }
            }
        }
        {
            const std::lock_guard lock(updater_mutex);
            if (updater) (void)updater->check(automatic);
        }
        // Cleared before `wake`, so a repaint that follows reads `busy` as false.
        busy = false;
        wake();
    }
};

Updates::~Updates() = default;

// The base of each front: without an updater, `tick` and `check` return at once until
// `set_rules_source` turns on checks of the rules alone.
std::unique_ptr<Updates> Updates::off(std::string version, bool no_address) {
    std::unique_ptr<Updates> front(new Updates());
    front->version_ = std::move(version);
    front->shared_ = std::make_shared<Shared>();
    front->shared_->status.state = UpdateState::Unsupported;
    front->shared_->status.version = front->version_;
    front->shared_->status.no_address = no_address;
    front->wall_ = now_ms;
    front->mono_ = steady_now;
    front->last_wall_ms_ = now_ms();
    return front;
}

std::unique_ptr<Updates> Updates::start(const UpdateConfig& config, const std::filesystem::path& data,
                                        const UpdaterMaker& make, bool synchronous, WallClock wall, MonoClock mono) {
    auto front = off(config.version, false);
    front->synchronous_ = synchronous;
    front->wall_ = wall ? std::move(wall) : WallClock(now_ms);
    front->mono_ = mono ? std::move(mono) : MonoClock(steady_now);
    // Read again from the clock now in use; the value from `off` came from the system clock, and a
    // test clock compared with it could show a false jump.
    front->last_wall_ms_ = front->wall_();
    auto& shared = *front->shared_;
    shared.log.emplace(data / log::FILE_NAME);
    shared.failed = std::make_shared<std::pair<std::mutex, failed::FailedVersions>>();
    shared.failed->second = failed::FailedVersions::load(data);
    front->store_.emplace(data, config.version);

    // `Shared` owns the updater, which may keep the hook. A strong pointer here would then make a
    // cycle that is never freed.
    const std::weak_ptr<Shared> weak = front->shared_;
    const StatusHook hook = [weak](const UpdateStatus& next) {
        if (const auto alive = weak.lock()) alive->on_status(next);
    };
    shared.updater = make(hook, shared.failed);
    shared.status = shared.updater->status();

    const auto untold = shared.failed->second.untold();
    shared.note(fmt::format("Kavro {} ({}) \u2014 {}, from {}{}", config.version, kavro_os::process::arch(),
                            "feed check", update::source_of(config.base).value_or(""),
                            untold ? fmt::format("; the update to {} did not start", *untold) : std::string{}));

    if (synchronous) {
        const std::lock_guard lock(shared.updater_mutex);
        shared.updater->clean_up();
    } else {
        // The thread holds `Shared` alive by itself, so the front may go first. A check started
        // meanwhile waits for the clean-up at `updater_mutex`.
        std::thread([keep = front->shared_] {
            const std::lock_guard lock(keep->updater_mutex);
            if (keep->updater) keep->updater->clean_up();
        }).detach();
    }
    front->whats_new_ = front->store_->pending();
    front->next_check_ = front->mono_() + config.first_delay;
    return front;
}

std::unique_ptr<Updates> Updates::from_env(const std::filesystem::path& data, std::string version,
                                           std::string_view base, std::string_view key, update::Fetch fetch) {
    std::string feed(base);
    while (!feed.empty() && feed.back() == '/') feed.pop_back();
    // A base of slashes alone is empty by now and ends here too, as a front without an updater
    // that reports `no_address`.
    if (feed.empty() || key.empty() || !update::is_update_url(feed)) return off(std::move(version), true);
    UpdateConfig config{.version = std::move(version), .base = feed, .key = std::string(key)};
    const UpdaterMaker make = [config, fetch = std::move(fetch)](const StatusHook& hook, const SharedFailed& failed) {
        return std::make_unique<FeedChecker>(config, fetch, failed, now_ms, hook);
    };
    return start(config, data, make, false);
}

void Updates::tick(bool /*busy*/) {
    if (!shared_->updater && !rules_only_) return;
    const std::uint64_t now = wall_();
    // A wall clock set back counts as no jump, where the unsigned subtraction would give a huge
    // one.
    const std::uint64_t jump = now > last_wall_ms_ ? now - last_wall_ms_ : 0;
    last_wall_ms_ = now;
    const auto mono = mono_();
    // The monotonic clock stands still while the computer sleeps; a jump of the wall clock shows it woke up.
    const bool due = jump > SLEEP_JUMP_MS || (next_check_ && mono >= *next_check_);
    if (due) {
        // Set before the check and whatever comes of it: if one is already running, the next try
        // is still four hours away. A wake from sleep restarts the same interval.
        next_check_ = mono + CHECK_EVERY;
        check(true);
    }
    if (next_check_ && frame_after_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*next_check_ - mono);
        // With four hours left the window is asked to draw again in 60,000 ms, with 20 seconds
        // left in 20,000 ms, so `tick` keeps running without input.
        frame_after_(std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(MAX_IDLE_MS)));
    }
}

void Updates::set_frames(std::function<void(std::chrono::milliseconds)> frame_after) {
    frame_after_ = std::move(frame_after);
}

void Updates::check(bool automatic) {
    if (!shared_->updater && !rules_only_) return;
    // The exchange tests and sets in one step, so two callers cannot both start. The second call
    // is dropped, not queued.
    if (shared_->busy.exchange(true)) return;
    if (synchronous_) {
        shared_->run_check(automatic);
    } else {
        std::thread([keep = shared_, automatic] { keep->run_check(automatic); }).detach();
    }
}

UpdateStatus Updates::status() const {
    UpdateStatus out;
    {
        const std::lock_guard lock(shared_->status_mutex);
        out = shared_->status;
    }
    if (whats_new_) {
        out.whats_new = std::pair{whats_new_->version, whats_new_->notes};
    } else {
        out.whats_new.reset();
    }
    // An update that did not start is mentioned only in these quiet states, so it does not mix
    // with a running check, an error or a ready update.
    if (shared_->failed && (out.state == UpdateState::Idle || out.state == UpdateState::Latest)) {
        const std::lock_guard lock(shared_->failed->first);
        if (const auto& untold = shared_->failed->second.untold()) out.failed_version = *untold;
    }
    out.deferred = out.state == UpdateState::Ready && install_at_quit_;
    return out;
}

std::optional<UpdateRules> Updates::rules() const {
    const std::lock_guard lock(shared_->rules_mutex);
    return shared_->rules;
}

// Gives the rules' note when this version is below the lowest one served. With a minimum of 0.2.0,
// version 0.1.0 gets the note and 0.2.0 gets nothing. A version that does not parse never locks
// the user out.
std::optional<std::string> Updates::must_update() const {
    const auto now = rules();
    if (!now || !now->min_version) return std::nullopt;
    if (!update::parse(version_) || !update::parse(*now->min_version)) return std::nullopt;
    if (update::compare_versions(version_, *now->min_version) != update::Order::Less) return std::nullopt;
    return now->note;
}

bool Updates::install(bool later) {
    // Putting it off only records the wish, which `status` shows as `deferred` once an update is
    // ready; false here means no quit was requested.
    if (later) {
        install_at_quit_ = true;
        return false;
    }
    if (!shared_->updater) return false;
    // Waiting for the lock would freeze the caller for as long as a check runs.
    const std::unique_lock lock(shared_->updater_mutex, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    if (!shared_->updater->install()) return false;
    quit_requested_ = true;
    return true;
}

bool Updates::install_on_quit() {
    if (!shared_->updater) return false;
    // Twenty tries 10 ms apart hold up the quit for about 200 ms at most; after that the program
    // quits without installing.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::unique_lock lock(shared_->updater_mutex, std::try_to_lock);
        if (lock.owns_lock()) return shared_->updater->install_on_quit();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Updates::note(std::string_view text) { shared_->note(text); }

void Updates::seen() {
    whats_new_.reset();
    if (shared_->failed) {
        const std::lock_guard lock(shared_->failed->first);
        shared_->failed->second.told();
    }
    if (store_) store_->seen();
}

void Updates::set_rules_source(std::function<std::optional<UpdateRules>()> source, bool synchronous_when_off) {
    const bool asks = static_cast<bool>(source);
    {
        const std::lock_guard lock(shared_->rules_mutex);
        shared_->rules_source = std::move(source);
    }
    // With an updater, only the source changes: the schedule and the threading chosen in `start`
    // stay.
    if (shared_->updater) return;
    // Without a feed this copy still honours the lowest version the server serves: its checks ask the rules alone.
    rules_only_ = asks;
    synchronous_ = synchronous_when_off;
    if (asks) {
        next_check_ = mono_() + RULES_FIRST_DELAY;
    } else {
        next_check_.reset();
    }
}

void Updates::set_repaint(std::function<void()> repaint) {
    const std::lock_guard lock(shared_->repaint_mutex);
    shared_->repaint = std::move(repaint);
}

// Reading the request clears it, so one install leads to one quit.
bool Updates::take_quit_request() { return std::exchange(quit_requested_, false); }

bool Updates::busy() const { return shared_->busy.load(); }

}  // namespace kavro_editor::updates
