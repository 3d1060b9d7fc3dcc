#include "engine/mesh/triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Triangles {
    IndexVector first, second, third;
    std::size_t count() const { return first.count(); }
};

Triangles triangulate(const std::vector<double> &x, const std::vector<double> &y) {
    DoubleVector xs{std::vector<double>(x)}, ys{std::vector<double>(y)};
    Triangles t;
    EXPECT_TRUE(triangulateDelaunay(xs, ys, t.first, t.second, t.third));
    EXPECT_TRUE(xs.isEmpty());
    EXPECT_TRUE(ys.isEmpty());
    return t;
}

// Twice the signed area (positive counterclockwise), in long double.
long double twiceArea(const std::vector<double> &x, const std::vector<double> &y, std::int64_t a,
                      std::int64_t b, std::int64_t c) {
    const auto i = static_cast<std::size_t>(a), j = static_cast<std::size_t>(b),
               k = static_cast<std::size_t>(c);
    return (static_cast<long double>(x[j]) - x[i]) * (static_cast<long double>(y[k]) - y[i]) -
           (static_cast<long double>(y[j]) - y[i]) * (static_cast<long double>(x[k]) - x[i]);
}

// The in-circle determinant of point p against the clockwise triangle (a, b, c): positive when p
// lies strictly inside the circumcircle.
long double inCircle(const std::vector<double> &x, const std::vector<double> &y, std::int64_t a,
                     std::int64_t b, std::int64_t c, std::size_t p) {
    auto row = [&](std::int64_t v, long double out[3]) {
        const auto i = static_cast<std::size_t>(v);
        out[0] = static_cast<long double>(x[i]) - x[p];
        out[1] = static_cast<long double>(y[i]) - y[p];
        out[2] = out[0] * out[0] + out[1] * out[1];
    };
    long double r1[3], r2[3], r3[3];
    row(a, r1);
    row(b, r2);
    row(c, r3);
    const long double det = r1[0] * (r2[1] * r3[2] - r2[2] * r3[1]) -
                            r1[1] * (r2[0] * r3[2] - r2[2] * r3[0]) + r1[2] * (r2[0] * r3[1] - r2[1] * r3[0]);
    return -det; // clockwise triangle: the counterclockwise determinant changes sign
}

// Checks a triangulation of points that include the corners of their bounding rectangle: every
// triangle clockwise, no point strictly inside a circumcircle, the rectangle covered exactly once
// and every point a vertex.
void expectDelaunay(const std::vector<double> &x, const std::vector<double> &y, const Triangles &t) {
    double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
    for (std::size_t i = 0; i < x.size(); ++i) {
        minX = std::min(minX, x[i]);
        maxX = std::max(maxX, x[i]);
        minY = std::min(minY, y[i]);
        maxY = std::max(maxY, y[i]);
    }
    long double covered = 0;
    std::vector<int> used(x.size(), 0);
    for (std::size_t k = 0; k < t.count(); ++k) {
        const long double area = twiceArea(x, y, t.first[k], t.second[k], t.third[k]);
        ASSERT_LT(area, 0) << "triangle " << k << " is not clockwise";
        covered += -area / 2;
        used[static_cast<std::size_t>(t.first[k])] = used[static_cast<std::size_t>(t.second[k])] =
            used[static_cast<std::size_t>(t.third[k])] = 1;
        // Scale of the determinant's terms, for a tolerance on cocircular points.
        const long double scale = std::pow(static_cast<long double>(std::max(maxX - minX, maxY - minY)), 4);
        for (std::size_t p = 0; p < x.size(); ++p)
            ASSERT_LE(inCircle(x, y, t.first[k], t.second[k], t.third[k], p), 1e-9L * scale)
                << "point " << p << " inside the circle of triangle " << k;
    }
    EXPECT_NEAR(static_cast<double>(covered), (maxX - minX) * (maxY - minY),
                1e-9 * (maxX - minX) * (maxY - minY));
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_TRUE(used[i]) << "point " << i << " is no vertex";
}

