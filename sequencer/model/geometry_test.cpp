#include "sequencer/model/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quarvo::seq;

namespace {
ElectrodeRecord at(float x, float y, float z, int number = 1) {
    ElectrodeRecord e;
    e.x = x, e.y = y, e.z = z;
    e.number = static_cast<int16_t>(number);
    return e;
}
const ElectrodeRecord kNone;
} // namespace

TEST(GeometricFactors, GiveTheWorkedValues) {
    struct Case {
        ElectrodeRecord a, b, m, n;
        float kgeom, image;
    };
    const Case cases[] = {
        {at(0, 0, 0), at(3, 0, 0), at(1, 0, 0), at(2, 0, 0), 6.2831855f, 6.2831855f},
        {at(0, 0, 0), kNone, at(1, 0, 0), kNone, 6.2831855f, 6.2831855f},
        {at(0, 0, 0), kNone, at(1, 0, 0), at(2, 0, 0), 12.566371f, 12.566371f},
        {at(0, 0, 0), at(1, 0, 0), at(2, 0, 0), kNone, -12.566371f, -12.566371f},
        {at(0, 0, -1), kNone, at(0, 0, -2), kNone, 6.2831855f, 9.424778f},
        {at(0, 0, -2), at(0, 0, -3), at(5, 0, -2), at(5, 0, -3), 808.88263f, 1375.533f},
        // Terms that cancel, a missing pair, all poles missing.
        {at(0, 0, 0), at(2, 0, 0), at(1, 1, 0), at(1, -1, 0), 0, 0},
        {kNone, kNone, kNone, kNone, 0, 0},
        {at(0, 0, 0), kNone, kNone, kNone, 0, 0},
        {at(0, 0, 0), kNone, at(0, 0, 0), kNone, 0, 0},
    };
    for (const Case &c : cases) {
        // To the last digit of single precision: the cross-hole dipoles lose digits to cancellation.
        EXPECT_EQ(geometricFactor(c.a, c.b, c.m, c.n), c.kgeom);
        EXPECT_EQ(imageGeometricFactor(c.a, c.b, c.m, c.n), c.image);
    }
    // A pair mirrored in the surface has no image distance and is left out of the image factor.
    ElectrodeRecord up = at(0, 0, 1), down = at(0, 0, -1);
    EXPECT_EQ(imageDistance(up, down), 0);
    EXPECT_EQ(imageGeometricFactor(up, kNone, down, kNone), 0);
    // M missing with B and N present: only the AN and BN terms.
    EXPECT_NEAR(geometricFactor(at(0, 0, 0), at(1, 0, 0), kNone, at(3, 0, 0)),
                2 * M_PI / (-1.0 / 3 + 1.0 / 2), 1e-4);
}

TEST(PixelMapping, RoundsHalvesToEven) {
    EXPECT_EQ(mapToPixelX(0, 10, 5, 0, 100), 50);
    EXPECT_EQ(mapToPixelX(0, 10, 0.25f, 0, 10), 0);
    EXPECT_EQ(mapToPixelY(3, 3, 7, 10, 21), 16);
    EXPECT_EQ(mapToPixelY(0, 10, 10, 100, 0), 0); // a reversed range flips the axis
    EXPECT_DOUBLE_EQ(mapFromPixelX(0, 10, 50, 0, 100), 5);
    EXPECT_DOUBLE_EQ(mapFromPixelY(0, 5, 40, 30, 30), 2);
}

TEST(Rotations, TurnAboutTheCentreAndCarryTheFourthValue) {
    Point4 origin;
    Point4 r = rotateAboutZ({1, 0, 0, 7}, origin, M_PI / 2);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, -1, 1e-6);
    EXPECT_EQ(r.w, 7);
    r = rotateAboutX({0, 1, 0, 0}, origin, M_PI / 2);
    EXPECT_NEAR(r.y, 0, 1e-6);
    EXPECT_NEAR(r.z, -1, 1e-6);
    r = rotateAboutY({2, 5, 0, 0}, {1, 0, 0, 0}, M_PI);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_EQ(r.y, 5);
}

TEST(LineIntersection, HandlesVerticalAndParallelLinesWithoutLooping) {
    Point4 p1{0, 0, 0, 0}, p2{0, 1, 0, 0}, p3{10, 0, 0, 0}, p4{20, 1, 0, 0};
    Point4 r = fourPointIntersection(p1, p2, p3, p4);
    EXPECT_NEAR(r.x, -100, 1e-2);
    EXPECT_NEAR(r.y, 2.1, 1e-3);
    EXPECT_FLOAT_EQ(p1.y, 0.1f); // the caller's points were nudged
    Point4 v1{1, 0, 0, 0}, v2{3, 0, 0, 0}, v3{1, 4, 0, 0}, v4{3, 8, 0, 0};
    r = fourPointIntersection(v1, v2, v3, v4);
    EXPECT_FLOAT_EQ(r.x, 2);
    EXPECT_FLOAT_EQ(r.y, 3);
    // Segments over the same x range stay (nearly) parallel after the nudge: one retry, then an answer.
    Point4 s1{0, 0, 0, 0}, s2{0, 1, 0, 0}, s3{10, 0, 0, 0}, s4{10, 1, 0, 0};
    r = fourPointIntersection(s1, s2, s3, s4);
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y));
    EXPECT_FLOAT_EQ(s1.y, 0.1f); // nudged once only
}

TEST(Projection, OrthographicAndPerspective) {
    // Orthographic ignores depth.
    PixelPoint p = projectPoint({5, 99, 5, 0}, 0, 0, 10, 0, 0, 10, 0, 10, 0, 100, 100, 0, -1);
    EXPECT_EQ(p, (PixelPoint{50, 50}));
    // At the picture plane a point keeps its place; ten behind it with d = 10 it goes halfway to V.
    p = projectPoint({8, 0, 6, 0}, 0, 0, 10, 0, -10, 10, -10, 10, -100, 100, -100, 100, 0);
    EXPECT_EQ(p, (PixelPoint{80, 60}));
    p = projectPoint({8, -10, 6, 0}, 0, 0, 10, 0, -10, 10, -10, 10, -100, 100, -100, 100, 0);
    EXPECT_EQ(p, (PixelPoint{40, 30}));
}

TEST(ConvexHull, WalksTheOutlineAndTestsPoints) {
    RecordingReporter reporter;
    std::vector<PixelPoint> pts{{}, {0, 0}, {10, 10}, {0, 10}, {5, 5}};
    std::vector<int16_t> hull;
    findConvexHull(pts, 4, hull, reporter);
    ASSERT_GE(hull.size(), 5u);
    EXPECT_EQ(std::vector<int16_t>(hull.begin(), hull.begin() + 5), (std::vector<int16_t>{4, 1, 2, 3, 1}));
    EXPECT_EQ(isInside({20, 20}, pts, hull, reporter), -1);
    EXPECT_EQ(isInside({3, 5}, pts, hull, reporter), 0);
    // A single point has no next vertex: the walk ends.
    std::vector<PixelPoint> one{{}, {3, 3}};
    findConvexHull(one, 1, hull, reporter);
    EXPECT_EQ(hull[0], 2);
    EXPECT_EQ(hull[2], 0);
    EXPECT_TRUE(reporter.failures.empty());
    EXPECT_EQ(minOfThree(3, 1, 2), 1);
    EXPECT_EQ(maxOfThree(3, 1, 2), 3);
}
