// Checked sizes of large allocations: products and sums that must not wrap, and requests that the
// machine could never hold.
#pragma once

#include <cstdint>

// a x b, false when the product does not fit.
bool checkedProduct(std::uint64_t a, std::uint64_t b, std::uint64_t &out);

// a + b, false when the sum does not fit.
bool checkedSum(std::uint64_t a, std::uint64_t b, std::uint64_t &out);

// Whether `bytes` more could be held at all: not beyond the machine's physical memory. Larger
// requests are refused up front, since the zero-filling allocations would otherwise be granted
// by an overcommitting system and then kill the process while being written.
bool fitsInMemory(std::uint64_t bytes);
