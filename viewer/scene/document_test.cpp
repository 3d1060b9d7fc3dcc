// The document: its colour scales, the range given to them, saved views, the axes settings, and
// what loading a file keeps and replaces.
#include <vtkCellData.h>

#include "viewer/scene/scene_fixture_test.h"
#include "viewer/scene/services.h"

namespace {

std::array<double, 3> colourAt(vtkLookupTable *table, int i) {
    double rgba[4];
    table->GetTableValue(i, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

void expectNear(const std::array<double, 3> &actual, const std::array<double, 3> &expected) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1.01 / 255) << i; // the tables hold bytes
}

TEST(DocumentColourScales, TablesHoldTheirColours) {
    ViewerDocument doc;
    vtkLookupTable *jet = doc.getLookupTable(ScaleUltraJet);
    expectNear(colourAt(jet, 0), {0.8, 0, 0.8});
    expectNear(colourAt(jet, 6), {0.4, 0, 0.9});
    expectNear(colourAt(jet, 12), {0, 0, 1});
    expectNear(colourAt(jet, 63), {1, 0, 0});
    expectNear(colourAt(doc.getLookupTable(ScaleLinearRB), 0), {0, 0, 1});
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
    expectNear(colourAt(jet, 6), {0.4, 0, 0.9});

    doc.setColorScale(6);
    EXPECT_EQ(doc.getCurrentLookupTable(), nullptr);
    doc.setColorScale(ScaleLog10);
    EXPECT_EQ(doc.getCurrentLookupTable(), doc.getLookupTable(ScaleLog10));
}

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
    doc.setRange(0, 10);
    EXPECT_EQ(doc.getLookupTable(ScaleLog10)->GetTableRange()[1], 10);
}

TEST(DocumentSettings, SavedViewsStopAtTwentyAndTheFirstNameWins) {
    ViewerDocument doc;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(doc.addSavedView({i < 2 ? "same" : "v" + std::to_string(i), {float(i), 0, 0}, {}, {}}));
    EXPECT_FALSE(doc.addSavedView({"late", {}, {}, {}}));
    EXPECT_EQ(doc.getSavedViewCount(), 20);
    SavedView view;
    ASSERT_TRUE(doc.findSavedView("same", view));
    EXPECT_EQ(view.position[0], 0.0f);
    EXPECT_FALSE(doc.findSavedView("late", view));
    EXPECT_FALSE(doc.findSavedView("SAME", view));
}

