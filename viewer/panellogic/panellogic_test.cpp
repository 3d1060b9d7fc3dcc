// The panel's and the camera's decisions, with the numbers users see.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "viewer/panellogic/panellogic.h"

namespace panellogic {
namespace {

// The angle is atan(ny / nx) in degrees plus 90: the normal (0.5, 0.5, 0) gives 45 + 90 = 135, and
// verticalNormal(45), about (-0.7071, 0.7071), gives -45 + 90 = 45, so the two functions undo one
// another.
TEST(SectionPlane, DirectionAndAngleFromTheNormal) {
    EXPECT_EQ(sectionDirection({1, 0, 0}), Direction::YZ);
    EXPECT_EQ(sectionDirection({0, 1, 0}), Direction::XZ);
    EXPECT_EQ(sectionDirection({0, 0, 1}), Direction::XY);
    // The normal is compared as given, without scaling it to unit length: (0, 0, 2) points along z
    // and still is not XY.
    EXPECT_EQ(sectionDirection({0, 0, 2}), Direction::Any);
    EXPECT_EQ(sectionDirection({0.5f, 0.5f, 0}), Direction::Vertical);
    EXPECT_EQ(formatFixed(verticalAngle({0.5f, 0.5f, 0}), 0), "135");
    const Vec3f n = verticalNormal(45);
    EXPECT_NEAR(n[0], -0.7071, 1e-4);
    EXPECT_NEAR(n[1], 0.7071, 1e-4);
    EXPECT_EQ(formatFixed(verticalAngle(n), 0), "45");
    // At 0 degrees the trace runs along x, so the normal points along y; at 90 degrees the trace
    // runs along y and the normal is -x.
    EXPECT_NEAR(verticalNormal(0)[1], 1, 1e-6);
    EXPECT_NEAR(verticalNormal(90)[0], -1, 1e-6);
}

// A box shows a data value with three significant digits at least, whatever its size, and the text reads back
// as the value it shows.
TEST(BoxNumbers, DataValuesKeepTheirSignificantDigits) {
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    // 0.01f widened to a double is slightly below 0.01 and must still read "0.01", without extra
    // digits. 9999999 lies just under the 1e7 limit and stays a fixed number, whereas 2.5e8 is
    // past it.
    for (const Case &c :
         {Case{4.7e-05, 2, "4.7e-05"}, Case{-4.7123e-05, 2, "-4.71e-05"}, Case{0.0123, 2, "0.0123"},
          Case{0.0047, 2, "0.0047"}, Case{0.5, 2, "0.50"}, Case{0.01f, 2, "0.01"}, Case{1234.5, 2, "1234.50"},
          Case{9999999, 2, "9999999.00"}, Case{2.5e8, 2, "2.5e+08"}, Case{123456789, 2, "1.23e+08"},
          Case{0, 2, "0.00"}, Case{4.7e-05, 4, "4.7e-05"}, Case{0.0123, 4, "0.0123"},
          Case{12.5, 4, "12.5000"}, Case{0.00123, 4, "0.00123"}}) {
        SCOPED_TRACE(c.value);
        const std::string text = formatSignificant(c.value, c.decimals);
        EXPECT_EQ(text, c.text);
        const double shown = viewerscript::leadingNumber(text);
        // Rounding to three significant digits moves a value by less than 0.5 %: 123456789 is
        // shown as 1.23e+08, which is 0.37 % off. For zero the tolerance is zero, so that text
        // must read back exactly.
        EXPECT_NEAR(shown, c.value, std::fabs(c.value) * 5e-3) << "reads back as the value it shows";
    }
}

TEST(SectionPlane, StepIsOneHundredthOfTheExtentOnTheSectionsAxis) {
    // The z extent is 0 - (-50) = 50, so a step is 0.5 and -10 becomes -9.5. The x extent of 250
    // gives a step of 2.5, and backward 10 becomes 7.5.
    const auto z = stepSection({0, 0, -10}, {0, 0, 1}, {0, 250, 0, 100, -50, 0}, true);
    EXPECT_FLOAT_EQ(z.origin[2], -9.5f);
    EXPECT_EQ(z.text, "-9.5000");
    const auto x = stepSection({10, 0, 0}, {1, 0, 0}, {0, 250, 0, 100, -50, 0}, false);
    EXPECT_FLOAT_EQ(x.origin[0], 7.5f);
    EXPECT_EQ(x.text, "7.5000");
    // A slanted vertical normal moves along y as soon as its ny is not 0, even with an nx: the
    // extent of 100 gives a step of 1.
    const auto y = stepSection({0, 10, 0}, {0.3f, 1, 0}, {0, 250, 0, 100, -50, 0}, true);
    EXPECT_FLOAT_EQ(y.origin[1], 11);
}

TEST(SectionPlane, TurnIsFiveDegrees) {
    // The normal (1, 1, 0) lies at 45 degrees and turns to 50. The result has unit length although
    // the input has not, and the text is the trace angle, 50 + 90 = 140.
    const auto t = turnSection({1, 1, 0}, true);
    EXPECT_NEAR(t.normal[0], std::cos(50 * M_PI / 180), 1e-6);
    EXPECT_NEAR(t.normal[1], std::sin(50 * M_PI / 180), 1e-6);
    EXPECT_EQ(t.text, "140");
    // Angles derived from atan lie between 0 and 180, with 90 in the middle, so a turn to either
    // side of it reads 85 or 95 without a jump.
    const Vec3f at90 = verticalNormal(90);
    EXPECT_EQ(turnSection(at90, false).text, "85");
    EXPECT_EQ(turnSection(at90, true).text, "95");
}

TEST(SectionPlane, InsertDialogPlanesAndModes) {
    // Three different coordinates show which one the position box replaces and which two are kept
    // from the centre.
    const Vec3f c{1, 2, 3};
    EXPECT_EQ(insertSectionPlane(Direction::XY, c, {7}).origin, (Vec3f{1, 2, 7}));
    EXPECT_EQ(insertSectionPlane(Direction::XZ, c, {7}).origin, (Vec3f{1, 7, 3}));
    EXPECT_EQ(insertSectionPlane(Direction::YZ, c, {7}).normal, (Vec3f{1, 0, 0}));
    // A vertical plane takes x and y from the boxes and its z from the centre, since the dialog
    // has no z box for it.
    const Plane v = insertSectionPlane(Direction::Vertical, c, {5, 6, 0});
    EXPECT_EQ(v.origin, (Vec3f{5, 6, 3}));
    EXPECT_NEAR(v.normal[1], 1, 1e-6);
    // The normal of a free plane is passed on as typed, not scaled to unit length.
    EXPECT_EQ(insertSectionPlane(Direction::Any, c, {1, 2, 3, 4, 5, 6}).normal, (Vec3f{4, 5, 6}));
    EXPECT_EQ(sectionMode("Contours", true), SectionMode::ContoursClipped);
    EXPECT_EQ(sectionMode("Contours", false), SectionMode::ContoursUnclipped);
    EXPECT_EQ(sectionMode("Cell scalars", true), SectionMode::CellScalars);
    EXPECT_EQ(sectionMode("Node scalars", true), SectionMode::NodeScalars);
    // An unknown mode text falls back to unclipped contours, even with the clipping button on.
    EXPECT_EQ(sectionMode("?", true), SectionMode::ContoursUnclipped);
}

TEST(DefaultNames, SkipNamesInUse) {
    const std::set<std::string> used{"sez1", "sez3"};
    // The search starts at count + 1 = 3, finds "sez3" in use and goes on to "sez4". The free
    // "sez2" below the start is not looked for.
    EXPECT_EQ(defaultItemName("sez", 2, [&](const std::string &n) { return used.contains(n); }), "sez4");
    EXPECT_EQ(defaultItemName("vol", 0, [](const std::string &) { return false; }), "vol1");
    // The number is the count of saved views plus one, padded to two digits.
    EXPECT_EQ(proposedViewName(0), "View01");
    EXPECT_EQ(proposedViewName(20), "View21");
}

TEST(ContourLevels, EvenOrLogarithmicFromMinToMax) {
    // The levels include both ends, so n levels have n - 1 gaps: 10 / 2 = 5 here, and (1000 - 1) /
    // 3 = 333 in the linear case below. The logarithmic levels are even in the exponent, 0, 1, 2,
    // 3 for 1 to 1000.
    EXPECT_EQ(automaticLevels(3, 0, 10, false), (std::vector<double>{0, 5, 10}));
    const auto log = automaticLevels(4, 1, 1000, true);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NEAR(log[1], 10, 1e-9);
    EXPECT_NEAR(log[2], 100, 1e-9);
    EXPECT_EQ(automaticLevels(4, 1, 1000, false), (std::vector<double>{1, 334, 667, 1000}));
    EXPECT_EQ(automaticLevels(3, -1, 1, true), (std::vector<double>{-1, 0, 1})) << "log needs positive ends";
    EXPECT_EQ(clampLevelCount(2), 3);
    EXPECT_EQ(clampLevelCount(1000), 256);
    // "0.0" reads as zero and passes through its leading '0'; "5abc" passes because the number at
    // its start is 5.
    for (const char *ok : {"0.0", "5abc", "-3"})
        EXPECT_TRUE(acceptLevelText(ok)) << ok;
    // "-0" reads as zero and starts with '-', so neither rule accepts it.
    for (const char *bad : {"-0", "abc", ""})
        EXPECT_FALSE(acceptLevelText(bad)) << bad;
}

TEST(AxisRows, StepsAndCountsFollowEachOther) {
    AxisRows rows;
    // Five labels over an extent of 100 leave four gaps, hence a step of 25.
    rows.extent = {0, 100, 0, 10, 0, 1};
    rows.counts = {5, 0, 3};
    rows.steps = {0, 7, 0};
    stepsFromCounts(rows);
    EXPECT_EQ(rows.steps[0], 25);
    EXPECT_EQ(rows.steps[1], 7) << "a count of 0 keeps the step";
    // 100 / 30 + 1 = 4.33 rounds to 4 labels. Working back from the count then gives 100 / 3 =
    // 33.33, so a typed step may change to one that divides the extent evenly.
    rows.steps[0] = 30;
    countsFromSteps(rows);
    EXPECT_EQ(rows.counts[0], 4u);
    stepsFromCounts(rows);
    EXPECT_NEAR(rows.steps[0], 33.3333333333333, 1e-12);
    rows.steps[0] = 100;
    countsFromSteps(rows);
    EXPECT_EQ(rows.counts[0], 4u) << "a step not below the extent keeps the count";
}

TEST(RangeAndScale, LogScaleNeedsPositiveBounds) {
    // One bad bound brings back the whole current pair, not just that end. On the linear scale
    // below, a reversed range is taken as typed, without sorting.
    EXPECT_EQ(editedRange(0, 10, 1, {1, 5}), (std::pair<float, float>{1, 5}));
    EXPECT_EQ(editedRange(20, 10, 0, {1, 5}), (std::pair<float, float>{20, 10}));
    EXPECT_EQ(chosenColourScale(1, 0, {-5, 100}), 0);
    EXPECT_EQ(chosenColourScale(1, 0, {1, 100}), 1);
    // Scales other than "Log 10" are granted whatever the range, here with a negative end.
    EXPECT_EQ(chosenColourScale(5, 1, {-5, 100}), 5);
}

TEST(CameraMoves, ArrowsPresetsAndWindowSize) {
    // The camera looks along +y with z up, so left is -x and up is +z. The moves add up on the
    // same camera: left to -10, right back to 0, then up.
    Camera c{{0, -100, 0}, {0, 0, 0}, {0, 0, 1}};
    ASSERT_TRUE(moveCamera(c, 37));
    EXPECT_NEAR(c.position[0], -10, 1e-9);
    ASSERT_TRUE(moveCamera(c, 39));
    EXPECT_NEAR(c.position[0], 0, 1e-9);
    ASSERT_TRUE(moveCamera(c, 38));
    EXPECT_NEAR(c.focalPoint[2], 10, 1e-9);

    // With no direction of view there is nothing to normalise, as its length is zero; dividing by
    // it would fill the camera with NaN.
    Camera stuck{{1, 2, 3}, {1, 2, 3}, {0, 0, 1}};
    EXPECT_FALSE(moveCamera(stuck, 37));
    EXPECT_EQ(stuck.position, (Vec3d{1, 2, 3})) << "no NaN";

    // The distance is 320 - 20 = 300. The 'y' preset puts the camera 300 below the focal point's
    // y, and 'z' puts it 300 above its z. The up vector must change as well, because z cannot be
    // up while looking along z.
    Camera p{{100, 5000, 320}, {100, 5000, 20}, {0, 1, 0}};
    viewFrom(p, 'y');
    EXPECT_EQ(p.position, (Vec3d{100, 4700, 20}));
    EXPECT_EQ(p.viewUp, (Vec3d{0, 0, 1}));
    viewFrom(p, 'z');
    EXPECT_EQ(p.position, (Vec3d{100, 5000, 320}));
    EXPECT_EQ(p.viewUp, (Vec3d{1, 0, 0}));

    EXPECT_EQ(resizedWindow(1000, 700, true), (std::pair{1100, 770}));
    // A tenth less would be 904.5 by 634.5; the expected whole sizes equal the old ones minus a
    // truncated tenth, 100 and 70.
    EXPECT_EQ(resizedWindow(1005, 705, false), (std::pair{905, 635}));
    EXPECT_EQ(cameraPaneText({12.345, 0.04, -3}, {0, 0, 0}),
              "POV (12.3 ; 0.0 ; -3.0) - FOCUS (0.0 ; 0.0 ; 0.0)");
    EXPECT_EQ(withBitmapExtension("a"), "a.bmp");
    EXPECT_EQ(withBitmapExtension("a.BMP"), "a.BMP.bmp");
    EXPECT_EQ(withBitmapExtension("a.bmp"), "a.bmp");
}

TEST(Printing, PictureFillsThePageAsFarAsItsProportionsAllow) {
    struct Case {
        int pageWidth, pageHeight, width, height, expectedWidth, expectedHeight;
    };
    // The smaller of the two page-to-picture ratios decides: 4800 / 400 = 12 against 6000 / 300 =
    // 20 gives 4800 by 3600. For 49 by 30 on a page 100 wide, the height is 100 * 30 / 49 = 61.2,
    // cut to 61, while the width must come out as exactly 100; a rounded ratio multiplied back
    // could truncate to 99.
    for (const Case &c : std::initializer_list<Case>{
             {4800, 6000, 400, 300, 4800, 3600}, // the width fills the page
             {6000, 4800, 300, 400, 3600, 4800}, // the height fills the page
             {100, 1000, 49, 30, 100, 61},       // truncated, and the full side is exact
             {1000, 100, 30, 49, 61, 100},
             {4800, 3600, 400, 300, 4800, 3600}, // same proportions
             {500, 500, 1000, 200, 500, 100},    // a picture larger than the page shrinks
             {4800, 6000, 0, 300, 0, 0},         // nothing to print
             {0, 6000, 400, 300, 0, 0},
         }) {
        EXPECT_EQ(printedPictureSize(c.pageWidth, c.pageHeight, c.width, c.height),
                  (std::pair{c.expectedWidth, c.expectedHeight}))
            << c.pageWidth << "x" << c.pageHeight << " " << c.width << "x" << c.height;
    }
}

TEST(CommandPrompts, PromptAndTooltipOfEachCommand) {
    struct Row {
        int command;
        const char *prompt, *tooltip;
    };
    for (const Row &r : std::initializer_list<Row>{
             {57601, "Open an existing document", "Open"},
             {32784, "Capture the screen to a bmp file", "Capture to bmp"},
             {57607, "Print the active document", "Print"},
             {57609, "Display full pages", "Print Preview"},
             {57606, "Change the printer and printing options", "Print Setup"},
             {32783, "Open the post-processing toolbar", "Post-processing toolbar"},
             {32777, "Select an object from the screen", "Select"},
             {32779, "Move, rotate and zoom", "Interact"},
             {32787, "View from x", "View from x"},
             {32788, "View from y", "View from y"},
             {32789, "View from z", "View from z"},
             {32790, "Center view", "Center view"},
             // Commands without a prompt of their own.
             {182, "", ""},
             {187, "", ""},
             {188, "", ""},
             {195, "", ""},
             {196, "", ""},
             {197, "", ""},
             {198, "", ""},
             {32798, "", ""},
             {57667, "", ""},
         }) {
        const CommandPrompt p = commandPrompt(r.command);
        EXPECT_EQ(p.prompt, r.prompt) << r.command;
        EXPECT_EQ(p.tooltip, r.tooltip) << r.command;
    }
    // For these commands the wording is left open and just the presence of a prompt is checked.
    for (int standard : {57664, 57665, 59392, 59393})
        EXPECT_FALSE(commandPrompt(standard).prompt.empty()) << standard;
}

} // namespace
} // namespace panellogic
