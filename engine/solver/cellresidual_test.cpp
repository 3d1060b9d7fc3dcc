#include "engine/solver/cellresidual.h"

#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/solver/band.h"
#include "engine/testsupport/solverfixture.h"

namespace {

// The residuals of every cell, for a source on the ground and one below it (whose image lies apart), on a
// flat and on a tilted ground: the four points of the rule side by side on the 256-bit unit give the bits of
// the rule point by point, near the source (where the tetrahedra are halved) and far from it, and P read
// from the source's filled field gives those of P at each corner.
TEST(CellResidual, TheWideRuleAndAFilledFieldGiveThePlainRulesBitsInEveryCell) {
    if (!hasWideVectors())
        GTEST_SKIP() << "no 256-bit unit";
    const std::function<double(double, double)> grounds[] = {
        [](double, double) { return 0.0; }, [](double x, double y) { return 0.1 * x - 0.05 * y; }};
    bool onPlane = false, belowPlane = false;
    for (const auto &terrain : grounds) {
        Mesh mesh;
        buildTerrainMesh(mesh, terrain);
        const GroundPlane plane = groundPlane(mesh);
        ASSERT_TRUE(plane.found);
        for (std::size_t depth : {1, 3}) {
            const HalfSpaceSource source(mesh, plane, mesh.nodeColumn(5, 4, depth));
            (source.imageAtSource() ? onPlane : belowPlane) = true;
            std::vector<double> field(mesh.nx * mesh.ny * mesh.nz, 0.0);
            source.fill(field.data());
            std::size_t differing = 0, nonzero = 0;
            for (std::size_t k = 0; k < mesh.cz; ++k)
                for (std::size_t j = 0; j < mesh.cy; ++j)
                    for (std::size_t i = 0; i < mesh.cx; ++i) {
                        allowWideCellResidual(false);
                        const std::array<double, 8> plain = cellResidual(mesh, source, i, j, k);
                        allowWideCellResidual(true);
                        const std::array<double, 8> wide = cellResidual(mesh, source, i, j, k);
                        const std::array<double, 8> filled =
                            cellResidual(mesh, source, field.data(), i, j, k);
                        differing += std::memcmp(plain.data(), wide.data(), sizeof plain) != 0 ||
                                             std::memcmp(plain.data(), filled.data(), sizeof plain) != 0
                                         ? 1
                                         : 0;
                        nonzero += plain[0] != 0 ? 1 : 0;
                    }
            EXPECT_EQ(differing, 0U) << "source at depth " << depth;
            EXPECT_GT(nonzero, mesh.cx * mesh.cy * mesh.cz / 2) << "source at depth " << depth;
        }
    }
    EXPECT_TRUE(onPlane && belowPlane) << "both forms of the source";
}

} // namespace
