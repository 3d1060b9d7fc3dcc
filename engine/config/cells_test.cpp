#include "engine/config/cells.h"
#include "engine/testsupport/latticecells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A top-first lattice of nx x ny x nz positions: inner position (i, j, k) sits at x = i - 1,
// y = j - 1, z = 1 - k; ghost positions carry the meaningless coordinate 999. Cell c has the
// conductivity 1 / (c + 1) and the chargeability (c + 1) / 1000.
Mesh makeMesh(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz) {
    Mesh mesh;
    EXPECT_TRUE(mesh.allocate(nx, ny, nz, nx - 3, ny - 3, nz - 3));
    for (std::size_t k = 0; k < nz; ++k)
        for (std::size_t j = 0; j < ny; ++j)
            for (std::size_t i = 0; i < nx; ++i) {
                std::size_t p = mesh.nodeColumn(i, j, k);
                bool ghost = i == 0 || i + 1 == nx || j == 0 || j + 1 == ny || k == 0 || k + 1 == nz;
                mesh.nodes(0, p) = ghost ? 999.0 : double(i) - 1;
                mesh.nodes(1, p) = ghost ? 999.0 : double(j) - 1;
                mesh.nodes(2, p) = ghost ? 999.0 : 1.0 - double(k);
            }
    numberLatticeCells(mesh);
    for (std::size_t c = 0; c < mesh.conductivity.count(); ++c) {
        mesh.conductivity[c] = 1.0 / double(c + 1);
        mesh.chargeability[c] = double(c + 1) / 1000.0;
    }
    return mesh;
}

std::vector<std::int64_t> cornersOf(const ModelCellSelection &s, std::size_t cell) {
    std::vector<std::int64_t> out;
    for (const IndexVector &corner : s.cellNodes)
        out.push_back(corner[cell]);
    return out;
}

class ModelCellsTest : public ::testing::Test {
protected:
    // The writer's flags: whole mesh, no ghosts, no bounds.
    bool extractWhole(const Mesh &mesh, ModelCellSelection &s) {
        return extractModelCells(job_, mesh, false, true, nullptr, false, s);
    }
    bool extractBounded(const Mesh &mesh, ModelCellSelection &s) {
        return extractModelCells(job_, mesh, false, true, &bounds_, false, s);
    }

    JobContext job_;
    DoubleVector bounds_; // the plot bounds of extractBounded
};

TEST_F(ModelCellsTest, WholeMeshRenumbersModelNodesAndKeepsEveryCell) {
    Mesh mesh = makeMesh(5, 4, 6); // 3 x 2 x 4 model nodes, 2 x 1 x 3 cells
    mesh.sensitivity.clear();
    ModelCellSelection s;
    s.cellSensitivity = {7.0}; // replaced by an empty array: the mesh has no sensitivity
    ASSERT_TRUE(extractWhole(mesh, s));

    ASSERT_EQ(s.nodeX.count(), 24u);
    for (std::int64_t type : s.nodeType)
        EXPECT_EQ(type, ForegroundModelNode);
    // x fastest, then y, then z (downward).
    EXPECT_EQ(std::vector<double>(s.nodeX.begin(), s.nodeX.begin() + 4), (std::vector<double>{0, 1, 2, 0}));
    EXPECT_EQ(s.nodeY[3], 1.0);
    EXPECT_EQ(s.nodeZ[5], 0.0);
    EXPECT_EQ(s.nodeZ[6], -1.0);
    EXPECT_EQ(s.nodeZ[23], -3.0);

    ASSERT_EQ(s.cellNodes[0].count(), 6u);
    EXPECT_EQ(cornersOf(s, 0), (std::vector<std::int64_t>{0, 1, 3, 4, 6, 7, 9, 10}));
    EXPECT_EQ(cornersOf(s, 5), (std::vector<std::int64_t>{13, 14, 16, 17, 19, 20, 22, 23}));
    EXPECT_EQ(s.cellConductivity.items(), mesh.conductivity.items());
    EXPECT_EQ(s.cellChargeability.items(), mesh.chargeability.items());
    EXPECT_TRUE(s.cellSensitivity.isEmpty());
    EXPECT_TRUE(s.cellEntities.isEmpty());
    EXPECT_FALSE(job_.isCancelled());
}

