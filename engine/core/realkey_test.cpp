#include "engine/core/realkey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// A hash container must find exactly the keys that == finds, and equal keys must hash alike.
template <class Key> void expectOneKeyExactlyWhenEqual(const Key &a, const Key &b, bool same) {
    EXPECT_EQ(a == b, same);
    std::unordered_map<Key, int, RealHash> seen{{a, 1}};
    EXPECT_EQ(seen.count(b), same ? 1u : 0u);
    if (same) {
        EXPECT_EQ(RealHash{}(a), RealHash{}(b));
    }
}

TEST(RealKey, SignedZerosAreOnePositionAndEveryOtherDifferenceTwo) {
    struct Case {
        RealKey<3> a, b;
        bool same;
    };
    const std::vector<Case> cases{
        {{-0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, true},     {{0.0, -0.0, -0.0}, {-0.0, 0.0, 0.0}, true},
        {{12.5, -0.0, 3.0}, {12.5, 0.0, 3.0}, true},   {{kTiny, 0.0, 0.0}, {0.0, 0.0, 0.0}, false},
        {{-kTiny, 0.0, 0.0}, {-0.0, 0.0, 0.0}, false}, {{0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.values[0] << " " << c.a.values[1] << " " << c.a.values[2]);
        expectOneKeyExactlyWhenEqual(c.a, c.b, c.same);
    }
}

TEST(RealKey, PointsAndSingleValuesCompareAsNumbersToo) {
    expectOneKeyExactlyWhenEqual(RealKey<2>{-0.0, 4.0}, RealKey<2>{0.0, 4.0}, true);
    expectOneKeyExactlyWhenEqual(RealKey<2>{4.0, 1.0}, RealKey<2>{1.0, 4.0}, false);
    expectOneKeyExactlyWhenEqual(RealKey<1>{-0.0}, RealKey<1>{0.0}, true);
    EXPECT_EQ(RealHash{}(-0.0), RealHash{}(0.0));
    EXPECT_EQ(RealHash{}(2.5), RealHash{}(RealKey<1>{2.5}));
}

// A NaN equals nothing, so a key holding one is never found again: each stands alone.
TEST(RealKey, AKeyThatHoldsANaNIsNeverFoundAgain) {
    std::unordered_set<RealKey<2>, RealHash> points;
    EXPECT_TRUE(points.insert(RealKey<2>{kNotANumber, 1.0}).second);
    EXPECT_TRUE(points.insert(RealKey<2>{kNotANumber, 1.0}).second);
    EXPECT_EQ(points.count(RealKey<2>{kNotANumber, 1.0}), 0u);
    std::unordered_set<double, RealHash> values{kNotANumber};
    EXPECT_TRUE(values.insert(kNotANumber).second);
}

// Coordinates on a regular grid (the common survey layout) must spread over the buckets rather than
// share a few of them.
TEST(RealKey, GridPositionsSpreadOverTheBuckets) {
    std::unordered_set<RealKey<3>, RealHash> grid;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            grid.insert(RealKey<3>{0.5 * i, 2.0 * j, 0.0});
    std::size_t longest = 0;
    for (std::size_t b = 0; b < grid.bucket_count(); ++b)
        longest = std::max(longest, grid.bucket_size(b));
    EXPECT_EQ(grid.size(), 1024u);
    EXPECT_LE(longest, 8u);
}

} // namespace
