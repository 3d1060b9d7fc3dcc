/*
 * Checks the vector, number-field, cable and file-name helpers against worked results. Each test
 * makes its own TestForm, whose project is passed to the helpers and whose log collects the errors
 * they report, so entry counts do not carry over between tests. Failures are recognised by an
 * unallocated result or a log entry, since the helpers do not throw them. The elements and vec
 * helpers convert between plain 0-based lists and the 1-based vectors.
 */
#include "mainapp/project/vectors.h"
#include "mainapp/testsupport/testform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

// Drops slot 0. An unallocated vector and one of length 0 both come out as an empty list, so tests
// that must tell them apart ask allocated() directly.
template <class T> std::vector<T> elements(const Array1<T> &a) {
    if (!a.allocated())
        return {};
    return std::vector<T>(a.raw().begin() + 1, a.raw().end());
}

// Shifts the list by one: v[0] becomes element 1.
Array1<double> vec(std::vector<double> v) {
    Array1<double> a(static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i)
        a(static_cast<int>(i) + 1) = v[i];
    return a;
}

using D = std::vector<double>;

} // namespace

TEST(VectorHelpers, FillAccumulatesUpToTheEnd) {
    TestForm f;
    EXPECT_EQ(elements(steppedRange(f.project, 0, 0.5, 2)), (D{0, 0.5, 1, 1.5, 2}));
    const auto thirds = steppedRange(f.project, 0, 0.3, 0.9);
    ASSERT_EQ(thirds.ub(), 4);
    // Compared with a margin because the fourth value comes from adding 0.3 repeatedly, which need
    // not give exactly 0.9.
    EXPECT_NEAR(thirds(4), 0.9, 1e-8);
    // A start beyond the end is not an error: the start value stands alone and nothing is logged.
    EXPECT_EQ(elements(steppedRange(f.project, 5, 1, 2)), (D{5}));
    EXPECT_TRUE(f.log.entries().empty());
}

TEST(VectorHelpers, FillWithAStepThatIsNotAboveZeroEndsEmpty) {
    TestForm f;
    // NaN belongs here because it is neither above nor below 0; a plain step <= 0 test would let
    // it through.
    for (double step : {0.0, -1.0, double(NAN)}) {
        const auto v = steppedRange(f.project, 0, step, 10);
        EXPECT_FALSE(v.allocated()) << step;
    }
    EXPECT_FALSE(steppedRange(f.project, 0, 1, INFINITY).allocated());
    EXPECT_FALSE(steppedRange(f.project, 1e20, 1, 1e20 + 1e6).allocated()); // the step is lost in the sum
    // One entry per failed call: three bad steps, the infinite end and the step lost in the sum.
    EXPECT_EQ(f.log.entries().size(), 5u);
    EXPECT_EQ(f.log.entries()[0].source, "dFill function");
}

TEST(VectorHelpers, UniqueKeepsTheFirstOfEachGroupInInputOrder) {
    TestForm f;
    EXPECT_EQ(elements(distinctWithin(f.project, vec({1.0, 1.05, 1.25, 2.0}), 0.1)), (D{1.0, 1.25, 2.0}));
    // 0.08 is dropped because of 0 and so no longer counts against 0.16, although the two are only
    // 0.08 apart.
    EXPECT_EQ(elements(distinctWithin(f.project, vec({0, 0.08, 0.16}), 0.1)), (D{0, 0.16}));
    // 3 removes both 3.05 and 2.95, one on each side, and the first 1 removes its exact duplicate.
    EXPECT_EQ(elements(distinctWithin(f.project, vec({3, 1, 3.05, 1, 2.95}), 0.1)), (D{3, 1}));
    EXPECT_EQ(elements(distinctWithin(f.project, vec({2, 2.1}), 0.1)), (D{2, 2.1})); // closeness is strict
    // A vector that is allocated but has no elements is treated as a failure too.
    EXPECT_FALSE(distinctWithin(f.project, Array1<double>(0), 0.1).allocated());
}

