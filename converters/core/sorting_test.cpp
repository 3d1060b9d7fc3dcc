#include "converters/core/sorting.h"

#include <gtest/gtest.h>

namespace conv {
namespace {

TEST(UniqueValues, KeepsFirstOccurrences) {
    EXPECT_EQ(uniqueValues({3, 1, 3, 2, 1}), (std::vector<std::int32_t>{3, 1, 2}));
    EXPECT_TRUE(uniqueValues({}).empty());
}

TEST(SortVector, AscendingForIntegersAndDoubles) {
    std::vector<std::int32_t> ints{5, -2, 5, 0};
    sortVector(ints);
    EXPECT_EQ(ints, (std::vector<std::int32_t>{-2, 0, 5, 5}));
    std::vector<double> doubles{0.5, 3, -1, 2, 2, 9, -7};
    sortVector(doubles);
    EXPECT_TRUE(std::is_sorted(doubles.begin(), doubles.end()));
    std::vector<double> one{4};
    sortVector(one);
    EXPECT_EQ(one, std::vector<double>{4});
}

TEST(SortDoubleWithIndex, IndexAndInverseDescribeThePermutation) {
    std::vector<double> v{3, 1, 2, 5, 4, 0};
    const std::vector<double> before = v;
    std::vector<std::int32_t> index, old;
    sortDoubleWithIndex(v, index, old);
    EXPECT_EQ(v, (std::vector<double>{0, 1, 2, 3, 4, 5}));
    for (std::size_t k = 0; k < v.size(); ++k) {
        EXPECT_EQ(v[k], before[static_cast<std::size_t>(index[k] - 1)]);
        EXPECT_EQ(old[static_cast<std::size_t>(index[k] - 1)], static_cast<std::int32_t>(k + 1));
    }
}

// Equal keys end where the heap sort's sift rules leave them, not in a stable order: these are the
// orders of the sort with a carried index, worked by hand from its steps.
TEST(SortDoubleWithIndex, TieOrderOfTheHeapSort) {
    const struct {
        std::vector<double> values;
        std::vector<std::int32_t> index;
    } cases[] = {
        {{0, 0, 0}, {2, 3, 1}},
        {{0, 0, 0, 0}, {2, 3, 4, 1}},
        {{1, 1}, {2, 1}},
        {{0, 0, 0, 1}, {1, 3, 2, 4}},
        {{5}, {1}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        std::vector<double> v = c.values;
        std::vector<std::int32_t> index, old;
        sortDoubleWithIndex(v, index, old);
        EXPECT_EQ(index, c.index) << ::testing::PrintToString(c.values);
    }
}

} // namespace
} // namespace conv
