// A bounded channel between two pipeline stages: the sender blocks while it is full, the receiver while it is
// empty. Either side may leave: a receiver that stops makes every later send fail, a sender that closes ends the
// receiver's loop once the queue is drained.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace kavro_export::detail {

template <class T>
class Channel {
  public:
    explicit Channel(std::size_t capacity) : capacity_(capacity) {}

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
        if (stopped_ || queue_.empty()) return std::nullopt;
        T value = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
        return value;
    }

    /// The sender has sent everything.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }

    /// The receiver takes nothing more: queued values are dropped and waiting senders released.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        queue_.clear();
        room_.notify_all();
        ready_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable room_, ready_;
    std::deque<T> queue_;
    std::size_t capacity_;
    bool closed_ = false;
    bool stopped_ = false;
};

}  // namespace kavro_export::detail
