#include "mainapp/view3d/interaction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace view3d {
namespace {

ViewController controller() {
    ViewController c;
    c.view.picture = {0, 400, 0, 300};
    c.view.world = {-4, 4, -3, 3};
    c.maxExtent = 6;
    c.view.updateZoom();
    return c;
}

TEST(ViewInteraction, DragsTurnByAFullCirclePerPictureSize) {
    auto c = controller();
    EXPECT_EQ(c.press(MouseButton::Left, NoShift, 0, 150), Redraw::Outlines);
    EXPECT_TRUE(c.rotating());
    EXPECT_EQ(c.move(MouseButton::Left, NoShift, 400, 150), Redraw::Outlines);
    EXPECT_NEAR(c.view.phi, 2 * kPi, 1e-12);
    EXPECT_NEAR(c.view.theta, kHalfPi, 1e-12);
    EXPECT_NE(c.angleReadout().find("Phi= 360."), std::string::npos);
    EXPECT_EQ(c.release(NoShift), Redraw::Full);
    EXPECT_TRUE(c.angleReadout().empty());

    // Bottom edge to top edge raises theta by 360 degrees; a cleared check box keeps phi.
    c.phiFollowsDrag = false;
    c.press(MouseButton::Left, NoShift, 10, 300);
    c.move(MouseButton::Left, NoShift, 300, 0);
    EXPECT_NEAR(c.view.theta, kHalfPi + 2 * kPi, 1e-12);
    EXPECT_NEAR(c.view.phi, 2 * kPi, 1e-12);

    // Shift with the left button in orthographic mode: no guides, no turn, but the release redraws.
    c.release(NoShift);
    const double theta = c.view.theta;
    EXPECT_EQ(c.press(MouseButton::Left, ShiftKey, 0, 0), Redraw::Outlines);
    c.move(MouseButton::Left, ShiftKey, 200, 200);
    EXPECT_EQ(c.view.theta, theta);
    EXPECT_EQ(c.release(ShiftKey), Redraw::Full);
}

TEST(ViewInteraction, AngleBoxesClampAndStepsDoNotWrap) {
    auto c = controller();
    c.enterAngle(Angle::Theta, "200");
    EXPECT_EQ(c.angleText(Angle::Theta), "180.");
    c.step(Angle::Theta, +1);
    EXPECT_EQ(c.angleText(Angle::Theta), "181.");
    c.enterAngle(Angle::Phi, "-190");
    EXPECT_EQ(c.angleText(Angle::Phi), "-180.");
    c.enterAngle(Angle::Gamma, "abc");
    EXPECT_EQ(c.view.gamma, 0);

    // Standard views set the angles and keep zoom and pan.
    c.view.zoom = 2;
    c.view.world = {-1, 7, -3, 3};
    c.standardView(StandardView::ZY);
    EXPECT_DOUBLE_EQ(c.view.theta, kPi);
    EXPECT_DOUBLE_EQ(c.view.phi, kHalfPi);
    EXPECT_EQ(c.view.zoom, 2);
    EXPECT_EQ(c.view.world.left, -1);
}

TEST(ViewInteraction, ZoomButtonsAndRightDrag) {
    auto c = controller();
    for (int i = 0; i < 50; ++i)
        c.zoomOut();
    EXPECT_NEAR(c.view.zoom, 10, 1e-4);
    c.zoomOut();
    EXPECT_NEAR(c.view.zoom, 10, 1e-4);
    EXPECT_EQ(c.zoomText(), "10.");
    for (int i = 0; i < 150; ++i)
        c.zoomIn();
    EXPECT_NEAR(c.view.zoom, 0.1, 1e-5);
    EXPECT_NEAR(c.view.window.xMax - c.view.window.xMin, 0.8, 1e-5);

    // A right press on the middle row and a drag to the bottom edge zoom tenfold; past the edge no further.
    c.view.zoom = 1;
    c.press(MouseButton::Right, NoShift, 200, 150);
    c.move(MouseButton::Right, NoShift, 200, 300);
    EXPECT_NEAR(c.view.zoom, 10, 1e-4);
    c.move(MouseButton::Right, NoShift, 200, 900);
    EXPECT_NEAR(c.view.zoom, 10, 1e-4);
    EXPECT_EQ(c.zoomReadout(), "Zoom= 10.");
    EXPECT_EQ(c.release(NoShift), Redraw::Full);
    // From a dragged zoom of 100, one click on ">" gives the limit 10.
    c.view.zoom = 100;
    c.zoomOut();
    EXPECT_NEAR(c.view.zoom, 10, 1e-4);
}

TEST(ViewInteraction, PanFollowsThePointerAndGuidesSetTheEyeOnRelease) {
    auto c = controller();
    c.press(MouseButton::Left, CtrlKey, 100, 100);
    c.move(MouseButton::Left, CtrlKey, 140, 70);
    // 40 pixels right: the window moves 40 x 6/400 to the left; 30 up: 30 x 6/300 towards larger z.
    EXPECT_NEAR(c.view.world.left, -4 - 0.6, 1e-9);
    EXPECT_NEAR(c.view.world.bottom, -3 + 0.6, 1e-9);
    c.release(CtrlKey);

    c.view.orthographic = false;
    EXPECT_EQ(c.press(MouseButton::Left, ShiftKey, 0, 0), Redraw::Guides);
    EXPECT_FALSE(c.rotating());
    c.move(MouseButton::Left, ShiftKey, 300, 75);
    EXPECT_EQ(c.view.guideColumn, 300);
    EXPECT_EQ(c.release(ShiftKey), Redraw::None); // the eye moves, the picture waits for the next redraw
    // Row 75 of 300 lies half-way up from the middle: eye z = -maxExtent/2 + box minimum z (0).
    EXPECT_FLOAT_EQ(c.view.eye.z, -3);
    EXPECT_FLOAT_EQ(c.view.eye.x, (900 - 400) * 6 / 400.0f);
}

} // namespace
} // namespace view3d
