#include "engine/core/memory.h"

#include <cstddef>
#include <limits>

#include <sys/mman.h>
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

void *allocateLarge(std::size_t bytes) {
    if (bytes < kLargePage)
        return ::operator new(bytes);
    if (bytes > std::numeric_limits<std::size_t>::max() - kLargePage)
        throw std::bad_alloc();
    // The block starts at the first large page boundary past the start of the allocation, at least one
    // pointer in (operator new's blocks are aligned to 16 bytes); the pointer before it is the allocation.
    char *const start = static_cast<char *>(::operator new(bytes + kLargePage));
    char *const block = start + (kLargePage - reinterpret_cast<std::uintptr_t>(start) % kLargePage);
    reinterpret_cast<void **>(block)[-1] = start;
#ifdef MADV_HUGEPAGE
    ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}

void freeLarge(void *block, std::size_t bytes) noexcept {
    if (block == nullptr)
        return;
    ::operator delete(bytes < kLargePage ? block : static_cast<void **>(block)[-1]);
}
