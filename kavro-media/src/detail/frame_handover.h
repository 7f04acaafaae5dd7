// Frames handed from a reading thread to the writing one in chunks, one chunk ahead at most: the next chunk is
// decoded while the encoder takes the last, so neither waits for the other's work, and at most three chunks are
// ever held (the one written, the one handed over and the one being read). Used by the clip tools that copy a clip's
// frames into a new file.
#pragma once

#include "detail/av.h"
#include "kavro_media/error.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace kavro_media::detail {

/// One held frame: the decoder's own 4:2:0 picture in the writer's space when it gives one (no colour conversion
/// either way, no copy, and less than half the memory; a picture the reader keeps as well is held once), else RGBA.
struct Held {
    FramePtr picture;
    std::vector<std::uint8_t> bytes;
};

/// The frames of one chunk in the order read, or why they couldn't be read.
struct Chunk {
    std::vector<Held> frames;
    std::size_t done = 0;  ///< output frames written once this chunk is
    std::optional<MediaError> error;
};

/// The hand-over between the two threads. Frame buffers the writer is done with go back to the reader.
class Handover {
  public:
    /// Reading thread: waits until the writer took the chunk before; false once the writer gave up.
    bool put(Chunk chunk) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !full_ || quit_; });
        if (quit_) return false;
        waiting_ = std::move(chunk);
        full_ = true;
        changed_.notify_all();
        return true;
    }
    /// Writing thread: the next chunk.
    Chunk take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return full_; });
        full_ = false;
        changed_.notify_all();
        return std::move(waiting_);
    }
    /// Writing thread: stops the reader at its next chunk.
    void quit() {
        std::lock_guard lock(mutex_);
        quit_ = true;
        changed_.notify_all();
    }
    void give_back(std::vector<std::uint8_t> buffer) {
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(buffer));
    }
    /// A buffer given back, or an empty one.
    std::vector<std::uint8_t> spare() {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) return {};
        auto buffer = std::move(spare_.back());
        spare_.pop_back();
        return buffer;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Chunk waiting_;
    bool full_ = false;
    bool quit_ = false;
    std::vector<std::vector<std::uint8_t>> spare_;
};

}  // namespace kavro_media::detail
