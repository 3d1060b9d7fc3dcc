// The visual items: their add codes and limits, the actors each section mode puts into the
// renderer, contour values, where iso-surfaces and volumes lie on a field that varies linearly
// with depth, labels, and that a build without a change runs no filter again.
#include <cmath>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkBandedPolyDataContourFilter.h>
#include <vtkCallbackCommand.h>
#include <vtkCellDataToPointData.h>
#include <vtkClipDataSet.h>
#include <vtkCommand.h>
#include <vtkContourFilter.h>
#include <vtkCutter.h>
#include <vtkDataSetMapper.h>
#include <vtkFollower.h>
#include <vtkLoopSubdivisionFilter.h>
#include <vtkOutputWindow.h>
#include <vtkPointSet.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "viewer/scene/scene_fixture_test.h"

namespace {

using ItemsTest = SceneTest;

// The z extent of a mapper's input after an update.
std::pair<double, double> zExtent(vtkMapper *mapper) {
    // The bounds belong to the last computed input, so the mapper has to be brought up to date
    // first.
    mapper->Update();
    double b[6];
    mapper->GetInput()->GetBounds(b);
    return {b[4], b[5]};
}

TEST_F(ItemsTest, AddCodesLimitsAndNames) {
    // With no model open, the three kinds built on data refuse the item, while a label is
    // accepted.
    EXPECT_EQ(doc_.addSection({"s", {}, {0, 0, 1}, SectionMode::CellScalars, 10, true, true}),
              ItemResult::NoData);
    EXPECT_EQ(doc_.addIsosurface("i", 1, 10), ItemResult::NoData);
    EXPECT_EQ(doc_.addVolume("v", 1, 2, 10), ItemResult::NoData);
    EXPECT_EQ(doc_.addLabel("before data", {}, 255, 5), ItemResult::Done);
    EXPECT_EQ(doc_.sections().count(), 0u);

    ASSERT_TRUE(open(depthImage()));
    EXPECT_EQ(doc_.addSection({"s", {}, {0, 0, 1}, SectionMode::CellScalars, 10, true, true}),
              ItemResult::Done);
    // The first section of the list is selected by its add.
    EXPECT_EQ(doc_.sections().selected(), 0);
    EXPECT_EQ(doc_.addSection({"s", {}, {0, 0, 1}, SectionMode::CellScalars, 10, true, true}),
              ItemResult::NameInUse);
    // Names are compared exactly, so a capital S is a different name. Being the second section, it
    // also clears the selection.
    EXPECT_EQ(doc_.addSection({"S", {}, {0, 0, 1}, SectionMode::CellScalars, 10, true, true}),
              ItemResult::Done);
    EXPECT_EQ(doc_.sections().selected(), -1);
    // Ten is the limit of iso-surfaces and of volumes, and each list counts its own. The loop
    // fills both to the last place.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(doc_.addIsosurface("i" + std::to_string(i), 1, 10), ItemResult::Done);
        EXPECT_EQ(doc_.addVolume("v" + std::to_string(i), 1, 2, 10), ItemResult::Done);
    }
    EXPECT_EQ(doc_.addIsosurface("eleventh", 1, 10), ItemResult::ListFull);
    EXPECT_EQ(doc_.addVolume("eleventh", 1, 2, 10), ItemResult::ListFull);
    EXPECT_EQ(doc_.addIsosurface("i0", 1, 10), ItemResult::ListFull); // the limit is checked before the name
    // The item leaves the list as soon as it is marked, which frees its place; the show that
    // follows takes its actors out of the renderer.
    ASSERT_TRUE(doc_.isosurfaces().markForRemoval("i3"));
    doc_.showIsosurfaces(renderer_);
    EXPECT_EQ(doc_.addIsosurface("eleventh", 1, 10), ItemResult::Done);
    // The later items move up by one, so position 3 now holds what was at position 4.
    EXPECT_EQ(doc_.isosurfaces().entry(3).item.name, "i4");

