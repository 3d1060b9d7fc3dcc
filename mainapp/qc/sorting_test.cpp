/*
 * Pins down the order in which the quality-control sorts leave equal keys, besides checking that
 * they sort at all. The row sorts, the two sorts that return an index and the project's sort with
 * positions are fed the same keys and must agree position by position, so a different algorithm
 * that sorts correctly would still fail here.
 */
#include "mainapp/project/vectors.h"
#include "mainapp/qc/sorting.h"
#include "mainapp/testsupport/testform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

TEST(HeapSort, EqualKeysEndInTheHeapSortsOrder) {
    // Three equal values: the sort takes them out as 1, 3, 2 and leaves positions 2, 3, 1.
    Array1<double> values(3);
    values(1) = values(2) = values(3) = 5;
    const auto index = qc::sortDoubleWithIndex(values);
    // Element 0 of the index carries no position, so the comparison starts at element 1.
    EXPECT_EQ(std::vector<std::int32_t>(index.raw().begin() + 1, index.raw().end()),
              (std::vector<std::int32_t>{2, 3, 1}));
}

TEST(HeapSort, NestedRowSortOrdersByFourKeysAndKeepsEveryRow) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> electrode(1, 4);
    // Four electrodes on four poles give 256 combinations, so 500 rows must contain repeats and
    // the later passes meet runs of equal rows.
    const int n = 500;
    qc::QuadElectrodeRows rows(n);
    const auto entries = [&](int r) {
        return std::tuple(rows.id(r), rows.electrodeRow(r, kPoleA), rows.electrodeRow(r, kPoleB),
                          rows.electrodeRow(r, kPoleM), rows.electrodeRow(r, kPoleN));
    };
    std::vector<std::tuple<int, int, int, int, int>> before;
    for (int r = 1; r <= n; ++r) {
        rows.id(r) = r;
        for (int pole = kPoleA; pole <= kPoleN; ++pole)
            rows.electrodeRow(r, pole) = electrode(random);
        before.push_back(entries(r));
    }
    rows.sortByPoles(n, {kPoleM, kPoleN, kPoleA, kPoleB});
    std::vector<std::tuple<int, int, int, int, int>> after;
    for (int r = 1; r <= n; ++r) {
        after.push_back(entries(r));
        if (r > 1) {
            const auto key = [&](int row) {
                return std::tuple(rows.electrodeRow(row, kPoleM), rows.electrodeRow(row, kPoleN),
                                  rows.electrodeRow(row, kPoleA), rows.electrodeRow(row, kPoleB));
            };
            EXPECT_LE(key(r - 1), key(r)) << r;
        }
    }
    // Identifiers are unique, so equal sorted lists prove that each row kept its four poles
    // together with its identifier and that none was lost or doubled.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    EXPECT_THROW(rows.electrodeRow(1, kPoleCount), std::out_of_range);
}

TEST(HeapSort, RowsWithEqualKeysLandWhereTheProjectsSortPutsThem) {
    // The tie order of a row sort decides which copy of a repeated quadrupole is paired and which one is
    // the duplicate: it is the order the project's sort with positions gives the same keys.
    TestForm f;
    std::mt19937 random(5);
    // With only three key values, 61 rows hold at least 21 equal ones, so ties decide much of the
    // order.
    for (int n : {2, 3, 7, 16, 61}) {
        std::uniform_int_distribution<int> key(1, 3);
        qc::QuadElectrodeRows rows(n);
        Array1<std::int32_t> keys(n), positions;
        for (int r = 1; r <= n; ++r) {
            // The identifier starts as the row number, so after the sort it tells where the row
            // came from, just as positions does.
            rows.id(r) = r;
            for (int pole = kPoleA; pole <= kPoleN; ++pole)
                rows.electrodeRow(r, pole) = key(random);
            keys(r) = rows.electrodeRow(r, kPoleM);
        }
        Array1<double> values(n);
        for (int r = 1; r <= n; ++r)
            values(r) = keys(r);
        // Copied before the project's sort receives keys, so the integer sort starts from the
        // unsorted values too.
        Array1<std::int32_t> integers = keys;
        sortWithPositions(f.project, keys, positions);
        // One pole only: sorting by further poles would reorder the ties that are compared here.
        rows.sortByPole(kPoleM, 1, n);
        const auto byDouble = qc::sortDoubleWithIndex(values);
        const auto byInteger = qc::sortIntWithIndex(integers);
        for (int r = 1; r <= n; ++r) {
            EXPECT_EQ(rows.id(r), positions(r)) << n << " " << r;
            EXPECT_EQ(byDouble(r), positions(r)) << n << " " << r;
            EXPECT_EQ(byInteger(r), positions(r)) << n << " " << r;
        }
    }
    EXPECT_TRUE(f.log.entries().empty());
}
