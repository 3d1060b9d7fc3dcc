/*
 * Builds small bottom-up lattices and checks the node positions, flags, log lines and cell indices
 * that the lattice functions leave in the mesh. A test first builds the mesh, then marks the
 * foreground or adapts nodes to electrodes, and renumbers top first only at the end, because the
 * search and the adaptation expect bottom-up planes. The nearest-node search is measured against a
 * plain scan of the whole lattice kept here as reference. Tests share no mesh or job; log text is
 * read through the framework's stdout capture, which has to be ended before another one starts.
 */
#include "engine/mesh/lattice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/mesh/cellsplit.h"
#include "engine/testsupport/consolelines.h"

namespace {

// Tabulates a height function as a surface matrix. The size is given as columns, then rows, while
// elements are addressed row first, so i along x is the column and j along y the row; swapping
// them would give a matrix the builder refuses unless nx equals ny.
DoubleMatrix surface(std::size_t nx, std::size_t ny, double (*height)(std::size_t, std::size_t)) {
    DoubleMatrix m;
    m.allocate(nx, ny);
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i)
            m(j, i) = height(i, j);
    return m;
}

// Takes the vector by value so that the matrices can be moved into the list without touching the
// caller's own.
MatrixList surfaceList(std::vector<DoubleMatrix> surfaces) {
    MatrixList list;
    for (DoubleMatrix &m : surfaces)
        list.append(std::move(m));
    return list;
}

// Row 0 of the node matrix is x, row 1 y and row 2 z. The indices are node positions, so axis
// value 0 is found at position 1, behind the frame plane.
double nodeX(const Mesh &m, std::size_t i, std::size_t j, std::size_t k) {
    return m.nodes(0, m.nodeColumn(i, j, k));
}
double nodeY(const Mesh &m, std::size_t i, std::size_t j, std::size_t k) {
    return m.nodes(1, m.nodeColumn(i, j, k));
}
double nodeZ(const Mesh &m, std::size_t i, std::size_t j, std::size_t k) {
    return m.nodes(2, m.nodeColumn(i, j, k));
}

// Without surfaces the heights are the z axis itself, so positions can be compared exactly. The
// three axes differ in length and are unevenly spaced, which makes a mix-up of axes or strides
// show.
TEST(LatticeTest, NodesCellsAndParityOfAPlainLattice) {
    JobContext job;
    Mesh mesh;
    // 4 x 3 x 5 axis nodes become 6 x 5 x 7 = 210 positions with the frame planes, and 3 x 2 x 4 =
    // 24 cells.
    const DoubleVector x{0, 1, 3, 6}, y{-2, 0, 2}, z{-4, -3, -1, 0, 0.5};
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, x, y, z, {}, {}));
    EXPECT_EQ(mesh.nx, 6u);
    EXPECT_EQ(mesh.ny, 5u);
    EXPECT_EQ(mesh.nz, 7u);
    EXPECT_EQ(mesh.cx * mesh.cy * mesh.cz, 3u * 2u * 4u);
    // Fatal on a mismatch, because the loops below index these columns directly.
    ASSERT_EQ(mesh.nodes.columns(), 210u);
    ASSERT_EQ(mesh.cellCorners.columns(), 24u);
    EXPECT_TRUE(job.isComplete());

    for (std::size_t k = 0; k < mesh.nz; ++k)
        for (std::size_t j = 0; j < mesh.ny; ++j)
            for (std::size_t i = 0; i < mesh.nx; ++i) {
                const std::size_t c = mesh.nodeColumn(i, j, k);
                EXPECT_EQ(mesh.nodeParity[c], static_cast<std::uint8_t>((i + j + k) % 2)) << c;
                // One coordinate on the first or last plane is enough to make a frame node; it
                // then holds (0, 0, 0) even where its other two indices are inside.
                const bool frame =
                    i == 0 || j == 0 || k == 0 || i == mesh.nx - 1 || j == mesh.ny - 1 || k == mesh.nz - 1;
                if (frame) {
                    EXPECT_EQ(nodeX(mesh, i, j, k), 0);
                    EXPECT_EQ(nodeY(mesh, i, j, k), 0);
                    EXPECT_EQ(nodeZ(mesh, i, j, k), 0);
                } else {
                    EXPECT_EQ(nodeX(mesh, i, j, k), x[i - 1]);
                    EXPECT_EQ(nodeY(mesh, i, j, k), y[j - 1]);
                    EXPECT_EQ(nodeZ(mesh, i, j, k), z[k - 1]);
                }
            }

    // Bottom-up: the upper face (rows 0-3) lies on plane k + 2, the lower face on plane k + 1.
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                const std::size_t cell = mesh.cellColumn(i, j, k);
                for (unsigned c = 0; c < 4; ++c) {
                    // Bit 0 of the corner number steps along x and bit 1 along y. Corner 3 of cell
                    // (0, 0, 0) is therefore node (2, 2, 2) on the upper face, and corner 7 is
                    // node (2, 2, 1) below it.
                    const std::size_t ci = i + 1 + (c & 1u), cj = j + 1 + (c >> 1);
                    EXPECT_EQ(mesh.cellCorners(c, cell),
                              static_cast<std::int64_t>(mesh.nodeColumn(ci, cj, k + 2)));
                    EXPECT_EQ(mesh.cellCorners(c + 4, cell),
                              static_cast<std::int64_t>(mesh.nodeColumn(ci, cj, k + 1)));
                }
            }
}

