// The document: its colour scales, the range given to them, saved views, the axes settings, and
// what loading a file keeps and replaces.
#include <vtkCellData.h>
#include <vtkLookupTable.h>
#include <vtkUnstructuredGrid.h>

#include "viewer/scene/scene_fixture_test.h"
#include "viewer/scene/services.h"

namespace {

// GetTableValue takes a table index, not a data value, so the displayed range has no say in what
// is read here; the opacity is dropped.
std::array<double, 3> colourAt(vtkLookupTable *table, int i) {
    double rgba[4];
    table->GetTableValue(i, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

void expectNear(const std::array<double, 3> &actual, const std::array<double, 3> &expected) {
    // The tolerance is a hair over one byte step: 0.9 is 229.5 of 255, and a table holding either
    // 229 or 230 passes.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1.01 / 255) << i; // the tables hold bytes
}

// The expected entries are the anchors of each 64-entry table. In the jet table, entry 6 lies
// halfway between entry 0 (0.8, 0, 0.8) and entry 12 (0, 0, 1), hence 0.4 red and 0.9 blue.
TEST(DocumentColourScales, TablesHoldTheirColours) {
    ViewerDocument doc;
    vtkLookupTable *jet = doc.getLookupTable(ScaleUltraJet);
    expectNear(colourAt(jet, 0), {0.8, 0, 0.8});
    expectNear(colourAt(jet, 6), {0.4, 0, 0.9});
    expectNear(colourAt(jet, 12), {0, 0, 1});
    expectNear(colourAt(jet, 63), {1, 0, 0});
    expectNear(colourAt(doc.getLookupTable(ScaleLinearRB), 0), {0, 0, 1});
    // Both middle entries, 31 and 32, must be pure white, so that the blue half and the red half
    // meet without a step.
    expectNear(colourAt(doc.getLookupTable(ScaleLinearRB), 31), {1, 1, 1});
    expectNear(colourAt(doc.getLookupTable(ScaleLinearRB), 32), {1, 1, 1});
    expectNear(colourAt(doc.getLookupTable(ScaleLinearRB), 63), {1, 0, 0});
    expectNear(colourAt(doc.getLookupTable(ScaleInvertedLinearRB), 0), {1, 0, 0});
    expectNear(colourAt(doc.getLookupTable(ScaleInvertedLinearRB), 63), {0, 0, 1});
    expectNear(colourAt(doc.getLookupTable(ScaleLinear), 0), {0, 0, 1});
    expectNear(colourAt(doc.getLookupTable(ScaleInvertedLinear), 0), {1, 0, 0});
    EXPECT_EQ(doc.getLookupTable(ScaleLog10)->GetScale(), VTK_SCALE_LOG10);

    // A range change must not rebuild an explicitly filled table from its hue range.
    doc.setRange(1, 2);
    doc.getLookupTable(ScaleUltraJet)->Build();
    // Reading through the pointer taken at the start also shows that the document still hands out
    // the same table object.
    expectNear(colourAt(jet, 6), {0.4, 0, 0.9});

    // Six is one past the last scale. The setter stores it unchecked, so the getter has to answer
    // null rather than index the array of six tables.
    doc.setColorScale(6);
    EXPECT_EQ(doc.getCurrentLookupTable(), nullptr);
    doc.setColorScale(ScaleLog10);
    EXPECT_EQ(doc.getCurrentLookupTable(), doc.getLookupTable(ScaleLog10));
}

// A range with a negative minimum is stored and goes to the five other tables, while the
// logarithmic one keeps the last range it took: after 1..100 and then -5..10 it still holds
// 1..100.
TEST(DocumentColourScales, TheLogTableTakesOnlyANonNegativeRange) {
    ViewerDocument doc;
    doc.setRange(1, 100);
    doc.setRange(-5, 10);
    EXPECT_EQ(doc.getRange(), (std::pair<float, float>{-5, 10}));
    for (int i = 0; i < 6; ++i) {
        const double *range = doc.getLookupTable(i)->GetTableRange();
        EXPECT_EQ(range[0], i == ScaleLog10 ? 1 : -5) << i;
        EXPECT_EQ(range[1], i == ScaleLog10 ? 100 : 10) << i;
    }
    // A minimum of exactly zero is still accepted: the logarithmic table's upper end moves from
    // 100 to 10.
    doc.setRange(0, 10);
    EXPECT_EQ(doc.getLookupTable(ScaleLog10)->GetTableRange()[1], 10);
}

TEST(DocumentSettings, SavedViewsStopAtTwentyAndTheFirstNameWins) {
    ViewerDocument doc;
    // Views 0 and 1 share the name "same" and differ in their x position, 0 and 1, which tells
    // below which of the two was found.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(doc.addSavedView({i < 2 ? "same" : "v" + std::to_string(i), {float(i), 0, 0}, {}, {}}));
    EXPECT_FALSE(doc.addSavedView({"late", {}, {}, {}}));
    EXPECT_EQ(doc.getSavedViewCount(), 20);
    SavedView view;
    ASSERT_TRUE(doc.findSavedView("same", view));
    EXPECT_EQ(view.position[0], 0.0f);
    EXPECT_FALSE(doc.findSavedView("late", view));
    // Names are compared with their case.
    EXPECT_FALSE(doc.findSavedView("SAME", view));
}

TEST(DocumentSettings, AxisDecimalsAndFontSizeStayInTheirRange) {
    ViewerDocument doc;
    // Each given number goes to both setters, whose upper limits differ: 50 becomes 9 decimals but
    // font size 4, and -3 becomes 0 for both.
    const struct {
        int given, decimals, font;
    } cases[] = {{-3, 0, 0}, {2, 2, 2}, {50, 9, 4}, {1 << 30, 9, 4}};
    for (const auto &c : cases) {
        doc.setAxisDecimals(c.given);
        doc.setAxisFontSize(c.given);
        EXPECT_EQ(doc.getAxisDecimals(), c.decimals) << c.given;
        EXPECT_EQ(doc.getAxisFontSize(), c.font) << c.given;
    }
}

using DocumentLoadTest = SceneTest;

// Settings are changed and items added between two loads, so that each can be seen to survive or
// to go. The scale, the saved view and the array index outlive the second file; the section and
// the label do not.
TEST_F(DocumentLoadTest, ANewFileReplacesDataAndItemsButKeepsSettings) {
    ASSERT_TRUE(open(depthImage()));
    EXPECT_EQ(doc_.getRange(), (std::pair<float, float>{0.5f, 5.5f}));
    EXPECT_EQ(doc_.getAxesBounds(), (std::array<float, 6>{0, 4, 0, 3, -6, 0}));
    doc_.setColorScale(ScaleUltraJet);
    doc_.addSavedView({"top", {}, {}, {}});
    doc_.setCurrentArray(1);
    EXPECT_EQ(doc_.getCurrentArrayName(), "Twice");
    ASSERT_EQ(doc_.addSection({"s", {1, 1, -1}, {0, 0, 1}, SectionMode::ContoursClipped, 10, true, false}),
              ItemResult::Done);
    ASSERT_EQ(doc_.addLabel("l", {0, 0, 0}, 255, 5), ItemResult::Done);

    // A failed load keeps range, bounds and items.
    EXPECT_FALSE(doc_.loadData(save("bad.vwer", "ERT")));
    EXPECT_EQ(doc_.getRange(), (std::pair<float, float>{0.5f, 5.5f}));

    // Two cells of size 2 along each axis give the box 0..4, 0..4, -4..0, and the values i * 3 for
    // i = 0 and 1 give the range 0..3 expected below.
    ViewerFileImage one =
        latticeImage(2, 2, 2, 2.0, {"Only"}, [](std::size_t, int i, int, int) { return i * 3.0; });
    ASSERT_TRUE(open(one, "one.vwer"));
    EXPECT_EQ(doc_.sections().count(), 0u);
    EXPECT_EQ(doc_.labels().count(), 0u);
    EXPECT_EQ(doc_.getColorScale(), ScaleUltraJet);
    EXPECT_EQ(doc_.getSavedViewCount(), 1);
    EXPECT_EQ(doc_.getRange(), (std::pair<float, float>{0, 3}));
    EXPECT_EQ(doc_.getAxesBounds(), (std::array<float, 6>{0, 4, 0, 4, -4, 0}));
    EXPECT_EQ(doc_.getCurrentArrayName(), ""); // the stale index names no array
    // Index 1 was left over from the first file, which had a second array; a rename needs an index
    // that names an array of this one.
    doc_.setCurrentArray(0);
    doc_.renameCurrentArray("Renamed");
    // The name is read from the grid's own cell data, so the rename must reach the VTK array
    // itself.
    EXPECT_STREQ(doc_.getGrid()->GetCellData()->GetScalars()->GetName(), "Renamed");
}

// The redraw counter is compared after each group of calls, so a service that starts or stops
// redrawing shows up here. Without a document, adding an item answers NoDocument and setting the
// colour scale does not redraw.
TEST_F(DocumentLoadTest, ServicesForwardAndRedrawOnlyWhereTheyShould) {
    FrameServices frame;
    int redraws = 0;
    std::vector<std::string> listed;
    frame.hooks.redraw = [&] { ++redraws; };
    frame.hooks.listSavedView = [&](const std::string &name) { listed.push_back(name); };

    EXPECT_EQ(frame.addSection({"s", {}, {0, 0, 1}, SectionMode::CellScalars, 10, false, false}),
              ItemResult::NoDocument);
    EXPECT_EQ(frame.addIsosurface("i", 1, 10), ItemResult::NoDocument);
    EXPECT_EQ(frame.addVolume("v", 1, 2, 10), ItemResult::NoDocument);
    EXPECT_EQ(frame.addLabel("l", {}, 0, 5), ItemResult::NoDocument);
    EXPECT_EQ(frame.getCurrentArrayName(), "");
    frame.setColorScale(3);
    EXPECT_EQ(redraws, 0);

    frame.setActiveDocument(&doc_);
    ASSERT_TRUE(open(depthImage()));
    EXPECT_EQ(frame.addSection({"s", {}, {0, 0, 1}, SectionMode::CellScalars, 10, false, false}),
              ItemResult::Done);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(frame.addSection({"s", {}, {0, 0, 1}, SectionMode::CellScalars, 10, false, false}),
              ItemResult::NameInUse);
    // A refused item leaves the picture as it was, so the count stays at 1.
    EXPECT_EQ(redraws, 1);
    // The axis colour reaches the document without a redraw.
    frame.setAxisColor(0x00FF00);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(doc_.getAxisColor(), 0x00FF00u);
    frame.setAxisDecimals(3);
    frame.setElectrodeSize(7);
    // The decimals and the electrode size redraw once each: 1 + 2 = 3.
    EXPECT_EQ(redraws, 3);
    frame.setRange(1, 2);
    EXPECT_EQ(redraws, 3);
    // The document stops at 20 views, yet the listing hook is called for all 21 names.
    for (int i = 0; i < 21; ++i)
        frame.saveNamedView("v" + std::to_string(i), {}, {}, {});
    EXPECT_EQ(doc_.getSavedViewCount(), 20);
    EXPECT_EQ(listed.size(), 21u);
    EXPECT_TRUE(frame.removeSection("s"));
    EXPECT_FALSE(frame.removeSection("S"));
}

} // namespace

TEST_F(DocumentLoadTest, ForegroundRangeTakesEveryForegroundCellDownToItsDepthAndNoPad) {
    // The electrodes span only x 0..8 at the surface; the values grow with depth.
    ASSERT_TRUE(open(paddedDepthImage()));
    // The whole mesh spans 0.01 to 10000 because of its pads, against 5 to 95 in the foreground,
    // so one pad cell let in or one foreground cell left out at either extreme would change the
    // result.
    EXPECT_EQ(doc_.getRange(), (std::pair<float, float>{0.01f, 10000})) << "the whole mesh";
    EXPECT_EQ(doc_.foregroundRange(0), (std::pair<float, float>{5, 95}));
    // The second array has its own range over the same cells, here twice the first.
    EXPECT_EQ(doc_.foregroundRange(1), (std::pair<float, float>{10, 190}));
    EXPECT_EQ(doc_.foregroundRange(2), std::nullopt) << "no such array";
    EXPECT_EQ(doc_.foregroundBounds(), (std::array<double, 6>{0, 8, 0, 4, -10, 0}));

    // A foreground zone's short last cell (1.4) is no pad; a mesh without pads is all foreground.
    const std::vector<double> plain = {0, 1, 2, 3, 4, 5.4};
    // The last cell is 5.4 - 4 = 1.4 wide beside a neighbour of 1, under the factor of 1.5 that
    // marks padding; the deepest layer, 3.4 - 2 = 1.4, passes likewise.
    ASSERT_TRUE(open(gradedImage(plain, plain, {0, -1, -2, -3.4}, {"Plain"},
                                 [](std::size_t, int i, int, int k) { return 1.0 + i + 10 * k; }),
                     "plain.vwer"));
    // The maximum comes from the last cell, i = 4 and k = 2: 1 + 4 + 20 = 25. Had the 1.4 cells
    // been taken for pads, it would be lower.
    EXPECT_EQ(doc_.foregroundRange(0), (std::pair<float, float>{1, 25}));
}
