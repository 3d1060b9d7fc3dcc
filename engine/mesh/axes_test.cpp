#include "engine/mesh/axes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

std::vector<double> zoneNodes(double start, DoubleVector sizes, DoubleVector ends) {
    DoubleVector out;
    EXPECT_TRUE(buildZoneAxisNodes(start, sizes, ends, out));
    return out.items();
}

TEST(AxesTest, ZoneNodesStepByTheZonesCellSizeAndEndOnEveryZoneEnd) {
    // 9 lies within half a cell of 10: dropped, the last cell is 4 long.
    EXPECT_EQ(zoneNodes(0, {3}, {10}), (std::vector<double>{0, 3, 6, 10}));
    // 8 lies exactly half a cell below 10 and stays.
    EXPECT_EQ(zoneNodes(0, {4}, {10}), (std::vector<double>{0, 4, 8, 10}));
    // A zone beyond the size list uses the last size; sizes beyond the zone list are never used.
    EXPECT_EQ(zoneNodes(0, {2}, {4, 8}), (std::vector<double>{0, 2, 4, 6, 8}));
    EXPECT_EQ(zoneNodes(0, {1, 2, 5}, {2, 6}), (std::vector<double>{0, 1, 2, 4, 6}));
    // A zone shorter than half a cell gives just its end; a zone end below the node stays in place.
    EXPECT_EQ(zoneNodes(0, {4}, {1}), (std::vector<double>{0, 1}));
    EXPECT_EQ(zoneNodes(5, {1}, {3}), (std::vector<double>{5, 3}));
    EXPECT_EQ(zoneNodes(-2, {1}, {}), (std::vector<double>{-2}));
}

TEST(AxesTest, ZoneNodesRefuseSizesThatNeverReachTheEnd) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<DoubleVector, DoubleVector>> cases{
        {{0}, {10}},  {{-1}, {10}},   {{}, {10}}, {{std::numeric_limits<double>::quiet_NaN()}, {10}},
        {{1}, {inf}}, {{1e-30}, {1}}, // more nodes than an axis may hold
    };
    for (const auto &[sizes, ends] : cases) {
        DoubleVector out;
        EXPECT_FALSE(buildZoneAxisNodes(0, sizes, ends, out));
    }
    // A step below the spacing of doubles at the coordinate does not move the node.
    DoubleVector out;
    EXPECT_FALSE(buildZoneAxisNodes(1e20, {1}, {1e20 + 1e6}, out));
}

TEST(AxesTest, PadsAreMeasuredFromTheEndNodesAndTheAxisIsSortedWithoutDuplicates) {
    struct Case {
        IndexVector lower, upper;
        DoubleVector sizes, axis;
        std::vector<double> expected;
    };
    const std::vector<Case> cases{
        // Zero factors are dropped; lower pads use the first size, upper pads the last.
        {{0, 2}, {4}, {1, 3}, {0, 5, 10}, {-2, 0, 5, 10, 22}},
        // Each pad from the end node, not from the previous pad.
        {{}, {1, 3, 7}, {2}, {0, 10}, {0, 10, 12, 16, 24}},
        // A pad on an existing node, and a repeated factor, give no second node.
        {{5, 5}, {}, {2}, {0, 10, -10}, {-10, 0, 10}},
        // The construction order is sorted out: the first element is the lower end node.
        {{1}, {1}, {1}, {5, 3}, {3, 4, 5}},
        {{}, {}, {}, {2, 1, 2}, {1, 2}},
    };
    for (Case c : cases) {
        DoubleVector axis = c.axis;
        ASSERT_TRUE(addPadNodes(c.lower, c.upper, c.sizes, axis));
        std::vector<double> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(axis.items(), expected);
    }
    IndexVector lower{0, 2, 0}, upper{0};
    DoubleVector axis{0, 1};
    ASSERT_TRUE(addPadNodes(lower, upper, {1}, axis));
    EXPECT_EQ(lower.items(), std::vector<std::int64_t>{2});
    EXPECT_TRUE(upper.isEmpty());

    // Pads asked for without a cell size or without an end node.
    IndexVector one{1}, none;
    DoubleVector line{0, 1};
    EXPECT_FALSE(addPadNodes(one, none, {}, line));
    EXPECT_EQ(line.items(), (std::vector<double>{0, 1}));
    DoubleVector empty;
    one = IndexVector{1};
    EXPECT_FALSE(addPadNodes(one, none, {1}, empty));
}

