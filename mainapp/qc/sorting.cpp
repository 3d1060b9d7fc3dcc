#include "mainapp/qc/sorting.h"

namespace qc {

namespace {
using Row = std::array<std::int32_t, 5>;
}

void sortQuad(QuadRows &rows, int key, std::int32_t first, std::int32_t last) {
    const std::int64_t k = static_cast<std::int64_t>(last) - first + 1;
    if (k < 2)
        return;
    // Rows are stored one after the other; checking both ends of the range once makes the walk safe.
    (void)rows(5, last);
    const std::size_t stride = static_cast<std::size_t>(rows.ub1()) + 1;
    std::int32_t *base = &rows(0, first);
    const int keyAt = key - 1;
    auto at = [&](std::int64_t p) { return base + static_cast<std::size_t>(p - 1) * stride + 1; };
    auto get = [&](std::int64_t p) {
        const std::int32_t *row = at(p);
        return Row{row[0], row[1], row[2], row[3], row[4]};
    };
    auto set = [&](std::int64_t p, const Row &row) {
        std::int32_t *target = at(p);
        for (std::size_t c = 0; c < 5; ++c)
            target[c] = row[c];
    };
    auto less = [keyAt](const Row &a, const Row &b) {
        return a[static_cast<std::size_t>(keyAt)] < b[static_cast<std::size_t>(keyAt)];
    };
    heapSort(k, get, set, less);
}

void sortQuadNested(QuadRows &rows, std::int32_t n, const std::array<int, 4> &keys) {
    sortQuad(rows, keys[0], 1, n);
    for (int pass = 1; pass < 4; ++pass) {
        std::int32_t s = 1;
        std::int32_t j = 1;
        do {
            j = s;
            while (j <= n) {
                bool same = true;
                for (int c = 0; c < pass && same; ++c)
                    same = rows(keys[static_cast<std::size_t>(c)], j) ==
                           rows(keys[static_cast<std::size_t>(c)], s);
                if (!same)
                    break;
                ++j;
            }
            sortQuad(rows, keys[static_cast<std::size_t>(pass)], s, j - 1);
            s = j;
        } while (j < n);
    }
}

namespace {
template <class T> Array1<std::int32_t> sortWithIndex(Array1<T> &values) {
    const int n = values.ub();
    Array1<std::int32_t> index(n < 0 ? 0 : n);
    for (int i = 1; i <= n; ++i)
        index(i) = i;
    using Item = std::pair<T, std::int32_t>;
    auto get = [&](std::int64_t p) { return Item{values(static_cast<int>(p)), index(static_cast<int>(p))}; };
    auto set = [&](std::int64_t p, const Item &item) {
        values(static_cast<int>(p)) = item.first;
        index(static_cast<int>(p)) = item.second;
    };
    auto less = [](const Item &a, const Item &b) { return a.first < b.first; };
    heapSort(n, get, set, less);
    return index;
}
} // namespace

Array1<std::int32_t> sortDoubleWithIndex(Array1<double> &values) {
    return sortWithIndex(values);
}
Array1<std::int32_t> sortIntWithIndex(Array1<std::int32_t> &values) {
    return sortWithIndex(values);
}

} // namespace qc
