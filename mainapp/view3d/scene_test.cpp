#include "mainapp/view3d/scene.h"
#include "mainapp/view3d/surveyfiles_test.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace view3d {
namespace {

// A plot whose records lie at the given x (y = z = 0), datum i at x[i - 1].
PseudoPlot plotAlongX(const std::vector<float> &xs) {
    PseudoPlot plot;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        GraphicRecord r;
        r.posX = xs[i];
        r.posZ = -static_cast<float>(i); // z from 0 down
        r.datumIndex = static_cast<std::int32_t>(i + 1);
        plot.records.push_back(r);
    }
    plot.dataBox.min = {*std::min_element(xs.begin(), xs.end()), 0, -static_cast<float>(xs.size() - 1)};
    plot.dataBox.max = {*std::max_element(xs.begin(), xs.end()), 0, 0};
    return plot;
}

std::vector<float> xsOf(const PseudoPlot &plot, const Selection &s) {
    std::vector<float> out;
    for (auto i : s.selected())
        out.push_back(plot.records[i].posX);
    return out;
}

TEST(SlabSelection, SlabIsATenthOfTheRangeAndIncludesItsFaces) {
    const PseudoPlot plot = plotAlongX({0, 29.99f, 30, 35, 40, 40.01f, 100, 5});
    Selection s;
    s.chooseAxis(SlabAxis::All, plot);
    EXPECT_EQ(s.selected().size(), 8u);
    s.setScroll(35, plot); // "All": the scroll bar changes nothing
    EXPECT_EQ(s.selected().size(), 8u);
    s.chooseAxis(SlabAxis::X, plot);
    EXPECT_FLOAT_EQ(s.slab(SlabAxis::X), 35);
    EXPECT_EQ(s.positionText(), "35.");
    EXPECT_EQ(xsOf(plot, s), (std::vector<float>{30, 35, 40}));
    s.setScroll(0, plot);
    EXPECT_EQ(xsOf(plot, s), (std::vector<float>{0, 5}));
    s.setScroll(100, plot);
    EXPECT_EQ(xsOf(plot, s), (std::vector<float>{100}));
    EXPECT_EQ(s.lowText(), "0.");
    EXPECT_EQ(s.highText(), "100.");

    // z from -7 to 0, scroll 30, then "Z": the slab lies at -4.9.
    s.setScroll(30, plot);
    s.chooseAxis(SlabAxis::Z, plot);
    EXPECT_FLOAT_EQ(s.slab(SlabAxis::Z), -4.9f);
    EXPECT_EQ(s.positionText(), "-4.9");
    EXPECT_EQ(s.lowText(), "-7.");

    // All data at one x: every datum at every scroll value.
    const PseudoPlot flat = plotAlongX({3, 3, 3});
    s.chooseAxis(SlabAxis::X, flat);
    for (int v : {0, 50, 100}) {
        s.setScroll(v, flat);
        EXPECT_EQ(s.selected().size(), 3u) << v;
    }
}

TEST(SlabSelection, TextsOfTheCountTheListAndTheTips) {
    Selection s;
    const PseudoPlot plot = plotAlongX(std::vector<float>(25, 1));
    s.select(plot);
    EXPECT_EQ(s.countText(), "Sel.  25 Qp.");

    fixtures::LoadedSurvey survey;
    ASSERT_TRUE(survey.load(fixtures::surveyFile("A 1 0 0 0\nA 2 1 0 0\nB 7 0 1 0\nB 8 1 1 0\n",
                                                 "1 A 1 A 2 B 7 B 8 0.5 2 100 0\n")))
        << survey.error;
    GraphicRecord r;
    r.datumIndex = 12;
    r.cableA = 1;
    r.elecA = 1;
    r.cableB = 1;
    r.elecB = 2;
    r.cableM = 2;
    r.elecM = 7;
    r.cableN = 2;
    r.elecN = 8;
    r.rho = 12.345f;
    r.ip = 0.5f;
    r.voltage = 3;
    r.posZ = -1.25f;
    EXPECT_EQ(listLine(r, survey.project), " 12\tA, 1\tA, 2\tB, 7\tB, 8\t12.35\t.5");
    EXPECT_EQ(markerTip(r), "12 A1 B2 M7 N8 v 3. i 0. rho 12.35 m 0.5 q 0. X 0. Y 0. Z -1.25");
    EXPECT_EQ(electrodeTip(survey.project, 3), " Cb. B El.  7 X(m) 0. Y(m) 1. Z(m) 0.");
    const auto marks = poleMarks(r, survey.project);
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_TRUE(marks[0].current && marks[1].current && !marks[2].current);
    EXPECT_EQ(marks[2].row, 3);
    r.elecN = 0; // an absent pole marks nothing
    EXPECT_EQ(poleMarks(r, survey.project).size(), 3u);
}

