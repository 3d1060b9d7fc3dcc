/*
 * Checks the plane fit and the half-space potential on flat, tilted and bent terrain. Where a
 * plane is found, a surface source is compared with the closed formula, and a buried one is
 * checked by swapping the source and the reading point.
 */
#include "engine/solver/primary.h"

#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/testsupport/solverfixture.h"

namespace {

TEST(GroundPlane, FoundForFlatAndTiltedGroundOnlyAndFieldKeepsTheHalfSpaceForm) {
    struct Case {
        const char *name;
        std::function<double(double, double)> terrain;
        bool found;
    };
    const Case cases[] = {
        {"flat", [](double, double) { return 0.0; }, true},
        {"tilted along x and y", [](double x, double y) { return 0.1 * x - 0.05 * y; }, true},
        {"bent", [](double x, double) { return 0.02 * x * x; }, false},
    };
    for (const Case &c : cases) {
        Mesh mesh;
        buildTerrainMesh(mesh, c.terrain);
        const GroundPlane plane = groundPlane(mesh);
        EXPECT_EQ(plane.found, c.found) << c.name;
        // Bent ground yields no plane, so there is no single half-space to compare with.
        if (!plane.found)
            continue;
        // A surface source gives 1 / (2 pi r) on any plane; a buried one its image in the plane.
        const std::size_t top = mesh.nodeColumn(5, 4, 1), buried = mesh.nodeColumn(5, 4, 3),
                          other = mesh.nodeColumn(9, 6, 2);
        const double dx = mesh.nodes(0, other) - mesh.nodes(0, top),
                     dy = mesh.nodes(1, other) - mesh.nodes(1, top),
                     dz = mesh.nodes(2, other) - mesh.nodes(2, top);
        EXPECT_NEAR(HalfSpaceSource(mesh, plane, top).atNode(other),
                    1 / (2 * std::numbers::pi * std::sqrt(dx * dx + dy * dy + dz * dz)), 1e-12)
            << c.name;
        const HalfSpaceSource deep(mesh, plane, buried);
        // Mirroring in a plane keeps distances: one node is as far from the image of the other as
        // the other is from its own image, so the swap must give the same potential.
        EXPECT_NEAR(deep.atNode(other), HalfSpaceSource(mesh, plane, other).atNode(buried), 1e-12)
            << c.name << ": reciprocity";
        EXPECT_GT(deep.atNode(buried), deep.atNode(other)) << c.name << ": finite and largest at its node";
    }
}

} // namespace