// Covers the three ranges of levels: below the first surface, between two surfaces and above the
// last one.
TEST(LatticeTest, NodesFollowTheSurfacesAndAreLinearBetweenTheirLevels) {
    JobContext job;
    Mesh mesh;
    const DoubleVector x{0, 1, 2}, y{0, 1}, z{0, 1, 2, 3, 4, 5, 6};
    // Relative heights: surface 0 at level 1, surface 1 at level 4.
    const MatrixList surfaces = surfaceList({
        surface(3, 2, [](std::size_t i, std::size_t j) { return 0.25 * static_cast<double>(i + j); }),
        surface(3, 2, [](std::size_t i, std::size_t) { return -0.5 * static_cast<double>(i); }),
    });
    // The surfaces keep apart at every grid point, as the builder demands: the highest point of
    // the lower one is 1 + 0.75 = 1.75, the lowest of the upper one 4 - 1 = 3.
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, x, y, z, {1, 4}, surfaces));
    for (std::size_t j = 0; j < 2; ++j)
        for (std::size_t i = 0; i < 3; ++i) {
            const double s0 = 0.25 * static_cast<double>(i + j), s1 = -0.5 * static_cast<double>(i);
            // Levels 1 and 4 are three steps apart, so levels 2 and 3 get one and two thirds of
            // the change. At i = 2, j = 1 the shift runs from 0.75 to -1; level 2 gets 0.75 - 1.75
            // / 3, about 0.167, and lands near 2.167.
            const double expected[] = {s0, s0, s0 + (s1 - s0) / 3, s0 + 2 * (s1 - s0) / 3, s1, s1, s1};
            for (std::size_t k = 0; k < 7; ++k)
                EXPECT_DOUBLE_EQ(nodeZ(mesh, i + 1, j + 1, k + 1), z[k] + expected[k]) << i << j << k;
        }

    // One surface bends every level alike.
    const MatrixList one = surfaceList({surface(3, 2, [](std::size_t i, std::size_t) { return i * 2.0; })});
    // The surface sits on the topmost level, so the levels below it lie beyond the first surface
    // and take its height unchanged. At i = 2 that is 4: level 0 rises to 4 and level 6 to 10.
    // Building again into the same mesh has to replace the earlier nodes.
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, x, y, z, {6}, one));
    EXPECT_EQ(nodeZ(mesh, 3, 1, 1), 4.0);
    EXPECT_EQ(nodeZ(mesh, 3, 2, 7), 10.0);
}

