// Files whose numbers overflow, are not finite or lie far beyond any survey: each reader refuses what it
// cannot use with a message naming the place, and no value that is not finite reaches the project. The
// sanitizer build runs these files through the readers and the mesh as well.
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshfixture_test.h"
#include "mainapp/mesh/preview.h"
#include "mainapp/mesh/startmodel.h"
#include "mainapp/mesh/xyzimport.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"

#include <gtest/gtest.h>

#include "engine/testsupport/scratchfolder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace meshitem;

std::string testFile(const char *name) {
    return std::string(QUARVO_MESH_TESTDATA) + "/" + name;
}

bool allFinite(const Array1<double> &values) {
    for (int i = 1; i <= values.ub(); ++i)
        if (!std::isfinite(values(i)))
            return false;
    return true;
}

bool allFinite(const ElectrodeTable &electrodes) {
    for (int e = 0; e <= electrodes.ub(); ++e)
        for (const double v : {electrodes.x(e), electrodes.y(e), electrodes.z(e), electrodes.elevation(e)})
            if (!std::isfinite(v))
                return false;
    return true;
}

struct DamagedFileForm : MeshForm {
    std::vector<std::string> loadLines;
    LoadResult load(LoadKind kind, const char *name) { return loadPath(kind, testFile(name)); }
    LoadResult loadPath(LoadKind kind, const std::string &path) {
        LoadChannel loadChannel;
        loadChannel.prompt = &prompt;
        loadChannel.progress = [this](const std::string &line) { loadLines.push_back(line); };
        LoadRecords records;
        return loadFile(project, kind, path, records, loadChannel);
    }
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const auto &e : log.entries())
            if (e.warning() && !e.description.ends_with("Configuration table settings used."))
                out.push_back(e.description.substr(0, e.description.find('\r')));
        return out;
    }
    bool projectFinite() const {
        return allFinite(project.electrodes) && allFinite(project.dataVi) && allFinite(project.dataI) &&
               allFinite(project.topoX) && allFinite(project.topoY) && allFinite(project.topoZ) &&
               allFinite(project.elemConductivity);
    }
};

TEST(DamagedFiles, AnOverflowingNumberInADataFileRefusesItsLines) {
    DamagedFileForm f;
    EXPECT_EQ(f.load(LoadKind::DataFile, "datafile-overflowing-number.data"), LoadResult::Ended);
    EXPECT_EQ(f.warnings(), (std::vector<std::string>{
                                "Invalid number in column 3: not a finite value. The line is skipped.",
                                "Invalid number in column 10: not a finite value. The line is skipped."}));
    ASSERT_EQ(f.errors().size(), 2u);
    EXPECT_TRUE(f.errors()[0].starts_with("Invalid A cable/electrode number detected for quadrupole 1."))
        << f.errors()[0];
    EXPECT_EQ(f.errors()[1], "Error: data not loaded.");
    EXPECT_EQ(f.project.nElec, 5);
    EXPECT_TRUE(f.projectFinite());
}

TEST(DamagedFiles, PadsReachingBeyondTheBoundAreRefusedAndTheListsBeforeStay) {
    DamagedFileForm f;
    const std::string yBefore = f.value(kPadsYMin), xBefore = f.value(kPadsXMax);
    EXPECT_EQ(f.load(LoadKind::DataFile, "datafile-far-pads.data"), LoadResult::Loaded);
    // The reach is the pad times the cell size the file ends with: 3e6 cells of 5 m reach beyond, 2e7 cells
    // of 0.25 m do not. A pad of 1e308 is no count at all, which the tag's own reading refuses before any
    // reach is worked out. A data file's settings are read twice (before and after the mesh defaults), and
    // each refusal is logged once, followed by the line it refuses.
    const std::string xMax = "Only pads reaching up to 10000000 m allowed for #pads_x_max setting.",
                      yMin = "Only whole values allowed for #pads_y_min setting.";
    const std::string yMinLine = "Line 33: #pads_y_min= 2\t4\t8\t1e308",
                      xMaxLine = "Line 35: #pads_x_max= 1\t2\t3e6";
    EXPECT_EQ(f.warnings(), (std::vector<std::string>{yMin, yMinLine, xMax, xMaxLine}));
    EXPECT_EQ(f.value(kPadsYMin), yBefore);
    EXPECT_EQ(f.value(kPadsXMax), xBefore);
    EXPECT_EQ(f.value(kPadsXMin), " 2 4 8");
    EXPECT_EQ(f.value(kPadsZMin), " 2 4 2e7");
    EXPECT_EQ(f.project.nElec, 6);
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    for (const Array1<double> *axis : {&f.project.meshX, &f.project.meshY, &f.project.meshZ})
        for (int i = 1; i <= axis->ub(); ++i)
            ASSERT_TRUE(withinCoordinateBound((*axis)(i))) << (*axis)(i);
}

