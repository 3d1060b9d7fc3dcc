#include "mainapp/mesh/defaults.h"
#include "mainapp/mesh/meshfixture_test.h"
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
    setDefaultMeshSettings(f.project);
    EXPECT_TRUE(f.log.entries().empty());
    const std::vector<std::pair<int, const char *>> expected = {
        {kCellX, "1"},
        {kCellY, "1"},
        {kCellZ, "1"},
        {kXMin, "0"},
        {kXMax, "20"},
        {kYMin, "4"},
        {kYMax, "6"},
        {kZMin, "-3.35"},
        {kZMax, "0"},
        {kDepthOfInvestigation, "3.35"},
        {kFlatBottom, "1"},
        {kFlatGrid, " 1 "},
        {kPlotBounds, "0 20 4 6 -3.35 0"},
        {kPadsXMax, " 1 2 4 8 16 24 32 40 48 56 64  "}};
    for (const auto &[k, text] : expected)
        EXPECT_EQ(f.value(k), text) << "item " << k;
    EXPECT_EQ(f.project.meshX.ub(), 0); // the axes are left cleared

    f.project.nTopo = 4;
    setDefaultMeshSettings(f.project);
    EXPECT_EQ(f.value(kFlatGrid), "2");
}

TEST(DefaultMeshSettings, LineAlongYAndBoreholeBalanceTheCellSizes) {
    MeshForm y;
    y.setElectrodes({{1, 1, 3, 0, 0, 0, 2}, {1, 2, 3, 1, 0, 0, 2}, {1, 3, 3, 2, 0, 0, 2}});
    setDefaultMeshSettings(y.project);
    EXPECT_EQ(y.value(kCellX), "0.5");
    EXPECT_EQ(y.value(kCellY), "0.5");
    EXPECT_EQ(y.value(kCellZ), "0.5");
    EXPECT_EQ(y.value(kXMin), "2.5");

    MeshForm b;
    b.setElectrodes(
        {{1, 1, 0, 0, 0, 0, 1}, {1, 2, 0, 0, -1, 0, 1}, {1, 3, 0, 0, -2, 0, 1}, {1, 4, 0, 0, -3, 0, 1}});
    setDefaultMeshSettings(b.project);
    EXPECT_EQ(b.value(kCellX), "0.5");
    EXPECT_EQ(b.value(kCellY), "0.5");
    EXPECT_EQ(b.value(kCellZ), "0.5");
    EXPECT_EQ(b.value(kZMin), "-3"); // all borehole: the bottom stays at the deepest electrode
    EXPECT_EQ(b.value(kDepthOfInvestigation), "0.236");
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
    setDefaultMeshSettings(f.project);
    EXPECT_EQ(f.value(kCellX), "0.5");
}

TEST(DefaultMeshSettings, FarRemoteElectrodeExtendsThePads) {
    MeshForm f;
    auto rows = lineAlongX(11, 2);
    // The right pads end at 84 with a last spacing of 8: 100 m beyond needs 100 / 8 + 3 = 15.5, so 16 pads.
    rows.push_back({2, 1, 184, 5, 0, 0, -2});
    rows.push_back({3, 1, 10, 5, 0, 0, -2}); // inside the mesh: nothing
    f.setElectrodes(rows);
    setDefaultMeshSettings(f.project);
    ASSERT_TRUE(f.log.entries().empty()) << f.log.texts()[0];
    const Array1<double> right = numbersOfText(f.project, f.value(kPadsXMax));
    ASSERT_EQ(right.ub(), 11 + 16);
    EXPECT_EQ(right(12), 72);
    EXPECT_EQ(right(27), 64 + 8 * 16);
    EXPECT_EQ(f.value(kPadsXMin), " 1 2 4 8 16 24 32 40 48 56 64   ");
    EXPECT_EQ(f.value(kPadsYMax), " 1 2 4 8 16 24 32 40 48 56 64  ");
    EXPECT_EQ(f.value(kZMin), "-3.35"); // with a remote electrode: not below zmax - depth
    EXPECT_EQ(f.project.meshX.ub(), 0);
}

// A pole-dipole line: 84 electrodes 0.3048 m apart and the remote pole, numbered after them on the same
// cable, 304.8 m off the line. The step to the pole sets no cell size.
TEST(DefaultMeshSettings, RemoteElectrodesSetNoCellSize) {
    MeshForm f;
    auto rows = lineAlongX(84, 0.3048);
    rows.push_back({1, 85, 0, 5 + 304.8, 0, 0, -2});
    f.setElectrodes(rows);
    setDefaultMeshSettings(f.project);
    EXPECT_TRUE(f.log.entries().empty()) << f.log.texts()[0];
    EXPECT_EQ(f.value(kCellX), "0.152");
    EXPECT_EQ(f.value(kCellY), "0.152");
    EXPECT_EQ(f.value(kCellZ), "0.152");
    EXPECT_EQ(f.value(kYMin), "4.848");
    EXPECT_EQ(f.value(kYMax), "5.152");

    // Every electrode remote (two-electrode cables without a type column): their steps still count.
    MeshForm remote;
    remote.setElectrodes({{1, 1, 0, 0, 0, 0, -2}, {1, 2, 4, 0, 0, 0, -2}});
    setDefaultMeshSettings(remote.project);
    EXPECT_TRUE(remote.log.entries().empty());
    EXPECT_EQ(remote.value(kCellX), "2");
}

// An electrode of a type the reader warned about (0) is no remote pole: it is one of the layout's
// electrodes, inside the foreground like the others, and gets no pads of its own.
TEST(DefaultMeshSettings, AnElectrodeOfAnInvalidTypeIsOneOfTheLayouts) {
    MeshForm f;
    auto rows = lineAlongX(11, 2);
    rows.push_back({1, 12, 22, 5, 0, 0, 0});
    f.setElectrodes(rows);
    setDefaultMeshSettings(f.project);
    EXPECT_EQ(f.value(kXMin), "0");
    EXPECT_EQ(f.value(kXMax), "22");
    EXPECT_EQ(f.value(kPadsXMax), " 1 2 4 8 16 24 32 40 48 56 64  ");
}

TEST(DefaultMeshSettings, ACellWiderThanTheElectrodesSpreadIsNamed) {
    MeshForm f;
    // Two lines 1 m apart with electrodes 100 m apart: cells of 50 m, and no cell between the lines.
    f.setElectrodes(
        {{1, 1, 0, 0, 0, 0, 2}, {1, 2, 100, 0, 0, 0, 2}, {2, 1, 0, 1, 0, 0, 2}, {2, 2, 100, 1, 0, 0, 2}});
    setDefaultMeshSettings(f.project);
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_TRUE(f.log.entries()[0].warning());
    EXPECT_EQ(f.log.entries()[0].source, "Default mesh settings");
    EXPECT_EQ(
        f.log.entries()[0].description,
        "No foreground cell lies between the electrodes along Y (spread 1 m, cell 50 m): set a smaller Y "
        "cell size.");
    EXPECT_EQ(f.value(kCellY), "50");
}

TEST(DefaultMeshSettings, NoCableOfTwoElectrodesIsReported) {
    MeshForm f;
    f.setElectrodes({{1, 1, 0, 0, 0, 0, 2}, {2, 1, 5, 0, 0, 0, 2}});
    setDefaultMeshSettings(f.project);
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_EQ(f.log.entries()[0].source, "Default mesh settings");
    EXPECT_EQ(f.value(kCellX), " 0.5 ");
    MeshForm none;
    setDefaultMeshSettings(none.project);
    EXPECT_EQ(none.log.entries().size(), 1u);
}

} // namespace
