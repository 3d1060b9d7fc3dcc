#include "mainapp/mesh/defaults.h"
#include "mainapp/mesh/meshfixture.h"
#include "mainapp/project/vectors.h"

#include <gtest/gtest.h>

namespace {

using namespace meshitem;

std::vector<TestElectrode> lineAlongX(int count, double spacing, int type = 2) {
    std::vector<TestElectrode> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({1, i + 1, i * spacing, 5, 0, 0, type});
    return rows;
}

TEST(DefaultMeshSettings, MiddleSpacingPosition) {
    const std::vector<std::pair<int, int>> cases = {{1, 0}, {2, 2}, {3, 2}, {5, 2},
                                                    {6, 4}, {7, 4}, {9, 4}, {10, 6}};
    for (const auto &[u, p] : cases)
        EXPECT_EQ(middleSpacingPosition(u), p) << u;
}

TEST(DefaultMeshSettings, SurfaceLineAlongX) {
    MeshForm f;
    f.setElectrodes(lineAlongX(11, 2));
    subDefaultMeshSettings(f.project);
    EXPECT_TRUE(f.log.entries().empty());
    const std::vector<std::pair<int, const char *>> expected = {
        {CellX, "1"},
        {CellY, "1"},
        {CellZ, "1"},
        {XMin, "0"},
        {XMax, "20"},
        {YMin, "4"},
        {YMax, "6"},
        {ZMin, "-3.35"},
        {ZMax, "0"},
        {DepthOfInvestigation, "3.35"},
        {FlatBottom, "1"},
        {FlatGrid, " 1 "},
        {PlotBounds, "0 20 4 6 -3.35 0"},
        {PadsXMax, " 1 2 4 8 16 24 32 40 48 56 64  "}};
    for (const auto &[k, text] : expected)
        EXPECT_EQ(f.value(k), text) << "item " << k;
    EXPECT_EQ(f.project.MeshX.ub(), 0); // the axes are left cleared

    f.project.nTopo = 4;
    subDefaultMeshSettings(f.project);
    EXPECT_EQ(f.value(FlatGrid), "2");
}

TEST(DefaultMeshSettings, LineAlongYAndBoreholeBalanceTheCellSizes) {
    MeshForm y;
    y.setElectrodes({{1, 1, 3, 0, 0, 0, 2}, {1, 2, 3, 1, 0, 0, 2}, {1, 3, 3, 2, 0, 0, 2}});
    subDefaultMeshSettings(y.project);
    EXPECT_EQ(y.value(CellX), "0.5");
    EXPECT_EQ(y.value(CellY), "0.5");
    EXPECT_EQ(y.value(CellZ), "0.5");
    EXPECT_EQ(y.value(XMin), "2.5");

    MeshForm b;
    b.setElectrodes(
        {{1, 1, 0, 0, 0, 0, 1}, {1, 2, 0, 0, -1, 0, 1}, {1, 3, 0, 0, -2, 0, 1}, {1, 4, 0, 0, -3, 0, 1}});
    subDefaultMeshSettings(b.project);
    EXPECT_EQ(b.value(CellX), "0.5");
    EXPECT_EQ(b.value(CellY), "0.5");
    EXPECT_EQ(b.value(CellZ), "0.5");
    EXPECT_EQ(b.value(ZMin), "-3"); // all borehole: the bottom stays at the deepest electrode
    EXPECT_EQ(b.value(DepthOfInvestigation), "0.236");
}

TEST(DefaultMeshSettings, MiddleSpacingOfZeroFallsBackToTheSmallestNonZero) {
    MeshForm f;
    // Spacings in x: 0, 0, 0, 3, 1 (sorted 0 0 0 1 3, u = 5, position 2 is 0): cx is half of 1.
    f.setElectrodes({{1, 1, 0, 0, 0, 0, 2},
                     {1, 2, 0, 1, 0, 0, 2},
                     {1, 3, 0, 2, 0, 0, 2},
                     {1, 4, 0, 3, 0, 0, 2},
                     {1, 5, 3, 3, 0, 0, 2},
                     {1, 6, 4, 3, 0, 0, 2}});
    subDefaultMeshSettings(f.project);
    EXPECT_EQ(f.value(CellX), "0.5");
}

TEST(DefaultMeshSettings, FarRemoteElectrodeExtendsThePads) {
    MeshForm f;
    auto rows = lineAlongX(11, 2);
    // The right pads end at 84 with a last spacing of 8: 100 m beyond needs 100 / 8 + 3 = 15.5, so 16 pads.
    rows.push_back({2, 1, 184, 5, 0, 0, -2});
    rows.push_back({3, 1, 10, 5, 0, 0, -2}); // inside the mesh: nothing
    f.setElectrodes(rows);
    subDefaultMeshSettings(f.project);
    ASSERT_TRUE(f.log.entries().empty()) << f.log.texts()[0];
    const Array1<double> right = dDataFill(f.project, f.value(PadsXMax));
    ASSERT_EQ(right.ub(), 11 + 16);
    EXPECT_EQ(right(12), 72);
    EXPECT_EQ(right(27), 64 + 8 * 16);
    EXPECT_EQ(f.value(PadsXMin), " 1 2 4 8 16 24 32 40 48 56 64   ");
    EXPECT_EQ(f.value(PadsYMax), " 1 2 4 8 16 24 32 40 48 56 64  ");
    EXPECT_EQ(f.value(ZMin), "-3.35"); // with a remote electrode: not below zmax - depth
    EXPECT_EQ(f.project.MeshX.ub(), 0);
}

TEST(DefaultMeshSettings, NoCableOfTwoElectrodesIsReported) {
    MeshForm f;
    f.setElectrodes({{1, 1, 0, 0, 0, 0, 2}, {2, 1, 5, 0, 0, 0, 2}});
    subDefaultMeshSettings(f.project);
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_EQ(f.log.entries()[0].source, "Default mesh settings");
    EXPECT_EQ(f.value(CellX), " 0.5 ");
    MeshForm none;
    subDefaultMeshSettings(none.project);
    EXPECT_EQ(none.log.entries().size(), 1u);
}

} // namespace
