#include "engine/mesh/padeasing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/mesh/cellsplit.h"
#include "engine/mesh/lattice.h"

namespace {

// Metre cells in the foreground (x and y 0..2, axis positions 2..4), pads of 2 and 4 m on every side in x
// and y, and a top layer 0.125 m high: a cell folds where the ground twists across it by twice that.
const DoubleVector kPadAxis{-6, -2, 0, 1, 2, 4, 8};
const DoubleVector kThinTopZ{-3, -2, -1.5, -1, -0.875};
const ForegroundIndexBox kBox{2, 4, 2, 4, 1, 4};

struct Bump {
    std::size_t i, j; // axis indices
    double height;
};

DoubleMatrix bumpedSurface(double base, const std::vector<Bump> &bumps) {
    DoubleMatrix m;
    m.allocate(kPadAxis.count(), kPadAxis.count());
    for (std::size_t j = 0; j < kPadAxis.count(); ++j)
        for (std::size_t i = 0; i < kPadAxis.count(); ++i)
            m(j, i) = base;
    for (const Bump &b : bumps)
        m(b.j, b.i) += b.height;
    return m;
}

struct EasingCase {
    const char *what;
    std::vector<Bump> ground;
    std::vector<Bump> layer; // a second surface at z level 1 when not empty
    bool folds;
    bool foldStays; // the fold has only foreground corners
};

Mesh latticeOf(const EasingCase &c) {
    MatrixList surfaces;
    IndexVector levels;
    if (!c.layer.empty()) {
        surfaces.append(bumpedSurface(0.0, c.layer));
        levels.append(1);
    }
    surfaces.append(bumpedSurface(0.0, c.ground));
    levels.append(4);
    JobContext job;
    Mesh mesh;
    EXPECT_TRUE(buildGridNodesAndCells(job, mesh, kPadAxis, kPadAxis, kThinTopZ, levels, surfaces)) << c.what;
    markForegroundNodes(mesh, kBox);
    return mesh;
}

TEST(PadEasingTest, FoldedPadCellsAreMendedByPadHeightsAloneAndOtherLatticesKeepEveryBit) {
    // A node whose i + j is even lies on the upper diagonal of the central tetrahedron of each of the four
    // top cells around it: raised it gives them volume, lowered it takes volume away; an odd one the other
    // way.
    const EasingCase cases[] = {
        {"a flat ground", {}, {}, false, false},
        {"a twist in the pads below twice the top cell's height",
         {{5, 6, 0.1875}, {1, 1, 0.1875}},
         {},
         false,
         false},
        {"a twist of exactly twice its height: a flat tetrahedron", {{5, 6, 0.25}}, {}, true, false},
        {"a twist a hair short of that: a volume of rounding alone",
         {{5, 6, 0.25 * (1 - 1e-9)}},
         {},
         true,
         false},
        {"a twist of five times its height: turned over", {{5, 6, 0.625}, {4, 0, -0.625}}, {}, true, false},
        {"a pad column 3 m above its neighbours", {{6, 5, 3.0}}, {}, true, false},
        {"a fold in the first pad beside the foreground edge in x", {{5, 3, -0.5}}, {}, true, false},
        {"a fold in the first pad beside the foreground edge in y", {{3, 1, -0.5}}, {}, true, false},
        {"a fold in a layer below the ground", {}, {{0, 0, 0.9}, {6, 2, -0.9}}, true, false},
        {"a fold inside the foreground", {{3, 3, -0.5}}, {}, true, true},
    };
    for (const EasingCase &c : cases) {
        Mesh mesh = latticeOf(c);
        const DoubleMatrix before = mesh.nodes;
        const std::optional<PadEasing> eased = easePadHeights(mesh, kThinTopZ);
        ASSERT_TRUE(eased) << c.what;
        EXPECT_EQ(eased->foldedCells > 0, c.folds) << c.what;
        EXPECT_TRUE(eased->converged) << c.what;

        const std::size_t nodeCount = mesh.nodes.columns();
        std::size_t moved = 0;
        for (std::size_t n = 0; n < nodeCount; ++n) {
            EXPECT_EQ(mesh.nodes(0, n), before(0, n)) << c.what;
            EXPECT_EQ(mesh.nodes(1, n), before(1, n)) << c.what;
            if (mesh.nodeInForeground[n] != 0) {
                EXPECT_EQ(mesh.nodes(2, n), before(2, n)) << c.what << ": foreground node " << n << " moved";
            }
            moved += mesh.nodes(2, n) != before(2, n);
        }
        EXPECT_EQ(moved, eased->movedNodes) << c.what;
        if (!c.folds || c.foldStays) {
            EXPECT_EQ(moved, 0u) << c.what;
            EXPECT_EQ(mesh.nodes, before) << c.what;
        }

        renumberTopFirst(mesh);
        const bool whole = firstCellWithoutVolume(mesh) == mesh.cellCorners.columns();
        EXPECT_EQ(whole, !c.foldStays) << c.what;
    }
}

// Six times the volume of tetrahedron t of the cell, turned as in a cell of unit steps.
double turnedVolume(const CellCorners &cell, std::size_t t) {
    const std::uint8_t *v = &(cell.patternA ? kTetrahedraA : kTetrahedraB)[4 * t];
    double e[3][3];
    for (int r = 0; r < 3; ++r) {
        e[r][0] = cell.x[v[r + 1]] - cell.x[v[0]];
        e[r][1] = cell.y[v[r + 1]] - cell.y[v[0]];
        e[r][2] = cell.z[v[r + 1]] - cell.z[v[0]];
    }
    return tetrahedronTurn(cell.patternA, t) * (e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                                                e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                                                e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]));
}

