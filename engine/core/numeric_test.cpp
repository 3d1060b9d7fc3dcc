#include "engine/core/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

// ---- Arithmetic ----

TEST(NumericArithmetic, ScalarOperationsGiveNewVectors) {
    const DoubleVector v{1, -2, 4};
    EXPECT_EQ(v.plus(1), (DoubleVector{2, -1, 5}));
    EXPECT_EQ(v.minus(1), (DoubleVector{0, -3, 3}));
    EXPECT_EQ(v.times(-2), (DoubleVector{-2, 4, -8}));
    EXPECT_EQ(DoubleVector::scalarPlus(10, v), (DoubleVector{11, 8, 14}));
    EXPECT_EQ(DoubleVector::scalarMinus(10, v), (DoubleVector{9, 12, 6}));
    EXPECT_EQ(DoubleVector::scalarOver(8, v), (DoubleVector{8, -4, 2}));
    EXPECT_EQ(v, (DoubleVector{1, -2, 4}));
    DoubleVector overZero = DoubleVector::scalarOver(1, DoubleVector{0, -0.0});
    EXPECT_EQ(overZero[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(overZero[1], -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(DoubleVector().plus(1).isEmpty());

    DoubleVector sum{1, 2};
    sum.addInPlace(DoubleVector{10, 20, 30});
    EXPECT_EQ(sum, (DoubleVector{11, 22}));
    sum.addInPlace(DoubleVector{1}); // a shorter other adds only where it has values
    EXPECT_EQ(sum, (DoubleVector{12, 22}));
}

TEST(NumericArithmetic, IpScaleMultipliesByTheReciprocal) {
    EXPECT_EQ(DoubleVector{1000}.dividedByIpScale(), (DoubleVector{1}));
    EXPECT_EQ(DoubleVector{50}.dividedByIpScale(100), (DoubleVector{0.5}));
    // 3 x (1 / 10) differs from 3 / 10 in the last bit.
    DoubleVector scaled = DoubleVector{3}.dividedByIpScale(10);
    EXPECT_EQ(scaled[0], 3 * (1.0 / 10));
    EXPECT_NE(scaled[0], 3.0 / 10);
}

TEST(NumericArithmetic, MatrixScalarOperationsKeepTheShape) {
    DoubleMatrix m; // grown by columns, as the engine builds its tables
    m.appendColumn(DoubleVector{1, 2});
    m.appendColumn(DoubleVector{3, 4});
    m.appendColumn(DoubleVector{5, 6});
    DoubleMatrix shifted = DoubleMatrix::minus(m, 1);
    EXPECT_EQ(shifted.flatten(), (DoubleVector{0, 2, 4, 1, 3, 5}));
    DoubleMatrix raised = DoubleMatrix::scalarPlus(m, 10);
    EXPECT_EQ(raised.columns(), 3u);
    EXPECT_EQ(raised.row(1), (DoubleVector{12, 14, 16}));
    m.subtractInPlace(0.5);
    EXPECT_EQ(m.column(2), (DoubleVector{4.5, 5.5}));
}

// ---- Masks and conversions ----

TEST(NumericMasks, PresenceDifferenceAndValueMasks) {
    EXPECT_EQ(DoubleVector({-1, 0, 2, kNan}).presentMask(), (ByteVector{0, 1, 1, 1}));
    EXPECT_EQ(DoubleVector({-1, 0, 2.5, kNan}).valueDiffersMask(-1), (ByteVector{0, 1, 1, 1}));
    EXPECT_EQ(IndexVector({3, -1, 0}).presentMask(), (ByteVector{1, 0, 1}));
    EXPECT_EQ(IndexVector({3, -1, 3}).valueMask(3), (ByteVector{1, 0, 1}));
    EXPECT_EQ(IndexVector({-1, 0}).valueMask(-1), (ByteVector{1, 0}));

    EXPECT_EQ(DoubleVector({kNan, 1, 2, 0.0}).notEqualMask(DoubleVector{kNan, 1, 3, -0.0}),
              (ByteVector{1, 0, 1, 0}));
    EXPECT_EQ(DoubleVector({1, 2}).notEqualMask(DoubleVector{1}), (ByteVector{0, 1}));
    EXPECT_TRUE(DoubleVector().presentMask().isEmpty());
    EXPECT_TRUE(IndexVector().presentMask().isEmpty());
}

TEST(NumericMasks, AnyAndPositionsOfSetBytes) {
    EXPECT_EQ(ByteVector({0, 1, 0, 7}).indicesOfSet(), (IndexVector{1, 3}));
    EXPECT_EQ(ByteVector({0, 1, 0, 7}).positions(), (IndexVector{1, 3}));
    EXPECT_TRUE(ByteVector({0, 0}).indicesOfSet().isEmpty());
    EXPECT_TRUE(ByteVector({0, 0, 2}).any());
    EXPECT_FALSE(ByteVector({0, 0}).any());
    EXPECT_FALSE(ByteVector().any());
}

TEST(NumericConversions, TruncationTowardZero) {
    const double justBelow2To64 = 18446744073709549568.0;
    EXPECT_EQ(DoubleVector({2.9, -1, -0.5, -2.7, kNan, 1e30, justBelow2To64}).toIndexVector(),
              (IndexVector{2, -1, 0, -2, -1, -1, static_cast<std::int64_t>(18446744073709549568ull)}));
    EXPECT_EQ(DoubleVector({2.9, -2.9, 1e30, -1e30, kNan}).toSignedVector(),
              (IndexVector{2, -2, std::numeric_limits<std::int64_t>::max(),
                           std::numeric_limits<std::int64_t>::min(), -1}));
    EXPECT_EQ(IndexVector({1, 0, 5}).minusOne(), (IndexVector{0, -1, 4}));
    EXPECT_EQ(IndexVector({std::numeric_limits<std::int64_t>::min()}).minusOne(),
              (IndexVector{std::numeric_limits<std::int64_t>::max()}));
}

// ---- Ranges ----

TEST(NumericRanges, FillRangeAccumulatesTheStep) {
    struct Case {
        double a, b, step;
        DoubleVector expected;
    };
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

TEST(NumericRanges, FillRangeRefusesStepsWithoutACount) {
    DoubleVector v{1};
    EXPECT_FALSE(v.fillRange(0, 1, 0));
    EXPECT_TRUE(v.isEmpty());
    EXPECT_FALSE(v.fillRange(0, kNan, 1));
    EXPECT_FALSE(v.fillRange(0, 1, 1e-300));
    EXPECT_TRUE(v.isEmpty());
}

TEST(NumericRanges, Linspace) {
    struct Case {
        std::int64_t a, b;
        std::size_t n;
        IndexVector expected;
    };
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

TEST(NumericSort, ExamplesAndOrder) {
    DoubleVector v{3, 1, 2};
    IndexVector order;
    EXPECT_TRUE(v.sortWithOrder(order));
    EXPECT_EQ(v, (DoubleVector{1, 2, 3}));
    EXPECT_EQ(order, (IndexVector{1, 2, 0}));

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
TEST(NumericSort, TiesLeaveTheHeapSortsOrder) {
    struct Case {
        DoubleVector values;
        IndexVector order;
    };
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

TEST(NumericSort, RandomKeysWithTiesSortAndPermute) {
    std::mt19937 rng(7);
    for (std::size_t n : {2u, 3u, 17u, 64u, 1000u}) {
        DoubleVector original;
        for (std::size_t i = 0; i < n; ++i)
            original.append(static_cast<double>(rng() % 13));
        DoubleVector v = original;
        IndexVector order;
        ASSERT_TRUE(v.sortWithOrder(order));
        ASSERT_TRUE(std::is_sorted(v.begin(), v.end()));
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

TEST(NumericSort, NaNKeysDoNotBreakThePermutation) {
    DoubleVector v{2, kNan, 1, kNan, 0};
    IndexVector order{1, 2}; // a stale order of another length is replaced
    ASSERT_TRUE(v.sortWithOrder(order));
    ASSERT_EQ(order.count(), 5u);
    IndexVector seen = IndexVector::sorted(order);
    EXPECT_EQ(seen, (IndexVector{0, 1, 2, 3, 4}));
}

// ---- Distinct and nearest values ----

TEST(NumericUnique, FirstOccurrenceOrderWithExactEquality) {
    DoubleVector u = DoubleVector::unique(DoubleVector{1, 2, 1, -0.0, 0.0, 3});
    ASSERT_EQ(u, (DoubleVector{1, 2, 0, 3}));
    EXPECT_TRUE(std::signbit(u[2])); // the first of -0.0 and 0.0 stays
    DoubleVector nans = DoubleVector::unique(DoubleVector{kNan, 1, kNan});
    ASSERT_EQ(nans.count(), 3u);
    EXPECT_TRUE(std::isnan(nans[0]) && std::isnan(nans[2]));
    EXPECT_EQ(IndexVector::unique(IndexVector{4, 4, 1}), (IndexVector{4, 1}));
    EXPECT_EQ(IndexVector::unique(IndexVector{-1, 5, -1, 5}), (IndexVector{-1, 5}));
    EXPECT_TRUE(IndexVector::unique(IndexVector()).isEmpty());
}

TEST(NumericNearest, FirstStrictlyCloserWins) {
    struct Case {
        DoubleVector values;
        double x;
        std::size_t expected;
    };
    const Case cases[] = {
        {{1, 2, 3}, 2.5, 1},  {{}, 4, 0},        {{5, 1, 1}, 1, 1},
        {{kNan, 1, 2}, 2, 0}, {{1, 2}, kNan, 0}, {{0, kNan, 3}, 2.9, 2},
        {{-4, 4}, -100, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.values.nearestIndex(c.x), c.expected) << c.x;
}

// ---- Fitting and interpolation ----

TEST(NumericFit, LinearFit) {
    struct Case {
        DoubleVector x, y;
        bool ok;
        double slope, intercept;
    };
    const Case cases[] = {
        {{0, 1, 2}, {1, 3, 5}, true, 2, 1},
        {{1, 2, 3, 4}, {-1, -3, -5, -7}, true, -2, 1},
        {{2, 2}, {1, 5}, false, 0, 0},
        {{0, 1, 2}, {1, 3}, false, 0, 0},
        {{7}, {1}, false, 0, 0},
        {{}, {}, false, 0, 0},
    };
    for (const Case &c : cases) {
        double slope = 99, intercept = 99;
        EXPECT_EQ(c.x.linearFit(c.y, slope, intercept), c.ok);
        EXPECT_DOUBLE_EQ(slope, c.slope);
        EXPECT_DOUBLE_EQ(intercept, c.intercept);
    }
}

TEST(NumericInterpolation, SegmentsAndLinearExtrapolation) {
    EXPECT_EQ(interpolateLinear({-1, 5, 20}, {0, 10}, {0, 100}), (DoubleVector{-10, 50, 200}));
    // Nodes belong to the segment on their left; both ends extrapolate.
    EXPECT_EQ(interpolateLinear({2.5, 1, 3, 4, -1}, {0, 1, 2, 3}, {0, 1, 4, 9}),
              (DoubleVector{6.5, 1, 9, 14, -1}));
    // Equal abscissae: the query at the node stays on the left segment.
    EXPECT_EQ(interpolateLinear({1, 1.5}, {0, 1, 1, 2}, {0, 1, 5, 6}), (DoubleVector{1, 5.5}));
    const DoubleVector withNan = interpolateLinear({kNan}, {0, 1, 2}, {0, 1, 2}).value();
    ASSERT_EQ(withNan.count(), 1u);
    EXPECT_TRUE(std::isnan(withNan[0]));
    // Abscissae that do not ascend are searched from the first segment on.
    EXPECT_EQ(interpolateLinear({7, 12}, {0, 10, 5}, {0, 10, 0}), (DoubleVector{7, 14}));
}

TEST(NumericInterpolation, TooFewPointsGiveNothing) {
    EXPECT_EQ(interpolateLinear({1}, {0}, {0}), DoubleVector{});
    EXPECT_EQ(interpolateLinear({}, {0, 1}, {0, 1}), DoubleVector{});
    EXPECT_EQ(interpolateLinear({1}, {0, 1, 2}, {0, 1}), DoubleVector{});
}

// ---- Number lists from text ----

TEST(NumericParse, NumberText) {
    struct Case {
        const char *text;
        bool ok;
        DoubleVector values;
    };
    const Case cases[] = {
        {"[1; 2.5; -3e1]", true, {1, 2.5, -30}},
        {"1,2", true, {1}},
        {"1, 2, 3", true, {1, 2, 3}},
        {"1\t2\r\n3", true, {1, 2, 3}},
        {"x=1 y=2", true, {1, 2}},
        {"-.5E+2 +4", true, {-50, 4}},
        {"5i", true, {5}},
        {"", true, {}},
        {"  ;; ", true, {}},
        {"1 T 2", false, {1}},
        {"F10", false, {}},
        {"i", false, {}},
        {"3 ,5", false, {3}},
        {"1 - 2", false, {1}},
    };
    for (const Case &c : cases) {
        DoubleVector out{99};
        EXPECT_EQ(parseNumberText(WString(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.values) << c.text;
    }
}

// ---- Rows and columns ----

TEST(NumericExactSum, TheSumIsRoundedOnceWhateverTheOrderOfItsTerms) {
    struct Case {
        const char *name;
        std::vector<double> terms;
        double sum; // the nearest double to the exact sum
    } cases[] = {
        {"cancellation", {1e16, 1.0, -1e16}, 1.0},
        {"ten tenths", std::vector<double>(10, 0.1), 1.0},
        {"below half an ulp, then past it", {1.0, 1e-16, 1e-16}, 1.0000000000000002},
        {"halfway, ties to even", {1.0, 0x1p-53}, 1.0},
        {"halfway, beyond by a further term", {0x1p-53, 1.0, 0x1p-60}, 1.0000000000000002},
        {"integers", {3, 5, 7, 11}, 26},
        {"none", {}, 0},
    };
    for (const Case &c : cases) {
        std::vector<double> terms = c.terms;
        std::sort(terms.begin(), terms.end());
        do {
            ExactSum sum;
            for (double t : terms)
                sum.add(t);
            EXPECT_EQ(sum.value(), c.sum) << c.name;
        } while (std::next_permutation(terms.begin(), terms.end()));
    }
}

TEST(NumericRows, FormatNumberRow) {
    WString out("old");
    formatNumberRow(out, DoubleVector{1, -2.5}, WString("DEF"), WString("DEF"));
    EXPECT_EQ(out, WString("       1.000000\t      -2.500000"));
    formatNumberRow(out, DoubleVector{0.1, 2e20}, WString(".15"), WString("g"));
    EXPECT_EQ(out, WString("0.1\t2e+020"));
    formatNumberRow(out, DoubleVector{}, WString("DEF"), WString("DEF"));
    EXPECT_TRUE(out.isEmpty());
    // The default width brings the default conversion with it; a default conversion alone keeps the width.
    formatNumberRow(out, DoubleVector{1.5}, WString("DEF"), WString("e"));
    EXPECT_EQ(out, WString("       1.500000"));
    formatNumberRow(out, DoubleVector{2}, WString("3.1"), WString("DEF"));
    EXPECT_EQ(out, WString("2.0"));
    formatNumberRow(out, DoubleVector{2}, WString("def"), WString("f")); // the marker's case matters
    EXPECT_TRUE(out.isEmpty());
}

TEST(NumericRows, MatrixColumnReadAndWrite) {
    DoubleMatrix m;
    ASSERT_TRUE(m.allocate(3, 2));
    EXPECT_TRUE(setMatrixColumn(m, 1, DoubleVector{4, 5}));
    EXPECT_EQ(matrixColumn(m, 1), (DoubleVector{4, 5}));
    EXPECT_EQ(m.row(1), (DoubleVector{0, 5, 0}));
    EXPECT_FALSE(setMatrixColumn(m, 0, DoubleVector{1, 2, 3}));
    EXPECT_FALSE(setMatrixColumn(m, 3, DoubleVector{1, 2}));
    EXPECT_EQ(matrixColumn(m, 0), (DoubleVector{0, 0}));

    IndexMatrix q;
    q.appendColumn(IndexVector{1, 2, 3, 4});
    q.appendColumn(IndexVector{5, 6, 7, 8});
    EXPECT_TRUE(setMatrixColumn(q, 0, IndexVector{-1, -1, -1, -1}));
    EXPECT_EQ(q.flatten(), (IndexVector{-1, 5, -1, 6, -1, 7, -1, 8}));
}

} // namespace

namespace {

// ---- Element-wise operations of the inversion ----

TEST(NumericElementwise, ArithmeticOverTheFirstOperandsLength) {
    // The sum keeps the longer second operand's tail.
    EXPECT_EQ(addVectors(DoubleVector{1, 2}, DoubleVector{10, 20, 30}), (DoubleVector{11, 22, 30}));
    EXPECT_EQ(multiplyVectors(DoubleVector{2, -3}, DoubleVector{4, 5, 6}), (DoubleVector{8, -15}));
    EXPECT_EQ(divideVectors(DoubleVector{1, 9}, DoubleVector{4, 3}), (DoubleVector{0.25, 3}));
    EXPECT_EQ(scaleVector(-2, DoubleVector{1, 0.5}), (DoubleVector{-2, -1}));

    const std::optional<DoubleVector> overZero = divideVectors(DoubleVector{1, 0}, DoubleVector{0, 0});
    ASSERT_TRUE(overZero);
    ASSERT_EQ(overZero->count(), 2u);
    EXPECT_EQ((*overZero)[0], std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan((*overZero)[1]));

    // A second operand shorter than the first gives no vector at all; an empty first operand gives an
    // empty result, which is a result.
    EXPECT_FALSE(addVectors(DoubleVector{1, 2}, DoubleVector{1}));
    EXPECT_FALSE(multiplyVectors(DoubleVector{1, 2}, DoubleVector{1}));
    EXPECT_FALSE(divideVectors(DoubleVector{1, 2}, DoubleVector{1}));
    EXPECT_EQ(multiplyVectors(DoubleVector{}, DoubleVector{1}), DoubleVector{});
    EXPECT_EQ(scaleVector(3, DoubleVector{}), DoubleVector{});
}

TEST(NumericElementwise, InPlaceOperationsReturnTheirTarget) {
    DoubleVector a{2, 8};
    DoubleVector &same = multiplyInPlace(a, DoubleVector{3, 0.5, 7});
    EXPECT_EQ(&same, &a);
    EXPECT_EQ(a, (DoubleVector{6, 4}));
    EXPECT_EQ(&divideInPlace(a, DoubleVector{4, 8}), &a);
    EXPECT_EQ(a, (DoubleVector{1.5, 0.5}));
    // Too short a second operand leaves the target as it was.
    multiplyInPlace(a, DoubleVector{10});
    divideInPlace(a, DoubleVector{10});
    EXPECT_EQ(a, (DoubleVector{1.5, 0.5}));
}

TEST(NumericElementwise, EqualMaskComparesExactly) {
    EXPECT_EQ(equalMask(DoubleVector{-1, 0.5, -1}, -1), (ByteVector{1, 0, 1}));
    EXPECT_EQ(equalMask(DoubleVector{1, 1.0000000000000002, kNan, 0.999}, 1), (ByteVector{1, 0, 0, 0}));
    EXPECT_EQ(equalMask(DoubleVector{-0.0, 0}, 0), (ByteVector{1, 1}));
    EXPECT_EQ(equalMask(DoubleVector{}, 1), ByteVector{});
}

TEST(NumericElementwise, CopyTextIgnoresTheFormatTexts) {
    EXPECT_EQ(copyText(WString("Cable_1"), WString("15"), WString("f")), WString("Cable_1"));
    EXPECT_TRUE(copyText(WString(), WString(), WString()).isEmpty());
}

} // namespace