// Each case spoils one input of an otherwise valid call and expects a single error line, a
// cancelled job and a mesh that was never sized.
TEST(LatticeTest, RefusesBadParametersAndCrossingSurfaces) {
    const DoubleVector x{0, 1, 2}, y{0, 1}, z{0, 1, 2, 3};
    // Three columns by two rows, the shape that fits the x and y axes above, so a case using it
    // can fail only for its levels or heights.
    const auto flat = [](double h) {
        DoubleMatrix m;
        m.allocate(3, 2);
        m.fill(h);
        return m;
    };
    struct Case {
        const char *name;
        DoubleVector x, y, z;
        IndexVector levels;
        std::vector<DoubleMatrix> surfaces;
        const char *error;
    };
    // The z axis has levels 0 to 3, which makes 4 the first one off its end. Touching surfaces
    // count as crossing because the rule is strictly above. The case with no number needs a check
    // that asks whether the upper surface is higher and refuses otherwise: a comparison with NaN
    // is false, so asking whether it is lower would let it through.
    const std::vector<Case> cases{
        {"one x node", {0}, y, z, {}, {}, "Error: Bad Parameter"},
        {"one z node", x, y, {0}, {}, {}, "Error: Bad Parameter"},
        {"levels not one per surface", x, y, z, {0}, {flat(0), flat(0)}, "Error: Bad Parameter"},
        {"levels not rising", x, y, z, {2, 2}, {flat(0), flat(1)}, "Error: Bad Parameter"},
        {"level off the axis", x, y, z, {4}, {flat(0)}, "Error: Bad Parameter"},
        {"negative level", x, y, z, {-1}, {flat(0)}, "Error: Bad Parameter"},
        {"surface of the wrong shape", x, y, z, {0}, {DoubleMatrix()}, "Error: Bad Parameter"},
        // Level 0 at 0 + 2.5 is not below level 2 at 2 + 0.5.
        {"touching surfaces",
         x,
         y,
         z,
         {0, 2},
         {flat(2.5), flat(0.5)},
         "Error: Topographic Surfuces are Crossing"},
        {"no number",
         x,
         y,
         z,
         {0, 2},
         {flat(std::nan("")), flat(0)},
         "Error: Topographic Surfuces are Crossing"},
    };
    for (const Case &c : cases) {
        JobContext job;
        Mesh mesh;
        testing::internal::CaptureStdout();
        // The case is const, so its matrices are copied into the list and the case itself stays
        // intact.
        EXPECT_FALSE(buildGridNodesAndCells(job, mesh, c.x, c.y, c.z, c.levels, surfaceList(c.surfaces)))
            << c.name;
        // Comparing the whole list also rules out a second error line after the first.
        EXPECT_EQ(linesWith(testing::internal::GetCapturedStdout(), "ERR: "),
                  std::vector<std::string>{c.error})
            << c.name;
        EXPECT_TRUE(job.isCancelled()) << c.name;
        // The parameters have to be refused before the mesh is resized; a fresh mesh still has no
        // nodes afterwards.
        EXPECT_EQ(mesh.nx, 0u) << c.name;
    }
}

TEST(LatticeTest, ForegroundFlagsFollowTheIndexBox) {
    JobContext job;
    Mesh mesh;
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, {0, 1, 2, 3}, {0, 1, 2}, {0, 1, 2}, {}, {}));
    // The box lists first and last index per axis, both inclusive: x 1 to 2, y 0 to 1, z 1 to 2.
    // Shifted by the frame plane these are positions 2 to 3, 1 to 2 and 2 to 3.
    markForegroundNodes(mesh, {1, 2, 0, 1, 1, 2});
    std::size_t set = 0;
    for (std::size_t k = 0; k < mesh.nz; ++k)
        for (std::size_t j = 0; j < mesh.ny; ++j)
            for (std::size_t i = 0; i < mesh.nx; ++i) {
                const bool inside = i >= 2 && i <= 3 && j >= 1 && j <= 2 && k >= 2 && k <= 3;
                EXPECT_EQ(mesh.nodeInForeground[mesh.nodeColumn(i, j, k)], inside ? 1 : 0);
                set += inside;
            }
    // Two positions on each of three axes give 2 x 2 x 2 = 8 nodes, which confirms that the
    // condition in the loop did select a full box.
    EXPECT_EQ(set, 8u);
}

