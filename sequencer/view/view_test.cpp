/*
 * These tests check the view's arithmetic by its visible results: texts, window edges, pixels and
 * point counts. The zoom and angle tests work on a bare ViewState, while the projection, grid and
 * gesture tests start from a measured layout. Points handed to projectView are relative to the
 * layout's centre, so a layout x has 23.5 taken off first. Gestures run as press, move, release
 * over one shared GestureState. The last test builds a whole scene with the largest number of
 * electrodes.
 */
#include "sequencer/view/gestures.h"
#include "sequencer/view/view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarvo::seq {
namespace {

// One surface cable along x from 0 to 47, measured in a 400 x 200 picture.
struct OneCable : ::testing::Test {
    SequencerModel model;
    ViewState view;
    RecordingReporter reporter;
    // The picture's size is set before the layout is measured, because the base window is
    // stretched to the picture's proportions.
    void SetUp() override {
        CableRecord c;
        c.electrodeCount = 48;
        c.x2 = 47;
        model.addCable(c);
        setPixelArea(view, 400, 200);
        measureLayout(model, view, reporter);
    }
};

TEST(ViewZoom, ButtonsStepATenthOfADecadeWithinTheLimits) {
    struct Case {
        int direction, clicks;
        // Ten clicks make a factor of ten, so one click multiplies by 10^(1/10) = 1.2589, shown as
        // 1.26. Fourteen clicks would reach about 25 and are held at 10.
        const char *text;
    } cases[] = {{1, 1, "1.26"}, {1, 10, "10."}, {1, 14, "10."}, {-1, 10, "0.1"}, {-1, 13, "0.1"}};
    for (const auto &c : cases) {
        ViewState v;
        for (int i = 0; i < c.clicks; ++i)
            zoomStep(v, c.direction);
        EXPECT_EQ(zoomText(v.zoomFactor), c.text) << c.direction << " x" << c.clicks;
    }
}

TEST(ViewZoom, TypedZoomIsHeldWithinTenthAndTen) {
    struct Case {
        const char *typed;
        float factor;
    } cases[] = {{"0.05", 0.1f}, {"25", 10}, {"abc", 0.1f}, {"2", 2}};
    for (const auto &c : cases) {
        ViewState v;
        zoomFromText(v, c.typed);
        EXPECT_FLOAT_EQ(v.zoomFactor, c.factor) << c.typed;
    }
}

TEST(ViewZoom, ViewWindowGivesTheBottomSideMoreRoom) {
    ViewState v;
    v.baseTop = -10, v.baseBottom = 10, v.baseLeft = -20, v.baseRight = 20;
    // The base window is 20 high. Its bottom edge moves from 10 to 12, while the top and both
    // sides keep their base values.
    updateZoom(v);
    EXPECT_FLOAT_EQ(v.winZ1, -10);
    EXPECT_FLOAT_EQ(v.winZ2, 12);
    EXPECT_FLOAT_EQ(v.winX1, -20);
    EXPECT_FLOAT_EQ(v.winX2, 20);
}

TEST(ViewAngles, AnglesAreHeldNotWrapped) {
    // Wrapping would turn 400 degrees into 40; holding gives a full turn, 360.
    EXPECT_DOUBLE_EQ(angleFromText("400"), kViewTwoPi);
    EXPECT_EQ(degreesText(angleFromText("400")), "360.");
    EXPECT_DOUBLE_EQ(angleStep(kViewTwoPi, 1), kViewTwoPi);
    EXPECT_DOUBLE_EQ(angleStep(-kViewTwoPi, -1), -kViewTwoPi);
    EXPECT_NEAR(angleStep(0, 1) * 180 / kViewPi, 1, 1e-12);
    EXPECT_DOUBLE_EQ(angleFromText("text"), 0);
}

TEST(ViewAngles, SnapButtonsSetTheirAngles) {
    ViewState v;
    // Angles that differ from the expected ones show that the snap overwrites them.
    v.theta = 1, v.gamma = 2, v.phi = 3;
    snapView(v, SectionYZ);
    EXPECT_DOUBLE_EQ(v.theta, kViewPi);
    EXPECT_DOUBLE_EQ(v.phi, kViewPi / 2);
    EXPECT_EQ(v.snapped, SectionYZ);
    snapView(v, PlanView);
    // Joining the three texts checks "90.", "0." and "0." in one comparison.
    EXPECT_EQ(degreesText(v.theta) + degreesText(v.gamma) + degreesText(v.phi), "90.0.0.");
    // Five doublings of 1 would give 32, so the result of 16 shows that the magnification stops
    // growing there.
    EXPECT_EQ(magnified(magnified(magnified(magnified(magnified(1))))), 16);
}

TEST_F(OneCable, MeasureCentresTheWindowOnTheLayout) {
    // The cable spans 47 in x, so the centre is 23.5 and the base window reaches 23.5 up and down.
    // The 400 x 200 picture doubles that sideways to 47.
    EXPECT_DOUBLE_EQ(model.layoutExtent, 47);
    EXPECT_FLOAT_EQ(model.layoutCentre[0], 23.5f);
    EXPECT_DOUBLE_EQ(view.baseTop, -23.5);
    EXPECT_DOUBLE_EQ(view.baseBottom, 23.5);
    EXPECT_DOUBLE_EQ(view.baseLeft, -47); // stretched by the 2:1 picture
    EXPECT_EQ(view.crossX, 200);
    EXPECT_EQ(view.crossY, 100);
    EXPECT_TRUE(reporter.failures.empty());
}

TEST_F(OneCable, PlanViewDrawsXToTheRightAndYUpwards) {
    // Pixel y grows downwards, so a point further north must get a smaller y, and a deeper point
    // in the section a larger one.
    const PixelPoint origin = projectView(model, view, {0, 0, 0, 0});
    const PixelPoint east = projectView(model, view, {10, 0, 0, 0});
    const PixelPoint north = projectView(model, view, {0, 10, 0, 0});
    EXPECT_GT(east.x, origin.x);
    EXPECT_EQ(east.y, origin.y);
    EXPECT_LT(north.y, origin.y);
    snapView(view, SectionXZ);
    const PixelPoint deep = projectView(model, view, {0, 0, -10, 0});
    EXPECT_GT(deep.y, projectView(model, view, {0, 0, 0, 0}).y);
}

TEST_F(OneCable, PerspectivePointAtTheDepthReferenceStaysPut) {
    view.theta = view.gamma = view.phi = 0;
    // The point's y is the layout's own extentBox[3]. With all angles at zero, a point there must
    // land on the same pixel with and without perspective.
    const Point4 p{5, model.extentBox[3], 2, 0};
    const PixelPoint ortho = projectView(model, view, p);
    view.orthographic = false;
    EXPECT_EQ(projectView(model, view, p), ortho);
}

TEST_F(OneCable, GroundGridLiesOnMultiplesOfItsSpacing) {
    // The y corners of -23.5 and 23.5 are no multiples of the spacing of 1, so the lines reach out
    // to -24 and 24. The corner texts still show the unrounded values.
    const auto points = generateGrid(model, view, reporter);
    // 48 lines parallel to y (x 0..47), 49 parallel to x (y -24..24), two points each, two joining points.
    EXPECT_EQ(points.size(), 2u * 48 + 2u * 49 + 2);
    // The corner boxes' format keeps the point of a whole number and one decimal at most.
    EXPECT_EQ(view.xluText, "0.");
    EXPECT_EQ(view.xrdText, "47.");
    EXPECT_EQ(view.yluText, "-23.5");
    EXPECT_EQ(view.yrdText, "23.5");
    for (const auto &p : points) {
        // Grid points are relative to the centre: adding 23.5 gives back the layout x. The
        // layout's centre has y = 0, so y needs no shift.
        const float x = p.x + 23.5f, y = p.y;
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 47);
        EXPECT_GE(y, -24);
        EXPECT_LE(y, 24);
    }
}