    // All hundred are accepted although a label was added before the model was opened. Opening
    // must therefore have emptied the list, or the last of these would be ListFull.
    for (int i = 1; i <= 100; ++i)
        ASSERT_EQ(doc_.addLabel("l" + std::to_string(i), {}, 255, 5), ItemResult::Done);
    EXPECT_EQ(doc_.addLabel("l101", {}, 255, 5), ItemResult::ListFull);
    // Clearing frees both the places and the texts, so a text used before can be added again.
    doc_.clearItems();
    EXPECT_EQ(doc_.addLabel("l1", {}, 255, 5), ItemResult::Done);
    EXPECT_EQ(doc_.addLabel("l1", {}, 255, 5), ItemResult::NameInUse);
    EXPECT_EQ(doc_.addLabel("L1", {}, 255, 5), ItemResult::Done);
}

TEST_F(ItemsTest, SectionModesPutTheirActorsIntoTheRenderer) {
    ASSERT_TRUE(open(depthImage()));
    struct Case {
        SectionMode mode;
        bool lines, values, expectEdges, expectLabels;
    };
    // The two flags only count in the contour modes, where each switches its own actor. The last
    // two cases ask for lines and values in the other modes and expect neither.
    const Case cases[] = {
        {SectionMode::ContoursClipped, true, true, true, true},
        {SectionMode::ContoursUnclipped, true, false, true, false},
        {SectionMode::ContoursUnclipped, false, true, false, true},
        {SectionMode::CellScalars, true, true, false, false},
        {SectionMode::NodeScalars, true, true, false, false},
    };
    for (const Case &c : cases) {
        doc_.clearItems();
        // The horizontal plane at z = -2.2 gives a cut whose height can be checked, and opacity 0
        // shows that a transparent section is still a shown one.
        ASSERT_EQ(doc_.addSection({"s", {2, 1.5f, -2.2f}, {0, 0, 1}, c.mode, 0, c.lines, c.values}),
                  ItemResult::Done);
        doc_.showSections(renderer_);
        // Entries are held by pointer, so this reference stays good over the builds below.
        // Clearing the items releases the entry, which is why it is fetched anew for each case.
        const SectionList::Entry &e = doc_.sections().entry(0);
        EXPECT_TRUE(inRenderer(e.surfaceActor)) << "case " << &c - cases; // opacity 0 stays in, transparent
        EXPECT_EQ(e.surfaceActor->GetProperty()->GetOpacity(), 0);
        EXPECT_EQ(inRenderer(e.edgesActor), c.expectEdges) << "case " << &c - cases;
        EXPECT_EQ(inRenderer(e.labelActor), c.expectLabels) << "case " << &c - cases;
        EXPECT_NEAR(zExtent(e.surfaceMapper).first, -2.2, 1e-5)
            << "case " << &c - cases; // the cut lies on its plane
        if (c.mode == SectionMode::ContoursClipped || c.mode == SectionMode::ContoursUnclipped) {
            EXPECT_EQ(e.bands->GetClipping(), c.mode == SectionMode::ContoursClipped);
        }

        // Hiding is tried in two ways. Here the item's own flag makes the build take its actors
        // out; further down the whole list is hidden while the item remains marked visible.
        doc_.sections().findByName("s")->visible = false;
        doc_.showSections(renderer_);
        EXPECT_FALSE(inRenderer(e.surfaceActor) || inRenderer(e.edgesActor) || inRenderer(e.labelActor));
        doc_.sections().findByName("s")->visible = true;
        doc_.showSections(renderer_);
        doc_.hideSections(renderer_);
        EXPECT_FALSE(inRenderer(e.surfaceActor) || inRenderer(e.edgesActor) || inRenderer(e.labelActor));
    }
}

