#include "engine/sequence/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

struct Position {
    double x, y, z, terrain;
};

ElectrodeSet electrodesAt(std::initializer_list<Position> positions) {
    ElectrodeSet set;
    for (const Position &p : positions)
        set.addElectrode(p.x, p.y, p.z, p.terrain, 1, 1, 0, 0, 0, static_cast<std::int64_t>(set.count), 0, 0);
    return set;
}

void placeFarPoints(ElectrodeSet &set, double distance) {
    set.farPoints = {{{-distance, 0, 0}, {distance, 0, 0}, {0, -distance, 0}, {0, distance, 0}}};
}

TEST(GeometricFactor, WennerOnFlatGroundIsTwoPiTimesSpacing) {
    for (double a : {0.5, 1.0, 5.0, 37.5}) {
        for (double ground : {0.0, 120.0}) {
            // A, M, N, B in a line at spacing a, on the surface wherever the surface lies.
            ElectrodeSet set = electrodesAt({{0, 0, ground, ground},
                                             {3 * a, 0, ground, ground},
                                             {a, 0, ground, ground},
                                             {2 * a, 0, ground, ground}});
            EXPECT_NEAR(geometricFactor(set, 0, 1, 2, 3), 2 * std::numbers::pi * a, 1e-9 * a) << "a = " << a;
        }
    }
}

TEST(GeometricFactor, SurfaceArraysFollowTheHalfSpaceFormula) {
    // Dipole-dipole, spacing a, separation n: K = pi a n (n + 1) (n + 2).
    const double a = 2.0;
    for (int n : {1, 2, 4}) {
        ElectrodeSet set =
            electrodesAt({{0, 0, 0, 0}, {a, 0, 0, 0}, {a * (n + 1), 0, 0, 0}, {a * (n + 2), 0, 0, 0}});
        // B A M N order gives the positive factor.
        EXPECT_NEAR(geometricFactor(set, 1, 0, 2, 3), std::numbers::pi * a * n * (n + 1) * (n + 2), 1e-9)
            << "n = " << n;
    }
}

TEST(GeometricFactor, ImageOfABuriedSourceMirrorsAboutItsTerrainElevation) {
    // A buried h below the surface at elevation 10, M on the surface at horizontal distance r, B and
    // N remote and far away: K = 4 pi / (1/AM + 1/A'M) = 2 pi sqrt(r^2 + h^2), since AM = A'M.
    const double h = 3.0, r = 4.0;
    ElectrodeSet set = electrodesAt({{0, 0, 10 - h, 10}, {r, 0, 10, 10}});
    placeFarPoints(set, 1e13);
    EXPECT_NEAR(geometricFactor(set, 0, -1, 1, -1), 2 * std::numbers::pi * 5.0, 1e-9);

    // Far below its surface the images vanish and the full-space value remains.
    ElectrodeSet deep = electrodesAt({{0, 0, 0, 1e9}, {4, 0, 0, 1e9}, {1, 0, 0, 1e9}, {2, 0, 0, 1e9}});
    const double fullSpace = 4 * std::numbers::pi / (1.0 / 1 - 1.0 / 2 - 1.0 / 3 + 1.0 / 2);
    EXPECT_NEAR(geometricFactor(deep, 0, 1, 2, 3), fullSpace, 1e-6);
}

