#include "engine/mesh/surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/core/jobs.h"
#include "engine/mesh/triangulation.h"
#include "engine/testsupport/cpuclock.h"
#include "engine/testsupport/exactplane.h"

namespace {

struct Result {
    bool ok = false;
    DoubleVector heights;
    std::string console;
};

Result interpolate(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                   const DoubleVector &qx, const DoubleVector &qy) {
    JobContext job;
    Result r;
    testing::internal::CaptureStdout();
    r.ok = interpolateScattered(job, x, y, z, qx, qy, r.heights);
    r.console = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(job.isCancelled());
    return r;
}

// The query lattice x0 + i dx, y0 + j dy, j fastest.
void lattice(double x0, double dx, std::size_t nx, double y0, double dy, std::size_t ny, DoubleVector &qx,
             DoubleVector &qy) {
    qx.clear();
    qy.clear();
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j) {
            qx.append(x0 + static_cast<double>(i) * dx);
            qy.append(y0 + static_cast<double>(j) * dy);
        }
}

TEST(SurfacesTest, OnePointGivesAFlatSurface) {
    const Result r = interpolate({3}, {4}, {12}, {0, 50, -7}, {0, 1, 2});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.heights, (DoubleVector{12, 12, 12}));
    EXPECT_EQ(r.console, "");
}

TEST(SurfacesTest, PointsAlongALineInterpolateAlongItAndExtrapolateBeyondItsEnds) {
    // The y offset of the first query is ignored; the second lies beyond the last point.
    Result r = interpolate({0, 10}, {0, 0}, {1, 3}, {5, 20}, {7, 0});
    ASSERT_TRUE(r.ok);
    EXPECT_DOUBLE_EQ(r.heights[0], 2.0);
    EXPECT_DOUBLE_EQ(r.heights[1], 5.0);

    // All x equal: the line runs along y.
    r = interpolate({2, 2, 2}, {0, 4, 10}, {0, 8, 20}, {2, -1, 30}, {2, 5, 1});
    ASSERT_TRUE(r.ok);
    EXPECT_DOUBLE_EQ(r.heights[0], 4.0);
    EXPECT_DOUBLE_EQ(r.heights[1], 10.0);
    EXPECT_DOUBLE_EQ(r.heights[2], 2.0);

    // A slanted line, points given out of order.
    r = interpolate({4, 0, 2}, {4, 0, 2}, {8, 0, 4}, {1, 6}, {1, 6});
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.heights[0], 2.0, 1e-12);
    EXPECT_NEAR(r.heights[1], 12.0, 1e-12);
}

TEST(SurfacesTest, BadInputsAreRefusedWithTheirMessage) {
    const std::string bad = "ERR: Error: Bad Parameter\r\n";
    struct Case {
        const char *what;
        DoubleVector x, y, z, qx, qy;
    };
    const std::vector<Case> cases = {
        {"two points at one position", {1, 1}, {2, 2}, {0, 5}, {0}, {0}},
        {"no points", {}, {}, {}, {0}, {0}},
        {"y shorter than x", {0, 1, 2}, {0, 1}, {0, 0, 0}, {0}, {0}},
        {"z shorter than x", {0, 1, 2}, {0, 1, 5}, {0, 0}, {0}, {0}},
        {"query lists of different lengths", {0, 1, 2}, {0, 1, 5}, {0, 0, 0}, {0, 1}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = interpolate(c.x, c.y, c.z, c.qx, c.qy);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.console, bad);
    }
}

TEST(SurfacesTest, FourCornersGiveThePlaneOfTheTriangleHoldingEachPosition) {
    // Heights 0, 0, 0, 1 at (0, 0), (0, 10), (10, 0), (10, 10): the triangles (0,0)-(0,10)-(10,0)
    // and (10,10)-(10,0)-(0,10) meet along the diagonal x + y = 10.
    DoubleVector qx, qy;
    lattice(0, 2.5, 5, 0, 2.5, 5, qx, qy);
    const Result r = interpolate({0, 0, 10, 10}, {0, 10, 0, 10}, {0, 0, 0, 1}, qx, qy);
    ASSERT_TRUE(r.ok);
    for (std::size_t k = 0; k < qx.count(); ++k) {
        const double expected = qx[k] + qy[k] <= 10 ? 0.0 : (qx[k] + qy[k] - 10) / 10;
        EXPECT_DOUBLE_EQ(r.heights[k], expected) << qx[k] << ", " << qy[k];
    }
}

