/*
 * Checks that key equality, hash and map lookup agree on which positions are the same, with pairs
 * that differ in the sign of a zero, by the smallest subnormal or in the order of coordinates.
 */
#include "engine/sequence/coordinatekey.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_map>
#include <vector>

namespace {

TEST(CoordinateKey, SignedZerosAreOnePositionAndEveryOtherDifferenceTwo) {
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        CoordinateKey a, b;
        bool same;
    };
    const std::vector<Case> cases{
        {{-0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, true},     {{0.0, -0.0, -0.0}, {-0.0, 0.0, 0.0}, true},
        {{12.5, -0.0, 3.0}, {12.5, 0.0, 3.0}, true},   {{kTiny, 0.0, 0.0}, {0.0, 0.0, 0.0}, false},
        {{-kTiny, 0.0, 0.0}, {-0.0, 0.0, 0.0}, false}, {{0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << " " << c.a.y << " " << c.a.z);
        EXPECT_EQ(c.a == c.b, c.same);
        std::unordered_map<CoordinateKey, int, CoordinateHash> seen{{c.a, 1}};
        EXPECT_EQ(seen.count(c.b), c.same ? 1u : 0u);
        // Hashes are compared for equal keys alone, since different keys may share a hash.
        if (c.same) {
            EXPECT_EQ(CoordinateHash{}(c.a), CoordinateHash{}(c.b));
        }
    }
}

} // namespace