// The decision rests on the two ends of the model's range being exactly equal, so even 100 to
// 100.001 counts as a model with values.
TEST(SectionEdges, OnlyAModelOfOneValueDrawsItsElementEdges) {
    EXPECT_TRUE(drawsElementEdges({100, 100}));
    EXPECT_TRUE(drawsElementEdges({0, 0})); // a mesh without values
    EXPECT_FALSE(drawsElementEdges({0.5, 5.5}));
    EXPECT_FALSE(drawsElementEdges({100, 100.001}));
}

TEST_F(ItemsTest, ACutNoContourCrossesDrawsNoMeshLinesUnlessTheModelHasOneValue) {
    // The depth model's node values are the same all over a horizontal cut: no contour crosses it.
    const ViewerFileImage preview = latticeImage(4, 3, 6, 1.0, {std::string("Resistivity\0", 12)},
                                                 [](std::size_t, int, int, int) { return 100.0; });
    // The same horizontal cut is drawn for both models. The depth model must show no line at all,
    // the model with 100 in every cell its element edges.
    for (const auto &[image, edges] : {std::pair{depthImage(), false}, std::pair{preview, true}}) {
        SCOPED_TRACE(edges ? "one value" : "values");
        ASSERT_TRUE(open(image));
        ASSERT_EQ(doc_.addSection(
                      {"xy", {2, 1.5f, -2.2f}, {0, 0, 1}, SectionMode::ContoursUnclipped, 10, true, false}),
                  ItemResult::Done);
        doc_.showSections(renderer_);
        const SectionList::Entry &e = doc_.sections().entry(0);
        // The build only connects the edge filters; without this update the line count would not
        // describe the current cut.
        e.edgesMapper->Update();
        const vtkIdType lines = e.edgesMapper->GetInput()->GetNumberOfLines();
        EXPECT_EQ(lines > 0, edges) << lines;
        double colour[3];
        e.edgesActor->GetProperty()->GetColor(colour);
        // Contour lines are black, so a red component above 0 tells that the element edges were
        // chosen.
        EXPECT_EQ(colour[0] > 0, edges) << "grey mesh lines, black contours";
    }
}

TEST_F(ItemsTest, ItemsOutsideTheDataDrawNothingQuietly) {
    // VTK filters report a refused input through the output window and not by a return value, so
    // the error events there are counted.
    int errors = 0;
    auto counter = vtkSmartPointer<vtkCallbackCommand>::New();
    counter->SetClientData(&errors);
    counter->SetCallback([](vtkObject *, unsigned long, void *data, void *) { ++*static_cast<int *>(data); });
    const unsigned long observer =
        vtkOutputWindow::GetInstance()->AddObserver(vtkCommand::ErrorEvent, counter);
    ASSERT_TRUE(open(depthImage()));
    // The plane at z = 50 lies beside the mesh and the value 100 outside the data, so both results
    // are empty. These are the inputs that the band filter and the subdivision would refuse.
    ASSERT_EQ(doc_.addSection({"above", {1, 1, 50}, {0, 0, 1}, SectionMode::ContoursClipped, 10, true, true}),
              ItemResult::Done);
    ASSERT_EQ(doc_.addIsosurface("outside", 100, 10), ItemResult::Done);
    // Smoothing has to be on, since only the subdivision objects to an empty surface.
    doc_.isosurfaces().setSmooth(true);
    doc_.showSections(renderer_);
    doc_.showIsosurfaces(renderer_);
    for (vtkMapper *mapper : {static_cast<vtkMapper *>(doc_.sections().entry(0).surfaceMapper),
                              static_cast<vtkMapper *>(doc_.isosurfaces().entry(0).surfaceMapper)}) {
        mapper->Update();
        EXPECT_EQ(mapper->GetInput()->GetNumberOfPoints(), 0);
    }
    // The edges have a mapper of their own, and its fallback to the empty cut must be as quiet as
    // that of the surface.
    doc_.sections().entry(0).edgesMapper->Update();
    // The counter is a local variable and the output window outlives the test, so the observer is
    // taken off before the variable goes.
    vtkOutputWindow::GetInstance()->RemoveObserver(observer);
    EXPECT_EQ(errors, 0);
}

