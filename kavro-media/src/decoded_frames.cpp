// The cache of decoded pictures shared by the readers of one file.
#include "detail/decoded_frames.h"

#include "kavro_os/memory.h"

namespace kavro_media::decode {

namespace {

// How often a cache of decoded pictures asks whether the machine is short of memory.
constexpr auto PRESSURE_EVERY = std::chrono::milliseconds(500);

// Bytes a decoded picture holds.
std::size_t bytes_of(const AVFrame* f) {
    std::size_t n = 0;
    for (const AVBufferRef* b : f->buf)
        if (b != nullptr) n += b->size;
    for (int i = 0; i < f->nb_extended_buf; ++i) n += f->extended_buf[i]->size;
    // Counting at least 1 gives every stored picture some weight, so fit() with a budget of 0
    // empties the cache.
    return std::max<std::size_t>(n, 1);
}

}  // namespace

// Drops the entry with the smallest `used` until the total fits: with a budget of 100 and three
// pictures of 40, the total of 120 loses one and stops at 80. The caller must hold the mutex. A
// picture larger than the whole budget is dropped as well.
void DecodedFrames::Impl::fit() {
    while (bytes > budget && !by_ticks.empty()) {
        const auto oldest = std::min_element(by_ticks.begin(), by_ticks.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        });
        bytes -= oldest->second.bytes;
        by_ticks.erase(oldest);
    }
}

void DecodedFrames::Impl::put(const AVFrame* f, std::int64_t ticks, std::uint64_t number,
                              std::optional<std::int64_t> before, bool gap) {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex);
    if (budget == 0) return;
    if (now - asked_memory >= PRESSURE_EVERY) {
        // Noted before the answer is known, so the system is asked at most once per interval
        // whatever it says. When memory is short, the picture being put is not kept either.
        asked_memory = now;
        if (kavro_os::memory::short_of_memory()) {
            by_ticks.clear();
            bytes = 0;
            return;
        }
    }
    // Linked before the insertion below, so a picture that is already cached can still become its
    // predecessor's `next`. The first link stays; later passes do not overwrite it.
    if (before) {
        if (auto it = by_ticks.find(*before); it != by_ticks.end() && !it->second.next) {
            it->second.next = ticks;
            it->second.gap = gap;
        }
    }
    auto [it, added] = by_ticks.try_emplace(ticks);
    it->second.used = ++tick;
    if (!added) return;  // the same picture, decoded again by another pass
    FramePtr ref(av_frame_alloc());
    if (!ref || av_frame_ref(ref.get(), f) < 0) {
        // An entry without a frame must not stay behind; its bytes were not added yet, so the
        // total needs no correction.
        by_ticks.erase(it);
        return;
    }
    it->second.bytes = bytes_of(ref.get());
    it->second.frame = std::move(ref);
    it->second.number = number;
    bytes += it->second.bytes;
    // The new picture has the highest `used`, so it is the last one to be dropped.
    fit();
}

DecodedFrames::DecodedFrames(std::size_t budget_bytes) : impl_(std::make_unique<Impl>()) {
    impl_->budget = budget_bytes;
}
DecodedFrames::~DecodedFrames() = default;

void DecodedFrames::set_budget(std::size_t budget_bytes) {
    const std::lock_guard lock(impl_->mutex);
    impl_->budget = budget_bytes;
    impl_->fit();
}

void DecodedFrames::clear() {
    const std::lock_guard lock(impl_->mutex);
    impl_->by_ticks.clear();
    impl_->bytes = 0;
}

std::size_t DecodedFrames::bytes() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->bytes;
}

std::size_t DecodedFrames::size() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->by_ticks.size();
}

std::uint64_t DecodedFrames::hits() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->hits;
}

}  // namespace kavro_media::decode