TEST(VectorHelpers, UniqueOfManyValuesMatchesTheDirectWalk) {
    TestForm f;
    std::vector<double> values;
    // The remainders lie about 0.01 apart between 0 and 50, so survivors have many neighbours, and
    // some pairs are about 0.4 apart, where the strict comparison matters.
    for (int i = 0; i < 3000; ++i)
        values.push_back(std::fmod(i * 7.31, 50.0));
    const double tol = 0.4;
    std::vector<bool> marked(values.size(), true);
    D expected;
    // The plain pairwise walk serves as the reference: each value still marked survives and
    // unmarks the later ones closer than tol. The ordered-set version must give the same values in
    // the same order.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!marked[i])
            continue;
        expected.push_back(values[i]);
        for (std::size_t j = i + 1; j < values.size(); ++j)
            if (std::abs(values[j] - values[i]) < tol)
                marked[j] = false;
    }
    EXPECT_EQ(elements(distinctWithin(f.project, vec(values), tol)), expected);
}

TEST(VectorHelpers, ElementwiseAndAppend) {
    TestForm f;
    auto v = vec({1, 2});
    // A nonzero slot 0 in the input shows that the results start with 0 regardless; raw() is
    // compared so that this slot is seen.
    v(0) = 9;
    const auto m = scaledVector(f.project, v, 3), a = shiftedVector(f.project, v, -1);
    EXPECT_EQ(m.raw(), (D{0, 3, 6}));
    EXPECT_EQ(a.raw(), (D{0, 0, 1}));
    EXPECT_EQ(appendedVector(f.project, vec({1}), vec({2, 3})).raw(), (D{0, 1, 2, 3}));
}

TEST(VectorHelpers, HeapSortsAndTheIndexFollows) {
    TestForm f;
    auto v = vec({5, -1, 3, 3, 0, 8});
    // The marker in slot 0 is larger than the other values, so it would move if the sort took that
    // slot in.
    v(0) = 42;
    sortAscending(f.project, v);
    EXPECT_EQ(v.raw(), (D{42, -1, 0, 3, 3, 5, 8}));

    // index starts without storage; the helper sizes it itself.
    Array1<std::int32_t> values(5), index;
    for (int k = 1; k <= 5; ++k)
        values(k) = std::vector<int>{40, 10, 30, 20, 50}[k - 1];
    sortWithPositions(f.project, values, index);
    EXPECT_EQ(elements(values), (std::vector<std::int32_t>{10, 20, 30, 40, 50}));
    // The smallest value, 10, stood at position 2 and the largest, 50, at position 5.
    EXPECT_EQ(elements(index), (std::vector<std::int32_t>{2, 4, 3, 1, 5}));
    Array1<std::int32_t> none(0);
    sortWithPositions(f.project, none, index);
    // The earlier sorts logged nothing, so the single entry comes from the empty vector.
    EXPECT_EQ(f.log.entries().size(), 1u);
}

TEST(VectorHelpers, HeapSortLeavesEqualKeysWhereItAlwaysHas) {
    // The heap sort is not stable, and saved files carry the order it gives equal keys: these orders are
    // the ones the program has always produced and must not change.
    TestForm f;
    struct Case {
        std::vector<int> values;
        std::vector<std::int32_t> positions;
    } cases[] = {
        {{2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1}, {10, 8, 2, 12, 6, 4, 7, 3, 11, 5, 9, 1}},
        {{3, 3, 3, 3, 3, 3, 3}, {2, 3, 4, 5, 6, 7, 1}},
        {{1, 2, 1, 3, 1, 2, 1, 3, 1, 2}, {1, 7, 5, 9, 3, 6, 10, 2, 8, 4}},
    };
    for (const Case &c : cases) {
        Array1<std::int32_t> values(static_cast<int>(c.values.size())), index;
        for (std::size_t k = 0; k < c.values.size(); ++k)
            values(static_cast<int>(k) + 1) = c.values[k];
        sortWithPositions(f.project, values, index);
        // The positions are what reveals a changed order; the sorted values look the same however
        // equal keys are arranged.
        EXPECT_EQ(elements(index), c.positions);
    }
    // Zeros of both signs are equal keys that stay apart: their signs show where each one went.
    auto zeros = vec({0.0, -0.0, 0.0, -0.0, -0.0, 0.0, 0.0, -0.0});
    sortAscending(f.project, zeros);
    std::string signs;
    for (double z : elements(zeros))
        signs += std::signbit(z) ? '-' : '+';
    EXPECT_EQ(signs, "-+--++-+");
    EXPECT_TRUE(f.log.entries().empty());
}