// Every node compared, in the order i, then j, then k; an electrode that is not remote keeps to the
// foreground box in x and y.
IndexVector nearestByFullScan(const Mesh &m, const ElectrodeSet &e, const ForegroundIndexBox &box) {
    IndexVector out;
    for (std::size_t n = 0; n < e.count; ++n) {
        const bool remote = e.isRemote[n] != 0;
        double best = std::numeric_limits<double>::infinity();
        std::int64_t found = -1;
        for (std::size_t i = 1; i + 1 < m.nx; ++i)
            for (std::size_t j = 1; j + 1 < m.ny; ++j)
                for (std::size_t k = 1; k + 1 < m.nz; ++k) {
                    // Box indices are axis indices and i and j are node positions, hence the + 1.
                    // Depth is left unlimited on purpose, as in the search under test.
                    if (!remote && (i < box.ix0 + 1 || i > box.ix1 + 1 || j < box.iy0 + 1 || j > box.iy1 + 1))
                        continue;
                    const std::size_t c = m.nodeColumn(i, j, k);
                    const double dx = m.nodes(0, c) - e.x[n], dy = m.nodes(1, c) - e.y[n],
                                 dz = m.nodes(2, c) - e.z[n];
                    const double d = dx * dx + dy * dy + dz * dz;
                    // Strictly less keeps the first of several equally near nodes, so the nesting
                    // of the loops decides ties. A NaN distance never compares less, which leaves
                    // the result at -1 for an electrode without a finite position.
                    if (d < best) {
                        best = d;
                        found = static_cast<std::int64_t>(c);
                    }
                }
        out.append(found);
    }
    return out;
}

// Adds an electrode with the flags these tests need. The number counts from 0, while the log lines
// expected below show it plus one: number 10 appears as Electrode: 11.
void addElectrode(ElectrodeSet &e, double x, double y, double z, bool remote = false, std::int64_t cable = 0,
                  std::int64_t number = 0) {
    const std::uint8_t one = 1, flag = remote ? 1 : 0, zero = 0;
    e.addElectrode(x, y, z, z, one, one, flag, zero, cable, number, zero, zero);
}

// Compares the search with the full scan on a flat and on a bent lattice. Bending matters because
// the columns then differ in height, so the column nearest in x and y need not hold the nearest
// node.
TEST(LatticeTest, NearestNodesMatchAFullScanIncludingTiesAndTheForegroundLimit) {
    JobContext job;
    Mesh mesh;
    const DoubleVector x{-20, -8, -4, -2, -1, 0, 1, 2, 3, 4, 6, 10, 30};
    const DoubleVector y{-10, -3, -1, 0, 1, 2, 4, 12};
    const DoubleVector z{-12, -6, -3, -2, -1, 0};
    const MatrixList ground = surfaceList(
        {surface(13, 8, [](std::size_t i, std::size_t j) { return std::sin(0.7 * i) + 0.3 * j; })});
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, x, y, z, {5}, ground));
    // Limits electrodes that are not remote to x from -4 to 6 and y from -3 to 4, well inside the
    // lattice, so the limit changes the answer for many of them.
    const ForegroundIndexBox box{2, 10, 1, 6, 1, 5};

    ElectrodeSet e;
    std::mt19937 random(7);
    // The ranges reach past the lattice on every side, so electrodes outside it are searched as
    // well. The fixed seed makes a failure repeatable.
    std::uniform_real_distribution<double> ux(-30, 40), uy(-15, 20), uz(-15, 3);
    for (int n = 0; n < 400; ++n)
        addElectrode(e, ux(random), uy(random), uz(random), n % 5 == 0);
    // Exact ties on a flat lattice part: halfway between nodes on every axis.
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, x, y, z, {}, {}));
    // The halves and whole numbers are exact in binary, so equal distances come out exactly equal
    // and the tie rule is really used. 5.0 and 3.0 are midpoints of the wider steps 4 to 6 and 2
    // to 4; 45.0 and 6.0 lie off the lattice; 2.0, 1.0 and -1.0 fall on nodes.
    for (double ex : {0.5, 1.5, -1.5, 5.0, 45.0, 2.0})
        for (double ey : {0.5, -0.5, 3.0, 1.0})
            for (double ez : {-1.5, -2.5, 6.0, -1.0}) {
                // Each point is entered once limited to the foreground and once free, since the
                // limit can remove one side of a tie.
                addElectrode(e, ex, ey, ez, false);
                addElectrode(e, ex, ey, ez, true);
            }
    addElectrode(e, std::nan(""), 0, 0);
    const IndexVector flat = nearestElectrodeNodes(mesh, e, box).value();
    EXPECT_EQ(flat, nearestByFullScan(mesh, e, box));
    EXPECT_EQ(flat[flat.count() - 1], -1);

    // The same electrodes over the bent lattice.
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, x, y, z, {5}, ground));
    // An empty optional never equals a vector, so running out of memory would fail here too.
    EXPECT_EQ(nearestElectrodeNodes(mesh, e, box), nearestByFullScan(mesh, e, box));

    // Halfway between four nodes: the first in the order i, j, k.
    ElectrodeSet tie;
    addElectrode(tie, 0.5, 0.5, 30);
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, x, y, z, {}, {}));
    // x = 0 and 1 are positions 6 and 7, y = 0 and 1 positions 4 and 5, and the top level z = 0 is
    // position 6. All four top nodes are equally far, and the lowest i, then the lowest j, wins.
    EXPECT_EQ(nearestElectrodeNodes(mesh, tie, box).value()[0],
              static_cast<std::int64_t>(mesh.nodeColumn(6, 4, 6)));
}