TEST_F(ItemsTest, RemovingASectionKeepsTheOthersInOrder) {
    ASSERT_TRUE(open(depthImage()));
    for (const char *name : {"a", "b", "c"})
        ASSERT_EQ(doc_.addSection({name, {1, 1, -1}, {1, 0, 0}, SectionMode::NodeScalars, 10, true, false}),
                  ItemResult::Done);
    doc_.showSections(renderer_);
    vtkActor *middle = doc_.sections().entry(1).surfaceActor;
    // Selecting by the actor of the second section must make its settings the ones that
    // copySelected hands out.
    EXPECT_TRUE(doc_.sections().selectByActor(middle));
    SectionItem copy;
    ASSERT_TRUE(doc_.sections().copySelected(copy));
    EXPECT_EQ(copy.name, "b");
    // An unknown name is refused and nothing is removed, as the count further down confirms.
    EXPECT_FALSE(doc_.sections().markForRemoval("x"));
    ASSERT_TRUE(doc_.sections().markForRemoval("b"));
    doc_.showSections(renderer_);
    EXPECT_FALSE(inRenderer(middle));
    ASSERT_EQ(doc_.sections().count(), 2u);
    EXPECT_EQ(doc_.sections().entry(1).item.name, "c");
    // Without a selection the copy is refused even though the list still holds two sections.
    doc_.clearSelection();
    EXPECT_FALSE(doc_.sections().copySelected(copy));
}

TEST_F(ItemsTest, SeveralRemovalsWhileTheKindIsHiddenAllHold) {
    ASSERT_TRUE(open(depthImage()));
    for (const char *name : {"a", "b", "c"})
        ASSERT_EQ(doc_.addSection({name, {1, 1, -1}, {1, 0, 0}, SectionMode::NodeScalars, 10, true, false}),
                  ItemResult::Done);
    doc_.showSections(renderer_);
    // Smart pointers keep the two actors alive after the list has released their entries, so they
    // can still be looked up in the renderer.
    const vtkSmartPointer<vtkActor> first = doc_.sections().entry(0).surfaceActor,
                                    second = doc_.sections().entry(1).surfaceActor;
    ASSERT_TRUE(doc_.sections().markForRemoval("a"));
    ASSERT_TRUE(doc_.sections().markForRemoval("b"));
    EXPECT_EQ(doc_.sections().findByName("a"), nullptr) << "gone for searches and scripts at once";
    ASSERT_EQ(doc_.sections().count(), 1u);
    // Hiding has to take out the actors of the removed sections as well as those of the one still
    // listed. If only the last removal were remembered, the first actor would stay behind.
    doc_.hideSections(renderer_);
    EXPECT_FALSE(inRenderer(first));
    EXPECT_FALSE(inRenderer(second));
    // Showing the list again must not bring the removed sections back.
    doc_.showSections(renderer_);
    ASSERT_EQ(doc_.sections().count(), 1u);
    EXPECT_EQ(doc_.sections().entry(0).item.name, "c");
    EXPECT_FALSE(inRenderer(first));
    EXPECT_FALSE(inRenderer(second));
}

TEST(LabelText, AccentedLettersAreDrawnAsTheirBaseLetters) {
    // The literal is split after the byte A7 because a hex escape runs on over every hex digit,
    // and the letters a, d and e of the next part are such digits. The sharp s becomes one s, not
    // two.
    EXPECT_EQ(vectorTextOf("Fa\xC3\xA7"
                           "ade \xC3\x89t\xC3\xA9 \xC3\x9F"),
              "Facade Ete s");
    EXPECT_EQ(vectorTextOf("plain"), "plain");
}