// The triangulation by its plain steps: every point tests every open triangle in list order.
Triangles plainTriangulation(const std::vector<double> &px, const std::vector<double> &py) {
    const std::size_t n = px.size();
    DoubleVector sortedX{std::vector<double>(px)};
    IndexVector order;
    sortedX.sortWithOrder(order);
    std::vector<double> x(sortedX.begin(), sortedX.end()), y(n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = py[static_cast<std::size_t>(order[i])];
    const double minX = *std::min_element(x.begin(), x.end()), maxX = *std::max_element(x.begin(), x.end());
    const double minY = *std::min_element(y.begin(), y.end()), maxY = *std::max_element(y.begin(), y.end());
    std::int64_t ll = -1, ul = -1, lr = -1, ur = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::int64_t>(i);
        ll = x[i] == minX && y[i] == minY ? k : ll;
        ul = x[i] == minX && y[i] == maxY ? k : ul;
        lr = x[i] == maxX && y[i] == minY ? k : lr;
        ur = x[i] == maxX && y[i] == maxY ? k : ur;
    }
    std::vector<std::int64_t> a{ll, ur}, b{ul, lr}, c{lr, ul};
    std::vector<char> complete{0, 0};
    for (std::size_t k = 0; k < n; ++k) {
        const auto kk = static_cast<std::int64_t>(k);
        if (kk == ll || kk == ul || kk == lr || kk == ur)
            continue;
        std::vector<std::int64_t> from, to;
        for (std::size_t j = 0; j < a.size();) {
            if (complete[j]) {
                ++j;
                continue;
            }
            double xc = 0, yc = 0, r = 0;
            const auto p = static_cast<std::size_t>(a[j]), q = static_cast<std::size_t>(b[j]),
                       s = static_cast<std::size_t>(c[j]);
            if (circumCircle(x[k], y[k], x[p], y[p], x[q], y[q], x[s], y[s], xc, yc, r)) {
                from.insert(from.end(), {a[j], b[j], c[j]});
                to.insert(to.end(), {b[j], c[j], a[j]});
                a[j] = a.back();
                b[j] = b.back();
                c[j] = c.back();
                complete[j] = complete.back();
                a.pop_back();
                b.pop_back();
                c.pop_back();
                complete.pop_back();
                continue;
            }
            if (x[k] > xc + r)
                complete[j] = 1;
            ++j;
        }
        for (std::size_t j = 0; j < from.size(); ++j)
            for (std::size_t m = j + 1; m < from.size(); ++m)
                if (!(from[j] == -1 && to[j] == -1) && from[m] == to[j] && to[m] == from[j])
                    from[j] = to[j] = from[m] = to[m] = -1;
        for (std::size_t e = 0; e < from.size(); ++e)
            if (from[e] != -1 || to[e] != -1) {
                a.push_back(from[e]);
                b.push_back(to[e]);
                c.push_back(kk);
                complete.push_back(0);
            }
    }
    Triangles out;
    for (std::size_t t = 0; t < a.size(); ++t) {
        const auto i = static_cast<std::size_t>(a[t]), j = static_cast<std::size_t>(b[t]),
                   k = static_cast<std::size_t>(c[t]);
        if (triangleHasZeroArea(x[i], y[i], x[j], y[j], x[k], y[k]))
            continue;
        out.first.append(order[i]);
        out.second.append(order[j]);
        out.third.append(order[k]);
    }
    return out;
}

