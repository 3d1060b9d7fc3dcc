/*
 * Tests the preview build, the viewer script's text and the files written for the viewer. The
 * tests start from one fixture with three electrodes, three topography points and ready axes, then
 * change single settings or points to steer the build into each outcome. Results are read from the
 * project, the progress text and the error log.
 */
#include "engine/testsupport/scratchfolder.h"
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshfixture_test.h"
#include "mainapp/mesh/nodemesh.h"
#include "mainapp/mesh/preview.h"
#include "mainapp/project/numbers.h"
#include "viewer/datafile/vwerreader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace meshitem;

// The topography points are (3, 6, 0.25), (6, 4, 0.5) and (9, 2, 0.75); the project's arrays count
// from 1. The second electrode stands at x = 4, y = 2 with elevation 0.7, which the tests below
// rely on.
struct PreviewForm : MeshForm {
    PreviewForm() {
        setElectrodes({{1, 1, 2, 2, 0.5, 0.5, 2}, {1, 2, 4, 2, 0.7, 0.7, 2}, {1, 3, 6, 2, 0.9, 0.9, 2}});
        project.nTopo = 3;
        project.topoX = Array1<double>(3);
        project.topoY = Array1<double>(3);
        project.topoZ = Array1<double>(3);
        for (int i = 1; i <= 3; ++i) {
            project.topoX(i) = 3.0 * i;
            project.topoY(i) = 8 - 2.0 * i;
            project.topoZ(i) = 0.25 * i;
        }
        // The build uses the axes as it finds them, so they must exist first. A constructor cannot
        // use ASSERT macros, which return from the function, hence the exception.
        if (buildMeshAxes(project) != AxesResult::Built)
            throw std::logic_error("no axes");
    }
};

