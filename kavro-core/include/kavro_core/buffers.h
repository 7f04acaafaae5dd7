// Picture-sized byte buffers handed out again after their last holder lets go. Playback makes several pictures of
// several megabytes a frame (decoded clip frames, frames read back from the GPU); taking each from fresh memory
// costs the system's page faults and zeroing on every frame, which on a loaded machine took most of the drawing
// thread's time. Buffers shared through `share` come back here instead, and `take` hands them out again.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kavro_core::buffers {

class Recycler : public std::enable_shared_from_this<Recycler> {
  public:
    /// A recycler that keeps at most `budget_bytes` of free buffers.
    [[nodiscard]] static std::shared_ptr<Recycler> make(std::size_t budget_bytes);

    /// A buffer of exactly `size` bytes: a free one of that size when there is one (holding what it last held),
    /// else a new one (zeros).
    [[nodiscard]] std::vector<std::uint8_t> take(std::size_t size);

    /// The bytes shared read-only. When the last holder lets go they come back as a free buffer, unless the
    /// recycler is full or gone, or the machine is short of memory: then they are freed.
    [[nodiscard]] std::shared_ptr<const std::vector<std::uint8_t>> share(std::vector<std::uint8_t> bytes);

    /// Bytes of the free buffers kept now.
    [[nodiscard]] std::size_t free_bytes() const;
    /// Buffers `take` handed out again so far.
    [[nodiscard]] std::uint64_t reused() const;

  private:
    explicit Recycler(std::size_t budget_bytes) : budget_(budget_bytes) {}
    void give_back(std::vector<std::uint8_t>&& bytes);

    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> free_;  // oldest first
    std::size_t budget_;
    std::size_t free_bytes_ = 0;
    std::uint64_t reused_ = 0;
    std::optional<std::chrono::steady_clock::time_point> asked_memory_;  // when the machine's memory was looked at
    bool short_ = false;                                                 // what it said then
};

/// The process's recycler of picture buffers (96 MiB of free buffers: a dozen 1080p RGBA frames).
[[nodiscard]] Recycler& pictures();

}  // namespace kavro_core::buffers
