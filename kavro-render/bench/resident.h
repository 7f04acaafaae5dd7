// The growth of resident memory over a GPU benchmark's frames.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "kavro_os/process.h"

namespace kavro_render::bench {

/// Counts "rss_MiB_per_1k_frames": the resident memory the frames after the first `settle` add, in MiB per 1,000
/// frames. The first frames fill the renderer's caches, scratch targets and buffer pools; after them a renderer
/// that keeps its budgets adds nothing, so the goal is 0 within the noise of the system's allocator.
class ResidentGrowth {
  public:
    /// Gives the heap's free pages back first. Without that, resident memory at the start of a run grew about
    /// 7.5 MiB a repetition (122 to 197 MiB over 10 runs of the full-frame layer) while with it it stayed at
    /// 138 to 150 MiB: what an earlier run freed stays resident in the allocator's arenas (the software device's
    /// worker threads allocate in arenas of their own), not in anything still held.
    explicit ResidentGrowth(benchmark::State& state, std::int64_t settle = 10) : state_(state), settle_(settle) {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }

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
    }

  private:
    benchmark::State& state_;
    std::int64_t settle_;
    std::int64_t frames_ = 0;
    std::optional<std::uint64_t> from_;
};

}  // namespace kavro_render::bench