TEST_F(OneCable, GroundGridRefusesMoreLinesThanItsPointsCanHold) {
    // A spacing of 0.001 over a width of 47 asks for about 47000 lines in one direction alone. The
    // refusal is an empty grid with exactly one reported failure.
    view.groundSpacingText = "0.001";
    EXPECT_TRUE(generateGrid(model, view, reporter).empty());
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].source, "GeneraGriglia");
    EXPECT_EQ(reporter.failures[0].number, Overflow);
}

TEST_F(OneCable, GroundGridSpacingAndReversedManualCorners) {
    // Zero, negative and non-numeric spacings are replaced by 1, and the text is rewritten to
    // match. The loop therefore leaves "1.0" for the grid below.
    for (const char *typed : {"0", "-3", "text"}) {
        view.groundSpacingText = typed;
        EXPECT_FLOAT_EQ(groundSpacingFromText(view), 1) << typed;
        EXPECT_EQ(view.groundSpacingText, "1.0");
    }
    view.groundAuto = false;
    // The x corners run backwards from 10 to 0, which leaves no lines parallel to y. The y corners
    // 0 to 2 give lines at 0, 1 and 2, so 8 points in all.
    view.xluText = "10", view.xrdText = "0", view.yluText = "0", view.yrdText = "2";
    const auto points = generateGrid(model, view, reporter);
    // No line parallel to y; the joining points and three lines parallel to x.
    EXPECT_EQ(points.size(), 1u + 3 * 2 + 1);
}

