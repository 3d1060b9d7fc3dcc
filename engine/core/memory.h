// Checked sizes of large allocations: products and sums that must not wrap, and requests that the
// machine could never hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

// a x b, false when the product does not fit.
bool checkedProduct(std::uint64_t a, std::uint64_t b, std::uint64_t &out);

// a + b, false when the sum does not fit.
bool checkedSum(std::uint64_t a, std::uint64_t b, std::uint64_t &out);

// Whether `bytes` more could be held at all: not beyond the machine's physical memory. Larger
// requests are refused up front, since the zero-filling allocations would otherwise be granted
// by an overcommitting system and then kill the process while being written.
bool fitsInMemory(std::uint64_t bytes);

// Runs fill(), which allocates; false when memory ran out on the way (std::bad_alloc, or a size that
// std::length_error refuses). What fill() had built by then stays as it is.
template <class Fill> bool allocated(Fill &&fill) {
    try {
        fill();
        return true;
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return false;
}

// Storage for large arrays, on the machine's large pages where it has them: the fields and matrices that
// the solvers and products stream through span hundreds of megabytes, and on small pages every few
// kilobytes of them costs an address translation that the translation caches no longer hold. A block of
// kLargePage bytes or more starts on a large page and asks the system for large pages (a hint: without
// them the block serves as well); a smaller one is an ordinary allocation. Both come from operator new, so
// that running out of memory is reported as for any other allocation. Throws std::bad_alloc.
constexpr std::size_t kLargePage = std::size_t(2) << 20;
void *allocateLarge(std::size_t bytes);
// Gives back a block of allocateLarge(bytes).
void freeLarge(void *block, std::size_t bytes) noexcept;

template <class T> struct LargePageAllocator {
    typedef T value_type; // NOLINT(readability-identifier-naming): the standard library asks for this name
    LargePageAllocator() = default;
    template <class U> LargePageAllocator(const LargePageAllocator<U> &) {}
    T *allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T *>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
    template <class U> bool operator==(const LargePageAllocator<U> &) const { return true; }
};
