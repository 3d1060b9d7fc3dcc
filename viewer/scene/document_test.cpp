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
    PROGDOC doc;
    vtkLookupTable *jet = doc.GetLookupTable(ScaleUltraJet);
    expectNear(colourAt(jet, 0), {0.8, 0, 0.8});
    expectNear(colourAt(jet, 6), {0.4, 0, 0.9});
    expectNear(colourAt(jet, 12), {0, 0, 1});
    expectNear(colourAt(jet, 63), {1, 0, 0});
    expectNear(colourAt(doc.GetLookupTable(ScaleLinearRB), 0), {0, 0, 1});
    expectNear(colourAt(doc.GetLookupTable(ScaleLinearRB), 31), {1, 1, 1});
    expectNear(colourAt(doc.GetLookupTable(ScaleLinearRB), 32), {1, 1, 1});
    expectNear(colourAt(doc.GetLookupTable(ScaleLinearRB), 63), {1, 0, 0});
    expectNear(colourAt(doc.GetLookupTable(ScaleInvertedLinearRB), 0), {1, 0, 0});
    expectNear(colourAt(doc.GetLookupTable(ScaleInvertedLinearRB), 63), {0, 0, 1});
    expectNear(colourAt(doc.GetLookupTable(ScaleLinear), 0), {0, 0, 1});
    expectNear(colourAt(doc.GetLookupTable(ScaleInvertedLinear), 0), {1, 0, 0});
    EXPECT_EQ(doc.GetLookupTable(ScaleLog10)->GetScale(), VTK_SCALE_LOG10);

    // A range change must not rebuild an explicitly filled table from its hue range.
    doc.SetRange(1, 2);
    doc.GetLookupTable(ScaleUltraJet)->Build();
    expectNear(colourAt(jet, 6), {0.4, 0, 0.9});

    doc.SetColorScale(6);
    EXPECT_EQ(doc.GetCurrentLookupTable(), nullptr);
    doc.SetColorScale(ScaleLog10);
    EXPECT_EQ(doc.GetCurrentLookupTable(), doc.GetLookupTable(ScaleLog10));
}

TEST(DocumentColourScales, TheLogTableTakesOnlyANonNegativeRange) {
    PROGDOC doc;
    doc.SetRange(1, 100);
    doc.SetRange(-5, 10);
    EXPECT_EQ(doc.GetRange(), (std::pair<float, float>{-5, 10}));
    for (int i = 0; i < 6; ++i) {
        const double *range = doc.GetLookupTable(i)->GetTableRange();
        EXPECT_EQ(range[0], i == ScaleLog10 ? 1 : -5) << i;
        EXPECT_EQ(range[1], i == ScaleLog10 ? 100 : 10) << i;
    }
    doc.SetRange(0, 10);
    EXPECT_EQ(doc.GetLookupTable(ScaleLog10)->GetTableRange()[1], 10);
}

TEST(DocumentSettings, SavedViewsStopAtTwentyAndTheFirstNameWins) {
    PROGDOC doc;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(doc.AddSavedView({i < 2 ? "same" : "v" + std::to_string(i), {float(i), 0, 0}, {}, {}}));
    EXPECT_FALSE(doc.AddSavedView({"late", {}, {}, {}}));
    EXPECT_EQ(doc.GetSavedViewCount(), 20);
    SavedView view;
    ASSERT_TRUE(doc.FindSavedView("same", view));
    EXPECT_EQ(view.position[0], 0.0f);
    EXPECT_FALSE(doc.FindSavedView("late", view));
    EXPECT_FALSE(doc.FindSavedView("SAME", view));
}

TEST(DocumentSettings, AxisDecimalsAndFontSizeStayInTheirRange) {
    PROGDOC doc;
    const struct {
        int given, decimals, font;
    } cases[] = {{-3, 0, 0}, {2, 2, 2}, {50, 9, 4}, {1 << 30, 9, 4}};
    for (const auto &c : cases) {
        doc.SetAxisDecimals(c.given);
        doc.SetAxisFontSize(c.given);
        EXPECT_EQ(doc.GetAxisDecimals(), c.decimals) << c.given;
        EXPECT_EQ(doc.GetAxisFontSize(), c.font) << c.given;
    }
}

using DocumentLoadTest = SceneTest;