TEST(TriangulationTest, TwoKeySortOrdersByPrimaryThenSecondaryAndReportsThePositions) {
    IndexVector primary{2, 1, 2, 1}, secondary{5, 9, 3, 7};
    const std::optional<IndexVector> order = sortByTwoKeys(primary, secondary);
    EXPECT_EQ(primary, (IndexVector{1, 1, 2, 2}));
    EXPECT_EQ(secondary, (IndexVector{7, 9, 3, 5}));
    EXPECT_EQ(order, (IndexVector{3, 1, 2, 0}));

    // Keys compare as unsigned numbers: -1 comes after every other key.
    IndexVector p2{-1, 0, 5}, s2{0, -1, 1};
    EXPECT_EQ(sortByTwoKeys(p2, s2), (IndexVector{1, 2, 0}));
    EXPECT_EQ(p2, (IndexVector{0, 5, -1}));
    IndexVector p3{4, 4}, s3{-1, 3};
    EXPECT_EQ(sortByTwoKeys(p3, s3), (IndexVector{1, 0}));
    EXPECT_EQ(s3, (IndexVector{3, -1}));

    IndexVector single{7}, singleSecond{1};
    EXPECT_EQ(sortByTwoKeys(single, singleSecond), (IndexVector{0}));
    IndexVector none, noneSecond;
    EXPECT_EQ(sortByTwoKeys(none, noneSecond), IndexVector());
    // Lists of different lengths give no order and stay as they were.
    IndexVector longer{2, 1}, shorter{5};
    EXPECT_FALSE(sortByTwoKeys(longer, shorter));
    EXPECT_EQ(longer, (IndexVector{2, 1}));
}

TEST(TriangulationTest, SortedInsertionGoesAfterTheRunOfEqualXAndSkipsDuplicates) {
    DoubleVector xs{0, 1, 1, 2}, ys{0, 0, 5, 0}, zs{10, 11, 12, 13};
    std::uint64_t count = 4;
    insertPointSortedByX(1, 3, 99, xs, ys, zs, count);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(xs, (DoubleVector{0, 1, 1, 1, 2}));
    EXPECT_EQ(ys, (DoubleVector{0, 0, 5, 3, 0}));
    EXPECT_EQ(zs, (DoubleVector{10, 11, 12, 99, 13}));

    insertPointSortedByX(1, 5, 7, xs, ys, zs, count); // (1, 5) is already there
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(xs.count(), 5u);

    insertPointSortedByX(-1, 0, 1, xs, ys, zs, count);
    insertPointSortedByX(3, 0, 2, xs, ys, zs, count);
    insertPointSortedByX(2, 4, 3, xs, ys, zs, count);
    insertPointSortedByX(3, 1, 4, xs, ys, zs, count); // the run of x = 3 reaches the end: appended
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(xs, (DoubleVector{-1, 0, 1, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(ys, (DoubleVector{0, 0, 0, 5, 3, 0, 4, 0, 1}));
}

TEST(TriangulationTest, CircumCircleCountsPointsOnTheCircleAsInside) {
    double xc = 0, yc = 0, r = 0;
    EXPECT_TRUE(circumCircle(1, 1, 0, 0, 0, 1, 1, 0, xc, yc, r));
    EXPECT_DOUBLE_EQ(xc, 0.5);
    EXPECT_DOUBLE_EQ(yc, 0.5);
    EXPECT_NEAR(r, std::sqrt(0.5), 1e-15);
    EXPECT_TRUE(circumCircle(0.5, 0.5, 0, 0, 0, 1, 1, 0, xc, yc, r));
    EXPECT_FALSE(circumCircle(1.3, 0.5, 0, 0, 0, 1, 1, 0, xc, yc, r));
    // Collinear corners, level, slanted or upright, have no circle and hold no point.
    EXPECT_FALSE(circumCircle(1, 1, 0, 1, 2, 1, 1, 1, xc, yc, r));
    EXPECT_FALSE(circumCircle(5, -3, 0, 0, 1, 1, 3, 3, xc, yc, r));
    EXPECT_FALSE(circumCircle(0, 1, 0, 0, 0, 2, 0, 5, xc, yc, r));
    // The second corner pair level in y: the other bisector is used.
    EXPECT_TRUE(circumCircle(0, 0, 0, 0, 2, 1, 4, 1, xc, yc, r));
    EXPECT_DOUBLE_EQ(xc, 3.0);
    EXPECT_DOUBLE_EQ(yc, -3.5);
}

TEST(TriangulationTest, RectangleCornersGiveTwoTrianglesAndACentrePointFour) {
    const std::vector<double> x{0, 0, 4, 4}, y{0, 2, 0, 2};
    const Triangles two = triangulate(x, y);
    ASSERT_EQ(two.count(), 2u);
    // (LL, UL, LR) and (UR, LR, UL), in the caller's numbering.
    EXPECT_EQ(two.first, (IndexVector{0, 3}));
    EXPECT_EQ(two.second, (IndexVector{1, 2}));
    EXPECT_EQ(two.third, (IndexVector{2, 1}));

    const std::vector<double> x5{2, 0, 4, 0, 4}, y5{1, 0, 2, 2, 0};
    const Triangles four = triangulate(x5, y5);
    EXPECT_EQ(four.count(), 4u);
    expectDelaunay(x5, y5, four);
    for (std::size_t k = 0; k < four.count(); ++k)
        EXPECT_TRUE(four.first[k] == 0 || four.second[k] == 0 || four.third[k] == 0);
}

TEST(TriangulationTest, ScatteredAndLatticePointSetsGiveDelaunayTriangulations) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 10.0);
    for (std::size_t n : {5u, 12u, 40u, 200u}) {
        SCOPED_TRACE(n);
        std::vector<double> x{0, 0, 10, 10}, y{0, 10, 0, 10};
        for (std::size_t i = 0; i < n; ++i) {
            x.push_back(coordinate(random));
            y.push_back(coordinate(random));
        }
        expectDelaunay(x, y, triangulate(x, y));
    }
    // Lattices: every cell's four corners lie on one circle, and the points along the rectangle's
    // edges are collinear. With a spacing of 0.1 the rounded area of a triangle along an edge is
    // not exactly 0, yet no such triangle may remain.
    for (double spacing : {0.5, 0.1}) {
        SCOPED_TRACE(spacing);
        std::vector<double> x, y;
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; j <= 4; ++j) {
                x.push_back(i * spacing);
                y.push_back(j * spacing + 1);
            }
        const Triangles lattice = triangulate(x, y);
        EXPECT_EQ(lattice.count(), 2u * 6u * 4u);
        expectDelaunay(x, y, lattice);
    }
}

