// Work over the rows of a picture split among a few threads: drawing a frame on the CPU is one pass per row, and a
// 1080p frame graded or blurred on one thread takes longer than the export's other stages spend on a frame.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace kavro_render::frames {

/// The most threads one picture is split among: the decoder and the encoder of an export keep their own threads busy
/// at the same time.
constexpr std::size_t MOST_ROW_PARTS = 4;

/// Calls `work(first, end)` over consecutive ranges covering rows [0, rows), on the calling thread and a few threads
/// of its own, and returns once all are done. Ranges are at least `least` rows long and taken in turn by whichever
/// thread is free: on a busy machine a thread that starts late takes fewer, and the caller does not wait for its share.
template <class Work>
void by_rows(std::size_t rows, Work&& work, std::size_t least = 16) {
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, MOST_ROW_PARTS);
    const std::size_t parts = std::clamp<std::size_t>(rows / std::max<std::size_t>(least, 1), 1, threads * 4);
    const std::size_t each = (rows + parts - 1) / parts;
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
        for (std::size_t k = next++; k < parts; k = next++) {
            const std::size_t first = k * each, end = std::min(rows, first + each);
            if (first < end) work(first, end);
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads && t < parts; ++t) helpers.emplace_back(take);
        take();
    }
}

}  // namespace kavro_render::frames