TEST_F(ModelCellsTest, GhostPositionsSurviveOnlyWhenKeptAndNotDropped) {
    const Mesh mesh = makeMesh(5, 4, 4); // 80 positions, 12 model nodes
    struct Case {
        bool dropGhostNodes, keepGhostNodes;
        std::size_t nodes;
    };
    for (const Case &c :
         {Case{true, true, 12}, Case{true, false, 12}, Case{false, false, 12}, Case{false, true, 80}}) {
        ModelCellSelection s;
        ASSERT_TRUE(extractModelCells(job_, mesh, false, c.dropGhostNodes, nullptr, c.keepGhostNodes, s));
        ASSERT_EQ(s.nodeX.count(), c.nodes) << c.dropGhostNodes << c.keepGhostNodes;
        EXPECT_EQ(s.cellConductivity.count(), 2u);
        if (c.nodes != 80)
            continue;
        // Every position in order; ghosts at the origin with their own type.
        EXPECT_EQ(s.nodeType[0], GhostModelNode);
        EXPECT_EQ(s.nodeX[0], 0.0);
        EXPECT_EQ(s.nodeZ[0], 0.0);
        std::size_t inner = mesh.nodeColumn(1, 1, 1);
        EXPECT_EQ(s.nodeType[inner], ForegroundModelNode);
        EXPECT_EQ(s.nodeZ[inner], 0.0);
        EXPECT_EQ(s.nodeX[mesh.nodeColumn(2, 1, 1)], 1.0);
        EXPECT_EQ(cornersOf(s, 0)[0], static_cast<std::int64_t>(inner));
    }
}

TEST_F(ModelCellsTest, ForegroundOnlyDropsOuterNodesTheirCellsAndGhostsOfEmptyPlanes) {
    Mesh mesh = makeMesh(5, 4, 4); // model nodes i = 1..3, cells (0,0,0) and (1,0,0)
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t j = 0; j < 4; ++j)
            mesh.nodeInForeground[mesh.nodeColumn(3, j, k)] = 0; // the whole plane i = 3

    ModelCellSelection s;
    ASSERT_TRUE(extractModelCells(job_, mesh, true, true, nullptr, false, s));
    EXPECT_EQ(s.nodeX.count(), 8u);
    for (std::int64_t type : s.nodeType)
        EXPECT_EQ(type, ForegroundModelNode);
    ASSERT_EQ(s.cellConductivity.count(), 1u);
    EXPECT_EQ(s.cellConductivity[0], 1.0);

    // Keeping ghosts: those of the plane i = 3, which holds no foreground node, go too.
    ModelCellSelection g;
    ASSERT_TRUE(extractModelCells(job_, mesh, true, false, nullptr, true, g));
    std::size_t ghosts = 0;
    for (std::int64_t type : g.nodeType) {
        EXPECT_NE(type, OuterModelNode);
        ghosts += type == GhostModelNode;
    }
    EXPECT_EQ(ghosts, 68u - 12u); // every ghost position except the 12 of plane i = 3
    EXPECT_EQ(g.nodeX.count(), 8u + 56u);
    EXPECT_EQ(g.cellConductivity.count(), 1u);
}

TEST_F(ModelCellsTest, SixPlotBoundsKeepTheClosedBoxAndDropCellsThatLoseACorner) {
    for (double x : {10.0, 10.001}) {
        Mesh mesh = makeMesh(5, 4, 4);
        ASSERT_TRUE(mesh.entityValues.allocate(2, 2));
        mesh.entityValues(0, 0) = 1.5;
        mesh.entityValues(1, 0) = 2.5;
        mesh.entityValues(0, 1) = 3.5;
        mesh.entityValues(1, 1) = 4.5;
        mesh.nodes(0, mesh.nodeColumn(3, 1, 1)) = x;
        bounds_ = {0, 10, 0, 1, -1, 0};
        ModelCellSelection s;
        ASSERT_TRUE(extractBounded(mesh, s));
        const bool inside = x == 10.0;
        EXPECT_EQ(s.nodeX.count(), inside ? 12u : 11u) << x;
        ASSERT_EQ(s.cellConductivity.count(), inside ? 2u : 1u) << x;
        ASSERT_EQ(s.cellEntities.rows(), 2u);
        ASSERT_EQ(s.cellEntities.columns(), s.cellConductivity.count());
        EXPECT_EQ(s.cellEntities(0, 0), 1.5);
        EXPECT_EQ(s.cellEntities(1, 0), 2.5);
        if (inside) {
            EXPECT_EQ(s.cellEntities(1, 1), 4.5);
        }
    }
}

