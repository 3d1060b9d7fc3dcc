#include "mainapp/mesh/planetriangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

struct Points {
    std::vector<double> x, y;
    void add(double px, double py) {
        x.push_back(px);
        y.push_back(py);
    }
};

// A repeatable sequence in [0, 1).
class Sequence {
public:
    double next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state_ = 42;
};

double cross(const Points &p, int a, int b, int c) {
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b),
               uc = static_cast<std::size_t>(c);
    return (p.x[ub] - p.x[ua]) * (p.y[uc] - p.y[ua]) - (p.y[ub] - p.y[ua]) * (p.x[uc] - p.x[ua]);
}

// The area of the convex hull (monotone chain).
double hullArea(const Points &p) {
    std::vector<int> order(p.x.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return std::pair(p.x[static_cast<std::size_t>(a)], p.y[static_cast<std::size_t>(a)]) <
               std::pair(p.x[static_cast<std::size_t>(b)], p.y[static_cast<std::size_t>(b)]);
    });
    std::vector<int> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t base = hull.size();
        for (int i : order) {
            while (hull.size() >= base + 2 && cross(p, hull[hull.size() - 2], hull.back(), i) <= 0)
                hull.pop_back();
            hull.push_back(i);
        }
        hull.pop_back();
        std::reverse(order.begin(), order.end());
    }
    double area = 0;
    for (std::size_t i = 1; i + 1 < hull.size(); ++i)
        area += cross(p, hull[0], hull[i], hull[i + 1]);
    return area / 2;
}

// Every triangle turns counter-clockwise with an area, and together they cover the hull exactly once.
void expectValidTriangulation(const Points &p, const PlaneTriangulation &t, const std::string &name) {
    double area = 0;
    for (const auto &tri : t.triangles()) {
        const double a = cross(p, tri[0], tri[1], tri[2]);
        EXPECT_GT(a, 0) << name;
        area += a / 2;
    }
    EXPECT_NEAR(area, hullArea(p), 1e-9 * hullArea(p)) << name;
}

double plane(double x, double y) {
    return 812.5 + 0.0731 * x - 0.0417 * y;
}

// The plane interpolated at q from the triangle that holds it.
double interpolated(const Points &p, const PlaneTriangulation &t, double qx, double qy) {
    const auto at = t.locate(qx, qy);
    if (!at.inside)
        return NAN;
    double z = 0;
    for (int k = 0; k < 3; ++k) {
        const auto v = static_cast<std::size_t>(at.vertex[static_cast<std::size_t>(k)]);
        z += at.weight[static_cast<std::size_t>(k)] * plane(p.x[v], p.y[v]);
    }
    return z;
}

TEST(PlaneTriangulation, ScatteredPointsGiveTheDelaunayTriangulation) {
    Points p;
    Sequence r;
    for (int i = 0; i < 400; ++i)
        p.add(500000 + 300 * r.next(), 4100000 + 200 * r.next()); // map coordinates
    const PlaneTriangulation t(p.x, p.y);
    expectValidTriangulation(p, t, "scattered");
    // No point lies inside the circle through the corners of any triangle.
    for (const auto &tri : t.triangles()) {
        const auto a = static_cast<std::size_t>(tri[0]), b = static_cast<std::size_t>(tri[1]),
                   c = static_cast<std::size_t>(tri[2]);
        const double ax = p.x[a] - p.x[c], ay = p.y[a] - p.y[c], bx = p.x[b] - p.x[c], by = p.y[b] - p.y[c];
        const double d = 2 * (ax * by - ay * bx);
        const double ux = (by * (ax * ax + ay * ay) - ay * (bx * bx + by * by)) / d;
        const double uy = (ax * (bx * bx + by * by) - bx * (ax * ax + ay * ay)) / d;
        const double r2 = ux * ux + uy * uy;
        for (std::size_t q = 0; q < p.x.size(); ++q) {
            const double dx = p.x[q] - p.x[c] - ux, dy = p.y[q] - p.y[c] - uy;
            EXPECT_GE(dx * dx + dy * dy, r2 * (1 - 1e-9)) << q;
        }
    }
}