struct Gestures : OneCable {
    GestureState g;
    // One move carries the whole distance. The result of the release is dropped, so tests that
    // need it make the three calls themselves.
    void drag(int button, int shift, float x0, float y0, float x1, float y1) {
        pressPicture(model, view, g, button, shift, x0, y0, reporter);
        movePicture(model, view, g, button, shift, x1, y1, reporter);
        releasePicture(model, view, g, button, shift, reporter);
    }
};

TEST_F(Gestures, LeftDragAcrossTheWidthTurnsPhiByAFullTurn) {
    // The full width of 400 pixels is one turn. The drag is exactly horizontal, so phi alone
    // should change.
    drag(LeftButton, NoKey, 0, 100, 400, 100);
    EXPECT_NEAR(view.phi, kViewTwoPi, 1e-9);
    EXPECT_DOUBLE_EQ(view.gamma, 0);
    EXPECT_EQ(view.snapped, FreeView);
    const double theta = view.theta;
    // With Shift, a vertical drag turns gamma instead of theta: 100 of 200 pixels is half a turn.
    drag(LeftButton, ShiftKey, 0, 0, 0, 100);
    EXPECT_DOUBLE_EQ(view.theta, theta);
    EXPECT_NEAR(view.gamma, kViewPi, 1e-9);
    view.thetaEnabled = false;
    drag(LeftButton, NoKey, 0, 0, 0, 200);
    EXPECT_DOUBLE_EQ(view.theta, theta);
}

TEST_F(Gestures, ZoomDragFromTopToBottomMultipliesByAHundred) {
    // A drag may pass the limit of 10 that holds for the buttons. The next button step brings the
    // factor back to 10, even though it steps upwards.
    drag(RightButton, NoKey, 10, 0, 10, 200);
    EXPECT_NEAR(view.zoomFactor, 100, 1e-3);
    zoomStep(view, 1);
    EXPECT_NEAR(view.zoomFactor, 10, 1e-4);
}

TEST_F(Gestures, EveryPanStartsFromTheCentredWindow) {
    drag(LeftButton, CtrlKey, 100, 100, 150, 100);
    const double once = view.baseLeft;
    // Repeating the same drag must not add to the first: both end at -47 - 5.875 = -52.875.
    drag(LeftButton, CtrlKey, 100, 100, 150, 100);
    EXPECT_DOUBLE_EQ(view.baseLeft, once);
    EXPECT_NEAR(once, -47 - 50.0 / 400 * 47, 1e-9);
}