// The positions alone must decide which nodes move. If a move were judged only against the
// neighbours already moved, a different row order could let a different electrode through.
TEST(LatticeTest, AdaptationGivesTheSameNodesWhateverTheOrderOfTheElectrodeRows) {
    // Electrodes crowded on a metre lattice, on neighbouring nodes and off the nodes in every direction,
    // so that whether one moves depends on the moves of its neighbours.
    const DoubleVector axis{0, 1, 2, 3, 4, 5, 6};
    const ForegroundIndexBox box{1, 5, 1, 5, 0, 3};
    std::mt19937 random(3);
    // These ranges keep the nearest nodes to 1 to 5 in x and y and -2 to 0 in z, 75 nodes for 40
    // electrodes, so shared nodes and moves on neighbouring nodes both occur.
    std::uniform_real_distribution<double> across(0.6, 5.4), down(-2.4, 0.0);
    std::vector<std::array<double, 3>> positions(40);
    for (auto &p : positions)
        p = {across(random), across(random), down(random)};
    // Builds a fresh lattice for every order, because adaptation changes the nodes and expects
    // them unmoved at the start.
    auto adapted = [&](const std::vector<std::size_t> &rows) {
        JobContext job;
        Mesh mesh;
        // A failed check must not return from here: the lambda has a result, and the framework's
        // fatal assertions work only in functions returning void.
        EXPECT_TRUE(buildGridNodesAndCells(job, mesh, axis, axis, {-3, -2, -1, 0}, {}, {}));
        ElectrodeSet e;
        e.cableNames.append("L1");
        for (std::size_t r = 0; r < rows.size(); ++r)
            addElectrode(e, positions[rows[r]][0], positions[rows[r]][1], positions[rows[r]][2], false, 0,
                         static_cast<std::int64_t>(r));
        testing::internal::CaptureStdout();
        EXPECT_TRUE(adaptGridToElectrodes(mesh, e, box));
        // Ends the capture and drops the text. Electrodes are numbered by row here, so the lines
        // may change with the order although the nodes may not.
        testing::internal::GetCapturedStdout();
        return mesh.nodes;
    };
    std::vector<std::size_t> rows(positions.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r] = r;
    const DoubleMatrix given = adapted(rows);
    for (int trial = 0; trial < 4; ++trial) {
        // Each trial shuffles the order left by the one before.
        std::shuffle(rows.begin(), rows.end(), random);
        EXPECT_TRUE(adapted(rows) == given) << "order " << trial;
    }
}

