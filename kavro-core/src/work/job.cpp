#include "kavro_core/work/job.h"

namespace kavro_core::work {

void detail::JobState::end() {
    {
        const std::lock_guard hold(lock);
        ended = true;
    }
    ended_cv.notify_all();
}

bool Job::running() const {
    if (!started()) return false;
    const std::lock_guard hold(state_->lock);
    return !state_->ended;
}

float Job::progress() const { return state_ ? state_->progress.load() : 0.0f; }

bool Job::wait_until(Clock::time_point deadline) const {
    if (!started()) return true;
    std::unique_lock hold(state_->lock);
    return state_->ended_cv.wait_until(hold, deadline, [&] { return state_->ended; });
}

}  // namespace kavro_core::work
