/*
 * Rasterises SVG documents on one background thread so that frames need not wait for them.
 * Requests and preparations share a queue whose first `wanted_` jobs are those frames asked for;
 * finished images wait in `done_` until a request collects them. One mutex guards this state and
 * is released while rasterising and while calling the wake function.
 */
#include "detail/svg_worker.h"

#include <algorithm>

#include "detail/svg.h"

namespace kavro_editor::ui::detail {

SvgWorker::~SvgWorker() {
    if (thread_.joinable()) {
        // The wait in `run` ends on a stop even with jobs queued, so those are dropped; a job
        // under way finishes before the join returns.
        thread_.request_stop();
        changed_.notify_all();
        thread_.join();
    }
}

bool SvgWorker::request(const Key& key, std::string_view svg, std::function<void()> wake, Result& out) {
    std::lock_guard lock(mutex_);
    if (const auto it = done_.find(key); it != done_.end()) {
        // A result is handed out once: asking for the same key again after this queues a new job.
        out = std::move(it->second);
        done_.erase(it);
        return true;
    }
    wake_ = std::move(wake);
    wake_due_ = true;
    const auto first_prepared = queue_.begin() + static_cast<std::ptrdiff_t>(wanted_);
    if (pending_.contains(key)) {
        // Prepared and still queued behind what frames wait for: bring it forward. Under way: its end wakes.
        const auto it = std::find_if(first_prepared, queue_.end(), [&](const Job& job) { return job.key == key; });
        if (it != queue_.end()) {
            Job job = std::move(*it);
            queue_.erase(it);
            queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(wanted_), std::move(job));
            ++wanted_;
        }
        return false;
    }
    pending_.insert(key);
    // Goes behind earlier wanted jobs but ahead of the prepared ones.
    queue_.insert(first_prepared, Job{key, std::string(svg)});
    ++wanted_;
    start_locked();
    return false;
}

void SvgWorker::prepare(const Key& key, std::string_view svg) {
    std::lock_guard lock(mutex_);
    if (pending_.contains(key) || done_.contains(key)) {
        return;
    }
    pending_.insert(key);
    queue_.push_back(Job{key, std::string(svg)});
    start_locked();
}

void SvgWorker::wait_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

// Called with the mutex held; the thread starts with the first job.
void SvgWorker::start_locked() {
    if (!thread_.joinable()) {
        thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
    }
    // Idle waiters share this condition variable with the worker, so waking just one could miss
    // the worker.
    changed_.notify_all();
}

void SvgWorker::run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, stop, [&] { return !queue_.empty(); });
        if (stop.stop_requested()) {
            return;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        const bool was_wanted = wanted_ > 0;
        if (was_wanted) {
            --wanted_;
        }
        busy_ = true;
        lock.unlock();
        Result image = rasterise_svg(job.svg, job.key.second, job.key.second);
        lock.lock();
        // The key leaves `pending_` and enters `done_` under one lock, so no request can find it
        // in neither and queue it twice.
        pending_.erase(job.key);
        done_.insert_or_assign(job.key, std::move(image));
        // One wake for a run of documents frames wait for, once the last of them is ready.
        if (wanted_ == 0 && wake_due_) {
            wake_due_ = false;
            if (const auto wake = wake_) {
                // Unlocked, the wake function can call back into `request` without deadlock.
                // `busy_` is still set, so `wait_idle` also waits for the wake to return.
                lock.unlock();
                wake();
                lock.lock();
            }
        }
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace kavro_editor::ui::detail
