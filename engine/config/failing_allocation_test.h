// For tests: allocations through operator new of at least failingAllocationSize bytes fail with
// std::bad_alloc while a test lowers it; it stays at the largest size otherwise. The replacement
// operators are defined once for the whole test binary.
#pragma once

#include <atomic>
#include <cstddef>

extern std::atomic<std::size_t> failingAllocationSize;