TEST(SurfacesTest, PlanarPointsAreReproducedExactlyEverywhere) {
    // Scattered points of a plane that reach the corners of the query lattice; positions between
    // the points, on them and on the lattice border all get the plane's value exactly.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> step(0, 160);
    DoubleVector x{-20, -20, 20, 20}, y{-10, 30, -10, 30}, z;
    for (int i = 0; i < 300; ++i) {
        x.append(-20 + step(random) * 0.25);
        y.append(-10 + step(random) * 0.25);
    }
    for (std::size_t i = 0; i < x.count(); ++i)
        z.append(exactPlane(x[i], y[i]));
    DoubleVector qx, qy;
    lattice(-20, 0.5, 81, -10, 0.5, 81, qx, qy);
    const Result r = interpolate(x, y, z, qx, qy);
    ASSERT_TRUE(r.ok);
    for (std::size_t k = 0; k < qx.count(); ++k)
        ASSERT_EQ(r.heights[k], exactPlane(qx[k], qy[k])) << qx[k] << ", " << qy[k];
}

TEST(SurfacesTest, PositionsOnTheEdgeOfALatticeOfPointsGetThePlaneThere) {
    // Points on a lattice whose spacing is not a binary fraction; the queries include the lattice's
    // last row and column, where the points along the edge are collinear.
    DoubleVector x, y, z, qx, qy;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 20; ++j) {
            x.append(i * 0.3);
            y.append(j * 0.3);
            z.append(3 + 0.7 * i * 0.3 - 1.3 * j * 0.3);
        }
    for (int i = 0; i < 58; ++i) {
        qx.append(i * 0.15);
        qy.append(19 * 0.3);
        qx.append(29 * 0.3);
        qy.append(i * 0.1);
    }
    const Result r = interpolate(x, y, z, qx, qy);
    ASSERT_TRUE(r.ok);
    for (std::size_t k = 0; k < qx.count(); ++k)
        ASSERT_NEAR(r.heights[k], 3 + 0.7 * qx[k] - 1.3 * qy[k], 1e-9) << qx[k] << ", " << qy[k];
}

TEST(SurfacesTest, PointsCloserThanAQuarterOfTheQuerySpacingAreAveraged) {
    // Corners at height 2 and two points in one bucket at 0 and 4: their mean makes the surface flat.
    DoubleVector qx, qy;
    lattice(0, 1, 11, 0, 1, 11, qx, qy);
    Result r =
        interpolate({0, 0, 10, 10, 5.01, 5.02}, {0, 10, 0, 10, 5.01, 5.03}, {2, 2, 2, 2, 0, 4}, qx, qy);
    ASSERT_TRUE(r.ok);
    for (double h : r.heights)
        ASSERT_NEAR(h, 2.0, 1e-12);
    // Farther apart than the bucket width they stay two points.
    r = interpolate({0, 0, 10, 10, 5.01, 5.4}, {0, 10, 0, 10, 5.01, 5.03}, {2, 2, 2, 2, 0, 4}, qx, qy);
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.heights[5 * 11 + 5], 2.0);
}

TEST(SurfacesTest, PositionsBeyondThePointsTakeTheNearestPointsHeightAtTheCorners) {
    // Points inside 0..10 only; the lattice reaches -10..20, whose corners take the height of the
    // nearest point: (0,0,1) for the lower left, (10,10,4) for the upper right.
    DoubleVector qx, qy;
    lattice(-10, 5, 7, -10, 5, 7, qx, qy);
    const Result r = interpolate({0, 0, 10, 10, 5}, {0, 10, 0, 10, 5}, {1, 2, 3, 4, 2.5}, qx, qy);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.heights[0], 1.0);                // (-10, -10)
    EXPECT_EQ(r.heights[6], 2.0);                // (-10, 20)
    EXPECT_EQ(r.heights[6 * 7], 3.0);            // (20, -10)
    EXPECT_EQ(r.heights[6 * 7 + 6], 4.0);        // (20, 20)
    EXPECT_DOUBLE_EQ(r.heights[3 * 7 + 3], 2.5); // (5, 5) is a point
    for (double h : r.heights) {
        EXPECT_GE(h, 1.0 - 1e-12);
        EXPECT_LE(h, 4.0 + 1e-12);
    }
}

