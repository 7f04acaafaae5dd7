#include "kavro_core/buffers.h"

#include "kavro_os/memory.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace kavro_core::buffers {

namespace {

constexpr std::size_t PICTURE_BUFFER_BYTES = 96ULL << 20;
// New picture buffers made ahead: a frame drawn ahead of playback and the one being read back.
constexpr std::size_t PICTURE_BUFFERS_AHEAD = 2;
// How often the machine's memory is looked at: buffers come back several times a frame.
constexpr auto PRESSURE_EVERY = std::chrono::milliseconds(500);

}  // namespace

// What lets go of the bytes a recycler shared: it gives them back to that recycler, while there is one. Its type tells
// a share the recycler made (bytes of a vector of its own, never constant) from any other.
struct Recycler::ComesBack {
    std::weak_ptr<Recycler> home;
    void operator()(const std::vector<std::uint8_t>* b) const {
        auto* owned = const_cast<std::vector<std::uint8_t>*>(b);
        if (const auto recycler = home.lock()) recycler->give_back(std::move(*owned));
        delete owned;
    }
};

std::shared_ptr<Recycler> Recycler::make(std::size_t budget_bytes, std::size_t made_ahead) {
    return std::shared_ptr<Recycler>(new Recycler(budget_bytes, made_ahead));
}

Recycler::Recycler(std::size_t budget_bytes, std::size_t made_ahead) : budget_(budget_bytes), ahead_count_(made_ahead) {
    if (ahead_count_ > 0) maker_ = std::jthread([this](const std::stop_token& stop) { make_ahead(stop); });
}

Recycler::~Recycler() {
    if (maker_.joinable()) {
        maker_.request_stop();
        wake_.notify_all();
        maker_.join();
    }
}

std::vector<std::uint8_t> Recycler::take(std::size_t size) {
    {
        const std::lock_guard lock(mutex_);
        // The newest free buffer of the size: the one most likely still in the processor's caches.
        const auto it = std::find_if(free_.rbegin(), free_.rend(), [&](const auto& b) { return b.size() == size; });
        if (it != free_.rend()) {
            std::vector<std::uint8_t> out = std::move(*it);
            free_.erase(std::next(it).base());
            free_bytes_ -= out.capacity();
            ++reused_;
            return out;
        }
        if (ahead_count_ > 0 && size > 0) {
            // Every buffer of this size is held: more are likely to be asked for, so they are made ahead.
            ahead_size_ = size;
            std::optional<std::vector<std::uint8_t>> made;
            if (const auto a =
                    std::find_if(ahead_.begin(), ahead_.end(), [&](const auto& b) { return b.size() == size; });
                a != ahead_.end()) {
                made = std::move(*a);
                ahead_.erase(a);
                ++taken_ahead_;
            }
            wake_.notify_one();
            if (made) return std::move(*made);
        }
    }
    return std::vector<std::uint8_t>(size);
}

void Recycler::make_ahead(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        wake_.wait(lock, stop, [&] { return ahead_size_ > 0 && ready_of(ahead_size_) < ahead_count_; });
        if (stop.stop_requested()) return;
        if (short_of_memory()) {
            // Nothing more is held while the machine is short; the next buffer asked for wakes this again.
            ahead_.clear();
            ahead_size_ = 0;
            continue;
        }
        const std::size_t size = ahead_size_;
        lock.unlock();
        // Zeroing a new buffer touches every page of it: the system's page faults are taken here, not by the
        // thread that takes it.
        std::vector<std::uint8_t> made(size);
        lock.lock();
        if (size != ahead_size_ || ready_of(size) >= ahead_count_) continue;
        // Buffers of a size no longer asked for go first.
        if (ahead_.size() >= ahead_count_) ahead_.erase(ahead_.begin());
        ahead_.push_back(std::move(made));
    }
}

std::size_t Recycler::ready_of(std::size_t size) const {
    return static_cast<std::size_t>(
        std::count_if(ahead_.begin(), ahead_.end(), [&](const auto& b) { return b.size() == size; }));
}

bool Recycler::short_of_memory() {
    const auto now = std::chrono::steady_clock::now();
    if (!asked_memory_ || now - *asked_memory_ >= PRESSURE_EVERY) {
        asked_memory_ = now;
        short_ = kavro_os::memory::short_of_memory();
    }
    return short_;
}

std::shared_ptr<const std::vector<std::uint8_t>> Recycler::share(std::vector<std::uint8_t> bytes) {
    return std::shared_ptr<const std::vector<std::uint8_t>>(new std::vector<std::uint8_t>(std::move(bytes)),
                                                            ComesBack{weak_from_this()});
}

std::optional<std::vector<std::uint8_t>> Recycler::taken_alone(
    std::shared_ptr<const std::vector<std::uint8_t>>& bytes) {
    if (!bytes || bytes.use_count() != 1 || std::get_deleter<ComesBack>(bytes) == nullptr) return std::nullopt;
    // Those that let go of the bytes on other threads are done reading them.
    std::atomic_thread_fence(std::memory_order_acquire);
    std::vector<std::uint8_t> out = std::move(*const_cast<std::vector<std::uint8_t>*>(bytes.get()));
    // The share goes with its emptied vector (which comes back to no recycler).
    bytes.reset();
    return out;
}

void Recycler::give_back(std::vector<std::uint8_t>&& bytes) {
    if (bytes.empty() || bytes.capacity() > budget_) return;
    const std::lock_guard lock(mutex_);
    if (short_of_memory()) {
        free_.clear();
        free_bytes_ = 0;
        ahead_.clear();
        return;
    }
    free_bytes_ += bytes.capacity();
    free_.push_back(std::move(bytes));
    // The oldest go first: a size no longer asked for (another preview size) leaves in time.
    while (free_bytes_ > budget_) {
        free_bytes_ -= free_.front().capacity();
        free_.erase(free_.begin());
    }
}

void Recycler::drop_free() {
    std::vector<std::vector<std::uint8_t>> free, ahead;
    {
        const std::lock_guard lock(mutex_);
        free.swap(free_);
        ahead.swap(ahead_);
        free_bytes_ = 0;
        ahead_size_ = 0;
    }
    // Freed here, outside the lock, so that a drawing thread taking a buffer meanwhile does not wait for it.
}

std::size_t Recycler::free_bytes() const {
    const std::lock_guard lock(mutex_);
    return free_bytes_;
}

std::uint64_t Recycler::reused() const {
    const std::lock_guard lock(mutex_);
    return reused_;
}

std::size_t Recycler::ready_ahead(std::size_t size) const {
    const std::lock_guard lock(mutex_);
    return ready_of(size);
}

std::uint64_t Recycler::taken_ahead() const {
    const std::lock_guard lock(mutex_);
    return taken_ahead_;
}

Recycler& pictures() {
    // Made once and never destroyed: drawing threads may still take and give back buffers while the process ends.
    static const auto* const kept =
        new std::shared_ptr<Recycler>(Recycler::make(PICTURE_BUFFER_BYTES, PICTURE_BUFFERS_AHEAD));
    return **kept;
}

}  // namespace kavro_core::buffers