TEST(PreviewMesh, FollowsTheTopographyWithoutChangingIt) {
    PreviewForm f;
    f.set(kFlatGrid, "2");
    f.set(kElecInTopography, "1");
    f.set(kUpdateZSurface, "1");
    // The spaces are deliberate: the setting must still read as the whole number 1.
    f.set(kAdaptGrid, " 1 ");
    int moved = 0;
    f.channel.electrodesMoved = [&] { ++moved; };
    // Starts with text so that the empty string expected below proves the build clears it.
    std::string warning = "old";
    // Two runs expose anything that piles up: if the three electrodes were added to the project's
    // own points, nTopo would be 6 after the first run.
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(makePreviewMesh(f.project, f.channel, warning), MakeMeshOutcome::Built) << f.log.texts()[0];
    EXPECT_EQ(f.project.nTopo, 3); // repeated builds add no electrode points to the project
    EXPECT_EQ(values(f.project.topoZ), (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_TRUE(f.project.useTopography && f.project.meshPresent);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(warning, "");
    // The surface passes through the electrode's own terrain point, and the electrode sits on a node.
    const int n = static_cast<int>(nodeNumber(43, 43, 20, 16, 1)); // x = 4, y = 2
    EXPECT_DOUBLE_EQ(f.project.meshNodes(2, n), 0.7);
    EXPECT_DOUBLE_EQ(f.project.electrodes.z(2), 0.7);
    // 42 x 42 x 21 elements: one fewer than the 43 nodes along x and along y, in 21 layers.
    EXPECT_EQ(f.project.elemConductivity.ub(), 37044);
    // One line per run and nothing else, so neither an adaptation warning nor a cleared model was
    // reported.
    EXPECT_EQ(f.progress, "Mesh Generated\r\nMesh Generated\r\n");
}

TEST(PreviewMesh, FlatGridSettingAndFailures) {
    PreviewForm f;
    std::string warning;
    ASSERT_EQ(makePreviewMesh(f.project, f.channel, warning), MakeMeshOutcome::Built);
    EXPECT_FALSE(f.project.useTopography); // item 48 is 1: flat whatever the topography

    PreviewForm low;
    low.set(kFlatGrid, "2");
    low.set(kZMin, "1"); // the terrain lies below the foreground bottom
    low.set(kZMax, "2");
    // The fixture built its axes from the former Z limits; without this second call the new limits
    // would not reach the mesh.
    ASSERT_EQ(buildMeshAxes(low.project), AxesResult::Built);
    EXPECT_EQ(makePreviewMesh(low.project, low.channel, warning), MakeMeshOutcome::TerrainBelowBottom);
    EXPECT_FALSE(low.project.meshPresent);

    PreviewForm text;
    // The text is met only after the node mesh has been built, so this also shows that a late
    // failure leaves meshPresent false.
    text.set(kAdaptGrid, "yes");
    EXPECT_EQ(makePreviewMesh(text.project, text.channel, warning), MakeMeshOutcome::SettingsFailed);
    EXPECT_FALSE(text.project.meshPresent);
    ASSERT_EQ(text.log.entries().size(), 1u);
    EXPECT_EQ(text.log.entries()[0].source, "cmdmakeMesh_click");
}

// Points beyond the physical bound never reach the terrain surface: the build is refused with the point.
TEST(PreviewMesh, TopographyBeyondThePhysicalBoundIsRefusedWithThePoint) {
    // The huge values are finite, yet their difference would overflow a double; 2e7 is harmless to
    // the arithmetic but still beyond the bound of 1e7.
    for (const double far : {1e308, -1e308, 2e7}) {
        PreviewForm f;
        f.set(kFlatGrid, "2");
        // Only the elevation of the second point changes, so the message must begin with its
        // untouched x and y, "6 4".
        f.project.topoZ(2) = far;
        std::string warning;
        EXPECT_EQ(makePreviewMesh(f.project, f.channel, warning), MakeMeshOutcome::Failed);
        EXPECT_FALSE(f.project.meshPresent);
        ASSERT_EQ(f.log.entries().size(), 1u);
        EXPECT_EQ(f.log.entries()[0].source, "BinandSort");
        EXPECT_EQ(f.log.entries()[0].description,
                  "The topography point 6 4 " + numberText(far) +
                      " lies beyond +/-10000000 m: the terrain surface cannot "
                      "be formed.");
    }
}

TEST(PreviewMesh, ViewerScript) {
    // Each section repeats the same centre, and the three numbers after its name are the normal of
    // its plane: 0 0 1 for xy, 1 0 0 for yz, 0 1 0 for xz.
    EXPECT_EQ(previewScript("/p/ViewMesh.vwer", 5, 5, -2.5),
              "FILENAME /p/ViewMesh.vwer\r\nSPLASHSCREEN 10\r\nELECTRODES 1\r\n"
              "SECTION xy 0 0 1 5 5 -2.5 0 1 10 1 0\r\nSECTION yz 1 0 0 5 5 -2.5 0 1 10 1 0\r\n"
              "SECTION xz 0 1 0 5 5 -2.5 0 1 10 1 0\r\n#EXIT\r\n");
}

// View Mesh's files: the script that opens the model, and the model itself with an IP model whatever the
// project's flag; a script that cannot be written stops before the model and says which file.
TEST(PreviewMesh, FilesForTheViewer) {
    PreviewForm f;
    std::string warning;
    ASSERT_EQ(makePreviewMesh(f.project, f.channel, warning), MakeMeshOutcome::Built);
    // Switched off so that the check after writing can tell that the forced IP fill left the flag
    // alone.
    f.project.modelIp = false;
    // The "data" folder below the test folder is left for writePreviewFiles to make.
    const auto folder = freshTestFolder("mesh-preview") / "data";
    const std::string model = (folder / "ViewMesh.vwer").string(), script = (folder / "Temp.vsk").string();
    ASSERT_TRUE(writePreviewFiles(f.project, folder.string(), model, script, {5, 5, -2.5}));
    // Read in binary so that the CR LF endings are compared unchanged.
    std::ifstream in(script, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), previewScript(model, 5, 5, -2.5));
    // Reading the model back with the viewer's own reader checks the file as a whole instead of
    // comparing its text.
    ViewerGridData grid;
    std::string error;
    EXPECT_TRUE(readViewerGrid(model, grid, &error)) << error;
    EXPECT_FALSE(f.project.modelIp);
    EXPECT_TRUE(loggedErrors(f.log).empty());

    const auto blocked = freshTestFolder("mesh-preview") / "file";
    // A regular file takes the folder's path, so the folder cannot be made and the script inside
    // it cannot be opened. The temporary stream closes at the end of the statement, so the file is
    // in place before the call.
    std::ofstream(blocked) << "a file where the folder should be";
    const std::string blockedModel = (blocked / "ViewMesh.vwer").string();
    const std::string blockedScript = (blocked / "Temp.vsk").string();
    EXPECT_FALSE(writePreviewFiles(f.project, blocked.string(), blockedModel, blockedScript, {5, 5, -2.5}));
    // Exactly one error: the function returned at the script and never tried the model, which
    // would have failed in the same place.
    EXPECT_EQ(loggedErrors(f.log),
              std::vector<std::string>{"Error: the viewer script " + blockedScript + " cannot be written."});
    EXPECT_EQ(f.log.entries().back().source, "cmdViewMesh_click");
}

} // namespace