// The triangulation skips complete triangles through bit sets instead of reading every slot; the
// triangles, their order and their vertex order must be those of the plain scan.
TEST(TriangulationTest, SkippingCompleteTrianglesGivesThePlainScansTrianglesInTheirOrder) {
    std::mt19937 random(3);
    std::vector<std::pair<std::vector<double>, std::vector<double>>> sets;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::size_t n : {3u, 10u, 50u, 400u, 3000u}) { // scattered; far corners for one set
        const double far = n == 400u ? 50.0 : 1.0;
        std::vector<double> x{-far, -far, far, far}, y{-far, far, -far, far};
        for (std::size_t i = 0; i < n; ++i) {
            x.push_back(unit(random));
            y.push_back(unit(random));
        }
        sets.emplace_back(x, y);
    }
    { // a mesh's node columns: fine in the middle, padded outside, and a spacing that is no binary fraction
        std::vector<double> axis;
        for (int i = 0; i <= 40; ++i)
            axis.push_back(i * 0.1);
        for (int p : {1, 2, 4, 8, 16, 24})
            axis.insert(axis.end(), {-0.1 * p, 4 + 0.1 * p});
        std::vector<double> x, y;
        for (double u : axis)
            for (double v : axis) {
                x.push_back(u);
                y.push_back(v * 0.7);
            }
        sets.emplace_back(x, y);
    }
    { // many equal x and equal y, repeated points
        std::uniform_int_distribution<int> small(0, 12);
        std::vector<double> x{0, 0, 12, 12}, y{0, 12, 0, 12};
        for (int i = 0; i < 500; ++i) {
            x.push_back(small(random));
            y.push_back(small(random) * 0.5);
        }
        sets.emplace_back(x, y);
    }
    for (const auto &[x, y] : sets) {
        SCOPED_TRACE(x.size());
        const Triangles plain = plainTriangulation(x, y);
        const Triangles indexed = triangulate(x, y);
        ASSERT_GT(indexed.count(), 0u);
        EXPECT_EQ(indexed.first, plain.first);
        EXPECT_EQ(indexed.second, plain.second);
        EXPECT_EQ(indexed.third, plain.third);
    }
}

