// The one queue of messages between threads: between the stages of a pipeline (bounded, so that a fast sender waits
// for a slow receiver instead of filling memory), and from jobs to the UI thread (unbounded, drained at the start of
// a frame). The sender waits while a bounded channel is full, the receiver while it is empty, unless it only takes
// what is there. Either side may leave: a receiver that stops makes every later send fail, a sender that closes
// ends the receiver's loop once the queue is drained.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace kavro_core::work {

template <class T>
class Channel {
  public:
    /// A channel without a bound: sending never waits.
    static constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();

    /// A channel that holds at most `capacity` values (at least one).
    explicit Channel(std::size_t capacity = UNBOUNDED) : capacity_(capacity == 0 ? 1 : capacity) {}
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    /// Waits for room and queues `value`; false when the receiver has stopped (the value is dropped).
    bool send(T value) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stopped_ || queue_.size() < capacity_; });
        if (stopped_) return false;
        queue_.push_back(std::move(value));
        ready_.notify_one();
        return true;
    }

    /// Waits for the next value; none once the sender has closed and the queue is empty, or after `stop`.
    std::optional<T> receive() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return stopped_ || closed_ || !queue_.empty(); });
        return take();
    }

    /// Waits at most `limit` for the next value; none when the time passed, or as `receive` gives none.
    template <class Rep, class Period>
    std::optional<T> receive_for(std::chrono::duration<Rep, Period> limit) {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, limit, [&] { return stopped_ || closed_ || !queue_.empty(); });
        return take();
    }

    /// The next value if one is queued, without waiting.
    std::optional<T> try_receive() {
        const std::lock_guard lock(mutex_);
        return take();
    }

    /// Every value queued so far, in the order sent, without waiting.
    std::vector<T> drain() {
        std::vector<T> out;
        {
            const std::lock_guard lock(mutex_);
            out.reserve(queue_.size());
            for (T& value : queue_) out.push_back(std::move(value));
            queue_.clear();
        }
        room_.notify_all();
        return out;
    }

    /// The sender has sent everything.
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }

    /// Whether the sender has closed the channel (queued values may still wait to be taken).
    [[nodiscard]] bool closed() {
        const std::lock_guard lock(mutex_);
        return closed_;
    }

    /// The receiver takes nothing more: queued values are dropped and waiting senders released.
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        queue_.clear();
        room_.notify_all();
        ready_.notify_all();
    }

  private:
    // The front value, making room for a waiting sender. Holds the lock.
    std::optional<T> take() {
        if (stopped_ || queue_.empty()) return std::nullopt;
        T value = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
        return value;
    }

    std::mutex mutex_;
    std::condition_variable room_, ready_;
    std::deque<T> queue_;
    std::size_t capacity_;
    bool closed_ = false;
    bool stopped_ = false;
};

}  // namespace kavro_core::work
