// Counts the heap allocations made through the global operator new, so a test can check that a hot path
// allocates nothing; and makes large ones fail on demand, so a test can check what a part of the program does
// when memory runs out.
#pragma once

#include <cstddef>

namespace kavro_test {

/// Number of global operator new calls so far in this process.
[[nodiscard]] std::size_t allocations();

/// While alive, every request of at least `bytes` through the global operator new on this thread fails as when
/// memory runs out: it throws std::bad_alloc (the nothrow form gives null). The previous limit comes back when it
/// ends.
class FailLargeAllocations {
  public:
    explicit FailLargeAllocations(std::size_t bytes);
    ~FailLargeAllocations();
    FailLargeAllocations(const FailLargeAllocations&) = delete;
    FailLargeAllocations& operator=(const FailLargeAllocations&) = delete;

  private:
    std::size_t before_;
};

}  // namespace kavro_test