struct GridSurvey : fixtures::LoadedSurvey {
    PseudoPlotView view;
    std::vector<std::int32_t> picked, announced;
    explicit GridSurvey(int quadrupoles = 120) {
        if (!load(fixtures::gridSurveyFile(4, 16, quadrupoles)))
            ADD_FAILURE() << error;
        view.control.view.picture = {0, 600, 0, 400};
        view.onPicked = [this](std::int32_t i) { picked.push_back(i); };
        view.onSelectionChanged = [this](const std::vector<std::int32_t> &s) { announced = s; };
    }
    DisplayResult display() { return view.display(project, datumValuesFromProject(project)); }
};

TEST(PseudoPlotView, SlabSelectionHandsOnTheDatumsOwnIndexAfterRemovals) {
    GridSurvey g;
    ASSERT_EQ(g.display(), DisplayResult::Drawn);
    EXPECT_EQ(g.announced.size(), 120u);
    // Remove some data: by skip flags from elsewhere, and one by a double click in the view.
    g.project.skipFlag(3) = 1;
    g.project.skipFlag(50) = 2;
    g.view.setScroll(33);
    g.view.chooseAxis(SlabAxis::Y); // the second of four lines
    const auto &sel = g.view.selection.selected();
    ASSERT_FALSE(sel.empty());
    // The slab of line 2 (y = 5) holds exactly its data, in project order, removed ones included.
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 1; i <= g.project.nQuad; ++i)
        if (g.project.quadrupoles.cable(i, kPoleA) == 2)
            expected.push_back(i);
    EXPECT_EQ(g.view.selectedDatumIndices(), expected);
    EXPECT_EQ(g.announced, expected);
    ASSERT_NE(expected[0], 1);

    g.view.removeSelected(1, g.project);
    const std::int32_t removed = expected[1];
    EXPECT_EQ(g.project.skipFlag(removed), 1);
    EXPECT_EQ(g.view.plot.records[removed - 1].quality, 9999);
    EXPECT_EQ(std::count_if(g.project.skipFlag.raw().begin(), g.project.skipFlag.raw().end(),
                            [](std::int16_t f) { return f != 0; }),
              3);

    // Picking list line 3 names the third datum of the slab by its own project position.
    g.view.pickLine(3, g.project);
    ASSERT_EQ(g.picked.size(), 1u);
    EXPECT_EQ(g.picked[0], expected[2]);
    EXPECT_EQ(g.view.pickedLine(), 3);
    g.view.pickLine(0, g.project); // the header
    EXPECT_EQ(g.picked.back(), 0);

    // Removed data have no marker; the picked one is enlarged; the poles of a held marker are marked.
    g.view.flags.data = true;
    g.view.pickLine(3, g.project);
    TextMetrics metrics{[](const std::string &t) { return 6.0 * static_cast<double>(t.size()); }, 12};
    const Scene scene = g.view.fullScene(g.project, metrics);
    EXPECT_EQ(scene.markers.size(), expected.size() - 1);
    for (const auto &m : scene.markers)
        EXPECT_NE(g.view.selection.datumIndexAt(g.view.plot, m.selectedIndex), removed);
    EXPECT_EQ(
        std::count_if(scene.markers.begin(), scene.markers.end(), [](auto &m) { return m.highlighted; }), 1);
    EXPECT_EQ(scene.marks.size(), 4u);
    EXPECT_EQ(scene.electrodes.size(), 64u);
    EXPECT_EQ(scene.outlines.size(), 5u);
    EXPECT_FALSE(scene.labels.empty());
    // A marker is found under its own pixel.
    const auto &m = scene.markers.front();
    EXPECT_EQ(g.view.markerAt(scene, m.at, 3), std::optional<std::size_t>(m.selectedIndex));

    // Refresh rebuilds every record; the removed datum stays removed.
    ASSERT_EQ(g.display(), DisplayResult::Drawn);
    EXPECT_EQ(g.project.skipFlag(removed), 1);
    EXPECT_EQ(g.view.fullScene(g.project, metrics).markers.size(), expected.size() - 1);
}

