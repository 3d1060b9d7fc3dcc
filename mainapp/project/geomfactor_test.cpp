#include "mainapp/project/geomfactor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A project with electrodes on one cable, numbered 1..n, and quadrupoles given by electrode numbers.
struct Survey {
    ProjectData p;
    QuadrupoleTable quads;

    explicit Survey(const std::vector<std::array<double, 4>> &electrodes) {
        resetProjectData(p);
        const int n = static_cast<int>(electrodes.size());
        p.nElec = n;
        p.electrodes.redim(n);
        for (int e = 1; e <= n; ++e) {
            const auto &[x, y, z, elevation] = electrodes[static_cast<std::size_t>(e - 1)];
            p.electrodes.x(e) = x;
            p.electrodes.y(e) = y;
            p.electrodes.z(e) = z;
            p.electrodes.elevation(e) = elevation;
        }
        p.cableIndex.clear();
        p.cableIndex.set(1, 1);
        p.elecNumberIndex.clear();
        p.elecLookup.redim(1, n);
        for (int e = 1; e <= n; ++e) {
            p.elecNumberIndex.set(e, e);
            p.elecLookup(1, e) = e;
        }
    }
    Array1<double> factors(const std::vector<std::array<int, 4>> &abmn, std::int16_t modelSwitch) {
        quads.redim(static_cast<int>(abmn.size()));
        for (std::size_t q = 0; q < abmn.size(); ++q)
            for (int pole = 0; pole < 4; ++pole) {
                quads.cable(static_cast<int>(q) + 1, pole) = 1;
                quads.electrode(static_cast<int>(q) + 1, pole) = abmn[q][pole];
            }
        return computeGeometricFactors(p, static_cast<int>(abmn.size()), quads, modelSwitch);
    }
};

constexpr double kFourPi = 4 * 3.1416;

double dist(const std::array<double, 4> &a, const std::array<double, 4> &b, double bz) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - bz) * (a[2] - bz));
}

} // namespace

TEST(GeometricFactor, SurfaceWennerLineWithEitherModel) {
    Survey s({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
    for (std::int16_t model : {0, 1}) {
        const auto k = s.factors({{1, 4, 2, 3}}, model);
        ASSERT_EQ(k.ub(), 1);
        EXPECT_EQ(k(0), 0);
        EXPECT_NEAR(k(1), 6.2832, 1e-12) << model; // 2 x 3.1416 x a for a = 1
    }
}

TEST(GeometricFactor, SurfaceArraysMatchTheHalfSpaceFactor) {
    // Dipole-dipole and a general layout off the line, on a sloping terrain (z equals the elevation).
    std::vector<std::array<double, 4>> e = {{0, 0, 5, 5}, {2, 0, 5, 5}, {6, 1, 5, 5}, {8.5, -2, 5, 5}};
    Survey s(e);
    const auto k3 = s.factors({{1, 2, 3, 4}}, 0);
    const auto kFlat = s.factors({{1, 2, 3, 4}}, 1);
    auto r = [&](int i, int j) { return dist(e[i], e[j], e[j][2]); };
    const double expected = 2 * 3.1416 / (1 / r(0, 2) - 1 / r(0, 3) - 1 / r(1, 2) + 1 / r(1, 3));
    EXPECT_NEAR(k3(1), expected, 1e-9 * std::abs(expected));
    EXPECT_NEAR(kFlat(1), expected, 1e-9 * std::abs(expected));
}

TEST(GeometricFactor, BoreholeCurrentElectrodeIsImagedAboutItsTerrain) {
    // A at 10 m depth under a terrain at 0; B, M, N on the surface.
    std::vector<std::array<double, 4>> e = {{0, 0, -10, 0}, {50, 0, 0, 0}, {3, 0, 0, 0}, {6, 4, 0, 0}};
    Survey s(e);
    auto direct = [&](int i, int j) { return dist(e[i], e[j], e[j][2]); };
    auto image = [&](int i, int j) { return dist(e[i], e[j], 2 * e[i][3] - e[j][2]); };
    const double sum = 1 / direct(0, 2) - 1 / direct(0, 3) - 1 / direct(1, 2) + 1 / direct(1, 3) +
                       1 / image(0, 2) - 1 / image(0, 3) - 1 / image(1, 2) + 1 / image(1, 3);
    EXPECT_NEAR(s.factors({{1, 2, 3, 4}}, 0)(1), kFourPi / sum, 1e-9);
    // The flat model ignores the depth.
    auto flat = [&](int i, int j) { return std::hypot(e[i][0] - e[j][0], e[i][1] - e[j][1]); };
    const double flatSum = 2 * (1 / flat(0, 2) - 1 / flat(0, 3) - 1 / flat(1, 2) + 1 / flat(1, 3));
    EXPECT_NEAR(s.factors({{1, 2, 3, 4}}, 1)(1), kFourPi / flatSum, 1e-9);
    // Reciprocity: swapping the current and potential pairs gives the same factor in a homogeneous half-space
    // when all electrodes are on the surface.
    Survey surface({{0, 0, 0, 0}, {50, 0, 0, 0}, {3, 0, 0, 0}, {6, 4, 0, 0}});
    EXPECT_NEAR(surface.factors({{1, 2, 3, 4}}, 0)(1), surface.factors({{3, 4, 1, 2}}, 0)(1), 1e-9);
}

TEST(GeometricFactor, UncomputableQuadrupolesGetTheMarkerValue) {
    Survey s({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
    const auto k = s.factors({{1, 4, 1, 3},  // M on A
                              {1, 2, 2, 1},  // M on B
                              {1, 4, 2, 3}}, // a good one after them
                             0);
    EXPECT_EQ(k(1), kUncomputableFactor);
    EXPECT_EQ(k(2), kUncomputableFactor);
    EXPECT_NEAR(k(3), 6.2832, 1e-12);
    // A symmetric layout whose sum is exactly 0.
    Survey sym({{0, 0, 0, 0}, {2, 0, 0, 0}, {1, -1, 0, 0}, {1, 1, 0, 0}});
    EXPECT_EQ(sym.factors({{1, 2, 3, 4}}, 1)(1), kUncomputableFactor);
    EXPECT_EQ(sym.factors({}, 0).ub(), 0);
}

TEST(GeometricFactor, UnknownPolesSitAtTheOrigin) {
    Survey s({{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
    s.quads.redim(1);
    for (int pole = 0; pole < 4; ++pole)
        s.quads.cable(1, pole) = 1;
    s.quads.electrode(1, kPoleA) = 99; // no such electrode, taken at row 0 (the origin)
    s.quads.electrode(1, kPoleB) = 3;
    s.quads.electrode(1, kPoleM) = 1;
    s.quads.electrode(1, kPoleN) = 2;
    const auto k = computeGeometricFactors(s.p, 1, s.quads, 1);
    const double sum = 2 * (1.0 / 1 - 1.0 / 2 - 1.0 / 2 + 1.0 / 1);
    EXPECT_NEAR(k(1), kFourPi / sum, 1e-12);
}
