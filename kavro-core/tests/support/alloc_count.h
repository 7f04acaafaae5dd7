// Counts the heap allocations made through the global operator new, so a test can check that a hot path
// allocates nothing.
#pragma once

#include <cstddef>

namespace kavro_test {

/// Number of global operator new calls so far in this process.
[[nodiscard]] std::size_t allocations();

}  // namespace kavro_test