TEST(GeometricFactor, EachCurrentElectrodeMirrorsAboutItsOwnTerrain) {
    // Two buried electrodes under one flat surface: the half-space is reciprocal.
    ElectrodeSet flat = electrodesAt({{0, 0, -1, 0}, {3, 0, -2, 0}});
    placeFarPoints(flat, 1e13);
    const double forward = geometricFactor(flat, 0, -1, 1, -1);
    EXPECT_NEAR(forward, 4 * std::numbers::pi / (1 / std::sqrt(10.0) + 1 / std::sqrt(18.0)), 1e-9);
    EXPECT_NEAR(geometricFactor(flat, 1, -1, 0, -1), forward, 1e-9);

    // Under different terrain elevations only the current electrode's own level counts: image of
    // electrode 1 as a source is at z = 12, so the reciprocal differs.
    ElectrodeSet uneven = electrodesAt({{0, 0, -1, 0}, {3, 0, -2, 5}});
    placeFarPoints(uneven, 1e13);
    EXPECT_NEAR(geometricFactor(uneven, 0, -1, 1, -1), forward, 1e-9);
    EXPECT_NEAR(geometricFactor(uneven, 1, -1, 0, -1),
                4 * std::numbers::pi / (1 / std::sqrt(10.0) + 1 / std::sqrt(178.0)), 1e-9);
}

TEST(GeometricFactor, RemotePolesStandAtTheFarPointOfTheirRole) {
    ElectrodeSet set = electrodesAt({{0, 0, 0, 0}, {2, 0, 0, 0}});
    placeFarPoints(set, 1e13);
    // Pole-pole on flat ground: K = 2 pi a.
    EXPECT_NEAR(geometricFactor(set, 0, -1, 1, -1), 2 * std::numbers::pi * 2, 1e-9);

    // B takes far point 1 and N far point 3: placing far points 0 and 2 on top of the electrodes
    // does not disturb them.
    set.farPoints[0] = {2, 0, 0};
    set.farPoints[2] = {0, 0, 0};
    EXPECT_NEAR(geometricFactor(set, 0, -1, 1, -1), 2 * std::numbers::pi * 2, 1e-9);
    // A remote takes far point 0, now on M: a zero distance.
    EXPECT_EQ(geometricFactor(set, -1, 0, 1, -1), 1e9);

    // A remote current pole mirrors about elevation 0 with its own z: a far point at z = -1 has
    // its image at z = +1, exactly on an electrode at (x, 0, 1).
    set.farPoints[0] = {50, 0, -1};
    ElectrodeSet air = electrodesAt({{50, 0, 1, 1}, {60, 0, 0, 0}});
    air.farPoints = set.farPoints;
    EXPECT_EQ(geometricFactor(air, -1, 1, 0, -1), 1e9);
}

TEST(GeometricFactor, UndefinedConfigurationsGiveOneBillion) {
    ElectrodeSet set = electrodesAt(
        {{0, 0, 0, 0}, {2, 0, 0, 0}, {1, 1, 0, 0}, {1, -1, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}});
    EXPECT_EQ(geometricFactor(set, 0, 1, 0, 2), 1e9); // M is A
    EXPECT_EQ(geometricFactor(set, 0, 1, 4, 2), 1e9); // M at A's position
    EXPECT_EQ(geometricFactor(set, 6, 1, 5, 2), 1e9); // M at the image of A
    EXPECT_EQ(geometricFactor(set, 0, 1, 2, 3), 1e9); // symmetric: the sum cancels
    EXPECT_EQ(geometricFactor(set, 0, 1, 2, 7), 1e9); // no electrode 7
    EXPECT_EQ(geometricFactor(set, 0, -5, 2, 3), 1e9);
    EXPECT_EQ(geometricFactor(ElectrodeSet(), 0, 1, 2, 3), 1e9);
}

TEST(GeometricFactor, CarriesTheSignOfThePolarity) {
    ElectrodeSet set = electrodesAt({{0, 0, 0, 0}, {7, 1, 0, 0}, {2, 3, 0, 0}, {5, -2, 0, 0}});
    const double k = geometricFactor(set, 0, 1, 2, 3);
    EXPECT_DOUBLE_EQ(geometricFactor(set, 0, 1, 3, 2), -k);
    EXPECT_DOUBLE_EQ(geometricFactor(set, 1, 0, 2, 3), -k);
    // Reciprocity on the surface.
    EXPECT_NEAR(geometricFactor(set, 2, 3, 0, 1), k, 1e-9 * std::abs(k));
}

} // namespace
