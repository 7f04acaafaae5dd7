// The one job of a kind whose newest start alone counts, such as a panel's search: starting another asks the one
// before to stop and sets it aside to end on its own, so that the owner never waits on work it no longer wants.
// Jobs set aside are let go once they have returned; dropping the holder asks them all to stop and waits for them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

#include "kavro_core/work/job.h"

namespace kavro_core::work {

class Latest {
  public:
    /// Asks the job held before to stop, sets it aside and holds `job`; returns at once.
    void replace(Job job) {
        stop();
        current_ = std::move(job);
    }
    /// Asks the job held to stop and sets it aside; returns at once. Nothing is held afterwards.
    void stop() {
        prune();
        if (!current_.started()) return;
        current_.request_stop();
        stopping_.push_back(std::move(current_));
        current_ = Job();
    }
    /// Whether the job held is still running (jobs set aside do not count).
    [[nodiscard]] bool running() const { return current_.running(); }
    /// Waits for the job held, at most until `deadline`; true when it has returned or none is held.
    [[nodiscard]] bool wait_until(Job::Clock::time_point deadline) const { return current_.wait_until(deadline); }
    /// How many jobs set aside have not been let go yet (each is let go at the next `replace` or `stop` after it
    /// has returned).
    [[nodiscard]] std::size_t stopping() const { return stopping_.size(); }

  private:
    void prune() {
        std::erase_if(stopping_, [](const Job& job) { return !job.running(); });
    }

    std::vector<Job> stopping_;
    Job current_;  // last: asked to stop and joined first
};

}  // namespace kavro_core::work
