// The result grid and the electrodes item: what a load puts into the VTK grids, that a failed load
// keeps the previous grid whole, the mesh outline, and the electrode spheres' size and colours.
#include <cmath>

#include <vtkActor.h>
#include <vtkCellData.h>
#include <vtkIdList.h>
#include <vtkMapper.h>
#include <vtkProperty.h>
#include <vtkSphereSource.h>
#include <vtkUnstructuredGrid.h>

#include "viewer/scene/scene_fixture_test.h"

namespace {

using GridTest = SceneTest;

// Follows one small load through to both grids: cells, corner order, array names, shared points,
// and the bounds, centre and range derived from them.
TEST_F(GridTest, LoadFillsBothGridsWithSharedPointsCellsAndArrays) {
    ResultGrid grid;
    EXPECT_TRUE(grid.isEmpty());
    ViewerFileImage image = depthImage(2, 1, 1);
    // Both hexahedra use the same eight corners, numbered from 1 as in the file.
    image.cellCorners.assign({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(grid.loadGrid(save("g.vwer", encodeViewerFile(image))));
    EXPECT_FALSE(grid.isEmpty());

    vtkUnstructuredGrid *data = grid.dataGrid();
    EXPECT_EQ(data->GetNumberOfCells(), 2);
    EXPECT_EQ(data->GetCellType(0), VTK_HEXAHEDRON);
    auto ids = vtkSmartPointer<vtkIdList>::New();
    data->GetCellPoints(0, ids);
    // The identifiers now start at 0, and the last two corners of each face are exchanged: 1, 2,
    // 3, 4 becomes 0, 1, 3, 2, because VTK wants a hexahedron's corners in order around the face.
    const vtkIdType expected[8] = {0, 1, 3, 2, 4, 5, 7, 6};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(ids->GetId(k), expected[k]);
    EXPECT_EQ(data->GetCellData()->GetNumberOfArrays(), 2);
    EXPECT_STREQ(data->GetCellData()->GetScalars()->GetName(), "Depth");
    EXPECT_STREQ(data->GetCellData()->GetArrayName(1), "Twice");
    EXPECT_EQ(grid.backgroundGrid()->GetNumberOfCells(), 0);
    EXPECT_EQ(grid.backgroundGrid()->GetCellData()->GetNumberOfArrays(), 1);
    EXPECT_STREQ(grid.backgroundGrid()->GetCellData()->GetScalars()->GetName(), "BACKGROUND");
    // Compares pointers: the grids share one points object, not equal copies.
    EXPECT_EQ(grid.backgroundGrid()->GetPoints(), data->GetPoints());

    EXPECT_EQ(grid.getBounds(), (std::array<float, 6>{0, 2, 0, 1, -1, 0}));
    EXPECT_EQ(grid.getCenter(), (std::array<float, 3>{1, 0.5f, -0.5f}));
    // The model is one layer deep, so both cells hold the depth of their centre, 0.5.
    EXPECT_EQ(grid.getScalarRange(), (std::pair<double, double>{0.5, 0.5}));
}

TEST_F(GridTest, AFailedLoadKeepsThePreviousGridWhole) {
    ResultGrid grid;
    ASSERT_TRUE(grid.loadGrid(save("g.vwer", encodeViewerFile(depthImage()))));
    std::string bad = encodeViewerFile(depthImage(5, 5, 5));
    putI32(bad, sectionStart(bad, 2) + 40, 9999); // a corner of an absent node, after nodes were read
    std::string error;
    EXPECT_FALSE(grid.loadGrid(save("bad.vwer", bad), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(grid.dataGrid()->GetNumberOfCells(), 4 * 3 * 6);
    EXPECT_EQ(grid.dataGrid()->GetNumberOfPoints(), 5 * 4 * 7);
    EXPECT_EQ(grid.getScalarRange(), (std::pair<double, double>{0.5, 5.5}));
    // The rejected model is 5 wide, so a 4 here shows that its bounds were not taken over.
    EXPECT_EQ(grid.getBounds()[1], 4.0f);
}

// The nodes are still there, but without cells the grid counts as empty and its range falls back
// to (0, 0).
TEST_F(GridTest, AFileWithoutHexahedraIsEmpty) {
    ViewerFileImage image = depthImage(1, 1, 1);
    image.cellCorners.clear();
    image.values.clear();
    ResultGrid grid;
    ASSERT_TRUE(grid.loadGrid(save("g.vwer", encodeViewerFile(image))));
    EXPECT_TRUE(grid.isEmpty());
    EXPECT_EQ(grid.getScalarRange(), (std::pair<double, double>{0, 0}));
}

TEST_F(GridTest, MeshOutlineIsTheBlackBoxOfAllNodes) {
    ASSERT_TRUE(open(depthImage()));
    ResultGrid &grid = doc_.getResultGrid();
    grid.showMesh(renderer_);
    ASSERT_TRUE(inRenderer(grid.outlineActor()));
    double rgb[3];
    grid.outlineActor()->GetProperty()->GetColor(rgb);
    // Colour components are not negative, so a sum of 0 means that all three are 0.
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
    // Nothing is rendered here, so the outline pipeline has to be run by hand before its output
    // has bounds.
    grid.outlineActor()->GetMapper()->Update();
    double b[6];
    grid.outlineActor()->GetMapper()->GetInput()->GetBounds(b);
    EXPECT_EQ((std::array<double, 6>{b[0], b[1], b[2], b[3], b[4], b[5]}),
              (std::array<double, 6>{0, 4, 0, 3, -6, 0}));
    grid.hideMesh(renderer_);
    EXPECT_FALSE(inRenderer(grid.outlineActor()));
}

TEST_F(GridTest, ElectrodeRadiusFollowsSpacingAndSize) {
    ASSERT_TRUE(open(depthImage()));
    ElectrodesItem &electrodes = doc_.electrodes();
    EXPECT_NEAR(electrodes.baseRadius(), std::sqrt(0.1), 1e-6); // two electrodes 10 apart
    const double base = electrodes.baseRadius();
    // Size 5 is the base radius; each step below divides by one more and each step above
    // multiplies by one more. Size 0 gives a sixth, size 7 three times the base, about 0.95 here.
    const double factors[11] = {1.0 / 6, 1.0 / 5, 1.0 / 4, 1.0 / 3, 1.0 / 2, 1, 2, 3, 4, 5, 6};
    for (int s = 0; s <= 10; ++s) {
        doc_.setElectrodeSize(s);
        doc_.showElectrodes(renderer_);
        EXPECT_NEAR(electrodes.sphere()->GetRadius(), factors[s] * base, 1e-6) << s;
    }
    // Coinciding electrodes give no spacing: the radius of the previous file stays.
    ViewerFileImage same = depthImage();
    same.electrodeXYZ = {1, 1, 0, 1, 1, 0};
    ASSERT_TRUE(open(same, "same.vwer"));
    EXPECT_EQ(electrodes.baseRadius(), base);
    // Electrodes at the same place are not merged: both entries remain.
    EXPECT_EQ(electrodes.entries().size(), 2u);
}

// Goes through a whole selection: picks that miss, a pick that reports its electrode, the
// complemented colour, and the label colour that ends the selection.
TEST_F(GridTest, SelectedElectrodeIsDrawnComplementedUntilItTakesALabelColour) {
    ASSERT_TRUE(open(depthImage()));
    ElectrodesItem &electrodes = doc_.electrodes();
    // An actor that belongs to no electrode, and null, are both refused.
    auto stranger = vtkSmartPointer<vtkActor>::New();
    EXPECT_FALSE(doc_.pickElectrode(stranger));
    EXPECT_FALSE(doc_.pickElectrode(nullptr));
    ElectrodeEntry picked;
    doc_.onElectrodePicked = [&](const ElectrodeEntry &e) { picked = e; };
    // The actors are in electrode order, so item 1 is the electrode at x = 10, which the callback
    // must report.
    auto *second = vtkActor::SafeDownCast(electrodes.actors()->GetItemAsObject(1));
    ASSERT_TRUE(doc_.pickElectrode(second));
    EXPECT_EQ(picked.x, 10.0f);
    doc_.showElectrodes(renderer_);
    // One actor for each of the two electrodes, the selected one included.
    EXPECT_EQ(renderer_->GetActors()->GetNumberOfItems(), 2);
    double rgb[3];
    second->GetProperty()->GetColor(rgb);
    // Cyan, the complement of red: each component is 1 minus the original.
    EXPECT_EQ((std::array<double, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<double, 3>{0, 1, 1}));

    // Red sits in the lowest byte of the packed colour and blue in the third, so 0xFF0000 is blue.
    EXPECT_TRUE(doc_.setSelectedElectrodeColor(0xFF0000)); // blue, not complemented
    second->GetProperty()->GetColor(rgb);
    EXPECT_EQ((std::array<double, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<double, 3>{0, 0, 1}));
    ElectrodeEntry entry;
    // Taking the colour has ended the selection, so a second colour finds no electrode to go to
    // and is refused.
    EXPECT_FALSE(electrodes.getSelected(entry));
    EXPECT_FALSE(doc_.setSelectedElectrodeColor(255));
    doc_.hideElectrodes(renderer_);
    EXPECT_EQ(renderer_->GetActors()->GetNumberOfItems(), 0);
}

} // namespace