// A regular survey grid is full of points on one circle; the plane is still reproduced everywhere inside,
// at the points, on the edges and between them, and nothing is found outside.
TEST(PlaneTriangulation, RegularGridReproducesAPlane) {
    Points p;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 30; ++j)
            p.add(1000 + 2.5 * i, -50 + 2.5 * j);
    const PlaneTriangulation t(p.x, p.y);
    expectValidTriangulation(p, t, "grid");
    EXPECT_EQ(t.triangles().size(), 2u * 39 * 29);
    Sequence r;
    for (int k = 0; k < 2000; ++k) {
        const double qx = 1000 + 97.5 * r.next(), qy = -50 + 72.5 * r.next();
        EXPECT_NEAR(interpolated(p, t, qx, qy), plane(qx, qy), 1e-9) << qx << " " << qy;
    }
    for (const auto &[qx, qy] : std::vector<std::pair<double, double>>{
             {1000, -50}, {1097.5, 22.5}, {1001.25, -50}, {1050, 0}, {1051.25, 1.25}})
        EXPECT_NEAR(interpolated(p, t, qx, qy), plane(qx, qy), 1e-9) << qx << " " << qy;
    for (const auto &[qx, qy] : std::vector<std::pair<double, double>>{{999.9, 0}, {1050, 22.6}, {2000, 500}})
        EXPECT_FALSE(t.locate(qx, qy).inside) << qx << " " << qy;
}

TEST(PlaneTriangulation, RepeatedAndCollinearPoints) {
    // Repeated points are taken once.
    Points twice;
    for (int k = 0; k < 3; ++k) {
        twice.add(0, 0);
        twice.add(4, 0);
        twice.add(0, 3);
        twice.add(4, 3);
    }
    const PlaneTriangulation t(twice.x, twice.y);
    EXPECT_EQ(t.triangles().size(), 2u);
    EXPECT_TRUE(t.locate(1, 1).inside);

    // Points on one line, or too few, give no triangle, and nothing is inside.
    Points line;
    for (int i = 0; i < 10; ++i)
        line.add(i, 2 * i);
    for (const Points &p : {line, Points{{0, 1}, {0, 1}}, Points{}}) {
        const PlaneTriangulation none(p.x, p.y);
        EXPECT_TRUE(none.triangles().empty());
        EXPECT_FALSE(none.locate(0.5, 1).inside);
    }

    // Points along the hull's edges, inserted after the corners, still give a valid triangulation.
    Points border{{0, 10, 10, 0}, {0, 0, 10, 10}};
    for (int i = 1; i < 10; ++i) {
        border.add(i, 0);
        border.add(10, i);
        border.add(i, 10);
        border.add(0, i);
    }
    const PlaneTriangulation edges(border.x, border.y);
    expectValidTriangulation(border, edges, "border");
    EXPECT_NEAR(interpolated(border, edges, 0, 5.5), plane(0, 5.5), 1e-9);
}

// Insertion along a space-filling curve keeps each walk short: a large topography costs about n log n.
TEST(PlaneTriangulation, LargeInputsTakeShortWalks) {
    struct Case {
        const char *name;
        bool jitter;
    };
    for (const Case &c : {Case{"grid", false}, Case{"jittered", true}}) {
        Points p;
        Sequence r;
        for (int i = 0; i < 400; ++i)
            for (int j = 0; j < 400; ++j)
                p.add(i + (c.jitter ? 0.4 * r.next() : 0), j + (c.jitter ? 0.4 * r.next() : 0));
        const PlaneTriangulation t(p.x, p.y);
        EXPECT_LT(t.insertionWalkSteps(), 20 * static_cast<std::int64_t>(p.x.size())) << c.name;
        EXPECT_GE(t.triangles().size(), 2u * 399 * 399 - 4) << c.name;
        for (int k = 0; k < 200; ++k) {
            const double qx = 1 + 397 * r.next(), qy = 1 + 397 * r.next();
            EXPECT_NEAR(interpolated(p, t, qx, qy), plane(qx, qy), 1e-9) << c.name;
        }
    }
}

} // namespace