TEST_F(DocumentLoadTest, ANewFileReplacesDataAndItemsButKeepsSettings) {
    ASSERT_TRUE(open(depthImage()));
    EXPECT_EQ(doc.GetRange(), (std::pair<float, float>{0.5f, 5.5f}));
    EXPECT_EQ(doc.GetAxesBounds(), (std::array<float, 6>{0, 4, 0, 3, -6, 0}));
    doc.SetColorScale(ScaleUltraJet);
    doc.AddSavedView({"top", {}, {}, {}});
    doc.SetCurrentArray(1);
    EXPECT_EQ(doc.GetCurrentArrayName(), "Twice");
    ASSERT_EQ(doc.AddSection("s", {1, 1, -1}, {0, 0, 1}, ContoursClipped, 10, true, false), ItemDone);
    ASSERT_EQ(doc.AddLabel("l", {0, 0, 0}, 255, 5), ItemDone);

    // A failed load keeps range, bounds and items.
    EXPECT_FALSE(doc.LoadData(save("bad.vwer", "ERT")));
    EXPECT_EQ(doc.GetRange(), (std::pair<float, float>{0.5f, 5.5f}));

    ViewerFileImage one =
        latticeImage(2, 2, 2, 2.0, {"Only"}, [](std::size_t, int i, int, int) { return i * 3.0; });
    ASSERT_TRUE(open(one, "one.vwer"));
    EXPECT_EQ(doc.Sections().count(), 0u);
    EXPECT_EQ(doc.Labels().count(), 0u);
    EXPECT_EQ(doc.GetColorScale(), ScaleUltraJet);
    EXPECT_EQ(doc.GetSavedViewCount(), 1);
    EXPECT_EQ(doc.GetRange(), (std::pair<float, float>{0, 3}));
    EXPECT_EQ(doc.GetAxesBounds(), (std::array<float, 6>{0, 4, 0, 4, -4, 0}));
    EXPECT_EQ(doc.GetCurrentArrayName(), ""); // the stale index names no array
    doc.SetCurrentArray(0);
    doc.RenameCurrentArray("Renamed");
    EXPECT_STREQ(doc.GetGrid()->GetCellData()->GetScalars()->GetName(), "Renamed");
}

TEST_F(DocumentLoadTest, ServicesForwardAndRedrawOnlyWhereTheyShould) {
    CFrameServices frame;
    int redraws = 0;
    std::vector<std::string> listed;
    frame.hooks.redraw = [&] { ++redraws; };
    frame.hooks.listSavedView = [&](const std::string &name) { listed.push_back(name); };

    EXPECT_EQ(frame.AddSection("s", {}, {0, 0, 1}, CellScalars, 10, false, false), ItemNoDocument);
    EXPECT_EQ(frame.AddIsosurface("i", 1, 10), ItemNoDocument);
    EXPECT_EQ(frame.AddVolume("v", 1, 2, 10), ItemNoDocument);
    EXPECT_EQ(frame.AddLabel("l", {}, 0, 5), ItemNoDocument);
    EXPECT_EQ(frame.GetCurrentArrayName(), "");
    frame.SetColorScale(3);
    EXPECT_EQ(redraws, 0);

    frame.SetActiveDocument(&doc);
    ASSERT_TRUE(open(depthImage()));
    EXPECT_EQ(frame.AddSection("s", {}, {0, 0, 1}, CellScalars, 10, false, false), ItemDone);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(frame.AddSection("s", {}, {0, 0, 1}, CellScalars, 10, false, false), ItemNameInUse);
    EXPECT_EQ(redraws, 1);
    frame.SetAxisColor(0x00FF00);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(doc.GetAxisColor(), 0x00FF00u);
    frame.SetAxisDecimals(3);
    frame.SetElectrodeSize(7);
    EXPECT_EQ(redraws, 3);
    frame.SetRange(1, 2);
    EXPECT_EQ(redraws, 3);
    for (int i = 0; i < 21; ++i)
        frame.SaveNamedView("v" + std::to_string(i), {}, {}, {});
    EXPECT_EQ(doc.GetSavedViewCount(), 20);
    EXPECT_EQ(listed.size(), 21u);
    EXPECT_TRUE(frame.RemoveSection("s"));
    EXPECT_FALSE(frame.RemoveSection("S"));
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
    EXPECT_EQ(doc.GetRange(), (std::pair<float, float>{12, 10000})) << "the whole mesh";
    // Cells reaching into x 3.4 .. 16.6 and no deeper than 6 below the electrodes: i = 3 .. 16.
    EXPECT_EQ(doc.SurveyRange(0), (std::pair<float, float>{13, 26}));
    EXPECT_EQ(doc.SurveyRange(1), (std::pair<float, float>{-1, -1}));
    EXPECT_EQ(doc.SurveyRange(2), std::nullopt) << "no such array";
    ASSERT_TRUE(open(paddedImage({5, 2, 0}), "one.vwer"));
    EXPECT_EQ(doc.SurveyRange(0), std::nullopt) << "one electrode spans no box";
}
