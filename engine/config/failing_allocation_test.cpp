// The replaced operator new and delete of this test binary (see failing_allocation_test.h).
#include "engine/config/failing_allocation_test.h"

#include <cstdlib>
#include <limits>
#include <new>

std::atomic<std::size_t> failingAllocationSize{std::numeric_limits<std::size_t>::max()};

void *operator new(std::size_t size) {
    if (size >= failingAllocationSize.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void *p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept {
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

// The library's temporary buffers (stable_sort) come from the non-throwing form and go back through the
// plain delete: both must use the same heap.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    if (size >= failingAllocationSize.load(std::memory_order_relaxed))
        return nullptr;
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void *p, const std::nothrow_t &) noexcept {
    std::free(p);
}
