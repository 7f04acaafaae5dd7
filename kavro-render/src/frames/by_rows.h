// Work over the rows of a picture split among a few threads: drawing a frame on the CPU is one pass per row, and a
// 1080p frame graded or blurred on one thread takes longer than the export's other stages spend on a frame.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace kavro_render::frames {

/// The most threads one picture is split among: the decoder and the encoder of an export keep their own threads busy
/// at the same time.
constexpr std::size_t MOST_ROW_PARTS = 4;

/// Calls `work(first, end)` over consecutive ranges covering rows [0, rows), the first range on the calling thread
/// and the others on threads of their own, and returns once all are done. Ranges are at least `least` rows long.
template <class Work>
void by_rows(std::size_t rows, Work&& work, std::size_t least = 16) {
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, MOST_ROW_PARTS);
    const std::size_t parts = std::clamp<std::size_t>(rows / std::max<std::size_t>(least, 1), 1, threads);
    const std::size_t each = (rows + parts - 1) / parts;
    {
        std::vector<std::jthread> helpers;
        for (std::size_t k = 1; k < parts; ++k) {
            const std::size_t first = k * each, end = std::min(rows, first + each);
            if (first < end) helpers.emplace_back([&work, first, end] { work(first, end); });
        }
        work(std::size_t{0}, std::min(rows, each));
    }
}

}  // namespace kavro_render::frames
