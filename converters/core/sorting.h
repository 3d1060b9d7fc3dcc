// List helpers: distinct values in order of first appearance, and the heap sorts whose tie order the
// electrode numbering depends on.
#pragma once

#include <cstdint>
#include <vector>

namespace conv {

// The distinct values of the list in order of their first occurrence.
std::vector<std::int32_t> uniqueValues(const std::vector<std::int32_t> &values);

// Ascending heap sort with a carried index. After it, index[k] is the former 1-based position of the
// value now at k (0-based k), and indexOld[i] the new 1-based position of the value that was at i.
// Equal values end where the sift rules leave them: the numbering relies on that exact order.
void sortDoubleWithIndex(std::vector<double> &values, std::vector<std::int32_t> &index,
                         std::vector<std::int32_t> &indexOld);

// Ascending heap sort in place.
template <typename T> void sortVector(std::vector<T> &values) {
    const std::int64_t n = static_cast<std::int64_t>(values.size());
    if (n < 2)
        return;
    auto at = [&](std::int64_t k) -> T & { return values[static_cast<std::size_t>(k - 1)]; };
    std::int64_t l = n / 2 + 1, r = n;
    for (;;) {
        T v;
        if (l > 1) {
            v = at(--l);
        } else {
            v = at(r);
            at(r) = at(1);
            if (--r == 1) {
                at(1) = v;
                return;
            }
        }
        std::int64_t i = l, j = 2 * l;
        while (j <= r) {
            if (j < r && at(j) < at(j + 1))
                ++j;
            if (!(v < at(j)))
                break;
            at(i) = at(j);
            i = j;
            j *= 2;
        }
        at(i) = v;
    }
}

} // namespace conv
