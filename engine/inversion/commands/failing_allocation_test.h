// For tests: allocations through operator new of at least failingAllocationSize bytes fail with
// std::bad_alloc while a FailingAllocations lives; the size stays at the largest otherwise. The
// replacement operators are defined once for the whole test binary.
#pragma once

#include <atomic>
#include <cstddef>
#include <limits>

extern std::atomic<std::size_t> failingAllocationSize;

class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t bytes) { failingAllocationSize.store(bytes); }
    ~FailingAllocations() { failingAllocationSize.store(std::numeric_limits<std::size_t>::max()); }
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;
};