TEST(TriangulationTest, PointSetsWithoutTheirRectangleCornersOrOfUnequalLengthAreRefused) {
    DoubleVector xs{0, 1, 2}, ys{0, 1, 0};
    IndexVector a, b, c;
    EXPECT_FALSE(triangulateDelaunay(xs, ys, a, b, c));
    EXPECT_TRUE(xs.isEmpty());
    EXPECT_TRUE(a.isEmpty());
    DoubleVector x2{0, 0, 1, 1}, y2{0, 1, 0};
    EXPECT_FALSE(triangulateDelaunay(x2, y2, a, b, c));
    EXPECT_TRUE(x2.isEmpty());
    DoubleVector x3{0, 0, 1, std::numeric_limits<double>::quiet_NaN()}, y3{0, 1, 0, 1};
    EXPECT_FALSE(triangulateDelaunay(x3, y3, a, b, c));
    // A single point: the rectangle collapses and only zero-area triangles remain, which are left out.
    DoubleVector x4{3}, y4{3};
    EXPECT_TRUE(triangulateDelaunay(x4, y4, a, b, c));
    EXPECT_EQ(a.count(), 0u);
}

TEST(TriangulationTest, PointInTriangleIncludesVerticesAndEdges) {
    // Clockwise: (0, 0), (0, 2), (2, 0).
    EXPECT_TRUE(pointInTriangle(0.5, 0.5, 0, 0, 0, 2, 2, 0));
    EXPECT_TRUE(pointInTriangle(0, 0, 0, 0, 0, 2, 2, 0));
    EXPECT_TRUE(pointInTriangle(2, 0, 0, 0, 0, 2, 2, 0));
    EXPECT_TRUE(pointInTriangle(1, 1, 0, 0, 0, 2, 2, 0));
    EXPECT_TRUE(pointInTriangle(0, 1, 0, 0, 0, 2, 2, 0));
    EXPECT_FALSE(pointInTriangle(1.01, 1, 0, 0, 0, 2, 2, 0));
    EXPECT_FALSE(pointInTriangle(-0.01, 1, 0, 0, 0, 2, 2, 0));
    EXPECT_FALSE(pointInTriangle(1, -0.01, 0, 0, 0, 2, 2, 0));
}

TEST(TriangulationTest, PlaneValueFollowsThePlaneAndFallsBackToVerticesWhenDegenerate) {
    const DoubleVector xs{0, 0, 4, 1, 2, 3}, ys{0, 4, 0, 1, 2, 3}, flat{5, 5, 5, 0, 0, 0};
    const DoubleVector plane{3, 2, 11, 9, 9, 9}; // z = 3 + 2x - 0.25y at the first three
    const IndexVector first{0, 3}, second{1, 4}, third{2, 5};
    EXPECT_EQ(planeValueInTriangle(1.5, 0.7, 0, xs, ys, flat, first, second, third), 5.0);
    EXPECT_EQ(planeValueInTriangle(1, 2, 0, xs, ys, plane, first, second, third), 3 + 2 - 0.5);
    EXPECT_EQ(planeValueInTriangle(-8, 12, 0, xs, ys, plane, first, second, third), 3 - 16 - 3);
    // Triangle 1 is collinear: the z of a vertex at the position, else 0.
    const DoubleVector z{0, 0, 0, 7, 8, 9};
    EXPECT_EQ(planeValueInTriangle(2, 2, 1, xs, ys, z, first, second, third), 8.0);
    EXPECT_EQ(planeValueInTriangle(2.5, 2.5, 1, xs, ys, z, first, second, third), 0.0);
    EXPECT_EQ(planeValueInTriangle(1, 1, 2, xs, ys, z, first, second, third), 0.0); // no triangle 2
}