TEST_F(Gestures, SelectionBoxGrowsRightAndDownFromThePress) {
    pressPicture(model, view, g, LeftButton, AltKey, 100, 100, reporter);
    // The pointer moves 40 left and 60 up, yet the box runs from (100, 100) to (140, 160): only
    // the size of the movement counts. The edges belong to the box.
    movePicture(model, view, g, LeftButton, AltKey, 60, 40, reporter);
    EXPECT_EQ(releasePicture(model, view, g, LeftButton, AltKey, reporter), GestureResult::BoxReleased);
    EXPECT_TRUE(g.box.contains({100, 100}));
    EXPECT_TRUE(g.box.contains({140, 160}));
    EXPECT_FALSE(g.box.contains({99, 100}));
    EXPECT_FALSE(g.box.contains({140, 161}));
}

TEST_F(Gestures, ShiftRightDragZoomsInOrthoAndMovesTheCrossHairInPerspective) {
    drag(RightButton, ShiftKey, 0, 0, 0, 200);
    EXPECT_NEAR(view.zoomFactor, 100, 1e-3);
    // The zoom is reset so that the perspective drag can be seen to leave it alone. There the
    // cross-hair follows the pointer and the vanishing point moves with it.
    view.zoomFactor = 1;
    view.orthographic = false;
    const float vx = view.vanishingX;
    pressPicture(model, view, g, RightButton, ShiftKey, 200, 100, reporter);
    movePicture(model, view, g, RightButton, ShiftKey, 300, 50, reporter);
    EXPECT_EQ(releasePicture(model, view, g, RightButton, ShiftKey, reporter), GestureResult::Nothing);
    EXPECT_EQ(view.crossX, 300);
    EXPECT_NE(view.vanishingX, vx);
    EXPECT_FLOAT_EQ(view.zoomFactor, 1);
}

TEST_F(OneCable, ReadoutGivesLayoutCoordinatesInSnappedOrthoViews) {
    // Layout x 12.5 lies midway between whole numbers, so a small pixel error can't change the 12
    // that is looked for.
    const PixelPoint p = projectView(model, view, {12.5f - 23.5f, 3, 0, 0});
    const std::string text = coordinateReadout(model, view, p.x, p.y);
    EXPECT_NE(text.find("X= 12."), std::string::npos) << text;
    EXPECT_NE(text.find("Y= 3"), std::string::npos) << text;
    view.snapped = FreeView;
    EXPECT_EQ(coordinateReadout(model, view, p.x, p.y), "");
}

} // namespace
} // namespace quarvo::seq

namespace quarvo::seq {
namespace {

TEST(ViewScene, TheLargestLayoutIsDrawnWhole) {
    SequencerModel model;
    ViewState view;
    RecordingReporter reporter;
    // 127 cables of 258 electrodes make 32766, and the single electrode of the last cable brings
    // the total to 32767, which must equal kMaxCount.
    for (int c = 0; c < 127; ++c) {
        CableRecord r;
        r.electrodeCount = 258;
        r.y1 = r.y2 = static_cast<float>(c);
        r.x2 = 257;
        model.addCable(r);
    }
    CableRecord last;
    last.electrodeCount = 1;
    last.y1 = last.y2 = 127;
    model.addCable(last);
    setPixelArea(view, 1000, 400);
    measureLayout(model, view, reporter);
    // Text is measured as 7 per character, so the scene doesn't depend on a font.
    const Scene scene = buildScene(
        model, view, false, [](const std::string &t) { return int(t.size()) * 7; }, 12, reporter);
    EXPECT_TRUE(reporter.failures.empty());
    ASSERT_EQ(scene.present.size(), static_cast<size_t>(kMaxCount) + 1);
    int drawn = 0;
    // Electrodes are numbered from 1, which is why the arrays hold kMaxCount + 1 entries and entry
    // 0 is skipped.
    for (size_t e = 1; e < scene.present.size(); ++e) {
        drawn += scene.present[e];
        EXPECT_TRUE(scene.electrodes[e].x >= 0 && scene.electrodes[e].x <= 1000 &&
                    scene.electrodes[e].y >= 0 && scene.electrodes[e].y <= 400)
            << e;
    }
    EXPECT_EQ(drawn, kMaxCount);
    EXPECT_FALSE(scene.ground.empty());
}

} // namespace
} // namespace quarvo::seq