TEST_F(ModelCellsTest, FivePlotBoundsKeepTheBandFromTheSurfaceDownToTheDepth) {
    // 2 x 2 model columns of 6 layers, z = 0, -1, ..., -5 from the top.
    Mesh mesh = makeMesh(4, 4, 8);
    bounds_ = {0, 1, 0, 1, 2.5};
    ModelCellSelection s;
    ASSERT_TRUE(extractBounded(mesh, s));
    // Top layer k = 1 (z = 0); -2.5 lies as near to k = 3 as to k = 4, the first wins: layers 1..3.
    EXPECT_EQ(s.nodeX.count(), 12u);
    EXPECT_EQ(s.nodeZ[11], -2.0);
    EXPECT_EQ(s.cellConductivity.count(), 2u);

    // Columns without foreground nodes take no part; a mean layer index of 2.5 rounds to 3.
    for (std::size_t k = 0; k < 8; ++k) {
        mesh.nodeInForeground[mesh.nodeColumn(2, 1, k)] = 0;
        mesh.nodeInForeground[mesh.nodeColumn(2, 2, k)] = 0;
    }
    mesh.nodeInForeground[mesh.nodeColumn(1, 1, 1)] = 0; // column (1, 1): top k = 2 (z = -1)
    mesh.nodeInForeground[mesh.nodeColumn(1, 2, 1)] = 0; // column (1, 2): top k = 3 (z = -2)
    mesh.nodeInForeground[mesh.nodeColumn(1, 2, 2)] = 0;
    bounds_ = {0, 1, 0, 1, 1};
    // Tops 2 and 3 give 3; the layers one metre below them (3 and 4) give 3.5, rounded to 4.
    ModelCellSelection b;
    ASSERT_TRUE(extractBounded(mesh, b));
    ASSERT_EQ(b.nodeX.count(), 8u);
    EXPECT_EQ(b.nodeZ[0], -2.0);
    EXPECT_EQ(b.nodeZ[7], -3.0);

    // Without any foreground node nothing is cut.
    mesh.nodeInForeground.fill(0);
    ModelCellSelection all;
    ASSERT_TRUE(extractBounded(mesh, all));
    EXPECT_EQ(all.nodeX.count(), 24u);
}

TEST_F(ModelCellsTest, OtherPlotBoundCountsCutNothing) {
    const Mesh mesh = makeMesh(5, 4, 4);
    for (const DoubleVector &bounds :
         {DoubleVector{0, 0, 0, 0}, DoubleVector{0, 0, 0, 0, 0, 0, 0}, DoubleVector{}}) {
        bounds_ = bounds;
        ModelCellSelection s;
        ASSERT_TRUE(extractBounded(mesh, s));
        EXPECT_EQ(s.nodeX.count(), 12u);
        EXPECT_EQ(s.cellConductivity.count(), 2u);
    }
}

TEST_F(ModelCellsTest, EmptyMeshLeavesTheSelectionAsItWas) {
    Mesh mesh;
    ModelCellSelection s;
    s.nodeX = {4.0};
    s.cellConductivity = {2.0};
    ASSERT_TRUE(extractWhole(mesh, s));
    EXPECT_EQ(s.nodeX.items(), std::vector<double>{4.0});
    EXPECT_EQ(s.cellConductivity.items(), std::vector<double>{2.0});
}

TEST_F(ModelCellsTest, InconsistentMeshArraysAreReadSafely) {
    Mesh mesh = makeMesh(5, 4, 4);
    mesh.cellCorners(7, 1) = 1000; // a corner outside the lattice: the cell is not output
    mesh.conductivity = {0.5};     // shorter than the grid: missing values read -1
    mesh.nodeInForeground.clear(); // missing flags read as foreground
    ModelCellSelection s;
    ASSERT_TRUE(extractModelCells(job_, mesh, true, true, nullptr, false, s));
    EXPECT_EQ(s.nodeX.count(), 12u);
    EXPECT_EQ(s.cellConductivity.items(), std::vector<double>{0.5});

    mesh.cellCorners(7, 1) = mesh.cellCorners(7, 0);
    ASSERT_TRUE(extractWhole(mesh, s));
    EXPECT_EQ(s.cellConductivity.items(), (std::vector<double>{0.5, -1.0}));
}

} // namespace