TEST(DocumentSettings, AxisDecimalsAndFontSizeStayInTheirRange) {
    ViewerDocument doc;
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

TEST_F(DocumentLoadTest, ANewFileReplacesDataAndItemsButKeepsSettings) {
    ASSERT_TRUE(open(depthImage()));
    EXPECT_EQ(doc_.getRange(), (std::pair<float, float>{0.5f, 5.5f}));
    EXPECT_EQ(doc_.getAxesBounds(), (std::array<float, 6>{0, 4, 0, 3, -6, 0}));
    doc_.setColorScale(ScaleUltraJet);
    doc_.addSavedView({"top", {}, {}, {}});
    doc_.setCurrentArray(1);
    EXPECT_EQ(doc_.getCurrentArrayName(), "Twice");
    ASSERT_EQ(doc_.addSection("s", {1, 1, -1}, {0, 0, 1}, ContoursClipped, 10, true, false), ItemDone);
    ASSERT_EQ(doc_.addLabel("l", {0, 0, 0}, 255, 5), ItemDone);

    // A failed load keeps range, bounds and items.
    EXPECT_FALSE(doc_.loadData(save("bad.vwer", "ERT")));
    EXPECT_EQ(doc_.getRange(), (std::pair<float, float>{0.5f, 5.5f}));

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
    doc_.setCurrentArray(0);
    doc_.renameCurrentArray("Renamed");
    EXPECT_STREQ(doc_.getGrid()->GetCellData()->GetScalars()->GetName(), "Renamed");
}

TEST_F(DocumentLoadTest, ServicesForwardAndRedrawOnlyWhereTheyShould) {
    FrameServices frame;
    int redraws = 0;
    std::vector<std::string> listed;
    frame.hooks.redraw = [&] { ++redraws; };
    frame.hooks.listSavedView = [&](const std::string &name) { listed.push_back(name); };

    EXPECT_EQ(frame.addSection("s", {}, {0, 0, 1}, CellScalars, 10, false, false), ItemNoDocument);
    EXPECT_EQ(frame.addIsosurface("i", 1, 10), ItemNoDocument);
    EXPECT_EQ(frame.addVolume("v", 1, 2, 10), ItemNoDocument);
    EXPECT_EQ(frame.addLabel("l", {}, 0, 5), ItemNoDocument);
    EXPECT_EQ(frame.getCurrentArrayName(), "");
    frame.setColorScale(3);
    EXPECT_EQ(redraws, 0);

    frame.setActiveDocument(&doc_);
    ASSERT_TRUE(open(depthImage()));
    EXPECT_EQ(frame.addSection("s", {}, {0, 0, 1}, CellScalars, 10, false, false), ItemDone);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(frame.addSection("s", {}, {0, 0, 1}, CellScalars, 10, false, false), ItemNameInUse);
    EXPECT_EQ(redraws, 1);
    frame.setAxisColor(0x00FF00);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(doc_.getAxisColor(), 0x00FF00u);
    frame.setAxisDecimals(3);
    frame.setElectrodeSize(7);
    EXPECT_EQ(redraws, 3);
    frame.setRange(1, 2);
    EXPECT_EQ(redraws, 3);
    for (int i = 0; i < 21; ++i)
        frame.saveNamedView("v" + std::to_string(i), {}, {}, {});
    EXPECT_EQ(doc_.getSavedViewCount(), 20);
    EXPECT_EQ(listed.size(), 21u);
    EXPECT_TRUE(frame.removeSection("s"));
    EXPECT_FALSE(frame.removeSection("S"));
}

} // namespace

namespace {

// A 20 x 4 x 10 lattice of unit cells whose outer ring (two cells wide at the sides, the lowest two
// layers) holds padding values of 10000, around a survey of values 10 + i along a line of electrodes
// from x = 4 to x = 16 at y = 2.
ViewerFileImage paddedImage(std::vector<double> electrodeXYZ) {
    ViewerFileImage image = latticeImage(20, 4, 10, 1.0, {std::string("Resistivity\0", 12), "Other"},
                                         [](std::size_t a, int i, int, int k) {
                                             const bool pad = i < 2 || i >= 18 || k >= 8;
                                             return a == 1 ? -1.0 : pad ? 10000.0 : 10.0 + i;
                                         });
    image.electrodeNumbers.clear();
    for (std::size_t e = 0; e < electrodeXYZ.size() / 3; ++e)
        image.electrodeNumbers.insert(image.electrodeNumbers.end(), {1, static_cast<std::int32_t>(e + 1)});
    image.electrodeXYZ = std::move(electrodeXYZ);
    return image;
}

} // namespace

TEST_F(DocumentLoadTest, SurveyRangeLeavesOutThePaddingAroundTheElectrodes) {
    ASSERT_TRUE(open(paddedImage({4, 2, 0, 10, 2, 0, 16, 2, 0})));
    EXPECT_EQ(doc_.getRange(), (std::pair<float, float>{12, 10000})) << "the whole mesh";
    // Cells reaching into x 3.4 .. 16.6 and no deeper than 6 below the electrodes: i = 3 .. 16.
    EXPECT_EQ(doc_.surveyRange(0), (std::pair<float, float>{13, 26}));
    EXPECT_EQ(doc_.surveyRange(1), (std::pair<float, float>{-1, -1}));
    EXPECT_EQ(doc_.surveyRange(2), std::nullopt) << "no such array";
    ASSERT_TRUE(open(paddedImage({5, 2, 0}), "one.vwer"));
    EXPECT_EQ(doc_.surveyRange(0), std::nullopt) << "one electrode spans no box";
}
