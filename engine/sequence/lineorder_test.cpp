/*
 * Checks the line ordering in two ways: small layouts are compared with orders, lengths and cut
 * positions worked out by hand, and forty generated layouts with the result of the slower
 * full-measure search. The hand-made orderings go through orderOf, which puts the electrodes on
 * the x axis and records a test failure if the ordering reports one. With a NaN coordinate only a
 * valid permutation is asked for, since comparisons with NaN distances give no meaningful line
 * order.
 */
#include "engine/sequence/lineorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

IndexVector orderOf(const DoubleVector &x) {
    DoubleVector zero(std::vector<double>(x.count(), 0.0));
    IndexVector order;
    EXPECT_TRUE(orderElectrodesAlongLine(x, zero, zero, order));
    return order;
}

TEST(LineOrder, CollinearElectrodesComeOutAlongTheLine) {
    // Positions 3, 1, 4, 2: electrodes 1, 3, 0, 2 in line order.
    EXPECT_EQ(orderOf(DoubleVector{3, 1, 4, 2}), (IndexVector{1, 3, 0, 2}));
    EXPECT_EQ(orderOf(DoubleVector{1, 2, 3, 4}), (IndexVector{0, 1, 2, 3}));
    // Two electrodes stay 0, 1 although their coordinates fall, so a caller cannot take the result
    // as sorted by rising coordinate.
    EXPECT_EQ(orderOf(DoubleVector{7, 5}), (IndexVector{0, 1}));
    EXPECT_EQ(orderOf(DoubleVector{}), IndexVector{});
    IndexVector order;
    EXPECT_FALSE(orderElectrodesAlongLine(DoubleVector{1, 2}, DoubleVector{1}, DoubleVector{1, 2}, order));
}

TEST(LineOrder, TheLoopIsCutAtItsFirstLargestGap) {
    // 99 is no position in a chain of four, so the later check for 0 shows that start was written.
    std::uint64_t start = 99;
    DoubleVector zero{0, 0, 0, 0};
    // Gaps 1, 2, 1 and the closing 4: cut at the closing gap.
    EXPECT_EQ(largestGapInChain(DoubleVector{0, 1, 3, 4}, zero, zero, IndexVector{0, 1, 2, 3}, start), 4.0);
    EXPECT_EQ(start, 0u);
    // Gaps 2, 1, 2 and the closing 1: the first 2 is the cut.
    DoubleVector x{0, 2, 3, 1};
    // The loop is 2 + 1 + 2 + 1 = 6 long and loses one gap of 2, which leaves 4; the cut lies
    // after position 0, so the chain starts at 1.
    EXPECT_EQ(largestGapInChain(x, zero, zero, IndexVector{0, 1, 2, 3}, start), 4.0);
    EXPECT_EQ(start, 1u);
    DoubleVector same{0, 0, 0, 0};
    // When every gap is 0 the expected start is 0, not the position after the first gap as in the
    // tie above.
    EXPECT_EQ(largestGapInChain(same, zero, zero, IndexVector{0, 1, 2, 3}, start), 0.0);
    EXPECT_EQ(start, 0u);
}

TEST(LineOrder, TheFastSearchAcceptsExactlyTheExchangesOfTheFullMeasure) {
    std::mt19937_64 random(7);
    // A shift of at most 0.4 either way leaves neighbouring slots at least 0.2 apart in x, so
    // jitter cannot swap them.
    std::uniform_real_distribution<double> jitter(-0.4, 0.4);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        const std::size_t n = 3 + static_cast<std::size_t>(trial % 25);
        DoubleVector x, y, z;
        std::vector<double> slots(n);
        for (std::size_t i = 0; i < n; ++i)
            slots[i] = static_cast<double>(i);
        std::shuffle(slots.begin(), slots.end(), random);
        for (std::size_t i = 0; i < n; ++i) {
            // A curved line; every third layout on an exact grid, where many exchanges tie.
            double s = slots[i] + (trial % 3 == 0 ? 0.0 : jitter(random));
            x.append(s);
            y.append(trial % 3 == 0 ? 0.0 : 0.05 * s * s);
            // Odd trials jitter z as well, so the points are exactly collinear and evenly spaced
            // only when trial is a multiple of 6.
            z.append(trial % 2 == 0 ? 0.0 : jitter(random));
        }
        IndexVector fast, full;
        ASSERT_TRUE(orderElectrodesAlongLine(x, y, z, fast));
        ASSERT_TRUE(lineorder_detail::orderByFullMeasure(x, y, z, full));
        // The orders must agree entry by entry; the same chain read backwards would fail.
        EXPECT_EQ(fast, full);
    }
}

TEST(LineOrder, CoordinatesThatAreNoNumbersStillGiveAPermutation) {
    DoubleVector x{0, NAN, 2, 1}, zero{0, 0, 0, 0};
    IndexVector order;
    ASSERT_TRUE(orderElectrodesAlongLine(x, zero, zero, order));
    std::vector<std::int64_t> sorted(order.begin(), order.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::int64_t>{0, 1, 2, 3}));
}

} // namespace