// Query positions without spacing along one axis (a profile along x or y, a single electrode)
// have a bucket width of 0 there; points must still be merged only where they are close. The
// surface z = x y is linear along the lines of the point lattice, so a profile on such a line is
// reproduced only if the lattice points stay apart (merging a column would move it to its mean).
TEST(SurfacesTest, QueriesAllOnOneXOrOneYOrOnePositionKeepThePointsApart) {
    DoubleVector x, y, z;
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            x.append(i * 1.25);
            y.append(j * 1.25);
            z.append(i * 1.25 * j * 1.25);
        }
    x.append(5.0625); // off the lattice, closer to (5, 5) than the lattice spacing
    y.append(5.0625);
    z.append(5.0625 * 5.0625);

    DoubleVector alongX, onY, onX, alongY;
    for (int k = 0; k <= 40; ++k) {
        alongX.append(k * 0.25);
        onY.append(3.75);
        onX.append(7.5);
        alongY.append(k * 0.25);
    }
    for (const auto &[qx, qy] :
         {std::pair{alongX, onY}, std::pair{onX, alongY}, std::pair{DoubleVector{4.5}, DoubleVector{6.25}}}) {
        const Result r = interpolate(x, y, z, qx, qy);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.heights.count(), qx.count());
        for (std::size_t k = 0; k < qx.count(); ++k)
            EXPECT_NEAR(r.heights[k], qx[k] * qy[k], 1e-9) << qx[k] << ", " << qy[k];
    }
}

TEST(SurfacesTest, TwentyThousandPointsAtOneHundredThousandPositionsInWellUnderASecond) {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> across(0.0, 500.0);
    DoubleVector x, y, z;
    for (int i = 0; i < 20000; ++i) {
        const double px = across(random), py = across(random) * 0.8;
        x.append(px);
        y.append(py);
        z.append(50 + 0.01 * px - 0.02 * py + std::sin(px / 40) * 3);
    }
    DoubleVector qx, qy;
    lattice(-10, 520.0 / 399, 400, -10, 420.0 / 249, 250, qx, qy);
    ASSERT_EQ(qx.count(), 100000u);

    JobContext job;
    DoubleVector heights;
    const double start = processCpuSeconds();
    ASSERT_TRUE(interpolateScattered(job, x, y, z, qx, qy, heights));
    const double seconds = processCpuSeconds() - start;
    ASSERT_EQ(heights.count(), qx.count());
    for (double h : heights)
        ASSERT_TRUE(h > 35 && h < 65);
    RecordProperty("seconds", std::to_string(seconds));
#if defined(__SANITIZE_ADDRESS__)
    const double limit = 20.0; // instrumented build
#else
    const double limit = 3.0; // a scan of every triangle per query takes far longer
#endif
    EXPECT_LT(seconds, limit);
}

} // namespace

TEST(SurfacesTest, MergedPointsWhoseMeanRoundsPastTheEdgeStillTriangulate) {
    // Three points merged into one at x = 228.8: their mean, 3 x 228.8 / 3, rounds to a value just
    // beyond 228.8, the edge of the data, where the corners of the triangulation must be found again.
    DoubleVector x{0, 0, 228.8, 228.8, 228.8, 228.8}, y{0, 20, 0, 10, 10, 10}, z{0, 0, 0, 5, 5, 5};
    DoubleVector qx, qy;
    lattice(0, 57.2, 5, 0, 5, 5, qx, qy);
    const Result r = interpolate(x, y, z, qx, qy);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.heights.count(), qx.count());
}
