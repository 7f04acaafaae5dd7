#include "kavro_core/buffers.h"

#include "kavro_os/memory.h"

#include <algorithm>
#include <chrono>

namespace kavro_core::buffers {

namespace {

constexpr std::size_t PICTURE_BUFFER_BYTES = 96ULL << 20;
// How often the machine's memory is looked at: buffers come back several times a frame.
constexpr auto PRESSURE_EVERY = std::chrono::milliseconds(500);

}  // namespace

std::shared_ptr<Recycler> Recycler::make(std::size_t budget_bytes) {
    return std::shared_ptr<Recycler>(new Recycler(budget_bytes));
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
    }
    return std::vector<std::uint8_t>(size);
}

std::shared_ptr<const std::vector<std::uint8_t>> Recycler::share(std::vector<std::uint8_t> bytes) {
    std::weak_ptr<Recycler> home = weak_from_this();
    return std::shared_ptr<const std::vector<std::uint8_t>>(
        new std::vector<std::uint8_t>(std::move(bytes)), [home = std::move(home)](const std::vector<std::uint8_t>* b) {
            auto* owned = const_cast<std::vector<std::uint8_t>*>(b);
            if (const auto recycler = home.lock()) recycler->give_back(std::move(*owned));
            delete owned;
        });
}

void Recycler::give_back(std::vector<std::uint8_t>&& bytes) {
    if (bytes.empty() || bytes.capacity() > budget_) return;
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    if (!asked_memory_ || now - *asked_memory_ >= PRESSURE_EVERY) {
        asked_memory_ = now;
        short_ = kavro_os::memory::short_of_memory();
    }
    if (short_) {
        free_.clear();
        free_bytes_ = 0;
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

std::size_t Recycler::free_bytes() const {
    const std::lock_guard lock(mutex_);
    return free_bytes_;
}

std::uint64_t Recycler::reused() const {
    const std::lock_guard lock(mutex_);
    return reused_;
}

Recycler& pictures() {
    // Made once and never destroyed: drawing threads may still take and give back buffers while the process ends.
    static const auto* const kept = new std::shared_ptr<Recycler>(Recycler::make(PICTURE_BUFFER_BYTES));
    return **kept;
}

}  // namespace kavro_core::buffers