// One mesh holds a lone electrode, two positions at one node, one position given twice, and a
// remote and an ordinary electrode at the same far point.
TEST(LatticeTest, AdaptationMovesNodesOntoElectrodesUnlessTwoPositionsShareANode) {
    JobContext job;
    Mesh mesh;
    const DoubleVector axis{0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, axis, axis, {-3, -2, -1, 0}, {}, {}));
    const ForegroundIndexBox box{1, 4, 1, 4, 0, 3};
    ElectrodeSet e;
    e.cableNames.append("L1");
    e.cableNames.append("L2");
    // The cable argument is an index into the names added above, so 0 is logged as L1 and 1 as L2.
    addElectrode(e, 1.1, 1.0, 0.1, false, 0, 0);  // alone near node (1, 1, 0)
    addElectrode(e, 3.0, 2.0, -0.1, false, 0, 4); // 1 cm from the next one, same node
    addElectrode(e, 3.0, 2.0, -0.11, false, 1, 6);
    addElectrode(e, 2.1, 3.9, 0.0, false, 1, 2); // twice at the same place
    addElectrode(e, 2.1, 3.9, 0.0, false, 1, 3);
    addElectrode(e, -50, 2.2, -1.2, true, 0, 9); // remote: outside the foreground box as well
    // Limited to the foreground it gets the edge node at x = 1, not the node at x = 0 that the
    // remote one takes. Moving that node to -50 would break the rising row, so it stays and is
    // reported with 1 + 50 = 51 m from the box.
    addElectrode(e, -50, 2.2, -1.2, false, 0,
                 10); // not remote: its foreground node cannot pass the moved one

    testing::internal::CaptureStdout();
    ASSERT_TRUE(adaptGridToElectrodes(mesh, e, box));
    // The order of the lines counts: electrodes outside the foreground come first under their own
    // heading, then those that share a node.
    EXPECT_EQ(linesWith(testing::internal::GetCapturedStdout(), "LOG: "),
              (std::vector<std::string>{
                  "Warning: Electrodes outside the foreground mesh, not adapted to the grid:",
                  "Cable: L1, Electrode: 11, outside by 51.000 m",
                  "Warning: Electrodes are too close to adapt grid to electrodes or their "
                  "arrangement could cause numerical instability!",
                  "Following electrodes will be adapted to grid:",
                  "Cable: L1, Electrode: 5, moved by 0.100 m", "Cable: L2, Electrode: 7, moved by 0.110 m"}));
    const auto at = [&](std::size_t i, std::size_t j, std::size_t k) {
        return std::vector<double>{nodeX(mesh, i, j, k), nodeY(mesh, i, j, k), nodeZ(mesh, i, j, k)};
    };
    EXPECT_EQ(at(2, 2, 4), (std::vector<double>{1.1, 1.0, 0.1}));
    // Both electrodes are listed, yet the node keeps its place; the 0.100 m and 0.110 m are their
    // distances from it.
    EXPECT_EQ(at(4, 3, 4), (std::vector<double>{3, 2, 0}));
    // Two electrodes at one position do not compete, so the node moves and neither is listed.
    EXPECT_EQ(at(3, 5, 4), (std::vector<double>{2.1, 3.9, 0.0}));
    EXPECT_EQ(at(1, 3, 3), (std::vector<double>{-50, 2.2, -1.2}));
    EXPECT_EQ(at(2, 3, 3), (std::vector<double>{1, 2, -1}));

    // Nothing shared: no lines.
    ElectrodeSet single;
    // At 4.2 it lies 0.2 beyond the foreground in x and y, but its edge node can reach it before
    // the neighbours at 5. Being outside is reported only when the node cannot follow, so nothing
    // is logged, and no cable name is needed.
    addElectrode(single, 4.2, 4.2, -2.2);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(adaptGridToElectrodes(mesh, single, box));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(at(5, 5, 2), (std::vector<double>{4.2, 4.2, -2.2}));
}

