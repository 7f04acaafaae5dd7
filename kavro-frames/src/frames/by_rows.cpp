#include "by_rows.h"

#include "kavro_os/process.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kavro_render::frames {
namespace {

// The parts of one call, on the caller's stack while the call lasts.
struct Job {
    const std::function<void(std::size_t)>* part = nullptr;
    std::size_t parts = 0;
    std::atomic<std::size_t> next{0};

    void take() {
        for (std::size_t k = next++; k < parts; k = next++) (*part)(k);
    }
};

// Helpers kept for the process. Starting threads per call cost a frame several thread starts per pass, and on a
// loaded machine the caller waited at the join for threads that were not yet running.
class RowPool {
  public:
    explicit RowPool(std::size_t helpers) {
        for (std::size_t i = 0; i < helpers; ++i) helpers_.emplace_back([this] { serve(); });
    }

    ~RowPool() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        helpers_.clear();
    }

    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    void run(std::size_t parts, const std::function<void(std::size_t)>& part) {
        Job job;
        job.part = &part;
        job.parts = parts;
        std::unique_lock one(caller_, std::try_to_lock);
        if (!one || helpers_.empty() || parts < 2) {
            job.take();
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            job_ = &job;
            ++generation_;
        }
        wake_.notify_all();
        job.take();
        // No helper joins once the job is withdrawn; those that joined finish the parts they took.
        std::unique_lock lock(mutex_);
        job_ = nullptr;
        done_.wait(lock, [&] { return working_ == 0; });
    }

  private:
    void serve() {
        std::unique_lock lock(mutex_);
        std::uint64_t seen = 0;
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (job_ && generation_ != seen); });
            if (stop_) return;
            seen = generation_;
            Job* job = job_;
            ++working_;
            lock.unlock();
            job->take();
            lock.lock();
            if (--working_ == 0) done_.notify_all();
        }
    }

    std::mutex caller_;  // one job at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Job* job_ = nullptr;
    std::uint64_t generation_ = 0;
    std::size_t working_ = 0;
    bool stop_ = false;
    std::vector<std::jthread> helpers_;  // last: joined before the members they use go
};

}  // namespace

std::size_t row_threads() {
    // Read once: the pool's helpers are started for this count.
    static const std::size_t threads =
        std::clamp<std::size_t>(kavro_os::process::usable_cores() / 2, 1, MOST_ROW_PARTS);
    return threads;
}

void run_parts(std::size_t parts, const std::function<void(std::size_t)>& part) {
    static RowPool pool(row_threads() - 1);
    pool.run(parts, part);
}

}  // namespace kavro_render::frames
