/*
 * Checks that shuffling the electrode and data rows of one small survey leaves the inversion's
 * order unchanged, and that mapping back restores the shuffled order. buildInRowOrder turns the
 * fixed items into an electrode set and a data set for any pair of row permutations. The test
 * orders the unshuffled rows once as the reference, then compares each shuffled build with it
 * through expectSameData and sends that build's data back to its own row order. Items are known by
 * their index in OrderedItems, and electrode numbers exist only within one build.
 */
#include "engine/inversion/inversionorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

#include "engine/testsupport/solverfixture.h"

namespace {

// Six electrodes, two of them at one place on two cables, and data that repeat poles: a quadrupole and
// its reciprocal, the same quadrupole read twice with two values and once more exactly, a remote pole.
struct OrderedItems {
    // Items 1 and 4 share a place and differ in cable. Items 2 and 5 share x = 1.2 and are split
    // by y, 0 before 0.4, so z never has to decide. The resulting order of the items is 1, 4, 2,
    // 5, 3, 0.
    std::vector<std::array<double, 3>> positions{{3.3, 0, 0}, {0.1, 0, 0}, {1.2, 0, -0.5},
                                                 {2.2, 0, 0}, {0.1, 0, 0}, {1.2, 0.4, 0}};
    std::vector<std::int64_t> cables{0, 0, 0, 1, 1, 1};
    // Poles are item indices, not row numbers, and -1 is the remote pole. In the inversion's
    // numbering {1, 2, 3, 0} becomes {0, 2, 4, 5} and {4, 2, 3, 5} becomes {1, 2, 4, 3}.
    std::vector<std::array<std::int64_t, 4>> poles{{1, 2, 3, 0}, {3, 0, 1, 2},  {1, 2, 3, 0}, {1, 2, 3, 0},
                                                   {4, 2, 3, 5}, {-1, 2, 3, 5}, {1, 5, 3, 0}};
    // Entries 0, 2 and 3 belong to the same quadrupole: 2.5 and 2.6 can be told apart, while the
    // two readings of 2.5 are full copies.
    std::vector<double> resistance{2.5, 2.5, 2.6, 2.5, 0.3, 0.7, -1};
};

std::vector<std::size_t> identityRows(std::size_t n) {
    std::vector<std::size_t> rows(n);
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    return rows;
}

// The items in the given row orders, each electrode numbered by its row on its cable.
void buildInRowOrder(const OrderedItems &items, const std::vector<std::size_t> &electrodeRows,
                     const std::vector<std::size_t> &dataRows, ElectrodeSet &electrodes, Dataset &data) {
    // The ASSERT macros need a function that returns void, so the two sets come back through
    // references.
    electrodes.clear();
    electrodes.cableNames.append(WString("Line1"));
    electrodes.cableNames.append(WString("Line2"));
    // Inverse of electrodeRows: for each item, the row it was given. If row 2 holds item 4,
    // rowOf[4] is 2 and a pole naming item 4 is written as 2.
    std::vector<std::int64_t> rowOf(electrodeRows.size());
    const std::uint8_t one = 1, zero = 0;
    for (std::size_t r = 0; r < electrodeRows.size(); ++r) {
        const auto &p = items.positions[electrodeRows[r]];
        rowOf[electrodeRows[r]] = static_cast<std::int64_t>(r);
        const std::int64_t cable = items.cables[electrodeRows[r]], number = static_cast<std::int64_t>(r);
        // Apart from position, cable and number, every electrode gets the same values, so position
        // and cable must settle the order. The number follows the row and would change with each
        // shuffle if it ever decided.
        ASSERT_TRUE(
            electrodes.addElectrode(p[0], p[1], p[2], 0.0, one, one, zero, zero, cable, number, zero, zero));
    }
    data.clear();
    for (std::size_t given : dataRows) {
        std::array<std::int64_t, 4> q = items.poles[given];
        // Negative poles pass through unchanged, since they name no electrode and cannot index
        // rowOf.
        for (std::int64_t &pole : q)
            pole = pole < 0 ? pole : rowOf[static_cast<std::size_t>(pole)];
        // Poles and resistance are the only values that differ between data, so no other field can
        // break a tie.
        ASSERT_TRUE(data.appendQuadrupoles({q[0]}, {q[1]}, {q[2]}, {q[3]}, {1.0}, {0}, {-1.0},
                                           {items.resistance[given]}, {-1.0}, {-1.0}, {-1.0}));
    }
}

void expectSameData(const Dataset &a, const Dataset &b) {
    // A differing count ends the comparison here, before the arrays are looked at.
    ASSERT_EQ(a.count, b.count);
    EXPECT_TRUE(a.quadrupoles == b.quadrupoles);
    EXPECT_TRUE(a.geometricFactors == b.geometricFactors);
    EXPECT_TRUE(a.current == b.current);
    EXPECT_TRUE(a.resistance == b.resistance);
    EXPECT_TRUE(a.chargeability == b.chargeability);
    EXPECT_TRUE(a.skip == b.skip);
    EXPECT_TRUE(a.resistanceStd == b.resistanceStd);
    EXPECT_TRUE(a.chargeabilityStd == b.chargeabilityStd);
}

TEST(InversionOrder, EveryRowOrderGivesOneOrderAndTheUsersOrderComesBack) {
    const OrderedItems items;
    const std::size_t electrodes = items.positions.size(), data = items.poles.size();
    ElectrodeSet givenElectrodes;
    Dataset givenData;
    buildInRowOrder(items, identityRows(electrodes), identityRows(data), givenElectrodes, givenData);
    InversionOrder given;
    ASSERT_TRUE(orderForInversion(givenElectrodes, givenData, given));
    // By position: x, then y, then z; the two electrodes at x = 0.1 by their cables' names.
    const std::vector<double> x{0.1, 0.1, 1.2, 1.2, 2.2, 3.3}, z{0, 0, -0.5, 0, 0, 0};
    EXPECT_EQ(given.electrodes.x.items(), x);
    EXPECT_EQ(given.electrodes.z.items(), z);
    EXPECT_EQ(given.electrodes.cableIndex.items(), (std::vector<std::int64_t>{0, 1, 0, 1, 1, 0}));

    // The fixed seed makes the random sequence the same in every run, so a failing trial can be
    // repeated.
    std::mt19937 random(5);
    for (int trial = 0; trial < 6; ++trial) {
        std::vector<std::size_t> electrodeRows = identityRows(electrodes), dataRows = identityRows(data);
        std::shuffle(electrodeRows.begin(), electrodeRows.end(), random);
        std::shuffle(dataRows.begin(), dataRows.end(), random);
        ElectrodeSet userElectrodes;
        Dataset userData;
        buildInRowOrder(items, electrodeRows, dataRows, userElectrodes, userData);
        InversionOrder order;
        ASSERT_TRUE(orderForInversion(userElectrodes, userData, order));
        // The same survey to the bit, but for the electrode numbers, which follow the rows.
        for (const auto member : {&ElectrodeSet::x, &ElectrodeSet::y, &ElectrodeSet::z})
            EXPECT_TRUE(order.electrodes.*member == given.electrodes.*member);
        EXPECT_TRUE(order.electrodes.cableIndex == given.electrodes.cableIndex);
        expectSameData(order.dataset, given.dataset);
        // datumOf itself is not compared with the reference, because the two identical readings
        // may swap places without harm. What must hold is that placeOf undoes datumOf.
        for (std::size_t k = 0; k < data; ++k)
            EXPECT_EQ(order.placeOf[static_cast<std::size_t>(order.datumOf[k])],
                      static_cast<std::int64_t>(k));

        Dataset back;
        // The poles must return to this trial's row numbers, so the comparison is with userData
        // and not with givenData.
        ASSERT_TRUE(userOrderDataset(order.dataset, order, back));
        expectSameData(back, userData);
        DoubleVector values, inUserOrder;
        for (std::size_t k = 0; k < data; ++k)
            values.append(order.dataset.resistance[k]);
        ASSERT_TRUE(toUserOrder(values, order, inUserOrder));
        EXPECT_TRUE(inUserOrder == userData.resistance);
    }
}

} // namespace