TEST(AxesTest, HorizontalAxesUseEachAxisSettings) {
    AxisOptions s;
    s.cellSizesX = DoubleVector{2};
    s.cellSizesY = DoubleVector{1, 3};
    s.padsXMin = IndexVector{1, 4};
    s.padsXMax = IndexVector{0};
    s.padsYMin = IndexVector{};
    s.padsYMax = IndexVector{2};
    ForegroundZones zones;
    zones.xMin = 10;
    zones.xZoneEnds = DoubleVector{14};
    zones.yMin = -1;
    zones.yZoneEnds = DoubleVector{1, 7};
    DoubleVector x, y;
    ASSERT_TRUE(buildHorizontalAxes(x, y, zones, s));
    EXPECT_EQ(x.items(), (std::vector<double>{2, 8, 10, 12, 14}));
    EXPECT_EQ(y.items(), (std::vector<double>{-1, 0, 1, 4, 7, 13}));

    s.cellSizesY = DoubleVector{0};
    EXPECT_FALSE(buildHorizontalAxes(x, y, zones, s));

    destroyForegroundZones(zones);
    EXPECT_TRUE(zones.xZoneEnds.isEmpty());
    EXPECT_TRUE(zones.yZoneEnds.isEmpty());
    EXPECT_EQ(zones.xMin, 10);
}

std::vector<double> depthNodes(double top, DoubleVector sizes, DoubleVector depths) {
    DoubleVector out;
    EXPECT_TRUE(buildDepthAxisNodes(top, sizes, depths, out));
    return out.items();
}

TEST(AxesTest, DepthNodesGoDownFromTheTopAndAscendWhenDone) {
    // The half-cell rule from below: -9 lies within half a cell of -10, -8 exactly half a cell.
    EXPECT_EQ(depthNodes(0, {3}, {10}), (std::vector<double>{-10, -6, -3, 0}));
    EXPECT_EQ(depthNodes(0, {4}, {10}), (std::vector<double>{-10, -8, -4, 0}));
    // Zones 0-5 and 5-15 with their own sizes; each zone bottom is a level.
    EXPECT_EQ(depthNodes(0, {1, 2}, {5, 15}),
              (std::vector<double>{-15, -13, -11, -9, -7, -5, -4, -3, -2, -1, 0}));
    // Depths are measured from the top, whatever its height; the last size repeats.
    EXPECT_EQ(depthNodes(102.5, {2}, {4, 8}), (std::vector<double>{94.5, 96.5, 98.5, 100.5, 102.5}));
    EXPECT_EQ(depthNodes(7, {1}, {}), (std::vector<double>{7}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<DoubleVector, DoubleVector>> refused{
        {{0}, {10}}, {{-2}, {10}}, {{}, {10}}, {{nan}, {10}}, {{1}, {nan}}, {{1e-30}, {1}},
    };
    for (const auto &[sizes, depths] : refused) {
        DoubleVector out;
        EXPECT_FALSE(buildDepthAxisNodes(0, sizes, depths, out));
    }
}

TEST(AxesTest, VerticalAxisRisesFromTheBottomOnAFlatBottomAndGoesDownFromTheTopOtherwise) {
    AxisOptions s;
    s.cellSizesZ = DoubleVector{3};
    s.padsZMin = IndexVector{0, 2};
    s.padsZMax = IndexVector{1};
    s.depths = DoubleVector{10};
    ForegroundZones zones;
    zones.zMin = 0;
    zones.zZoneEnds = DoubleVector{10};
    DoubleVector z;

    s.flatBottom = true;
    ASSERT_TRUE(buildVerticalAxis(z, zones, s));
    EXPECT_EQ(z.items(), (std::vector<double>{-6, 0, 3, 6, 10, 13}));

    s.flatBottom = false;
    s.flatGrid = true;
    ASSERT_TRUE(buildVerticalAxis(z, zones, s));
    EXPECT_EQ(z.items(), (std::vector<double>{-6, 0, 3, 6, 10, 13}));

    // Depth mode: down from the first zone end; zMin plays no part.
    s.flatGrid = false;
    zones.zMin = -500;
    zones.zZoneEnds = DoubleVector{20, 99};
    ASSERT_TRUE(buildVerticalAxis(z, zones, s));
    EXPECT_EQ(z.items(), (std::vector<double>{4, 10, 14, 17, 20, 23}));

    zones.zZoneEnds = DoubleVector{};
    EXPECT_FALSE(buildVerticalAxis(z, zones, s));
    zones.zZoneEnds = DoubleVector{20};
    s.cellSizesZ = DoubleVector{};
    EXPECT_FALSE(buildVerticalAxis(z, zones, s));
}

} // namespace