// Each case puts one electrode on a fresh lattice and states whether its node may follow.
TEST(LatticeTest, AdaptationNeverMovesANodeOntoOrPastItsNeighbourInARowNorFoldsACell) {
    // Foreground nodes 1..3 on every axis of 0..5; an electrode beyond the foreground takes its edge node.
    const DoubleVector axis{0, 1, 2, 3, 4, 5};
    const ForegroundIndexBox box{1, 3, 1, 3, 1, 3};
    // Beyond the foreground in x or y the electrode is named as outside it; above or below it the
    // electrode takes the nearest node of its column at any depth, which never folds. Node (2, 2, 2)
    // splits its cells so that a move down x, y and z by steps adding up to one cell puts it on the
    // plane of three corners of a tetrahedron, and a longer one past it: the rows stay in order, but
    // the cell would be flat or turned over. Node (3, 2, 2) splits its cells the other way and takes
    // the same move.
    struct Case {
        const char *what;
        double x, y, z;
        bool moves;
        // 0 when the node moves, 2 for an electrode outside the foreground (one heading and its
        // entry), 3 for a refused move inside it (two heading lines and its entry).
        std::size_t lineCount;
        const char *lastLine;
    };
    // The two tetrahedron cases start from node (2, 2, 2). To (1.625, 1.625, 1.75) the steps are
    // 0.375 + 0.375 + 0.25 = 1, exactly onto the plane; to 1.55 on each axis they add up to 1.35,
    // beyond it. The outside distances are measured from the box: 4.5 - 3 = 1.5 and 1 + 0.5 = 1.5.
    const Case cases[] = {
        {"inside its cells", 3.4, 2.6, 3.45, true, 0, ""},
        {"past the next x", 4.5, 2, 3, false, 2, "Cable: L1, Electrode: 1, outside by 1.500 m"},
        {"onto the next x", 4.0, 2, 3, false, 2, "Cable: L1, Electrode: 1, outside by 1.000 m"},
        {"past the previous x", -0.5, 2, 3, false, 2, "Cable: L1, Electrode: 1, outside by 1.500 m"},
        {"past the next y", 2, 4.2, 3, false, 2, "Cable: L1, Electrode: 1, outside by 1.200 m"},
        {"above the foreground", 2, 2, 7.0, true, 0, ""},
        {"below the foreground", 2, 2, -1.0, true, 0, ""},
        {"onto the plane of a tetrahedron", 1.625, 1.625, 1.75, false, 3,
         "Cable: L1, Electrode: 1, moved by 0.586 m"},
        {"past the plane of a tetrahedron", 1.55, 1.55, 1.55, false, 3,
         "Cable: L1, Electrode: 1, moved by 0.779 m"},
        {"the same move where the cells split the other way", 2.625, 1.625, 1.75, true, 0, ""},
    };
    for (const Case &c : cases) {
        JobContext job;
        Mesh mesh;
        ASSERT_TRUE(buildGridNodesAndCells(job, mesh, axis, axis, axis, {}, {}));
        ElectrodeSet e;
        e.cableNames.append("L1");
        addElectrode(e, c.x, c.y, c.z);
        // Looked up before the adaptation, because the search assumes a lattice whose nodes have
        // not moved.
        const std::int64_t node = nearestElectrodeNodes(mesh, e, box).value()[0];
        ASSERT_GE(node, 0) << c.what;
        const std::vector<double> before{mesh.nodes(0, node), mesh.nodes(1, node), mesh.nodes(2, node)};
        testing::internal::CaptureStdout();
        ASSERT_TRUE(adaptGridToElectrodes(mesh, e, box));
        const std::vector<std::string> lines = linesWith(testing::internal::GetCapturedStdout(), "LOG: ");
        // Read before the renumbering below, which gives this column to a different node.
        const std::vector<double> after{mesh.nodes(0, node), mesh.nodes(1, node), mesh.nodes(2, node)};
        if (c.moves) {
            EXPECT_TRUE(lines.empty()) << c.what;
            EXPECT_EQ(after, (std::vector<double>{c.x, c.y, c.z})) << c.what;
        } else {
            EXPECT_EQ(lines.size(), c.lineCount) << c.what;
            EXPECT_EQ(lines.empty() ? "" : lines.back(), c.lastLine) << c.what;
            EXPECT_EQ(after, before) << c.what;
        }
        // Every cell keeps its volume in the split the solver takes.
        renumberTopFirst(mesh);
        // A result equal to the number of cells means that no cell without volume was found. It is
        // checked for refused moves as well as for accepted ones.
        EXPECT_EQ(firstCellWithoutVolume(mesh), mesh.cellCorners.columns()) << c.what;
    }
}

