/*
 * Pins down the results of DoubleVector, IndexVector and ByteVector against written-out expected
 * values, from storage and slicing through arithmetic, masks, ranges and sorting to line fitting.
 * The tests share nothing but the NaN constant, so they can run in any order. Several of them loop
 * over a local table of cases and stream the input into the message, so that a failure names its
 * row. Much of the weight lies on edge results: -1 as the marker for no index, a vector left empty
 * after a failed call, and the order in which equal keys end up.
 */
#include "engine/core/vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>

#include "engine/testsupport/cpuclock.h"

namespace {

// NaN compares unequal even to itself, so a vector holding it cannot be checked with EXPECT_EQ;
// the tests below look at masks, counts or std::isnan instead.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Only a request for the present count promises to keep the elements. After the change from 3 to 5
// the test checks the count alone, so callers should not rely on what the elements then hold.
TEST(VectorAllocate, SameCountKeepsElementsOtherCountResizes) {
    DoubleVector v{1, 2, 3};
    EXPECT_TRUE(v.allocate(3));
    EXPECT_EQ(v, (DoubleVector{1, 2, 3}));
    EXPECT_TRUE(v.allocate(5));
    EXPECT_EQ(v.count(), 5u);
    EXPECT_TRUE(v.allocate(0));
    EXPECT_TRUE(v.isEmpty());
}

TEST(VectorAllocate, ImpossibleSizeFailsAndLeavesVectorEmpty) {
    IndexVector v{1, 2};
    // No machine can hold this many 64-bit elements. The call has to report that through its
    // result, not an exception, and the old {1, 2} is gone afterwards.
    EXPECT_FALSE(v.allocate(std::numeric_limits<std::size_t>::max()));
    EXPECT_TRUE(v.isEmpty());
    // Still usable afterwards.
    EXPECT_TRUE(v.append(7));
    EXPECT_EQ(v, (IndexVector{7}));
}

TEST(VectorAppend, GrowsOneByOneInLinearTime) {
    DoubleVector v;
    EXPECT_TRUE(v.append(4.5));
    EXPECT_EQ(v, (DoubleVector{4.5}));

    IndexVector big;
    // Copying the whole vector on each append would cost about n * n / 2, here 2,000,000,000,000
    // element copies, against a few million when the capacity grows by a factor.
    const std::size_t n = 2000000;
    double start = processCpuSeconds();
    // ASSERT ends the test at the first failed append; EXPECT could print up to two million
    // failures.
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_TRUE(big.append(static_cast<std::int64_t>(i)));
    double seconds = processCpuSeconds() - start;
    EXPECT_LT(seconds, 10.0); // quadratic growth would take minutes; sanitizer builds are slow
    ASSERT_EQ(big.count(), n);
    EXPECT_EQ(big[n - 1], static_cast<std::int64_t>(n - 1));
}

// Positions 0 to count() are valid, and position count() appends. One step further, 3 for two
// elements, is refused and leaves the vector as it was.
TEST(VectorInsert, PlacesOtherBeforePosition) {
    struct Case {
        std::size_t position;
        DoubleVector expected;
    };
    const Case cases[] = {
        {0, {7, 8, 1, 2}},
        {1, {1, 7, 8, 2}},
        {2, {1, 2, 7, 8}},
    };
    for (const Case &c : cases) {
        DoubleVector v{1, 2};
        EXPECT_TRUE(v.insert(c.position, DoubleVector{7, 8})) << c.position;
        EXPECT_EQ(v, c.expected) << c.position;
    }
    DoubleVector v{1, 2};
    EXPECT_FALSE(v.insert(3, DoubleVector{7}));
    EXPECT_EQ(v, (DoubleVector{1, 2}));
    // The source is the vector being changed, so insert must not read elements it has already
    // moved or freed. Placing {1, 2} before index 1 of {1, 2} gives 1, then 1, 2, then 2.
    EXPECT_TRUE(v.insert(1, v));
    EXPECT_EQ(v, (DoubleVector{1, 1, 2, 2}));
}

TEST(VectorInsert, InsertAtAndRemoveAt) {
    DoubleVector v{4, 6};
    EXPECT_TRUE(v.insertAt(1, 5));
    EXPECT_EQ(v, (DoubleVector{4, 5, 6}));
    EXPECT_TRUE(v.insertAt(3, 9));
    EXPECT_FALSE(v.insertAt(5, 1));
    EXPECT_EQ(v, (DoubleVector{4, 5, 6, 9}));
    // The higher index goes first, because removing an element shifts those behind it down. Index
    // 1 still names the 5 after the 9 has gone.
    v.removeAt(3);
    v.removeAt(1);
    EXPECT_EQ(v, (DoubleVector{4, 6}));
    v.removeAt(9); // beyond the end: nothing
    EXPECT_EQ(v, (DoubleVector{4, 6}));
}

// Both ends belong to the slice, so {1, 3} gives three elements and {0, 0} gives one. An empty
// result needs a start behind the end, as in {3, 2}, or a start past the last element, as in {7,
// 9}.
TEST(VectorSlice, InclusiveRanges) {
    const IndexVector v{10, 11, 12, 13, 14};
    struct Case {
        std::size_t a, b;
        IndexVector expected;
    };
    const Case cases[] = {
        {3, 2, {}},   {0, 0, {10}},      {1, 3, {11, 12, 13}},
        {4, 4, {14}}, {3, 99, {13, 14}}, // an end past the last element stops there
        {7, 9, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(v.slice(c.a, c.b), c.expected) << c.a << ".." << c.b;
    // The argument of head is the last index, not a count: head(1) returns two elements.
    EXPECT_EQ((ByteVector{1, 0, 1}).head(1), (ByteVector{1, 0}));
    EXPECT_TRUE(IndexVector().slice(0, 0).isEmpty());
}

// The result has one element per index, in the order of the indices, so {2, 0, 2} reads the last
// element twice. One bad index empties the whole result: {0, 3} does not even return the element
// at 0.
TEST(VectorSelect, GathersRepeatedAndUnorderedIndices) {
    const DoubleVector v{0.5, 1.5, 2.5};
    EXPECT_EQ(v.select(IndexVector{2, 0, 2}), (DoubleVector{2.5, 0.5, 2.5}));
    EXPECT_TRUE(v.select(IndexVector{}).isEmpty());
    // An index outside the vector (the -1 marker included) gives no result rather than a bad read.
    EXPECT_TRUE(v.select(IndexVector{0, 3}).isEmpty());
    EXPECT_TRUE(v.gather(IndexVector{-1}).isEmpty());
    EXPECT_EQ((ByteVector{0, 1}).gather(IndexVector{1, 1}), (ByteVector{1, 1}));
}

TEST(VectorCopy, CopyAssignAndFillAreIndependent) {
    IndexVector a{1, 2, 3};
    IndexVector b = a.copy();
    // Writing to the copy and then reading the original shows that the two do not share storage.
    b[0] = 9;
    EXPECT_EQ(a[0], 1);
    IndexVector c{5};
    // The target has one element and the source three, so assign must also change the count.
    // Assigning an empty vector below is a success, not a failure.
    EXPECT_TRUE(c.assign(a));
    EXPECT_EQ(c, a);
    EXPECT_TRUE(c.assign(IndexVector()));
    EXPECT_TRUE(c.isEmpty());
    a.fill(-1);
    EXPECT_EQ(a, (IndexVector{-1, -1, -1}));
}

TEST(VectorText, TextRowSeparatesByTabsOnly) {
    EXPECT_EQ(DoubleVector({1, 0.5}).toTextRow(), WString("1\t0.5"));
    // The expected text has 15 significant digits and an exponent of at least three digits, where
    // the usual C library output would be 1e-07. The 18-digit value is therefore rounded to
    // 1.23456789012346.
    EXPECT_EQ(DoubleVector({1e-7, 123456789012345678.0}).toTextRow(),
              WString("1e-007\t1.23456789012346e+017"));
    EXPECT_EQ(DoubleVector().toTextRow(), WString(""));
}

// ---- Arithmetic ----

TEST(VectorArithmetic, ScalarOperationsGiveNewVectors) {
    const DoubleVector v{1, -2, 4};
    EXPECT_EQ(v.plus(1), (DoubleVector{2, -1, 5}));
    EXPECT_EQ(v.minus(1), (DoubleVector{0, -3, 3}));
    EXPECT_EQ(v.times(-2), (DoubleVector{-2, 4, -8}));
    EXPECT_EQ(DoubleVector::scalarPlus(10, v), (DoubleVector{11, 8, 14}));
    // The scalar is the left operand here: 10 - (-2) is 12. The next line likewise divides 8 by
    // each element.
    EXPECT_EQ(DoubleVector::scalarMinus(10, v), (DoubleVector{9, 12, 6}));
    EXPECT_EQ(DoubleVector::scalarOver(8, v), (DoubleVector{8, -4, 2}));
    EXPECT_EQ(v, (DoubleVector{1, -2, 4}));
    // Division by zero follows IEEE 754, where the sign of the zero decides the sign of the
    // infinity. Replacing -0.0 by 0.0 on the way would change the second result.
    DoubleVector overZero = DoubleVector::scalarOver(1, DoubleVector{0, -0.0});
    EXPECT_EQ(overZero[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(overZero[1], -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(DoubleVector().plus(1).isEmpty());

    DoubleVector sum{1, 2};
    // The receiver keeps its count. The 30 has no partner in {1, 2} and is dropped.
    sum.addInPlace(DoubleVector{10, 20, 30});
    EXPECT_EQ(sum, (DoubleVector{11, 22}));
    sum.addInPlace(DoubleVector{1}); // a shorter other adds only where it has values
    EXPECT_EQ(sum, (DoubleVector{12, 22}));
}

// Pins the rounding as well as the value. 3 * (1.0 / 10) gives 0.30000000000000004 while 3.0 / 10
// gives 0.3, so turning the multiplication into a division would fail here. The first line also
// fixes the default scale at 1000.
TEST(VectorArithmetic, IpScaleMultipliesByTheReciprocal) {
    EXPECT_EQ(DoubleVector{1000}.dividedByIpScale(), (DoubleVector{1}));
    EXPECT_EQ(DoubleVector{50}.dividedByIpScale(100), (DoubleVector{0.5}));
    // 3 x (1 / 10) differs from 3 / 10 in the last bit.
    DoubleVector scaled = DoubleVector{3}.dividedByIpScale(10);
    EXPECT_EQ(scaled[0], 3 * (1.0 / 10));
    EXPECT_NE(scaled[0], 3.0 / 10);
}

// ---- Masks and conversions ----

TEST(VectorMasks, PresenceDifferenceAndValueMasks) {
    // Present means different from -1, not non-negative or finite, which is why NaN counts as
    // present.
    EXPECT_EQ(DoubleVector({-1, 0, 2, kNan}).presentMask(), (ByteVector{0, 1, 1, 1}));
    EXPECT_EQ(DoubleVector({-1, 0, 2.5, kNan}).valueDiffersMask(-1), (ByteVector{0, 1, 1, 1}));
    EXPECT_EQ(IndexVector({3, -1, 0}).presentMask(), (ByteVector{1, 0, 1}));
    EXPECT_EQ(IndexVector({3, -1, 3}).valueMask(3), (ByteVector{1, 0, 1}));
    EXPECT_EQ(IndexVector({-1, 0}).valueMask(-1), (ByteVector{1, 0}));

    // The comparison is that of the type double: NaN differs from NaN, and 0.0 equals -0.0.
    EXPECT_EQ(DoubleVector({kNan, 1, 2, 0.0}).notEqualMask(DoubleVector{kNan, 1, 3, -0.0}),
              (ByteVector{1, 0, 1, 0}));
    // An element without a partner in the other vector counts as different.
    EXPECT_EQ(DoubleVector({1, 2}).notEqualMask(DoubleVector{1}), (ByteVector{0, 1}));
    EXPECT_TRUE(DoubleVector().presentMask().isEmpty());
    EXPECT_TRUE(IndexVector().presentMask().isEmpty());
}

// A byte is set when it is not zero, so 7 and 2 count just as 1 does.
TEST(VectorMasks, AnyAndPositionsOfSetBytes) {
    EXPECT_EQ(ByteVector({0, 1, 0, 7}).indicesOfSet(), (IndexVector{1, 3}));
    EXPECT_EQ(ByteVector({0, 1, 0, 7}).positions(), (IndexVector{1, 3}));
    EXPECT_TRUE(ByteVector({0, 0}).indicesOfSet().isEmpty());
    EXPECT_TRUE(ByteVector({0, 0, 2}).any());
    EXPECT_FALSE(ByteVector({0, 0}).any());
    EXPECT_FALSE(ByteVector().any());
}

TEST(VectorConversions, TruncationTowardZero) {
    // This is 2^64 - 2048, the largest double below 2^64. It still fits an unsigned 64-bit
    // integer, and stored in a signed element it reads as -2048.
    const double justBelow2To64 = 18446744073709549568.0;
    EXPECT_EQ(DoubleVector({2.9, -1, -0.5, -2.7, kNan, 1e30, justBelow2To64}).toIndexVector(),
              (IndexVector{2, -1, 0, -2, -1, -1, static_cast<std::int64_t>(18446744073709549568ull)}));
    // Out of range values separate the two conversions: 1e30 becomes the -1 marker in
    // toIndexVector but stops at the largest signed value here. NaN gives -1 in both.
    EXPECT_EQ(DoubleVector({2.9, -2.9, 1e30, -1e30, kNan}).toSignedVector(),
              (IndexVector{2, -2, std::numeric_limits<std::int64_t>::max(),
                           std::numeric_limits<std::int64_t>::min(), -1}));
    // Turns one-based numbers into zero-based ones, with 0 becoming the -1 marker. The smallest
    // value wraps around to the largest.
    EXPECT_EQ(IndexVector({1, 0, 5}).minusOne(), (IndexVector{0, -1, 4}));
    EXPECT_EQ(IndexVector({std::numeric_limits<std::int64_t>::min()}).minusOne(),
              (IndexVector{std::numeric_limits<std::int64_t>::max()}));
}

// ---- Ranges ----

TEST(VectorRanges, FillRangeAccumulatesTheStep) {
    struct Case {
        double a, b, step;
        DoubleVector expected;
    };
    // The values start at a, and b is reached only when the step divides the distance: from 0 to 1
    // by 0.3 ends after four values near 0.9. The sums are written out as 0.3 + 0.3 because
    // rounding has to match repeated addition.
    const Case cases[] = {
        {0, 1, 0.25, {0, 0.25, 0.5, 0.75, 1}},
        {0, 1, 0.3, {0, 0.3, 0.3 + 0.3, 0.3 + 0.3 + 0.3}},
        {2, 2, 0.5, {2}},
        {1, 0, -0.5, {1, 0.5, 0}},
        {0, 1, -0.5, {0, -0.5, -1}}, // a step pointing away from b runs away from it
        {0, 0.4, 1, {0}},            // at least one value
    };
    for (const Case &c : cases) {
        DoubleVector v{9, 9};
        EXPECT_TRUE(v.fillRange(c.a, c.b, c.step));
        EXPECT_EQ(v, c.expected) << c.a << " " << c.b << " " << c.step;
    }

    // Eleven values by repeated addition: the last is 0.1 added ten times, not 10 x 0.1.
    DoubleVector tenths;
    ASSERT_TRUE(tenths.fillRange(0, 1, 0.1));
    ASSERT_EQ(tenths.count(), 11u);
    double sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += 0.1;
    EXPECT_EQ(tenths[10], sum);
    EXPECT_NE(tenths[10], 1.0);
}

// A zero step and a NaN bound give no usable count, and 1e-300 would need about 1e300 elements.
// Each refusal must also drop the old contents.
TEST(VectorRanges, FillRangeRefusesStepsWithoutACount) {
    DoubleVector v{1};
    EXPECT_FALSE(v.fillRange(0, 1, 0));
    EXPECT_TRUE(v.isEmpty());
    EXPECT_FALSE(v.fillRange(0, kNan, 1));
    EXPECT_FALSE(v.fillRange(0, 1, 1e-300));
    EXPECT_TRUE(v.isEmpty());
}

TEST(VectorRanges, Linspace) {
    struct Case {
        std::int64_t a, b;
        std::size_t n;
        IndexVector expected;
    };
    // Both ends are included and fractions are cut off: four values from 0 to 10 lie at 0, 3.33,
    // 6.67 and 10, which gives 0, 3, 6, 10. A single value is a, and a count of zero succeeds with
    // an empty vector.
    const Case cases[] = {
        {0, 10, 4, {0, 3, 6, 10}}, {10, 0, 3, {10, 5, 0}},  {7, 9, 1, {7}},      {0, 10, 0, {}},
        {5, 5, 3, {5, 5, 5}},      {1, 2, 4, {1, 1, 1, 2}}, {0, -1, 2, {0, -1}}, // -1 reads as the largest
                                                                                 // unsigned value
    };
    for (const Case &c : cases) {
        IndexVector v{42};
        EXPECT_TRUE(v.linspace(c.a, c.b, c.n));
        EXPECT_EQ(v, c.expected) << c.a << " " << c.b << " " << c.n;
    }
}

// ---- Sorting ----

TEST(VectorSort, ExamplesAndOrder) {
    DoubleVector v{3, 1, 2};
    IndexVector order;
    EXPECT_TRUE(v.sortWithOrder(order));
    EXPECT_EQ(v, (DoubleVector{1, 2, 3}));
    // order[k] is the old index of the element now at k: the 1 came from index 1, the 2 from index
    // 2 and the 3 from index 0.
    EXPECT_EQ(order, (IndexVector{1, 2, 0}));

    // The -1 marker sorts behind the real indices, as the largest unsigned value would.
    EXPECT_EQ(IndexVector::sorted(IndexVector{5, -1, 2}), (IndexVector{2, 5, -1}));
    IndexVector ix{5, -1, 2};
    IndexVector ixOrder{7, 7, 7}; // same count: written in place
    EXPECT_TRUE(ix.sortWithOrder(ixOrder));
    EXPECT_EQ(ix, (IndexVector{2, 5, -1}));
    EXPECT_EQ(ixOrder, (IndexVector{2, 0, 1}));

    DoubleVector single{4};
    IndexVector singleOrder;
    EXPECT_TRUE(single.sortWithOrder(singleOrder));
    EXPECT_EQ(singleOrder, (IndexVector{0}));
    DoubleVector none;
    EXPECT_TRUE(none.sortWithOrder(order));
    EXPECT_TRUE(none.isEmpty());
}

// The heap sort is not stable; which of two equal keys ends first is part of its result.
TEST(VectorSort, TiesLeaveTheHeapSortsOrder) {
    struct Case {
        DoubleVector values;
        IndexVector order;
    };
    // Another sorting method, or another way of moving elements through the heap, may sort
    // correctly and still fail here. In {2, 1, 2, 1} the ones come from 1 and 3, but the twos from
    // 2 and then 0. The index vector has to give the same order for the same keys.
    const Case cases[] = {
        {{1, 1, 1}, {1, 2, 0}},
        {{2, 1, 2, 1}, {1, 3, 2, 0}},
        {{5, 5}, {1, 0}},
    };
    for (const Case &c : cases) {
        DoubleVector v = c.values;
        IndexVector order;
        EXPECT_TRUE(v.sortWithOrder(order));
        EXPECT_EQ(order, c.order);
        IndexVector asIndex = c.values.toIndexVector();
        IndexVector indexOrder;
        EXPECT_TRUE(asIndex.sortWithOrder(indexOrder));
        EXPECT_EQ(indexOrder, c.order);
    }
}

TEST(VectorSort, RandomKeysWithTiesSortAndPermute) {
    // The C++ standard fixes the sequence of mt19937, so a fixed seed gives the same keys on each
    // platform. Only 13 different keys exist, which forces ties from 14 elements on.
    std::mt19937 rng(7);
    for (std::size_t n : {2u, 3u, 17u, 64u, 1000u}) {
        DoubleVector original;
        for (std::size_t i = 0; i < n; ++i)
            original.append(static_cast<double>(rng() % 13));
        DoubleVector v = original;
        IndexVector order;
        ASSERT_TRUE(v.sortWithOrder(order));
        ASSERT_TRUE(std::is_sorted(v.begin(), v.end()));
        // Sorting the order must give 0 to n - 1, which proves that no index is lost or doubled.
        // The loop then checks that each index leads back to its value.
        IndexVector seen = IndexVector::sorted(order);
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_EQ(seen[k], static_cast<std::int64_t>(k));
            EXPECT_EQ(v[k], original[static_cast<std::size_t>(order[k])]);
        }
        DoubleVector plain = original;
        plain.sort();
        EXPECT_EQ(plain, v);
    }
}

// NaN has no place in an ordering, so the test makes no claim about the sequence of values. It
// asks only that each index turns up once.
TEST(VectorSort, NaNKeysDoNotBreakThePermutation) {
    DoubleVector v{2, kNan, 1, kNan, 0};
    IndexVector order{1, 2}; // a stale order of another length is replaced
    ASSERT_TRUE(v.sortWithOrder(order));
    ASSERT_EQ(order.count(), 5u);
    IndexVector seen = IndexVector::sorted(order);
    EXPECT_EQ(seen, (IndexVector{0, 1, 2, 3, 4}));
}

// ---- Distinct and nearest values ----

TEST(VectorUnique, FirstOccurrenceOrderWithExactEquality) {
    DoubleVector u = DoubleVector::unique(DoubleVector{1, 2, 1, -0.0, 0.0, 3});
    // This comparison cannot tell -0.0 from 0, hence the sign check on the next line.
    ASSERT_EQ(u, (DoubleVector{1, 2, 0, 3}));
    EXPECT_TRUE(std::signbit(u[2])); // the first of -0.0 and 0.0 stays
    // No NaN equals an earlier one, so both are kept.
    DoubleVector nans = DoubleVector::unique(DoubleVector{kNan, 1, kNan});
    ASSERT_EQ(nans.count(), 3u);
    EXPECT_TRUE(std::isnan(nans[0]) && std::isnan(nans[2]));
    EXPECT_EQ(IndexVector::unique(IndexVector{4, 4, 1}), (IndexVector{4, 1}));
    EXPECT_EQ(IndexVector::unique(IndexVector{-1, 5, -1, 5}), (IndexVector{-1, 5}));
    EXPECT_TRUE(IndexVector::unique(IndexVector()).isEmpty());
}

TEST(VectorNearest, FirstStrictlyCloserWins) {
    struct Case {
        DoubleVector values;
        double x;
        std::size_t expected;
    };
    // The search starts with index 0 and moves only to a smaller distance. At 2.5 the values 2 and
    // 3 are equally near and the first wins. A leading NaN or a NaN x makes no comparison succeed,
    // so 0 stays, while a NaN further on is passed over. An empty vector also gives 0, so callers
    // must check for that themselves.
    const Case cases[] = {
        {{1, 2, 3}, 2.5, 1},  {{}, 4, 0},        {{5, 1, 1}, 1, 1},
        {{kNan, 1, 2}, 2, 0}, {{1, 2}, kNan, 0}, {{0, kNan, 3}, 2.9, 2},
        {{-4, 4}, -100, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.values.nearestIndex(c.x), c.expected) << c.x;
}

// ---- Fitting ----

TEST(VectorFit, LinearFit) {
    struct Case {
        DoubleVector x, y;
        bool ok;
        double slope, intercept;
    };
    // The refused cases are equal x values, for which no slope exists, different counts, and fewer
    // than two points.
    const Case cases[] = {
        {{0, 1, 2}, {1, 3, 5}, true, 2, 1},
        {{1, 2, 3, 4}, {-1, -3, -5, -7}, true, -2, 1},
        {{2, 2}, {1, 5}, false, 0, 0},
        {{0, 1, 2}, {1, 3}, false, 0, 0},
        {{7}, {1}, false, 0, 0},
        {{}, {}, false, 0, 0},
    };
    for (const Case &c : cases) {
        // The starting value 99 shows that a refused fit still writes zeros to both results.
        double slope = 99, intercept = 99;
        EXPECT_EQ(c.x.linearFit(c.y, slope, intercept), c.ok);
        EXPECT_DOUBLE_EQ(slope, c.slope);
        EXPECT_DOUBLE_EQ(intercept, c.intercept);
    }
}

} // namespace
