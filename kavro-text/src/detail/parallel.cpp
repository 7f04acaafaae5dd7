#include "detail/parallel.h"

#include "kavro_core/work/job.h"
#include "kavro_os/process.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace kavro_text::detail {

namespace {

// One parallel loop: its parts are taken one at a time by whoever is free, the calling thread included.
struct Batch {
    const std::function<void(std::size_t, std::size_t)>* body = nullptr;
    std::function<void(std::size_t, std::size_t)> owned;  // the body of lent threads, which outlive their caller
    std::size_t n = 0, chunk = 1, parts = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex lock;
    std::condition_variable finished;

    // Runs one part; false when none is left to take.
    bool run_one() {
        const std::size_t i = next.fetch_add(1);
        if (i >= parts) return false;
        const std::size_t b = i * chunk;
        (*body)(b, std::min(n, b + chunk));
        if (done.fetch_add(1) + 1 == parts) {
            std::lock_guard guard(lock);
            finished.notify_all();
        }
        return true;
    }
};

// Workers kept for the life of the process: starting threads for every blurred glyph cost more than the blur.
class Pool {
  public:
    explicit Pool(std::size_t workers) {
        for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
    }

    // Stops the workers after the loop each is in and waits for them. Loops run on their callers from then on.
    void stop() {
        {
            std::lock_guard guard(lock_);
            stopped_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        workers_.clear();
    }

    void post(const std::shared_ptr<Batch>& batch) {
        {
            std::lock_guard guard(lock_);
            if (stopped_) return;
            queue_.push_back(batch);
        }
        wake_.notify_all();
    }

    void run(const std::shared_ptr<Batch>& batch) {
        post(batch);
        // The caller works too, so a loop finishes even when every worker is busy elsewhere.
        while (batch->run_one()) {
        }
        std::unique_lock wait(batch->lock);
        batch->finished.wait(wait, [&] { return batch->done.load() == batch->parts; });
    }

  private:
    void work() {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock guard(lock_);
                wake_.wait(guard, [&] { return stopped_ || !queue_.empty(); });
                if (stopped_) return;
                batch = queue_.front();
                if (batch->next.load() >= batch->parts) {
                    queue_.pop_front();
                    continue;
                }
            }
            while (batch->run_one()) {
            }
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Batch>> queue_;
    bool stopped_ = false;                        // guarded by `lock_`
    std::vector<kavro_core::work::Job> workers_;  // last: they use the rest
};

std::size_t thread_count() {
    static const std::size_t threads =
        std::min<std::size_t>(std::max<std::size_t>(kavro_os::process::usable_cores(), 1), 8);
    return threads;
}

Pool& pool() {
    // The pool itself lives until the process ends, so that a loop run while the program's statics go still runs
    // (on its caller); its workers are stopped and joined as the statics go.
    static Pool* const made = new Pool(thread_count() - 1);
    static const struct Ending {
        ~Ending() { made->stop(); }
    } ending{};
    return *made;
}

}  // namespace

void parallel_rows(std::size_t n, std::size_t work_per_row, const std::function<void(std::size_t, std::size_t)>& body) {
    // Below about a quarter of a million pixel visits the threads cost more than they save.
    constexpr std::size_t MIN_WORK = 1 << 18;
    const std::size_t threads = thread_count();
    if (n * std::max<std::size_t>(work_per_row, 1) < MIN_WORK || threads <= 1 || n < 2) {
        body(0, n);
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->body = &body;
    batch->n = n;
    const std::size_t parts = std::min(threads, n);
    batch->chunk = (n + parts - 1) / parts;
    batch->parts = (n + batch->chunk - 1) / batch->chunk;
    pool().run(batch);
}

void lend_threads(std::size_t helpers, std::function<void()> body) {
    helpers = std::min(helpers, thread_count() - 1);
    if (helpers == 0) return;
    auto batch = std::make_shared<Batch>();
    batch->owned = [body = std::move(body)](std::size_t, std::size_t) { body(); };
    batch->body = &batch->owned;
    batch->n = helpers;
    batch->chunk = 1;
    batch->parts = helpers;
    pool().post(batch);
}

}  // namespace kavro_text::detail
