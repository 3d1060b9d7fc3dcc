/*
 * The tests build meshes of known size, write them with writeModelViewerFile into a fresh scratch
 * folder and judge the result from two sides: the raw bytes at fixed offsets, and the grid and
 * electrodes that the viewer's reader gets back. The fixture must set the plot bounds and
 * backgrounds, build the axes, then the nodes, then fill the blocks before a file can be written.
 * The last test covers the results other than Written.
 */
#include "engine/testsupport/scratchfolder.h"
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshfixture_test.h"
#include "mainapp/mesh/modelfill.h"
#include "mainapp/mesh/nodemesh.h"
#include "mainapp/mesh/viewerfile.h"
#include "viewer/datafile/vwerreader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace meshitem;

// Binary mode keeps the length equal to the size on disk, which the size checks rely on. A file
// that cannot be opened gives an empty string.
std::string bytesOf(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Copying the bytes avoids an unaligned read. The offset counts from 0 and is not checked, so
// offset + 4 must lie within the string.
std::int32_t i32At(const std::string &b, std::size_t offset) {
    std::int32_t v = 0;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// A mesh of one unit cell (8 nodes) with a resistivity and an IP model.
struct OneCell : MeshForm {
    // An xMax of "2" gives two cells along x instead of one.
    explicit OneCell(bool ip = true, const char *xMax = "1") {
        unitCells(xMax, "1", "-1");
        set(kPlotBounds, "0 1 0 1 -1 0");
        set(kBackgroundRes, "50");
        set(kBackgroundIp, "20");
        project.modelIp = ip;
        // The ASSERT macros return from the enclosing function, which a constructor does not
        // allow, so a failed build throws.
        if (buildMeshAxes(project) != AxesResult::Built || buildNodeMesh(project) != NodeMeshResult::Built)
            throw std::logic_error("mesh not built");
        fillResistivityAndIpBlocks(project);
        setElectrodes({{1, 1, 0, 0, 0, 0, 2}, {2, 7, 1, 1, -0.5, 0, 1}});
    }
};

TEST(ViewerDataFile, OneCellFileHasTheSectionSizesAndReadsInTheViewer) {
    const auto dir = freshTestFolder("mesh-vwer");
    OneCell f;
    const std::string path = (dir / "one.vwer").string();
    ASSERT_EQ(writeModelViewerFile(f.project, path), VwerResult::Written);
    const std::string b = bytesOf(path);
    // The placeholder numbers of the padded numbering hold (0, 0, 0), inside these bounds: they are no nodes
    // and stay out of the file.
    ASSERT_EQ(b.size(), 864u);
    // The length 6 is needed: without it the string would end at the first zero byte.
    EXPECT_EQ(b.substr(0, 6), std::string("E\0R\0T\0", 6));
    EXPECT_EQ(b.substr(200, 6), std::string("V\0W\0R\0", 6));
    EXPECT_EQ(i32At(b, 116), 201);
    EXPECT_EQ(i32At(b, 120), 464);
    // Pairs of start and length for five sections. Starts count from 1 relative to byte 200, so
    // 201 is file offset 400, and each start is the previous one plus its length: 201 + 232 = 433.
    // The lengths add up to the 464 read above, and 400 + 464 = 864.
    const std::int32_t directory[10] = {201, 232, 433, 40, 473, 84, 557, 72, 629, 36};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i32At(b, static_cast<std::size_t>(300 + 4 * i)), directory[i]) << i;

    ViewerGridData grid;
    std::string error;
    ASSERT_TRUE(readViewerGrid(path, grid, &error)) << error;
    EXPECT_EQ(grid.pointCount(), 8u);
    EXPECT_EQ(grid.cellCount(), 1u);
    EXPECT_EQ(grid.arrayNames, (std::vector<std::string>{"Resistivity", "Conductivity", "Chargeability"}));
    EXPECT_FLOAT_EQ(grid.arrays[0][0], 50);
    // Conductivity is the reciprocal of the background: 1 / 50 = 0.02.
    EXPECT_FLOAT_EQ(grid.arrays[1][0], 0.02f);
    EXPECT_FLOAT_EQ(grid.arrays[2][0], 20);
    std::vector<ViewerElectrode> electrodes;
    ASSERT_TRUE(readViewerElectrodes(path, electrodes, &error)) << error;
    ASSERT_EQ(electrodes.size(), 2u);
    EXPECT_EQ(electrodes[1].cable, 2);
    EXPECT_EQ(electrodes[1].number, 7);
    EXPECT_FLOAT_EQ(electrodes[1].z, -0.5f);
}

TEST(ViewerDataFile, WithoutIPTwoFieldsAndBoundsWidenedByHalfACell) {
    const auto dir = freshTestFolder("mesh-vwer");
    OneCell f(false, "2"); // two cells: IP without a model has fewer entries than the elements
    // A node exactly half a cell outside the bounds is in; an electrode above the top too, one a hair
    // outside in x is not.
    f.set(kPlotBounds, "0.5 1 0.5 1 -0.5 -0.5");
    f.setElectrodes({{1, 1, 0, 0.5, 90, 0, 2}, {1, 2, -0.0000001, 0.5, 0, 0, 2}});
    // Half a cell is 0.5, so x reaches from 0 to 1.5: the nodes at 0 and 1 are in, those at 2 are
    // out, which leaves one whole element.
    const VwerSelection s = selectForViewer(f.project);
    EXPECT_EQ(s.nodes.size(), 8u);
    EXPECT_EQ(s.elements.size(), 1u);
    EXPECT_EQ(s.electrodes, (std::vector<std::int32_t>{1}));
    const std::string path = (dir / "two.vwer").string();
    ASSERT_EQ(writeModelViewerFile(f.project, path), VwerResult::Written);
    ViewerGridData grid;
    ASSERT_TRUE(readViewerGrid(path, grid));
    EXPECT_EQ(grid.arrayNames, (std::vector<std::string>{"Resistivity", "Conductivity"}));
    // Against the 864 bytes of the first test, the missing IP field saves 25 bytes (84 to 59), and
    // the missing second electrode saves 32 and 14 (72 to 40, 36 to 22).
    EXPECT_EQ(bytesOf(path).size(), 400u + 232 + 40 + (43 + 16) + 40 + 22);
}

TEST(ViewerDataFile, SelectionByGridIndexTakesTheDepthBelowTheTop) {
    const auto dir = freshTestFolder("mesh-vwer");
    MeshForm f;
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    ASSERT_EQ(buildNodeMesh(f.project), NodeMeshResult::Built);
    fillResistivityAndIpBlocks(f.project);
    f.set(kFlatBottom, "2");
    // Five numbers instead of six: the last is a depth, not a pair of z bounds.
    f.set(kPlotBounds, "0 10 0 10 5");
    const std::string path = (dir / "grid.vwer").string();
    ASSERT_EQ(writeModelViewerFile(f.project, path), VwerResult::Written);
    ViewerGridData grid;
    std::string error;
    ASSERT_TRUE(readViewerGrid(path, grid, &error)) << error;
    // One more node than cells in each direction: 20 x 20 x 10 cells need 21 x 21 x 11 nodes.
    EXPECT_EQ(grid.pointCount(), 21u * 21u * 11u);
    EXPECT_EQ(grid.cellCount(), 20u * 20u * 10u);
    EXPECT_FLOAT_EQ(grid.arrays[0][0], 100);
}

TEST(ViewerDataFile, FailuresWriteTheHeaderOnly) {
    const auto dir = freshTestFolder("mesh-vwer");
    OneCell f;
    // The folder "missing" is never created, so the file cannot be opened.
    EXPECT_EQ(writeModelViewerFile(f.project, (dir / "missing" / "x.vwer").string()),
              VwerResult::HeaderFailed);

    f.set(kPlotBounds, "50 60 50 60 -1 0"); // nothing of the mesh lies there
    const std::string empty = (dir / "empty.vwer").string();
    EXPECT_EQ(writeModelViewerFile(f.project, empty), VwerResult::ModelFailed);
    EXPECT_EQ(bytesOf(empty).size(), 32u);

    // The bounds fit the mesh again, so the zero conductivity is the only cause left for the
    // failure below.
    f.set(kPlotBounds, "0 1 0 1 -1 0");
    f.project.elemConductivity(1) = 0;
    const std::string zero = (dir / "zero.vwer").string();
    EXPECT_EQ(writeModelViewerFile(f.project, zero), VwerResult::ModelFailed);
    EXPECT_EQ(bytesOf(zero).size(), 32u);
    ViewerGridData grid;
    EXPECT_FALSE(readViewerGrid(zero, grid));
}

} // namespace
