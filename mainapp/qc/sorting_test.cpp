#include "mainapp/qc/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

TEST(HeapSort, EqualKeysEndInTheHeapSortsOrder) {
    // Three equal values: the sort takes them out as 1, 3, 2 and leaves positions 2, 3, 1.
    Array1<double> values(3);
    values(1) = values(2) = values(3) = 5;
    const auto index = qc::sortDoubleWithIndex(values);
    EXPECT_EQ(std::vector<std::int32_t>(index.raw().begin() + 1, index.raw().end()),
              (std::vector<std::int32_t>{2, 3, 1}));
}

TEST(HeapSort, NestedRowSortOrdersByFourKeysAndKeepsEveryRow) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> electrode(1, 4);
    const int n = 500;
    qc::QuadRows rows(5, n);
    std::vector<std::tuple<int, int, int, int, int>> before;
    for (int r = 1; r <= n; ++r) {
        rows(1, r) = r;
        for (int c = 2; c <= 5; ++c)
            rows(c, r) = electrode(random);
        before.emplace_back(rows(1, r), rows(2, r), rows(3, r), rows(4, r), rows(5, r));
    }
    qc::sortQuadNested(rows, n, {4, 5, 2, 3}); // M, N, A, B
    std::vector<std::tuple<int, int, int, int, int>> after;
    for (int r = 1; r <= n; ++r) {
        after.emplace_back(rows(1, r), rows(2, r), rows(3, r), rows(4, r), rows(5, r));
        if (r > 1) {
            const auto key = [&](int row) {
                return std::tuple(rows(4, row), rows(5, row), rows(2, row), rows(3, row));
            };
            EXPECT_LE(key(r - 1), key(r)) << r;
        }
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}
