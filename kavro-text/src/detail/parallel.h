// Splitting a loop over rows across a few threads for the large per-pixel passes (blur, compositing).
#pragma once

#include <cstddef>
#include <functional>

namespace kavro_text::detail {

/// Calls `body(begin, end)` over disjoint parts of [0, n) on up to 8 threads (the calling one included) and
/// returns when all are done. Small loops run on the calling thread alone.
void parallel_rows(std::size_t n, std::size_t work_per_row, const std::function<void(std::size_t, std::size_t)>& body);

/// Runs `body` once on each of up to `helpers` pool threads (at most 7) as they come free, without waiting for
/// them: `body` must own or share everything it touches, since it may start after the caller has moved on.
void lend_threads(std::size_t helpers, std::function<void()> body);

}  // namespace kavro_text::detail