TEST(SectionContourValues, AutomaticUserAndLogValues) {
    // From 1 to 32 the 31 steps are exactly 1 wide, so the value at position k is 1 + k. The null
    // pointer is fine here, as stored values are read only when the user's are chosen.
    const std::vector<double> linear = sectionContourValues(false, 0, nullptr, ScaleLinear, 1, 32);
    ASSERT_EQ(linear.size(), 32u);
    for (int k = 0; k < 32; ++k)
        EXPECT_DOUBLE_EQ(linear[static_cast<std::size_t>(k)], 1 + k);

    // The exponents run from 0 to 31 in 31 steps, so the value at position k is 10 to the power k.
    // The comparison is made on the exponents because the values themselves span 31 decades.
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
    // The user's values come back unchanged: neither the logarithmic scale nor the range from 1 to
    // 2 affects them.
    EXPECT_EQ(sectionContourValues(true, 3, user.data(), ScaleLog10, 1, 2), (std::vector<double>{0, 1, 2}));
    // A count beyond the storage stops at 256, the size of the array, and a negative one gives no
    // values.
    EXPECT_EQ(sectionContourValues(true, 100000, user.data(), ScaleLinear, 1, 2).size(), 256u);
    EXPECT_TRUE(sectionContourValues(true, -7, user.data(), ScaleLinear, 1, 2).empty());
}

TEST_F(ItemsTest, ContourValuesReachTheSectionFilters) {
    ASSERT_TRUE(open(depthImage()));
    SectionList &sections = doc_.sections();
    // The array really has 257 elements, so the refused count is turned down for the limit and not
    // for want of data. Those after the first three are 0.
    const float values[257] = {1, 2, 3};
    EXPECT_FALSE(sections.setContourValues(2, values));
    EXPECT_FALSE(sections.setContourValues(257, values));
    // The smaller set that follows replaces the count and the first three values only.
    EXPECT_TRUE(sections.setContourValues(256, values));
    EXPECT_TRUE(sections.setContourValues(3, values));
    EXPECT_EQ(sections.contourValueCount(), 3);

    ASSERT_EQ(
        doc_.addSection({"s", {2, 1.5f, -2.5f}, {0, 1, 0}, SectionMode::ContoursUnclipped, 10, true, true}),
        ItemResult::Done);
    sections.setContourValues(3, values); // the add keeps the list's values
    // The user's values are stored but not yet switched on, so the section takes 32 automatic ones
    // over this range.
    doc_.setRange(0.5f, 5.5f);
    doc_.showSections(renderer_);
    const SectionList::Entry &e = sections.entry(0);
    EXPECT_EQ(e.bands->GetNumberOfContours(), 32);
    // The section is unclipped, so its last band value is the end of the range itself. A clipped
    // one would have it moved out to 5.5000055.
    EXPECT_DOUBLE_EQ(e.bands->GetValue(31), 5.5);
    sections.setUserContourValues(true);
    sections.setContourValueCount(1000); // a count beyond the storage is clamped
    doc_.showSections(renderer_);
    EXPECT_EQ(e.bands->GetNumberOfContours(), 256);
    // Going from 256 values back to 3 must leave none of the surplus in the filters.
    sections.setContourValueCount(3);
    doc_.showSections(renderer_);
    ASSERT_EQ(e.lines->GetNumberOfContours(), 3);
    EXPECT_EQ(e.lines->GetValue(2), 3);
    // Contour lines at 1, 2 and 3 lie at the depths of those values.
    e.lines->Update();
    // The cut is vertical and so passes through all three depths: its lines span from z = -3, for
    // the value 3, up to z = -1, for the value 1.
    double b[6];
    e.lines->GetOutput()->GetBounds(b);
    EXPECT_NEAR(b[4], -3, 1e-4);
    EXPECT_NEAR(b[5], -1, 1e-4);
}

