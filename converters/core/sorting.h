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

// Ascending heap sort in place; an index list, when given, is moved along with the values.
template <typename T> void heapSort(std::vector<T> &values, std::vector<std::int32_t> *index) {
    const std::int64_t n = static_cast<std::int64_t>(values.size());
    if (n < 2)
        return;
    auto at = [&](std::int64_t k) -> T & { return values[static_cast<std::size_t>(k - 1)]; };
    auto move = [&](std::int64_t to, std::int64_t from) {
        at(to) = at(from);
        if (index)
            (*index)[static_cast<std::size_t>(to - 1)] = (*index)[static_cast<std::size_t>(from - 1)];
    };
    auto put = [&](std::int64_t to, const T &v, std::int32_t w) {
        at(to) = v;
        if (index)
            (*index)[static_cast<std::size_t>(to - 1)] = w;
    };
    auto carried = [&](std::int64_t k) { return index ? (*index)[static_cast<std::size_t>(k - 1)] : 0; };
    std::int64_t l = n / 2 + 1, r = n;
    for (;;) {
        T v;
        std::int32_t w;
        if (l > 1) {
            --l;
            v = at(l), w = carried(l);
        } else {
            v = at(r), w = carried(r);
            move(r, 1);
            if (--r == 1) {
                put(1, v, w);
                return;
            }
        }
        std::int64_t i = l, j = 2 * l;
        while (j <= r) {
            if (j < r && at(j) < at(j + 1))
                ++j;
            if (!(v < at(j)))
                break;
            move(i, j);
            i = j;
            j *= 2;
        }
        put(i, v, w);
    }
}

// Ascending heap sort in place.
template <typename T> void sortVector(std::vector<T> &values) {
    heapSort(values, nullptr);
}

} // namespace conv
