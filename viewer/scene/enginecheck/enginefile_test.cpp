// Files written by the engine's own viewer data file writer open in the viewer: nodes, proper
// hexahedra, the four arrays by name, the electrodes, and a combination of two such files whose
// names keep the engine's stored zero byte.
#include <gtest/gtest.h>

#include <filesystem>

#include <vtkCell.h>
#include <vtkCellData.h>
#include <vtkPoints.h>
#include <vtkUnstructuredGrid.h>

#include "engine/core/jobs.h"
#include "engine/mesh/commands/meshtext.h"
#include "engine/testsupport/smallmesh.h"
#include "viewer/datafile/bytefile.h"
#include "viewer/datafile/fileoperation.h"
#include "viewer/datafile/vwerreader.h"
#include "viewer/scene/document.h"

namespace fs = std::filesystem;

namespace {

class EngineFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quarvo-viewer-engine-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The small two-cell mesh with the given conductivities and two electrodes 10 apart.
    std::string engineFile(const std::string &name, double c0, double c1) {
        Mesh mesh;
        EXPECT_TRUE(buildSmallMesh(mesh));
        mesh.conductivity = {c0, c1};
        ElectrodeSet electrodes;
        electrodes.cableNames.append("L1");
        const std::uint8_t yes = 1, no = 0;
        for (double x : {0.0, 10.0})
            electrodes.addElectrode(x, 20, 5, 5, yes, yes, no, no, std::int64_t{0}, std::int64_t{0}, no, yes);
        JobContext job;
        Dataset dataset;
        const fs::path file = dir_ / name;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(saveMesh(job, FilePath(WString(file.string())), mesh, electrodes, dataset, false, 0,
                             WStringList::single("BIN")));
        testing::internal::GetCapturedStdout();
        return file.string();
    }

    fs::path dir_;
};

TEST_F(EngineFileTest, AnEngineFileOpensWithProperHexahedra) {
    ViewerDocument doc;
    const std::string file = engineFile("a.vwer", 0.01, 0.02);
    ASSERT_TRUE(doc.loadData(file));
    ASSERT_TRUE(doc.loadElectrodes(file));
    vtkUnstructuredGrid *grid = doc.getGrid();
    ASSERT_EQ(grid->GetNumberOfCells(), 2);
    EXPECT_EQ(grid->GetNumberOfPoints(), 12);
    vtkCellData *cells = grid->GetCellData();
    ASSERT_EQ(cells->GetNumberOfArrays(), 4);
    const char *names[4] = {"Resistivity", "Conductivity", "Chargeability", "Sensitivity"};
    for (int a = 0; a < 4; ++a)
        EXPECT_STREQ(cells->GetArrayName(a), names[a]);
    EXPECT_EQ(doc.getRange(), (std::pair<float, float>{50, 100}));
    EXPECT_EQ(doc.electrodes().entries().size(), 2u);

    // Each face of a VTK hexahedron runs round its edges: consecutive corners differ in one axis.
    for (vtkIdType c = 0; c < 2; ++c) {
        vtkCell *cell = grid->GetCell(c);
        for (int face = 0; face < 2; ++face)
            for (int k = 0; k < 4; ++k) {
                double p[3], q[3];
                cell->GetPoints()->GetPoint(4 * face + k, p);
                cell->GetPoints()->GetPoint(4 * face + (k + 1) % 4, q);
                EXPECT_EQ((p[0] != q[0]) + (p[1] != q[1]) + (p[2] != q[2]), 1) << c << face << k;
            }
    }
}

TEST_F(EngineFileTest, CombiningEngineFilesKeepsTheStoredZeroInTheNames) {
    const std::string a = engineFile("a.vwer", 0.01, 0.02), b = engineFile("b.vwer", 0.02, 0.02);
    const std::string out = (dir_ / "out.vwer").string();
    ASSERT_TRUE(runFileOperation(a, b, out, FileOperation::RelativeDifference));
    ViewerGridData data;
    ASSERT_TRUE(readViewerGrid(out, data));
    EXPECT_EQ(data.arrays[0], (std::vector<float>{-50, 0}));
    EXPECT_EQ(data.arrayNames[1], "File1_Resistivity");

    // "Resistivity" stored with its zero byte: 12 bytes, so the new name counts 18.
    ByteFile file(out);
    std::int32_t entry = 0, count = 0;
    ASSERT_TRUE(file.seek(316) && file.i32(entry));
    ASSERT_TRUE(file.seek(200 + static_cast<std::uint64_t>(entry) - 1 + 12 + 4 + 9) && file.i32(count));
    EXPECT_EQ(count, 18);
}

} // namespace
