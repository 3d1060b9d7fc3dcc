// Rendering the scene in a real render window (run under a virtual X server): every kind of item
// draws, and a node-scalars section shows the low values of the colour scale at the top of a field
// that grows with depth and the high values at its bottom.
#include <gtest/gtest.h>

#include <vtkAxisActor2D.h>
#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkRenderWindow.h>
#include <vtkUnsignedCharArray.h>
#include <vtkWindowToImageFilter.h>

#include "viewer/scene/cubeaxes.h"
#include "viewer/scene/scene_fixture_test.h"

namespace {

constexpr int kSide = 200;

class RenderTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        window_->SetOffScreenRendering(1);
        window_->SetSize(kSide, kSide);
        window_->AddRenderer(renderer_);
        renderer_->SetBackground(1, 1, 1);
    }

    // Renders and captures the picture.
    void render() {
        window_->Render();
        capture_ = vtkSmartPointer<vtkWindowToImageFilter>::New();
        capture_->SetInput(window_);
        capture_->SetInputBufferTypeToRGB();
        capture_->Update();
    }

    // The colour of pixel (x, y) of the capture, y counted from the bottom.
    std::array<int, 3> pixel(int x, int y) const {
        auto *bytes = static_cast<unsigned char *>(capture_->GetOutput()->GetScalarPointer(x, y, 0));
        return {bytes[0], bytes[1], bytes[2]};
    }

    vtkSmartPointer<vtkWindowToImageFilter> capture_;

    vtkSmartPointer<vtkRenderWindow> window_ = vtkSmartPointer<vtkRenderWindow>::New();
};