// The locator answers exactly as the scan of every triangle, for points inside, on edges and
// vertices, outside, and of extreme or undefined value, over well-shaped triangulations and over
// lists with slivers, counterclockwise and overlapping triangles.
TEST(TriangulationTest, TriangleLocatorFindsTheFirstTriangleTheFullScanFinds) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-50.0, 150.0);
    std::vector<double> x{0, 0, 100, 100}, y{0, 100, 0, 100};
    for (int i = 0; i < 300; ++i) {
        x.push_back(std::round(coordinate(random) * 4) / 4);
        y.push_back(std::round(coordinate(random) * 4) / 4);
    }
    // Keep the points inside the rectangle (0..100) so its corners stay the extremes.
    for (std::size_t i = 4; i < x.size(); ++i) {
        x[i] = std::clamp(x[i], 0.0, 100.0);
        y[i] = std::clamp(y[i], 0.0, 100.0);
    }
    Triangles t = triangulate(x, y);
    // Extra triangles a triangulation never makes: a sliver, a counterclockwise one, a huge one
    // overlapping everything, one with a NaN corner and one with an index outside the points.
    DoubleVector xs{std::vector<double>(x)}, ys{std::vector<double>(y)};
    const std::size_t n = x.size();
    for (auto v :
         {std::vector<double>{10, 10, 90, 90.0000000001, 50, 50.00000000004},
          std::vector<double>{20, 20, 30, 20, 20, 30}, std::vector<double>{-1e6, -1e6, -1e6, 1e6, 1e6, -1e6},
          std::vector<double>{std::nan(""), 0, 1, 1, 1, 0}}) {
        for (int k = 0; k < 3; ++k) {
            xs.append(v[2 * k]);
            ys.append(v[2 * k + 1]);
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const auto base = static_cast<std::int64_t>(n + 3 * k);
        const std::size_t at = t.count() / 2;
        t.first.insertAt(at, base);
        t.second.insertAt(at, base + 1);
        t.third.insertAt(at, base + 2);
    }
    t.first.append(0);
    t.second.append(static_cast<std::int64_t>(xs.count() + 5));
    t.third.append(1);

    TriangleLocator locator;
    ASSERT_TRUE(locator.build(xs, ys, t.first, t.second, t.third));
    std::vector<std::pair<double, double>> queries;
    std::uniform_real_distribution<double> anywhere(-20.0, 120.0);
    for (int i = 0; i < 4000; ++i)
        queries.emplace_back(anywhere(random), anywhere(random));
    for (std::size_t i = 0; i < xs.count(); ++i) {
        queries.emplace_back(xs[i], ys[i]);
        queries.emplace_back(xs[i] + 1e-13, ys[i]);
    }
    for (std::size_t k = 0; k < t.count(); k += 7) { // edge midpoints
        const auto a = static_cast<std::size_t>(t.first[k]), b = static_cast<std::size_t>(t.second[k]);
        if (a < xs.count() && b < xs.count())
            queries.emplace_back((xs[a] + xs[b]) / 2, (ys[a] + ys[b]) / 2);
    }
    const double inf = std::numeric_limits<double>::infinity();
    for (auto q : std::vector<std::pair<double, double>>{{std::nan(""), 5},
                                                         {inf, 0},
                                                         {1e200, 1e200},
                                                         {-1e7, 3},
                                                         {50, 50.00000000002},
                                                         {95, 90.00000000005}})
        queries.push_back(q);
    std::size_t inside = 0;
    for (auto [qx, qy] : queries) {
        const std::int64_t expected = firstTriangleHolding(qx, qy, xs, ys, t.first, t.second, t.third);
        ASSERT_EQ(locator.find(qx, qy), expected) << "at " << qx << ", " << qy;
        inside += expected >= 0;
    }
    EXPECT_GT(inside, queries.size() / 2);
}

} // namespace
