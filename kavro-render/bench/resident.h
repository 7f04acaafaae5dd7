// The growth of resident memory over a GPU benchmark's frames.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "kavro_os/process.h"

namespace kavro_render::bench {

/// Counts "rss_MiB_per_1k_frames": the resident memory the frames after the first `settle` add, in MiB per 1,000
/// frames. The first frames fill the renderer's caches, scratch targets and buffer pools; after them a renderer
/// that keeps its budgets adds nothing, so the goal is 0 within the noise of the system's allocator. A run of fewer
/// frames settles over its first half, so every run of two frames or more reports the figure (slow benchmarks run
/// only a few).
///
/// It also counts "heap_MiB": the bytes the allocator holds for live blocks when the run starts (after its renderer
/// is made). Across repetitions, each making and dropping its own renderer, a leak shows as a rising heap_MiB; a
/// resident size that rises while heap_MiB stays level is the allocator keeping freed memory, not a leak.
class ResidentGrowth {
  public:
    explicit ResidentGrowth(benchmark::State& state, std::int64_t settle = 10)
        : state_(state),
          settle_(std::max<std::int64_t>(1, std::min<std::int64_t>(settle, state.max_iterations / 2))),
          heap_(live_heap_bytes()) {}

    /// Call after each frame.
    void frame() {
        if (++frames_ == settle_) from_ = kavro_os::process::resident_bytes();
    }

    /// Sets the counter; none when the run had no frames after the settling ones.
    void report() {
        const auto now = kavro_os::process::resident_bytes();
        if (!from_ || !now || frames_ <= settle_) return;
        const double grown = static_cast<double>(*now) - static_cast<double>(*from_);
        state_.counters["rss_MiB_per_1k_frames"] = grown / (1 << 20) * 1000 / static_cast<double>(frames_ - settle_);
        state_.counters["heap_MiB"] = static_cast<double>(heap_) / (1 << 20);
    }

    /// The bytes in live allocated blocks, those of the main heap and those mapped on their own.
    static std::uint64_t live_heap_bytes() {
        const struct mallinfo2 info = ::mallinfo2();
        return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
    }

  private:
    benchmark::State& state_;
    std::int64_t settle_;
    std::int64_t frames_ = 0;
    std::optional<std::uint64_t> from_;
    std::uint64_t heap_;
};

}  // namespace kavro_render::bench
