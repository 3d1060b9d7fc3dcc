#include "engine/core/memory.h"

#include <cstddef>
#include <limits>

#include <unistd.h>

bool checkedProduct(std::uint64_t a, std::uint64_t b, std::uint64_t &out) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return false;
    out = a * b;
    return true;
}

bool checkedSum(std::uint64_t a, std::uint64_t b, std::uint64_t &out) {
    if (b > std::numeric_limits<std::uint64_t>::max() - a)
        return false;
    out = a + b;
    return true;
}

bool fitsInMemory(std::uint64_t bytes) {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    std::uint64_t limit = std::uint64_t(1) << 40; // when the system does not tell
    if (pages > 0 && pageSize > 0 &&
        !checkedProduct(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(pageSize), limit))
        limit = std::numeric_limits<std::uint64_t>::max();
    return bytes <= limit && bytes <= std::numeric_limits<std::size_t>::max();
}