TEST(PadEasingTest, AnEasedCellKeepsAMarginAndTheMovesStayNearTheFold) {
    // A turned-over pad cell is eased to at least half of its volume on flat ground, not just past flat, so
    // the solver gets a usable element; only the columns of the cells around the bump move.
    const EasingCase c{"turned over", {{5, 6, 0.625}}, {}, true, false};
    Mesh mesh = latticeOf(c);
    const DoubleMatrix before = mesh.nodes;
    const std::optional<PadEasing> eased = easePadHeights(mesh, kThinTopZ);
    ASSERT_TRUE(eased);
    ASSERT_GT(eased->movedNodes, 0u);
    EXPECT_LT(eased->largestMove, 0.625);
    std::vector<std::uint8_t> moved(mesh.nodes.columns(), 0);
    for (std::size_t n = 0; n < mesh.nodes.columns(); ++n) {
        moved[n] = mesh.nodes(2, n) != before(2, n);
        const std::size_t i = n % mesh.nx, j = (n / mesh.nx) % mesh.ny;
        // The bump is at axis (5, 6), node position (6, 7); its cells reach positions 5..7 and 6..7.
        if (moved[n]) {
            EXPECT_GE(i, 5u) << n;
            EXPECT_GE(j, 6u) << n;
        }
    }

    renumberTopFirst(mesh);
    std::size_t checked = 0;
    for (std::size_t cell = 0; cell < mesh.cellCorners.columns(); ++cell) {
        CellCorners now, flat;
        bool touched = false;
        for (unsigned b = 0; b < 8; ++b) {
            const auto node = static_cast<std::size_t>(mesh.cellCorners(b, cell));
            now.x[b] = flat.x[b] = mesh.nodes(0, node);
            now.y[b] = flat.y[b] = mesh.nodes(1, node);
            now.z[b] = mesh.nodes(2, node);
            touched = touched || moved[mesh.nodeColumn(node % mesh.nx, (node / mesh.nx) % mesh.ny,
                                                       mesh.nz - 1 - node / (mesh.nx * mesh.ny))];
        }
        if (!touched)
            continue;
        ++checked;
        const std::size_t k = cell / (mesh.cx * mesh.cy); // top first
        for (unsigned b = 0; b < 8; ++b)
            flat.z[b] = kThinTopZ[kThinTopZ.count() - 1 - k - (b < 4 ? 0 : 1)];
        now.patternA = flat.patternA =
            mesh.nodeParity[static_cast<std::size_t>(mesh.cellCorners(0, cell))] == 1;
        for (std::size_t t = 0; t < 5; ++t)
            EXPECT_GE(turnedVolume(now, t), 0.5 * turnedVolume(flat, t) * (1 - 1e-9)) << cell << " " << t;
    }
    EXPECT_GT(checked, 0u);
}

} // namespace
