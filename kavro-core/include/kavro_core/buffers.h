// Picture-sized byte buffers handed out again after their last holder lets go. Playback makes several pictures of
// several megabytes a frame (decoded clip frames, frames read back from the GPU); taking each from fresh memory
// costs the system's page faults and zeroing on every frame, which on a loaded machine took most of the drawing
// thread's time. Buffers shared through `share` come back here instead, and `take` hands them out again. While every
// buffer is still held (a cache of drawn frames filling up), new buffers are made ahead on a thread of the
// recycler's own, so that the drawing thread does not wait for fresh memory either.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kavro_core::buffers {

class Recycler : public std::enable_shared_from_this<Recycler> {
  public:
    /// A recycler that keeps at most `budget_bytes` of free buffers. With `made_ahead` > 0, once `take` had to
    /// make a new buffer, up to that many new buffers of the same size are made ready on the recycler's thread.
    [[nodiscard]] static std::shared_ptr<Recycler> make(std::size_t budget_bytes, std::size_t made_ahead = 0);
    /// Stops the thread that makes buffers ahead (after the buffer it is making).
    ~Recycler();
    Recycler(const Recycler&) = delete;
    Recycler& operator=(const Recycler&) = delete;

    /// A buffer of exactly `size` bytes: a free one of that size when there is one (holding what it last held),
    /// else one made ahead, else a new one (zeros either way).
    [[nodiscard]] std::vector<std::uint8_t> take(std::size_t size);

    /// The bytes shared read-only. When the last holder lets go they come back as a free buffer, unless the
    /// recycler is full or gone, or the machine is short of memory: then they are freed.
    [[nodiscard]] std::shared_ptr<const std::vector<std::uint8_t>> share(std::vector<std::uint8_t> bytes);

    /// The bytes of a share `share` made (of any recycler), taken back out of it to be written, when nothing else
    /// holds them: `bytes` is then empty and the share is gone for good (a `weak_ptr` to it has expired), so whatever
    /// knew those bytes by their share never meets the bytes written in their place; share them again when written.
    /// This is the one way shared bytes are written again. None, `bytes` as it was, when another holds them or
    /// another kind of share made them (bytes that may be constant): copy them then.
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> taken_alone(
        std::shared_ptr<const std::vector<std::uint8_t>>& bytes);

    /// Frees every free buffer and every buffer made ahead, and makes none ahead until a buffer is asked for again:
    /// for the end of work that filled the recycler (an export), so that what it kept goes back to the system.
    void drop_free();

    /// Bytes of the free buffers kept now.
    [[nodiscard]] std::size_t free_bytes() const;
    /// Buffers `take` handed out again so far.
    [[nodiscard]] std::uint64_t reused() const;
    /// Buffers of `size` bytes made ahead and waiting, and those `take` handed out so far.
    [[nodiscard]] std::size_t ready_ahead(std::size_t size) const;
    [[nodiscard]] std::uint64_t taken_ahead() const;

  private:
    struct ComesBack;
    Recycler(std::size_t budget_bytes, std::size_t made_ahead);
    void give_back(std::vector<std::uint8_t>&& bytes);
    void make_ahead(const std::stop_token& stop);
    // Whether the machine is short of memory, looked at most every so often. Holds the lock.
    bool short_of_memory();
    // Buffers of this size made ahead. Holds the lock.
    [[nodiscard]] std::size_t ready_of(std::size_t size) const;

    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> free_;  // oldest first
    std::size_t budget_;
    std::size_t free_bytes_ = 0;
    std::uint64_t reused_ = 0;
    std::optional<std::chrono::steady_clock::time_point> asked_memory_;  // when the machine's memory was looked at
    bool short_ = false;                                                 // what it said then
    std::size_t ahead_count_;
    std::size_t ahead_size_ = 0;                    // the size of the last buffer `take` had to make (0: none yet)
    std::vector<std::vector<std::uint8_t>> ahead_;  // new buffers of that size, made ahead
    std::uint64_t taken_ahead_ = 0;
    std::condition_variable_any wake_;
    std::jthread maker_;  // last: stopped before the rest goes
};

/// The process's recycler of picture buffers (96 MiB of free buffers: a dozen 1080p RGBA frames; two new ones made
/// ahead).
[[nodiscard]] Recycler& pictures();

}  // namespace kavro_core::buffers