// Were the search held to the foreground in depth, these electrodes would get its bottom node at
// -3, which cannot reach -6.2 without passing the node at -4.
TEST(LatticeTest, BuriedElectrodesBelowTheForegroundTakeTheirOwnNodes) {
    // The foreground reaches 3 m deep; the z axis goes on to 8 m.
    JobContext job;
    Mesh mesh;
    const DoubleVector axis{0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, axis, axis, {-8, -6, -4, -3, -2, -1, 0}, {}, {}));
    // z indices 3 to 6 are the levels -3 to 0, so levels -8, -6 and -4 lie below the foreground.
    const ForegroundIndexBox box{1, 4, 1, 4, 3, 6};
    ElectrodeSet e;
    e.cableNames.append("L1");
    addElectrode(e, 2, 2, -6.2, false, 0, 0);
    addElectrode(e, 3, 2, -7.9, false, 0, 1); // these two share the node at 8 m
    addElectrode(e, 3, 2, -7.8, false, 0, 2);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(adaptGridToElectrodes(mesh, e, box));
    EXPECT_EQ(linesWith(testing::internal::GetCapturedStdout(), "LOG: "),
              (std::vector<std::string>{
                  "Warning: Electrodes are too close to adapt grid to electrodes or their "
                  "arrangement could cause numerical instability!",
                  "Following electrodes will be adapted to grid:",
                  "Cable: L1, Electrode: 2, moved by 0.100 m", "Cable: L1, Electrode: 3, moved by 0.200 m"}));
    // Level -6 is axis index 1 and so plane 2 of the bottom-up lattice. The shared node on plane 1
    // stays at -8.
    EXPECT_EQ(nodeZ(mesh, 3, 3, 2), -6.2);
    EXPECT_EQ(nodeZ(mesh, 4, 3, 1), -8);
    EXPECT_EQ(nodeZ(mesh, 4, 3, 4), -3) << "the foreground bottom stays";
}

// Renumbering has to carry coordinates, flags and model values to the mirrored plane and leave
// parity where it is.
TEST(LatticeTest, TopFirstNumberingPutsPlaneOneOnTopWithTheUpperFaceFirst) {
    JobContext job;
    Mesh mesh;
    const DoubleVector z{-6, -2, 0};
    ASSERT_TRUE(buildGridNodesAndCells(job, mesh, {0, 1, 2}, {0, 1}, z, {}, {}));
    // Marks bottom-up planes 2 and 3, an uneven choice, so a flag left behind on its old plane
    // would show.
    markForegroundNodes(mesh, {0, 1, 0, 1, 1, 2});
    // Gives each cell its own column as value, so a value tells where it came from. With 2 x 1 x 2
    // cells, the values 0, 1, 2, 3 have to become 2, 3, 0, 1.
    for (std::size_t c = 0; c < mesh.conductivity.count(); ++c)
        mesh.conductivity[c] = mesh.chargeability[c] = mesh.sensitivity[c] = static_cast<double>(c);
    // Copies taken before the call, since the renumbering works on the mesh in place.
    const ByteVector parity = mesh.nodeParity;
    const DoubleVector bottomCellValues = mesh.conductivity;

    renumberTopFirst(mesh);
    EXPECT_EQ(mesh.nodeParity, parity);
    for (std::size_t j = 1; j <= 2; ++j)
        for (std::size_t i = 1; i <= 3; ++i)
            for (std::size_t k = 1; k <= 3; ++k) {
                EXPECT_EQ(nodeZ(mesh, i, j, k), z[3 - k]);
                // With five node planes, k goes to 4 - k: the marked planes 2 and 3 become 2 and
                // 1.
                EXPECT_EQ(mesh.nodeInForeground[mesh.nodeColumn(i, j, k)], i <= 2 && k <= 2 ? 1 : 0);
            }
    EXPECT_EQ(nodeZ(mesh, 0, 0, 0), 0);
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                const std::size_t cell = mesh.cellColumn(i, j, k);
                for (unsigned c = 0; c < 8; ++c)
                    EXPECT_EQ(mesh.cellCorners(c, cell),
                              static_cast<std::int64_t>(mesh.cornerNodeColumn(i, j, k, c)));
                const std::size_t before = mesh.cellColumn(i, j, mesh.cz - 1 - k);
                EXPECT_EQ(mesh.conductivity[cell], bottomCellValues[before]);
                EXPECT_EQ(mesh.sensitivity[cell], bottomCellValues[before]);
                // Plane k + 1 carries the upper face in this numbering, so it has to lie higher
                // than plane k + 2; in the bottom-up lattice the opposite holds.
                EXPECT_GT(nodeZ(mesh, i + 1, j + 1, k + 1), nodeZ(mesh, i + 1, j + 1, k + 2));
            }
}

} // namespace