TEST(PseudoPlotView, APictureTallerThanWideShowsTheWholeSurveyWithItsCornerLabels) {
    // The field-data window's picture beside its quadrupole list is taller than wide: reached by a change of
    // shape after the build (ticking "Quad. List") or already at the build.
    struct Case {
        PictureRect atBuild, shown;
    };
    const Case cases[] = {{{0, 1066, 0, 728}, {0, 640, 0, 728}},
                          {{0, 1066, 0, 728}, {0, 300, 0, 500}},
                          {{0, 640, 0, 728}, {0, 640, 0, 728}}};
    const TextMetrics metrics{[](const std::string &t) { return 5.0 * static_cast<double>(t.size()); }, 12};
    for (const Case &c : cases) {
        GridSurvey g;
        g.view.control.view.picture = c.atBuild;
        ASSERT_EQ(g.display(), DisplayResult::Drawn);
        g.view.flags.data = true;
        g.view.setPicture(c.shown);
        const Scene scene = g.view.fullScene(g.project, metrics);
        const auto inside = [&](PixelPoint p) {
            return p.x >= 0 && p.x < c.shown.width() && p.y >= 0 && p.y < c.shown.height();
        };
        const std::string name = std::to_string(c.shown.width()) + " x " + std::to_string(c.shown.height());
        ASSERT_EQ(scene.electrodes.size(), 64u);
        for (const auto &e : scene.electrodes)
            EXPECT_TRUE(e && inside(*e)) << name;
        ASSERT_EQ(scene.outlines.size(), 5u);
        for (const auto &line : scene.outlines)
            for (const auto &p : line.points)
                EXPECT_TRUE(p && inside(*p)) << name;
        ASSERT_FALSE(scene.markers.empty());
        for (const auto &m : scene.markers)
            EXPECT_TRUE(inside(m.at)) << name;
        // At the window's own size the corner labels are whole beside their corners.
        if (c.shown.width() == 640) {
            ASSERT_FALSE(scene.labels.empty());
            for (const auto &label : scene.labels) {
                const int width = static_cast<int>(metrics.width(label.text));
                EXPECT_TRUE(inside({label.left, label.top}) && inside({label.left + width, label.top + 12}))
                    << name << " " << label.text << " at " << label.left << ", " << label.top;
            }
        }
    }
    // A wide picture keeps the largest extent of the data over its height.
    GridSurvey g;
    g.view.control.view.picture = {0, 640, 0, 728};
    ASSERT_EQ(g.display(), DisplayResult::Drawn);
    g.view.setPicture({0, 1066, 0, 728});
    const auto &world = g.view.control.view.world;
    EXPECT_NEAR(world.top - world.bottom, g.view.plot.maxExtent, 1e-5);
    EXPECT_NEAR(world.right - world.left, g.view.plot.maxExtent * 1066 / 728, 1e-5);
}

TEST(PseudoPlotView, DataMarkersUpTo32000Quadrupoles) {
    for (int n : {32000, 32001}) {
        fixtures::LoadedSurvey s;
        ASSERT_TRUE(s.load(fixtures::gridSurveyFile(20, 64, n))) << s.error;
        ASSERT_EQ(s.project.nQuad, n);
        PseudoPlotView view;
        view.flags.data = true;
        view.control.view.picture = {0, 600, 0, 400};
        const auto result = view.display(s.project, datumValuesFromProject(s.project));
        EXPECT_EQ(result, n == 32000 ? DisplayResult::Drawn : DisplayResult::TooManyData);
        EXPECT_EQ(view.fullScene(s.project, {}).markers.size(), n == 32000 ? 32000u : 0u);
        // The plot and the list are still built.
        EXPECT_EQ(view.selection.selected().size(), static_cast<std::size_t>(n));
        EXPECT_EQ(view.fullScene(s.project, {}).electrodes.size(), 20u * 64u);
    }

    fixtures::LoadedSurvey none;
    PseudoPlotView empty;
    EXPECT_EQ(empty.display(none.project, {}), DisplayResult::NoElectrodes);
    EXPECT_TRUE(empty.fullScene(none.project, {}).outlines.empty());
}

} // namespace
} // namespace view3d