TEST_F(ItemsTest, IsosurfaceLiesAtTheDepthOfItsValue) {
    ASSERT_TRUE(open(depthImage()));
    for (float value : {1.0f, 2.25f, 4.8f}) {
        doc_.clearItems();
        ASSERT_EQ(doc_.addIsosurface("iso", value, 10), ItemResult::Done);
        // The field is linear in depth, so the surface is a flat sheet at z = -value, and
        // subdividing a flat sheet must not move it. The same item is rebuilt with smoothing
        // switched on.
        for (bool smooth : {false, true}) {
            doc_.isosurfaces().setSmooth(smooth);
            doc_.showIsosurfaces(renderer_);
            const auto [low, high] = zExtent(doc_.isosurfaces().entry(0).surfaceMapper);
            EXPECT_NEAR(low, -value, 1e-4) << value << smooth;
            EXPECT_NEAR(high, -value, 1e-4) << value << smooth;
        }
    }
    // A value outside the data gives an empty surface but keeps the item.
    doc_.clearItems();
    EXPECT_TRUE(doc_.isosurfaces().smooth()); // a load keeps the smooth setting
    // Smoothing is still on from the loop, so this also covers the way round the subdivision for
    // an empty surface.
    ASSERT_EQ(doc_.addIsosurface("outside", 100, 10), ItemResult::Done);
    doc_.showIsosurfaces(renderer_);
    doc_.isosurfaces().entry(0).surfaceMapper->Update();
    EXPECT_EQ(doc_.isosurfaces().entry(0).surfaceMapper->GetInput()->GetNumberOfPoints(), 0);
    // An empty surface still counts as shown, so its actor is in the renderer like any other.
    EXPECT_TRUE(inRenderer(doc_.isosurfaces().entry(0).surfaceActor));
}

TEST_F(ItemsTest, VolumeSpansTheDepthsBetweenItsValues) {
    ASSERT_TRUE(open(depthImage()));
    ASSERT_EQ(doc_.addVolume("v", 1.5f, 3.75f, 10), ItemResult::Done);
    // With equal bounds nothing lies both above 3 and at or below 3, so the volume is accepted but
    // has no cells.
    ASSERT_EQ(doc_.addVolume("empty", 3, 3, 10), ItemResult::Done);
    doc_.showVolumes(renderer_);
    const auto [low, high] = zExtent(doc_.volumes().entry(0).mapper);
    // Depth grows downwards: the larger bound 3.75 gives the lower end of the volume and 1.5 the
    // upper. Both lie within cells, so the cells must have been cut and not taken whole.
    EXPECT_NEAR(low, -3.75, 1e-4);
    EXPECT_NEAR(high, -1.5, 1e-4);
    doc_.volumes().entry(1).mapper->Update();
    EXPECT_EQ(vtkDataSet::SafeDownCast(doc_.volumes().entry(1).mapper->GetInput())->GetNumberOfCells(), 0);
    EXPECT_TRUE(inRenderer(doc_.volumes().entry(1).actor));
    // Hiding the list takes the actors out although the items remain marked visible.
    doc_.hideVolumes(renderer_);
    EXPECT_FALSE(inRenderer(doc_.volumes().entry(0).actor));
}