TEST(VectorHelpers, NumbersFromText) {
    TestForm f;
    // An extra separator is left in the shared parser on purpose, to show that the helper restores
    // the defaults before it reads.
    f.project.sharedParser.addParseChar('=');
    // A token without a leading number, such as abc, still takes its place in the vector, as 0.
    EXPECT_EQ(elements(numbersOfText(f.project, "1.5, abc 2e1")), (D{1.5, 0, 20}));
    EXPECT_EQ(f.project.sharedParser.separators().size(), 4u); // back to the default separators
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2, and -3.5 gives -4.
    EXPECT_EQ(elements(shortsOfText(f.project, "1.5, 2.5 -3.5")), (std::vector<std::int16_t>{2, 2, -4}));
    const auto none = shortsOfText(f.project, "  ");
    // A blank text is a valid reading of zero tokens: the result is allocated with length 0,
    // unlike the failure below.
    EXPECT_TRUE(none.allocated());
    EXPECT_EQ(none.ub(), 0);
    // The valid 1 is lost together with the value that overflows.
    EXPECT_FALSE(shortsOfText(f.project, "1 40000").allocated());
    EXPECT_EQ(f.log.texts().back(),
              "Error: iDataFill function: Overflow: the value does not fit a 16-bit number");
}

TEST(NumberFields, FixedWidthTexts) {
    TestForm f;
    struct Case {
        double value;
        int width, decimals;
        const char *text;
    };
    // The cases cover padding, a text longer than its field, a bare point at 0 decimals, rounding
    // from the decimal digits (1.005), a minus dropped from a rounded zero, and a carry that adds
    // a digit (999.996).
    for (const Case &c :
         {Case{3.14159, 12, 5, "3.14159     "}, Case{-1234567.5, 12, 5, "-1234567.50000"},
          Case{0.5, 6, 0, "1.    "}, Case{1.005, 8, 2, "1.01    "}, Case{-0.001, 6, 2, "0.00  "},
          Case{999.996, 0, 2, "1000.00"}, Case{0.0004, 3, 3, "0.000"}, Case{12, 3, 1, "12.0"}}) {
        EXPECT_EQ(fixedWidthDouble(f.project, c.value, c.width, c.decimals), c.text) << c.value;
    }
    EXPECT_EQ(fixedWidthLong(f.project, 42, 6), "42    ");
    EXPECT_EQ(fixedWidthLong(f.project, 0, 6), "      ");
    EXPECT_EQ(fixedWidthLong(f.project, -7, 1), "-7");
}

TEST(CableHelpers, ElectrodesPerCable) {
    TestForm f;
    // Builds a table with one row per listed cable number and returns the three outputs together,
    // so that each case is one comparison.
    auto run = [&](std::vector<int> cables) {
        ElectrodeTable table;
        table.redim(static_cast<int>(cables.size()));
        for (std::size_t j = 0; j < cables.size(); ++j)
            table.cable(static_cast<int>(j) + 1) = cables[j];
        std::int32_t n = 0;
        Array1<std::int32_t> per, offsets;
        countElectrodesPerCable(f.project, table, n, per, offsets);
        return std::tuple{n, elements(per), elements(offsets)};
    };
    using I = std::vector<std::int32_t>;
    EXPECT_EQ(run({1, 1, 1, 2, 2}), std::make_tuple(2, I{3, 2}, I{0, 3}));
    // Cable 1 appears twice but not side by side, so it counts as two cables.
    EXPECT_EQ(run({1, 2, 1}), std::make_tuple(3, I{1, 1, 1}, I{0, 1, 2}));
    EXPECT_EQ(run({4, 4}), std::make_tuple(1, I{2}, I{0}));
}

TEST(CableHelpers, StripFileTypeCutsTheLastComponentOnly) {
    TestForm f;
    struct Case {
        const char *path, *stem;
    };
    // The dots in site.v2, work.old and dir.d must survive under both kinds of slash, while
    // run.1.cnfg is cut at its first dot and not its last. Outer blanks are trimmed.
    for (const Case &c :
         {Case{"survey.data", "survey"}, Case{"survey", "survey"}, Case{" a.b.c ", "a"}, Case{".x", "x"},
          Case{"", ""}, Case{"/home/me/site.v2/run.1.cnfg", "/home/me/site.v2/run"},
          Case{"C:\\work.old\\file.dat", "C:\\work.old\\file"}, Case{"dir.d/noext", "dir.d/noext"}}) {
        EXPECT_EQ(stripFileType(f.project, c.path), c.stem) << c.path;
    }
}
