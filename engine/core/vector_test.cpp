#include "engine/core/vector.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/testsupport/cpuclock.h"

namespace {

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
    const std::size_t n = 2000000;
    double start = processCpuSeconds();
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_TRUE(big.append(static_cast<std::int64_t>(i)));
    double seconds = processCpuSeconds() - start;
    EXPECT_LT(seconds, 10.0); // quadratic growth would take minutes; sanitizer builds are slow
    ASSERT_EQ(big.count(), n);
    EXPECT_EQ(big[n - 1], static_cast<std::int64_t>(n - 1));
}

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
    v.removeAt(3);
    v.removeAt(1);
    EXPECT_EQ(v, (DoubleVector{4, 6}));
    v.removeAt(9); // beyond the end: nothing
    EXPECT_EQ(v, (DoubleVector{4, 6}));
}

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
    EXPECT_EQ((ByteVector{1, 0, 1}).head(1), (ByteVector{1, 0}));
    EXPECT_TRUE(IndexVector().slice(0, 0).isEmpty());
}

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
    b[0] = 9;
    EXPECT_EQ(a[0], 1);
    IndexVector c{5};
    EXPECT_TRUE(c.assign(a));
    EXPECT_EQ(c, a);
    EXPECT_TRUE(c.assign(IndexVector()));
    EXPECT_TRUE(c.isEmpty());
    a.fill(-1);
    EXPECT_EQ(a, (IndexVector{-1, -1, -1}));
}

TEST(VectorText, TextRowSeparatesByTabsOnly) {
    EXPECT_EQ(DoubleVector({1, 0.5}).toTextRow(), WString("1\t0.5"));
    EXPECT_EQ(DoubleVector({1e-7, 123456789012345678.0}).toTextRow(),
              WString("1e-007\t1.23456789012346e+017"));
    EXPECT_EQ(DoubleVector().toTextRow(), WString(""));
}

} // namespace