TEST_F(ItemsTest, LabelsFaceTheCameraInTheirColourAndSize) {
    struct Case {
        int size;
        double scale;
        std::uint32_t colour;
        std::array<double, 3> rgb;
    };
    // The colours put one full byte in each place: 255 is the low byte, red; 16711680 is 0xFF0000,
    // blue. The sizes cover the middle step, both ends, and values far outside, which are held to
    // the ends.
    const Case cases[] = {{5, 1, 255, {1, 0, 0}},
                          {0, 1.0 / 32, 16711680, {0, 0, 1}},
                          {10, 32, 0x00FF00, {0, 1, 0}},
                          {-40, 1.0 / 32, 0, {0, 0, 0}},
                          {1000, 32, 0, {0, 0, 0}}};
    for (const Case &c : cases) {
        doc_.clearItems();
        ASSERT_EQ(doc_.addLabel("Well", {1, 2, 3}, c.colour, c.size), ItemResult::Done);
        doc_.showLabels(renderer_);
        vtkFollower *follower = doc_.labels().entry(0).follower;
        EXPECT_TRUE(inRenderer(follower));
        EXPECT_EQ(follower->GetCamera(), renderer_->GetActiveCamera());
        // The scales are powers of two, which a double holds exactly, so no tolerance is needed.
        EXPECT_EQ(follower->GetScale()[0], c.scale) << c.size;
        EXPECT_EQ(follower->GetPosition()[2], 3);
        double rgb[3];
        follower->GetProperty()->GetColor(rgb);
        EXPECT_EQ((std::array<double, 3>{rgb[0], rgb[1], rgb[2]}), c.rgb);
    }
    // The flag is changed through the list's own item, so the next build sees it and takes the
    // label out.
    doc_.labels().findByName("Well")->visible = false;
    doc_.showLabels(renderer_);
    EXPECT_FALSE(inRenderer(doc_.labels().entry(0).follower));
}

// Counts the executions of a filter.
struct RunCounter {
    // The callback is given the address of the count, so a counter must not be copied or moved,
    // and it has to outlive any further run of its filter. VTK sends StartEvent when a filter
    // begins to execute, not when it is merely asked for its output.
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
    doc_.setRange(0.5f, 5.5f);
    ASSERT_EQ(
        doc_.addSection({"s", {2, 1.5f, -2.5f}, {0, 1, 0}, SectionMode::ContoursClipped, 10, true, true}),
        ItemResult::Done);
    ASSERT_EQ(doc_.addIsosurface("i", 2, 10), ItemResult::Done);
    ASSERT_EQ(doc_.addVolume("v", 1, 2, 10), ItemResult::Done);
    const SectionList::Entry &s = doc_.sections().entry(0);
    const IsosurfaceList::Entry &i = doc_.isosurfaces().entry(0);
    const VolumeList::Entry &v = doc_.volumes().entry(0);
    // The counters are attached before the first redraw so that the initial run is included. The
    // cell-to-point filter counted here is the volume's.
    RunCounter cutter(s.cutter), bands(s.bands), contour(i.contour), clip(v.upperClip),
        pointData(v.pointData);
    // Showing mostly just connects the filters; the mapper updates then pull the data through as a
    // drawing would. The section's surface and edges come from two outputs of the same band
    // filter, which must still run once for both.
    auto redraw = [&] {
        doc_.showSections(renderer_);
        doc_.showIsosurfaces(renderer_);
        doc_.showVolumes(renderer_);
        s.surfaceMapper->Update();
        s.edgesMapper->Update();
        i.surfaceMapper->Update();
        v.mapper->Update();
    };
    redraw();
    const int first[5] = {cutter.runs, bands.runs, contour.runs, clip.runs, pointData.runs};
    // One run each also means that the early update of the cutter during the build is reused by
    // the bands and not repeated.
    for (int run : first)
        EXPECT_EQ(run, 1);
    // This build sets the same values and connections again, which VTK ignores, so the counts must
    // stand still.
    redraw();
    EXPECT_EQ((std::array<int, 5>{cutter.runs, bands.runs, contour.runs, clip.runs, pointData.runs}),
              (std::array<int, 5>{1, 1, 1, 1, 1}));
    // A moved section runs its cutter again and nothing else.
    doc_.sections().findByName("s")->origin[1] = 1;
    // The origin is edited in place, without telling the list; the build passes it to the plane,
    // whose change reaches the cutter.
    redraw();
    // The bands count 2 as well because they are fed by the cutter. The iso-surface and the volume
    // have pipelines of their own and stay at 1.
    EXPECT_EQ((std::array<int, 5>{cutter.runs, bands.runs, contour.runs, clip.runs, pointData.runs}),
              (std::array<int, 5>{2, 2, 1, 1, 1}));
}

} // namespace
