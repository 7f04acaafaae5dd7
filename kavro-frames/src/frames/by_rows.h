// Work over the rows of a picture split among a few threads: drawing a frame on the CPU is one pass per row, and a
// 1080p frame graded or blurred on one thread takes longer than the export's other stages spend on a frame.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

namespace kavro_render::frames {

/// The most threads one picture is split among: the decoder and the encoder of an export keep their own threads busy
/// at the same time.
constexpr std::size_t MOST_ROW_PARTS = 4;

/// The threads one picture is split among: half the cores this process may run on (its affinity, as `taskset` or a
/// container sets it, not the machine's count), at most `MOST_ROW_PARTS`. Pinned to two cores, where the encoder
/// and the decoders already keep both busy, a picture is drawn on the calling thread alone.
[[nodiscard]] std::size_t row_threads();

/// Calls `part(k)` for every k in [0, parts), on the calling thread and the helpers of the process's row pool, and
/// returns once every call is done. Parts are taken in turn by whichever thread is free, and the caller waits only
/// for the parts a helper has taken: a helper that wakes late on a busy machine finds nothing left and holds nobody
/// up. The helpers are started on first use and kept for the process, so a frame starts no thread. A call made
/// while another caller's parts are being worked takes all its own parts.
void run_parts(std::size_t parts, const std::function<void(std::size_t)>& part);

/// Calls `work(first, end)` over consecutive ranges covering rows [0, rows), split as `run_parts` splits them.
/// Ranges are at least `least` rows long.
template <class Work>
void by_rows(std::size_t rows, Work&& work, std::size_t least = 16) {
    const std::size_t threads = row_threads();
    const std::size_t parts = std::clamp<std::size_t>(rows / std::max<std::size_t>(least, 1), 1, threads * 4);
    const std::size_t each = (rows + parts - 1) / parts;
    run_parts(parts, [&](std::size_t k) {
        const std::size_t first = k * each, end = std::min(rows, first + each);
        if (first < end) work(first, end);
    });
}

}  // namespace kavro_render::frames
