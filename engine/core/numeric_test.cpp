/*
 * Checks the numeric functions against small results worked out by hand, compared exactly and not
 * within a tolerance. Besides plain values, the cases fix what happens at the edges:
 * extrapolation, empty and short operands, NaN, zero divisors and words that are no number. They
 * also keep an empty result apart from no result at all, a difference callers of the std::optional
 * functions can rely on.
 */
#include "engine/core/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// ---- Interpolation ----

TEST(NumericInterpolation, SegmentsAndLinearExtrapolation) {
    // The one segment has slope 10, so -1 gives -10 and 20, beyond the last point, gives 200.
    EXPECT_EQ(interpolateLinear({-1, 5, 20}, {0, 10}, {0, 100}), (DoubleVector{-10, 50, 200}));
    // Nodes belong to the segment on their left; both ends extrapolate.
    EXPECT_EQ(interpolateLinear({2.5, 1, 3, 4, -1}, {0, 1, 2, 3}, {0, 1, 4, 9}),
              (DoubleVector{6.5, 1, 9, 14, -1}));
    // Equal abscissae: the query at the node stays on the left segment.
    EXPECT_EQ(interpolateLinear({1, 1.5}, {0, 1, 1, 2}, {0, 1, 5, 6}), (DoubleVector{1, 5.5}));
    // A NaN is unequal even to itself, so the element is tested with isnan instead of comparing
    // vectors.
    const DoubleVector withNan =
        interpolateLinear({std::numeric_limits<double>::quiet_NaN()}, {0, 1, 2}, {0, 1, 2}).value();
    ASSERT_EQ(withNan.count(), 1u);
    EXPECT_TRUE(std::isnan(withNan[0]));
    // Abscissae that do not ascend are searched from the first segment on.
    EXPECT_EQ(interpolateLinear({7, 12}, {0, 10, 5}, {0, 10, 0}), (DoubleVector{7, 14}));
}

TEST(NumericInterpolation, TooFewPointsGiveNothing) {
    // An empty std::optional never equals a vector, so these comparisons also prove that an empty
    // vector was returned and not std::nullopt.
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
    // The comma belongs to the kept characters, so "1,2" is a single word that reads as 1, while
    // the blanks in "1, 2, 3" make three words. T, F and i pass the filter too, but a word made of
    // one of them alone fails in the conversion.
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
        // The 99 shows that out is emptied even when the text holds no word.
        DoubleVector out{99};
        EXPECT_EQ(parseNumberText(WString(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.values) << c.text;
    }
}

// ---- Rows and columns ----

TEST(NumericExactSum, TheSumIsRoundedOnceWhateverTheOrderOfItsTerms) {
    // 1.0000000000000002 is 1 + 2^-52, the next double after 1. One 1e-16 is less than half that
    // step and would vanish in a plain sum started at 1, but two of them make 2e-16, which is
    // nearer to the whole step.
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
        // next_permutation reaches every distinct order only from the sorted one; the do loop runs
        // once even for no terms, so the empty sum is checked as well.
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
    // The default flags pad to 15 characters: seven blanks before 1.000000, six before -2.500000.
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
    // In lower case "def" is taken as flags and not as the marker, and nothing is formatted.
    formatNumberRow(out, DoubleVector{2}, WString("def"), WString("f")); // the marker's case matters
    EXPECT_TRUE(out.isEmpty());
}

TEST(NumericRows, MatrixColumnReadAndWrite) {
    DoubleMatrix m;
    // Three columns by two rows, so a column takes two values and a row holds three.
    ASSERT_TRUE(m.allocate(3, 2));
    EXPECT_TRUE(setMatrixColumn(m, 1, DoubleVector{4, 5}));
    EXPECT_EQ(matrixColumn(m, 1), (DoubleVector{4, 5}));
    EXPECT_EQ(m.row(1), (DoubleVector{0, 5, 0}));
    EXPECT_FALSE(setMatrixColumn(m, 0, DoubleVector{1, 2, 3}));
    EXPECT_FALSE(setMatrixColumn(m, 3, DoubleVector{1, 2}));
    // Both refused writes left the matrix as it was.
    EXPECT_EQ(matrixColumn(m, 0), (DoubleVector{0, 0}));

    IndexMatrix q;
    q.appendColumn(IndexVector{1, 2, 3, 4});
    q.appendColumn(IndexVector{5, 6, 7, 8});
    EXPECT_TRUE(setMatrixColumn(q, 0, IndexVector{-1, -1, -1, -1}));
    // flatten goes row by row, so the overwritten column shows up at every second place.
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
    // An assertion and not an expectation, because the lines below dereference the result.
    ASSERT_TRUE(overZero);
    ASSERT_EQ(overZero->count(), 2u);
    EXPECT_EQ((*overZero)[0], std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan((*overZero)[1]));

    // A second operand shorter than the first gives no vector at all; an empty first operand gives an
    // empty result, which is a result.
    EXPECT_FALSE(addVectors(DoubleVector{1, 2}, DoubleVector{1}));
    EXPECT_FALSE(multiplyVectors(DoubleVector{1, 2}, DoubleVector{1}));
    EXPECT_FALSE(divideVectors(DoubleVector{1, 2}, DoubleVector{1}));
    // With no element in a, the length of b cannot be too short.
    EXPECT_EQ(multiplyVectors(DoubleVector{}, DoubleVector{1}), DoubleVector{});
    EXPECT_EQ(scaleVector(3, DoubleVector{}), DoubleVector{});
}

TEST(NumericElementwise, InPlaceOperationsReturnTheirTarget) {
    DoubleVector a{2, 8};
    // The third factor lies beyond the end of a and is ignored: 2 x 3 = 6 and 8 x 0.5 = 4.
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
    EXPECT_EQ(
        equalMask(DoubleVector{1, 1.0000000000000002, std::numeric_limits<double>::quiet_NaN(), 0.999}, 1),
        (ByteVector{1, 0, 0, 0}));
    // Negative zero compares equal to zero, so both elements are marked.
    EXPECT_EQ(equalMask(DoubleVector{-0.0, 0}, 0), (ByteVector{1, 1}));
    EXPECT_EQ(equalMask(DoubleVector{}, 1), ByteVector{});
}

TEST(NumericElementwise, CopyTextIgnoresTheFormatTexts) {
    // The same two texts would pad a number to 15 characters; the text comes back unpadded.
    EXPECT_EQ(copyText(WString("Cable_1"), WString("15"), WString("f")), WString("Cable_1"));
    EXPECT_TRUE(copyText(WString(), WString(), WString()).isEmpty());
}

} // namespace
