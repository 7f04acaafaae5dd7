// Replaces the global operator new and delete of the test binary with counting forms over malloc and free that
// refuse requests at or above this thread's limit. The array forms of the library call these, so they are counted
// and limited too.
#include "support/alloc_count.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_allocations{0};
thread_local std::size_t t_fail_from = SIZE_MAX;
}  // namespace

std::size_t kavro_test::allocations() { return g_allocations.load(std::memory_order_relaxed); }

kavro_test::FailLargeAllocations::FailLargeAllocations(std::size_t bytes) : before_(t_fail_from) {
    t_fail_from = bytes;
}

kavro_test::FailLargeAllocations::~FailLargeAllocations() { t_fail_from = before_; }

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (n < t_fail_from) {
        if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// The nothrow forms are replaced too: under the sanitizers the library's own nothrow new does not route
// through the replaced operator new, and pairing it with the free above would be a mismatch.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return n < t_fail_from ? std::malloc(n == 0 ? 1 : n) : nullptr;
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
