// The visual items: their add codes and limits, the actors each section mode puts into the
// renderer, contour values, where iso-surfaces and volumes lie on a field that varies linearly
// with depth, labels, and that a build without a change runs no filter again.
#include <cmath>

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkOutputWindow.h>
#include <vtkPointSet.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

#include "viewer/scene/scene_fixture_test.h"

namespace {

using ItemsTest = SceneTest;

// The z extent of a mapper's input after an update.
std::pair<double, double> zExtent(vtkMapper *mapper) {
    mapper->Update();
    double b[6];
    mapper->GetInput()->GetBounds(b);
    return {b[4], b[5]};
}

TEST_F(ItemsTest, AddCodesLimitsAndNames) {
    EXPECT_EQ(doc.AddSection("s", {}, {0, 0, 1}, CellScalars, 10, true, true), ItemNoData);
    EXPECT_EQ(doc.AddIsosurface("i", 1, 10), ItemNoData);
    EXPECT_EQ(doc.AddVolume("v", 1, 2, 10), ItemNoData);
    EXPECT_EQ(doc.AddLabel("before data", {}, 255, 5), ItemDone);
    EXPECT_EQ(doc.Sections().count(), 0u);

    ASSERT_TRUE(open(depthImage()));
    EXPECT_EQ(doc.AddSection("s", {}, {0, 0, 1}, CellScalars, 10, true, true), ItemDone);
    EXPECT_EQ(doc.Sections().selected(), 0);
    EXPECT_EQ(doc.AddSection("s", {}, {0, 0, 1}, CellScalars, 10, true, true), ItemNameInUse);
    EXPECT_EQ(doc.AddSection("S", {}, {0, 0, 1}, CellScalars, 10, true, true), ItemDone);
    EXPECT_EQ(doc.Sections().selected(), -1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(doc.AddIsosurface("i" + std::to_string(i), 1, 10), ItemDone);
        EXPECT_EQ(doc.AddVolume("v" + std::to_string(i), 1, 2, 10), ItemDone);
    }
    EXPECT_EQ(doc.AddIsosurface("eleventh", 1, 10), ItemListFull);
    EXPECT_EQ(doc.AddVolume("eleventh", 1, 2, 10), ItemListFull);
    EXPECT_EQ(doc.AddIsosurface("i0", 1, 10), ItemListFull); // the limit is checked before the name
    ASSERT_TRUE(doc.Isosurfaces().markForRemoval("i3"));
    doc.ShowIsosurfaces(renderer);
    EXPECT_EQ(doc.AddIsosurface("eleventh", 1, 10), ItemDone);
    EXPECT_EQ(doc.Isosurfaces().entry(3).item.name, "i4");

    for (int i = 1; i <= 100; ++i)
        ASSERT_EQ(doc.AddLabel("l" + std::to_string(i), {}, 255, 5), ItemDone);
    EXPECT_EQ(doc.AddLabel("l101", {}, 255, 5), ItemListFull);
    doc.ClearItems();
    EXPECT_EQ(doc.AddLabel("l1", {}, 255, 5), ItemDone);
    EXPECT_EQ(doc.AddLabel("l1", {}, 255, 5), ItemNameInUse);
    EXPECT_EQ(doc.AddLabel("L1", {}, 255, 5), ItemDone);
}

TEST_F(ItemsTest, SectionModesPutTheirActorsIntoTheRenderer) {
    ASSERT_TRUE(open(depthImage()));
    struct Case {
        int mode;
        bool lines, values, expectEdges, expectLabels;
    };
    const Case cases[] = {
        {ContoursClipped, true, true, true, true},     {ContoursUnclipped, true, false, true, false},
        {ContoursUnclipped, false, true, false, true}, {CellScalars, true, true, false, false},
        {NodeScalars, true, true, false, false},
    };
    for (const Case &c : cases) {
        doc.ClearItems();
        ASSERT_EQ(doc.AddSection("s", {2, 1.5f, -2.2f}, {0, 0, 1}, c.mode, 0, c.lines, c.values), ItemDone);
        doc.ShowSections(renderer);
        const CSectionList::Entry &e = doc.Sections().entry(0);
        EXPECT_TRUE(inRenderer(e.surfaceActor)) << c.mode; // opacity 0 stays in, transparent
        EXPECT_EQ(e.surfaceActor->GetProperty()->GetOpacity(), 0);
        EXPECT_EQ(inRenderer(e.edgesActor), c.expectEdges) << c.mode;
        EXPECT_EQ(inRenderer(e.labelActor), c.expectLabels) << c.mode;
        EXPECT_NEAR(zExtent(e.surfaceMapper).first, -2.2, 1e-5) << c.mode; // the cut lies on its plane
        if (c.mode == ContoursClipped || c.mode == ContoursUnclipped) {
            EXPECT_EQ(e.bands->GetClipping(), c.mode == ContoursClipped);
        }

        doc.Sections().findByName("s")->visible = false;
        doc.ShowSections(renderer);
        EXPECT_FALSE(inRenderer(e.surfaceActor) || inRenderer(e.edgesActor) || inRenderer(e.labelActor));
        doc.Sections().findByName("s")->visible = true;
        doc.ShowSections(renderer);
        doc.HideSections(renderer);
        EXPECT_FALSE(inRenderer(e.surfaceActor) || inRenderer(e.edgesActor) || inRenderer(e.labelActor));
    }
}

TEST_F(ItemsTest, ItemsOutsideTheDataDrawNothingQuietly) {
    int errors = 0;
    auto counter = vtkSmartPointer<vtkCallbackCommand>::New();
    counter->SetClientData(&errors);
    counter->SetCallback([](vtkObject *, unsigned long, void *data, void *) { ++*static_cast<int *>(data); });
    const unsigned long observer =
        vtkOutputWindow::GetInstance()->AddObserver(vtkCommand::ErrorEvent, counter);
    ASSERT_TRUE(open(depthImage()));
    ASSERT_EQ(doc.AddSection("above", {1, 1, 50}, {0, 0, 1}, ContoursClipped, 10, true, true), ItemDone);
    ASSERT_EQ(doc.AddIsosurface("outside", 100, 10), ItemDone);
    doc.Isosurfaces().setSmooth(true);
    doc.ShowSections(renderer);
    doc.ShowIsosurfaces(renderer);
    for (vtkMapper *mapper : {static_cast<vtkMapper *>(doc.Sections().entry(0).surfaceMapper),
                              static_cast<vtkMapper *>(doc.Isosurfaces().entry(0).surfaceMapper)}) {
        mapper->Update();
        EXPECT_EQ(mapper->GetInput()->GetNumberOfPoints(), 0);
    }
    doc.Sections().entry(0).edgesMapper->Update();
    vtkOutputWindow::GetInstance()->RemoveObserver(observer);
    EXPECT_EQ(errors, 0);
}

TEST_F(ItemsTest, RemovingASectionKeepsTheOthersInOrder) {
    ASSERT_TRUE(open(depthImage()));
    for (const char *name : {"a", "b", "c"})
        ASSERT_EQ(doc.AddSection(name, {1, 1, -1}, {1, 0, 0}, NodeScalars, 10, true, false), ItemDone);
    doc.ShowSections(renderer);
    vtkActor *middle = doc.Sections().entry(1).surfaceActor;
    EXPECT_TRUE(doc.Sections().selectByActor(middle));
    CSectionItem copy;
    ASSERT_TRUE(doc.Sections().copySelected(copy));
    EXPECT_EQ(copy.name, "b");
    EXPECT_FALSE(doc.Sections().markForRemoval("x"));
    ASSERT_TRUE(doc.Sections().markForRemoval("b"));
    doc.ShowSections(renderer);
    EXPECT_FALSE(inRenderer(middle));
    ASSERT_EQ(doc.Sections().count(), 2u);
    EXPECT_EQ(doc.Sections().entry(1).item.name, "c");
    doc.ClearSelection();
    EXPECT_FALSE(doc.Sections().copySelected(copy));
}

TEST_F(ItemsTest, SeveralRemovalsWhileTheKindIsHiddenAllHold) {
    ASSERT_TRUE(open(depthImage()));
    for (const char *name : {"a", "b", "c"})
        ASSERT_EQ(doc.AddSection(name, {1, 1, -1}, {1, 0, 0}, NodeScalars, 10, true, false), ItemDone);
    doc.ShowSections(renderer);
    const vtkSmartPointer<vtkActor> first = doc.Sections().entry(0).surfaceActor,
                                    second = doc.Sections().entry(1).surfaceActor;
    ASSERT_TRUE(doc.Sections().markForRemoval("a"));
    ASSERT_TRUE(doc.Sections().markForRemoval("b"));
    EXPECT_EQ(doc.Sections().findByName("a"), nullptr) << "gone for searches and scripts at once";
    ASSERT_EQ(doc.Sections().count(), 1u);
    doc.HideSections(renderer);
    EXPECT_FALSE(inRenderer(first));
    EXPECT_FALSE(inRenderer(second));
    doc.ShowSections(renderer);
    ASSERT_EQ(doc.Sections().count(), 1u);
    EXPECT_EQ(doc.Sections().entry(0).item.name, "c");
    EXPECT_FALSE(inRenderer(first));
    EXPECT_FALSE(inRenderer(second));
}

TEST(LabelText, AccentedLettersAreDrawnAsTheirBaseLetters) {
    EXPECT_EQ(vectorTextOf("Fa\xC3\xA7" "ade \xC3\x89t\xC3\xA9 \xC3\x9F"), "Facade Ete s");
    EXPECT_EQ(vectorTextOf("plain"), "plain");
}

TEST(SectionContourValues, AutomaticUserAndLogValues) {
    const std::vector<double> linear = sectionContourValues(false, 0, nullptr, ScaleLinear, 1, 32);
    ASSERT_EQ(linear.size(), 32u);
    for (int k = 0; k < 32; ++k)
        EXPECT_DOUBLE_EQ(linear[static_cast<std::size_t>(k)], 1 + k);

    const std::vector<double> log = sectionContourValues(false, 0, nullptr, ScaleLog10, 1, 1e31);
    ASSERT_EQ(log.size(), 32u);
    for (int k = 0; k < 32; ++k)
        EXPECT_NEAR(std::log10(log[static_cast<std::size_t>(k)]), k, 1e-12);
    EXPECT_DOUBLE_EQ(log.front(), 1);
    EXPECT_DOUBLE_EQ(log.back(), 1e31);

    // A range reaching 0 or below under the log scale gives the linear values, never NaN.
    for (double low : {0.0, -4.0})
        EXPECT_EQ(sectionContourValues(false, 0, nullptr, ScaleLog10, low, 27),
                  sectionContourValues(false, 0, nullptr, ScaleLinear, low, 27));

    std::array<float, 256> user{};
    for (std::size_t i = 0; i < user.size(); ++i)
        user[i] = static_cast<float>(i);
    EXPECT_EQ(sectionContourValues(true, 3, user.data(), ScaleLog10, 1, 2), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(sectionContourValues(true, 100000, user.data(), ScaleLinear, 1, 2).size(), 256u);
    EXPECT_TRUE(sectionContourValues(true, -7, user.data(), ScaleLinear, 1, 2).empty());
}

TEST_F(ItemsTest, ContourValuesReachTheSectionFilters) {
    ASSERT_TRUE(open(depthImage()));
    CSectionList &sections = doc.Sections();
    const float values[257] = {1, 2, 3};
    EXPECT_FALSE(sections.setContourValues(2, values));
    EXPECT_FALSE(sections.setContourValues(257, values));
    EXPECT_TRUE(sections.setContourValues(256, values));
    EXPECT_TRUE(sections.setContourValues(3, values));
    EXPECT_EQ(sections.contourValueCount(), 3);

    ASSERT_EQ(doc.AddSection("s", {2, 1.5f, -2.5f}, {0, 1, 0}, ContoursUnclipped, 10, true, true), ItemDone);
    sections.setContourValues(3, values); // the add keeps the list's values
    doc.SetRange(0.5f, 5.5f);
    doc.ShowSections(renderer);
    const CSectionList::Entry &e = sections.entry(0);
    EXPECT_EQ(e.bands->GetNumberOfContours(), 32);
    EXPECT_DOUBLE_EQ(e.bands->GetValue(31), 5.5);
    sections.setUserContourValues(true);
    sections.setContourValueCount(1000); // a count beyond the storage is clamped
    doc.ShowSections(renderer);
    EXPECT_EQ(e.bands->GetNumberOfContours(), 256);
    sections.setContourValueCount(3);
    doc.ShowSections(renderer);
    ASSERT_EQ(e.lines->GetNumberOfContours(), 3);
    EXPECT_EQ(e.lines->GetValue(2), 3);
    // Contour lines at 1, 2 and 3 lie at the depths of those values.
    e.lines->Update();
    double b[6];
    e.lines->GetOutput()->GetBounds(b);
    EXPECT_NEAR(b[4], -3, 1e-4);
    EXPECT_NEAR(b[5], -1, 1e-4);
}

TEST_F(ItemsTest, IsosurfaceLiesAtTheDepthOfItsValue) {
    ASSERT_TRUE(open(depthImage()));
    for (float value : {1.0f, 2.25f, 4.8f}) {
        doc.ClearItems();
        ASSERT_EQ(doc.AddIsosurface("iso", value, 10), ItemDone);
        for (bool smooth : {false, true}) {
            doc.Isosurfaces().setSmooth(smooth);
            doc.ShowIsosurfaces(renderer);
            const auto [low, high] = zExtent(doc.Isosurfaces().entry(0).surfaceMapper);
            EXPECT_NEAR(low, -value, 1e-4) << value << smooth;
            EXPECT_NEAR(high, -value, 1e-4) << value << smooth;
        }
    }
    // A value outside the data gives an empty surface but keeps the item.
    doc.ClearItems();
    EXPECT_TRUE(doc.Isosurfaces().smooth()); // a load keeps the smooth setting
    ASSERT_EQ(doc.AddIsosurface("outside", 100, 10), ItemDone);
    doc.ShowIsosurfaces(renderer);
    doc.Isosurfaces().entry(0).surfaceMapper->Update();
    EXPECT_EQ(doc.Isosurfaces().entry(0).surfaceMapper->GetInput()->GetNumberOfPoints(), 0);
    EXPECT_TRUE(inRenderer(doc.Isosurfaces().entry(0).surfaceActor));
}

TEST_F(ItemsTest, VolumeSpansTheDepthsBetweenItsValues) {
    ASSERT_TRUE(open(depthImage()));
    ASSERT_EQ(doc.AddVolume("v", 1.5f, 3.75f, 10), ItemDone);
    ASSERT_EQ(doc.AddVolume("empty", 3, 3, 10), ItemDone);
    doc.ShowVolumes(renderer);
    const auto [low, high] = zExtent(doc.Volumes().entry(0).mapper);
    EXPECT_NEAR(low, -3.75, 1e-4);
    EXPECT_NEAR(high, -1.5, 1e-4);
    doc.Volumes().entry(1).mapper->Update();
    EXPECT_EQ(vtkDataSet::SafeDownCast(doc.Volumes().entry(1).mapper->GetInput())->GetNumberOfCells(), 0);
    EXPECT_TRUE(inRenderer(doc.Volumes().entry(1).actor));
    doc.HideVolumes(renderer);
    EXPECT_FALSE(inRenderer(doc.Volumes().entry(0).actor));
}

TEST_F(ItemsTest, LabelsFaceTheCameraInTheirColourAndSize) {
    struct Case {
        int size;
        double scale;
        std::uint32_t colour;
        std::array<double, 3> rgb;
    };
    const Case cases[] = {{5, 1, 255, {1, 0, 0}},
                          {0, 1.0 / 32, 16711680, {0, 0, 1}},
                          {10, 32, 0x00FF00, {0, 1, 0}},
                          {-40, 1.0 / 32, 0, {0, 0, 0}},
                          {1000, 32, 0, {0, 0, 0}}};
    for (const Case &c : cases) {
        doc.ClearItems();
        ASSERT_EQ(doc.AddLabel("Well", {1, 2, 3}, c.colour, c.size), ItemDone);
        doc.ShowLabels(renderer);
        vtkFollower *follower = doc.Labels().entry(0).follower;
        EXPECT_TRUE(inRenderer(follower));
        EXPECT_EQ(follower->GetCamera(), renderer->GetActiveCamera());
        EXPECT_EQ(follower->GetScale()[0], c.scale) << c.size;
        EXPECT_EQ(follower->GetPosition()[2], 3);
        double rgb[3];
        follower->GetProperty()->GetColor(rgb);
        EXPECT_EQ((std::array<double, 3>{rgb[0], rgb[1], rgb[2]}), c.rgb);
    }
    doc.Labels().findByName("Well")->visible = false;
    doc.ShowLabels(renderer);
    EXPECT_FALSE(inRenderer(doc.Labels().entry(0).follower));
}

// Counts the executions of a filter.
struct RunCounter {
    explicit RunCounter(vtkAlgorithm *algorithm) {
        callback->SetClientData(&runs);
        callback->SetCallback(
            [](vtkObject *, unsigned long, void *data, void *) { ++*static_cast<int *>(data); });
        algorithm->AddObserver(vtkCommand::StartEvent, callback);
    }
    int runs = 0;
    vtkSmartPointer<vtkCallbackCommand> callback = vtkSmartPointer<vtkCallbackCommand>::New();
};

TEST_F(ItemsTest, ARedrawWithoutAChangeRunsNoFilterAgain) {
    ASSERT_TRUE(open(depthImage()));
    doc.SetRange(0.5f, 5.5f);
    ASSERT_EQ(doc.AddSection("s", {2, 1.5f, -2.5f}, {0, 1, 0}, ContoursClipped, 10, true, true), ItemDone);
    ASSERT_EQ(doc.AddIsosurface("i", 2, 10), ItemDone);
    ASSERT_EQ(doc.AddVolume("v", 1, 2, 10), ItemDone);
    const CSectionList::Entry &s = doc.Sections().entry(0);
    const CIsosurfaceList::Entry &i = doc.Isosurfaces().entry(0);
    const CVolumeList::Entry &v = doc.Volumes().entry(0);
    RunCounter cutter(s.cutter), bands(s.bands), contour(i.contour), clip(v.upperClip),
        pointData(v.pointData);
    auto redraw = [&] {
        doc.ShowSections(renderer);
        doc.ShowIsosurfaces(renderer);
        doc.ShowVolumes(renderer);
        s.surfaceMapper->Update();
        s.edgesMapper->Update();
        i.surfaceMapper->Update();
        v.mapper->Update();
    };
    redraw();
    const int first[5] = {cutter.runs, bands.runs, contour.runs, clip.runs, pointData.runs};
    for (int run : first)
        EXPECT_EQ(run, 1);
    redraw();
    EXPECT_EQ((std::array<int, 5>{cutter.runs, bands.runs, contour.runs, clip.runs, pointData.runs}),
              (std::array<int, 5>{1, 1, 1, 1, 1}));
    // A moved section runs its cutter again and nothing else.
    doc.Sections().findByName("s")->origin[1] = 1;
    redraw();
    EXPECT_EQ((std::array<int, 5>{cutter.runs, bands.runs, contour.runs, clip.runs, pointData.runs}),
              (std::array<int, 5>{2, 2, 1, 1, 1}));
}

} // namespace