// The same file without its "#dim_grid_z=" line: 2e7 cells of the held 0.5 m reach 1e7 m, and out from the
// bottom at -5 m the outermost node would lie at -10000005 m.
TEST(DamagedFiles, PadsAreBoundedByTheNodeTheyReachFromTheForegroundsEdge) {
    std::ifstream in(testFile("datafile-far-pads.data"), std::ios::binary);
    std::string text, line;
    while (std::getline(in, line))
        if (!line.starts_with("#dim_grid_z="))
            text += line + "\n";
    const std::filesystem::path path = freshTestFolder("mesh-farpads") / "datafile-far-pads-held-z.data";
    std::ofstream(path, std::ios::binary) << text;

    DamagedFileForm f;
    const std::string zBefore = f.value(kPadsZMin);
    EXPECT_EQ(f.loadPath(LoadKind::DataFile, path.string()), LoadResult::Loaded);
    const std::string xMax = "Only pads reaching up to 10000000 m allowed for #pads_x_max setting.",
                      yMin = "Only whole values allowed for #pads_y_min setting.",
                      zMin = "Only pads reaching up to 10000000 m allowed for #pads_z_min setting.";
    EXPECT_EQ(f.warnings(), (std::vector<std::string>{yMin, "Line 33: #pads_y_min= 2\t4\t8\t1e308", xMax,
                                                      "Line 35: #pads_x_max= 1\t2\t3e6", zMin,
                                                      "Line 34: #pads_z_min= 2\t4\t2e7"}));
    EXPECT_EQ(f.value(kPadsZMin), zBefore);
    EXPECT_EQ(f.value(kPadsXMin), " 2 4 8");
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    for (const Array1<double> *axis : {&f.project.meshX, &f.project.meshY, &f.project.meshZ})
        for (int i = 1; i <= axis->ub(); ++i)
            ASSERT_TRUE(withinCoordinateBound((*axis)(i))) << (*axis)(i);
}

TEST(DamagedFiles, HugeTopographyNeverReachesTheTerrainSurface) {
    DamagedFileForm f;
    f.unitCells("4", "4", "-2");
    f.setElectrodes({{1, 1, 1, 1, 0, 0, 2}, {1, 2, 2, 1, 0, 0, 2}, {1, 3, 3, 1, 0, 0, 2}});
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    EXPECT_EQ(f.load(LoadKind::Topography, "topography-huge-values.data"), LoadResult::Loaded);
    EXPECT_EQ(f.warnings(),
              (std::vector<std::string>{
                  "Invalid coordinate in column 1: beyond +/-10000000 m. The line is skipped.",
                  "Invalid coordinate in column 1: beyond +/-10000000 m. The line is skipped."}));
    EXPECT_EQ(f.project.nTopo, 2);
    // The two points left and the electrodes shape the surface.
    f.set(kFlatGrid, "2");
    f.set(kElecInTopography, "1");
    std::string warning;
    EXPECT_EQ(makePreviewMesh(f.project, f.channel, warning), MakeMeshOutcome::Built)
        << f.progress << (f.log.texts().empty() ? "" : f.log.texts().back());
    EXPECT_TRUE(f.projectFinite());
    for (int n = 0; n <= f.project.meshNodes.ub2(); ++n)
        ASSERT_TRUE(std::isfinite(f.project.meshNodes(2, n))) << n;
}

TEST(DamagedFiles, ATinyBackgroundResistivityIsRefusedWithItsLine) {
    DamagedFileForm f;
    const std::string before = f.value(kBackgroundRes);
    EXPECT_FALSE(loadStartModel(f.project, f.channel, StartModelKind::Resistivity,
                                testFile("startmodel-tiny-background.mod"),
                                "startmodel-tiny-background.mod"));
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_EQ(f.log.entries()[0].description,
              "line 5: the resistivity " + numberText(1e-320) + " has no finite conductivity");
    EXPECT_EQ(f.value(kBackgroundRes), before);
}

TEST(DamagedFiles, AHugeXyzCoordinateIsRefusedWithItsLine) {
    DamagedFileForm f;
    f.unitCells("2", "2", "-2");
    f.prompt.answer("1 1 1").answer(" 1 2 3 4 5");
    importXyzModel(f.project, f.channel, testFile("model-huge-coordinate.xyz"), "model-huge-coordinate.xyz");
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_EQ(f.log.entries()[0].source, "Explorer - Load XYZ");
    EXPECT_EQ(f.log.entries()[0].description, "line 4: the coordinate 1E+308 lies beyond +/-10000000 m");
    EXPECT_FALSE(f.project.resModelImported);
    EXPECT_TRUE(f.projectFinite());
}

} // namespace
