#include "engine/solver/terrain.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testsupport/solverfixture.h"

namespace {

std::vector<double> fluxOf(const Mesh &mesh, const HalfSpaceSource &source) {
    std::vector<double> y(mesh.nodes.columns(), 0.0);
    GroundSurface(mesh).subtractFlux(source, y.data());
    return y;
}

TEST(GroundSurface, APlaneCarriesNoFluxAndIsThePlaneAtEveryColumn) {
    // Then the right-hand sides on planar ground are the closed form's alone.
    for (const auto &terrain : std::vector<std::function<double(double, double)>>{
             [](double, double) { return 0.0; }, [](double x, double y) { return 0.1 * x - 0.05 * y; }}) {
        Mesh mesh;
        buildTerrainMesh(mesh, terrain);
        const GroundPlane ground = groundPlane(mesh);
        ASSERT_TRUE(ground.found);
        for (std::size_t node :
             {mesh.nodeColumn(5, 4, 1), mesh.nodeColumn(1, 1, 1), mesh.nodeColumn(3, 4, 3)}) {
            const GroundPlane local = surfacePlaneAt(mesh, node);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(local.normal[a], ground.normal[a], 1e-12) << node;
            EXPECT_NEAR(local.offset, ground.offset, 1e-12) << node;
            for (double flux : fluxOf(mesh, HalfSpaceSource(mesh, local, node)))
                EXPECT_NEAR(flux, 0.0, 1e-15) << node;
        }
    }
}

// The solid angle under which a triangle is seen from s, positive when s lies below it (its corners
// counter-clockwise seen from above).
double solidAngle(const double a[3], const double b[3], const double c[3], const double *s) {
    double r[3][3];
    for (int d = 0; d < 3; ++d)
        r[0][d] = a[d] - s[d], r[1][d] = b[d] - s[d], r[2][d] = c[d] - s[d];
    auto dot = [](const double *u, const double *v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const double cross[3] = {r[1][1] * r[2][2] - r[1][2] * r[2][1], r[1][2] * r[2][0] - r[1][0] * r[2][2],
                             r[1][0] * r[2][1] - r[1][1] * r[2][0]};
    const double l0 = std::sqrt(dot(r[0], r[0])), l1 = std::sqrt(dot(r[1], r[1])),
                 l2 = std::sqrt(dot(r[2], r[2]));
    if (l0 == 0 || l1 == 0 || l2 == 0)
        return 0.0; // s is a corner
    return 2 * std::atan2(dot(r[0], cross),
                          l0 * l1 * l2 + dot(r[0], r[1]) * l2 + dot(r[0], r[2]) * l1 + dot(r[1], r[2]) * l0);
}

TEST(GroundSurface, FluxOverBentGroundIsTheSolidAngleOfItsFaces) {
    // Ground bent along x only, so that every top face is a flat quadrilateral whatever its split. The
    // flux of 1 / (4 pi r) through a face is minus its solid angle over 4 pi; the test functions add up
    // to 1, so the node values add up to the whole surface's. A surface source on the slope, one at the
    // foot of the bend, and a buried one (with its image) under the slope.
    Mesh mesh;
    buildTerrainMesh(mesh, [](double x, double) { return x > 1 ? 0.15 * (x - 1) * (x - 1) : 0.0; });
    const double *x = mesh.nodes.rowData(0), *y = mesh.nodes.rowData(1), *z = mesh.nodes.rowData(2);
    for (std::size_t node : {mesh.nodeColumn(6, 4, 1), mesh.nodeColumn(4, 4, 1), mesh.nodeColumn(6, 4, 3)}) {
        const HalfSpaceSource source(mesh, surfacePlaneAt(mesh, node), node);
        const std::vector<double> flux = fluxOf(mesh, source);
        double total = 0, exact = 0;
        for (std::size_t n = 0; n < flux.size(); ++n) {
            total += flux[n];
            if (flux[n] != 0) {
                EXPECT_EQ(n / (mesh.nx * mesh.ny), 1u) << "a top node";
            }
        }
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                double corner[4][3];
                for (unsigned c = 0; c < 4; ++c) {
                    const std::size_t p = mesh.cornerNodeColumn(i, j, 0, c);
                    corner[c][0] = x[p], corner[c][1] = y[p], corner[c][2] = z[p];
                }
                for (const double *point : {source.source(), source.image()}) {
                    if (source.imageAtSource() && point == source.image())
                        continue;
                    const double share = source.imageAtSource() ? 2 : 1;
                    exact += share *
                             (solidAngle(corner[0], corner[1], corner[3], point) +
                              solidAngle(corner[0], corner[3], corner[2], point)) /
                             (4 * std::numbers::pi);
                }
            }
        // subtractFlux takes the flux off: the sum is minus the outward flux, the solid angles' sum.
        EXPECT_GT(std::fabs(exact), 1e-3) << node;
        EXPECT_NEAR(total, exact, 1e-5 * std::fabs(exact)) << node;
    }
}

} // namespace