TEST_F(RenderTest, NodeScalarsSectionRunsFromLowColoursAtTheTopToHighOnesAtTheBottom) {
    ASSERT_TRUE(open(depthImage()));
    doc_.setRange(0.5f, 5.5f);
    ASSERT_EQ(
        doc_.addSection({"vertical", {2, 1.5f, -3}, {0, 1, 0}, SectionMode::NodeScalars, 10, false, false}),
        ItemResult::Done);
    doc_.showSections(renderer_);
    vtkCamera *camera = renderer_->GetActiveCamera();
    camera->ParallelProjectionOn();
    camera->SetFocalPoint(2, 1.5, -3);
    camera->SetPosition(2, -20, -3);
    camera->SetViewUp(0, 0, 1);
    camera->SetParallelScale(3.2);
    renderer_->ResetCameraClippingRange();
    render();
    const auto top = pixel(kSide / 2, kSide / 2 + 70 * kSide / 200);
    const auto bottom = pixel(kSide / 2, kSide / 2 - 70 * kSide / 200);
    EXPECT_GT(top[2], top[0] + 50) << "blue above";
    EXPECT_GT(bottom[0], bottom[2] + 50) << "red below";
    EXPECT_EQ(pixel(2, 2), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(RenderTest, EveryKindOfItemDraws) {
    ASSERT_TRUE(open(depthImage()));
    doc_.setRange(0.5f, 5.5f);
    ASSERT_EQ(doc_.addSection({"a", {2, 1.5f, -3}, {1, 0, 0}, SectionMode::ContoursClipped, 10, true, true}),
              ItemResult::Done);
    ASSERT_EQ(
        doc_.addSection({"b", {2, 1.5f, -3}, {0, 1, 0}, SectionMode::ContoursUnclipped, 5, true, false}),
        ItemResult::Done);
    ASSERT_EQ(doc_.addSection({"c", {2, 1.5f, -3}, {0, 0, 1}, SectionMode::CellScalars, 10, false, false}),
              ItemResult::Done);
    ASSERT_EQ(doc_.addIsosurface("i", 2.5f, 10), ItemResult::Done);
    ASSERT_EQ(doc_.addVolume("v", 4, 5, 3), ItemResult::Done);
    ASSERT_EQ(doc_.addLabel("Here", {0, 0, 1}, 255, 5), ItemResult::Done);
    doc_.isosurfaces().setSmooth(true);
    doc_.showMesh(renderer_);
    doc_.showElectrodes(renderer_);
    doc_.showSections(renderer_);
    doc_.showIsosurfaces(renderer_);
    doc_.showVolumes(renderer_);
    doc_.showLabels(renderer_);
    renderer_->ResetCamera();
    render();
    int drawn = 0;
    for (int y = 0; y < kSide; y += 4)
        for (int x = 0; x < kSide; x += 4)
            drawn += pixel(x, y) != std::array<int, 3>{255, 255, 255};
    EXPECT_GT(drawn, 200);
}

TEST_F(RenderTest, EachCubeAxisDrawsItsOwnNumberOfLabels) {
    auto axes = vtkSmartPointer<CubeAxes>::New();
    axes->SetCamera(renderer_->GetActiveCamera());
    axes->SetBounds(0, 10, 0, 6, -6, 0);
    axes->SetFlyModeToClosestTriad();
    axes->ScalingOff();
    renderer_->AddViewProp(axes);
    renderer_->GetActiveCamera()->SetPosition(30, -40, 25);
    renderer_->GetActiveCamera()->SetFocalPoint(5, 3, -3);
    renderer_->GetActiveCamera()->SetViewUp(0, 0, 1);
    renderer_->ResetCameraClippingRange();
    for (const std::array<int, 3> &counts : {std::array<int, 3>{2, 4, 8}, std::array<int, 3>{7, 3, 5}}) {
        axes->setLabelCounts(counts);
        render();
        render(); // the counts survive a second render as well
        EXPECT_EQ(axes->GetXAxisActor2D()->GetAdjustedNumberOfLabels(), counts[0]);
        EXPECT_EQ(axes->GetYAxisActor2D()->GetAdjustedNumberOfLabels(), counts[1]);
        EXPECT_EQ(axes->GetZAxisActor2D()->GetAdjustedNumberOfLabels(), counts[2]);
        EXPECT_EQ(axes->labelCounts(), counts);
    }
}

TEST_F(RenderTest, ClippedContoursDrawTheCellsAtTheRangesEndsInTheEndColours) {
    // A block of the range's maximum in a field of its minimum, seen across y; the cells at the
    // sides hold values beyond the range.
    ViewerFileImage image = latticeImage(14, 6, 6, 1.0, {"Resistivity"}, [](std::size_t, int i, int, int k) {
        return i == 0 ? 20000.0 : i == 13 ? 0.5 : (i >= 5 && i <= 8 && k >= 1 && k <= 4) ? 95.0 : 7.25;
    });
    image.electrodeNumbers = {1, 1, 1, 2};
    image.electrodeXYZ = {0, 0, 0, 10, 0, 0};
    ASSERT_TRUE(open(image));
    doc_.setRange(7.25f, 95);
    ASSERT_EQ(
        doc_.addSection({"across", {7, 3, -3}, {0, 1, 0}, SectionMode::ContoursClipped, 10, true, false}),
        ItemResult::Done);
    doc_.showSections(renderer_);
    vtkCamera *camera = renderer_->GetActiveCamera();
    camera->ParallelProjectionOn();
    camera->SetFocalPoint(7, 3, -3);
    camera->SetPosition(7, -30, -3);
    camera->SetViewUp(0, 0, 1);
    camera->SetParallelScale(5);
    renderer_->ResetCameraClippingRange();
    render();
    const auto block = pixel(kSide / 2, kSide / 2);
    EXPECT_GT(block[0], 200) << "the maximum is red, not white";
    EXPECT_LT(block[1], 60);
    EXPECT_LT(block[2], 60);
    const auto side = pixel(kSide / 2 - 8 * kSide / 20, kSide / 2); // x = 3
    EXPECT_GT(side[2], 200) << "the minimum is blue";
    EXPECT_LT(side[0], 60);
}

TEST_F(RenderTest, ACutWithoutContourLinesDrawsItsElementEdgesAsItsLines) {
    // A model of one value, as a mesh preview shows it: no contour line, so the lines are the
    // cut's element edges, thin and grey; without "Show lines" none are drawn.
    ViewerFileImage image =
        latticeImage(10, 6, 6, 1.0, {"Resistivity"}, [](std::size_t, int, int, int) { return 100.0; });
    image.electrodeNumbers = {1, 1, 1, 2};
    image.electrodeXYZ = {0, 0, 0, 10, 0, 0};
    ASSERT_TRUE(open(image));
    doc_.setRange(100, 100);
    vtkCamera *camera = renderer_->GetActiveCamera();
    camera->ParallelProjectionOn();
    camera->SetFocalPoint(5, 3, -3);
    camera->SetPosition(5, -30, -3);
    camera->SetViewUp(0, 0, 1);
    camera->SetParallelScale(4);
    render(); // the first render makes the light that the comparison needs
    int greyPixels[2] = {};
    for (const bool lines : {true, false}) {
        doc_.sections().reset();
        doc_.hideSections(renderer_);
        ASSERT_EQ(doc_.addSection(
                      {"across", {5, 3, -3}, {0, 1, 0}, SectionMode::ContoursUnclipped, 10, lines, false}),
                  ItemResult::Done);
        doc_.showSections(renderer_);
        renderer_->ResetCameraClippingRange();
        render();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const auto p = pixel(x, y);
                // The blue surface has no red, the white background all of it.
                greyPixels[lines] += p[0] > 30 && p[0] < 200 && p[0] == p[1];
            }
    }
    // 11 vertical and 7 horizontal element edges, 25 pixels apart, some 150 pixels long each; the
    // section's border alone has a few hundred mixed pixels.
    EXPECT_GT(greyPixels[1], greyPixels[0] + 1500);
}

} // namespace
