// Checked sizes of large allocations: products and sums that must not wrap, and requests that the
// machine could never hold.
#pragma once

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
