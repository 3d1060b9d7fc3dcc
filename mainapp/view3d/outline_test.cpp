#include "mainapp/view3d/interaction.h"
#include "mainapp/view3d/outline.h"

#include <gtest/gtest.h>

namespace view3d {
namespace {

// A plot whose electrode box runs x 0..10, y 0..5, z -2..0 relative to a view centre at (100, 200, 10).
PseudoPlot boxPlot(float size = 1) {
    PseudoPlot plot;
    plot.elecBox.min = {0, 0, -2 * size};
    plot.elecBox.max = {10 * size, 5 * size, 0};
    const auto &lo = plot.elecBox.min, &hi = plot.elecBox.max;
    plot.elecBoxCorners = {Point3D{lo[0], lo[1], lo[2]}, Point3D{lo[0], hi[1], lo[2]},
                           Point3D{hi[0], hi[1], lo[2]}, Point3D{hi[0], lo[1], lo[2]},
                           Point3D{lo[0], lo[1], hi[2]}, Point3D{lo[0], hi[1], hi[2]},
                           Point3D{hi[0], hi[1], hi[2]}, Point3D{hi[0], lo[1], hi[2]}};
    plot.viewCentre = {100, 200, 10};
    return plot;
}

ViewController boxView(StandardView which) {
    ViewController c;
    c.view.picture = {0, 400, 0, 300};
    c.view.world = {-8, 12, -7.5, 7.5};
    c.view.updateZoom();
    c.standardView(which);
    return c;
}

std::vector<int> walkOf(const ViewState &view, const PseudoPlot &plot) {
    std::vector<PixelPoint> corners(9);
    for (int k = 1; k <= 8; ++k)
        corners[k] = *view.project(view.rotate(plot.elecBoxCorners[k - 1]), plot.elecBox.max[1]);
    const auto hull = findConvexHull(corners, 8);
    return std::vector<int>(hull.begin() + 1, hull.begin() + 1 + hull[0]);
}

TEST(BoxOutlines, ElectrodeAndDataPaths) {
    const PseudoPlot plot = boxPlot();
    const auto e = electrodeBoxEdges(plot.elecBox);
    const Point3D across[] = {{0, 0, -2}, {0, 5, -2}, {0, 5, 0}, {0, 0, 0}, {0, 0, -2}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(e[10 + i], across[i]) << "point " << 11 + i;
    EXPECT_EQ(e[15], (Point3D{10, 0, -2}));
    EXPECT_EQ(e[19], e[15]);

    Box data;
    data.min = {1, 2, 3};
    data.max = {4, 6, 8};
    const auto d = dataBoxEdges(data, {1, 1, 1});
    EXPECT_EQ(d[0], (Point3D{0, 1, 7}));  // (xmin, ymin, zmax) relative
    EXPECT_EQ(d[12], (Point3D{3, 5, 7})); // point 13 (xmax, ymax, zmax)
    EXPECT_EQ(d[15], (Point3D{3, 1, 7}));
}

TEST(BoxOutlines, HullWalksOfTheStandardViewsAndOfABoxWithoutSize) {
    const PseudoPlot plot = boxPlot();
    EXPECT_EQ(walkOf(boxView(StandardView::XY).view, plot), (std::vector<int>{2, 4, 8, 1, 2}));
    EXPECT_EQ(walkOf(boxView(StandardView::ZX).view, plot), (std::vector<int>{5, 3, 4, 1, 5}));
    EXPECT_EQ(walkOf(boxView(StandardView::ZY).view, plot), (std::vector<int>{5, 1, 2, 6, 6, 6, 6, 6, 6, 6}));
    EXPECT_EQ(walkOf(boxView(StandardView::XY).view, boxPlot(0)),
              (std::vector<int>{1, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
}

TEST(BoxOutlines, InsideTestAndLabelsPointAwayFromTheOutline) {
    std::vector<PixelPoint> square = {{0, 0}, {0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const auto hull = findConvexHull(square, 4);
    EXPECT_TRUE(outsideHull({150, 50}, square, hull));
    EXPECT_FALSE(outsideHull({50, 50}, square, hull));
    EXPECT_FALSE(outsideHull({0, 50}, square, hull)); // on the outline
    // The walk skips the start's neighbour on its own row (angle 0), so the outline is the triangle 1, 3, 4.
    EXPECT_TRUE(outsideHull({100, 50}, square, hull));

    const PseudoPlot plot = boxPlot();
    const auto c = boxView(StandardView::XY);
    const auto width = [](const std::string &t) { return 6.0 * static_cast<double>(t.size()); };
    const auto labels = cornerLabels(c.view, plot, width, 12);
    ASSERT_EQ(labels.size(), 5u); // 2, 4, 8, 1 and 2 again
    const auto at = [&](int k) { return *c.view.project(c.view.rotate(plot.elecBoxCorners[k - 1]), 5); };
    // Corner 2, top left: the outline runs from it down to corner 4, so a label to its right ends outside:
    // written from the corner on, above it.
    EXPECT_EQ(labels[0].text, " (100.;205.;8.) ");
    EXPECT_EQ(labels[0].left, at(2).x);
    EXPECT_EQ(labels[0].top, at(2).y - 12);
    // Corner 4, bottom right: to its right and below it.
    EXPECT_EQ(labels[1].text, " (110.;200.;8.) ");
    EXPECT_EQ(labels[1].left, at(4).x);
    EXPECT_EQ(labels[1].top, at(4).y);
    // Corner 1, bottom left: a label to its right would lie on the outline, so it ends at the corner.
    EXPECT_EQ(labels[3].text, " (100.;200.;8.) ");
    EXPECT_EQ(labels[3].left, at(1).x - 6 * 16);
    EXPECT_EQ(labels[4].left, labels[0].left);
    EXPECT_EQ(labels[4].top, labels[0].top) << "the walk's repeat of its start stays in place";
    // Corner 8 meets corner 4 on the screen (the box seen from above): its label stands a line further down
    // rather than over the other one.
    EXPECT_EQ(labels[2].text, " (110.;200.;10.) ");
    EXPECT_EQ(labels[2].left, at(8).x);
    EXPECT_EQ(labels[2].top, at(8).y + 12);

    // Seen side-on a flat box shows its top-left pair and its top-right pair of corners each at one point; no
    // label covers another one.
    PseudoPlot flat = boxPlot();
    for (auto &corner : flat.elecBoxCorners)
        corner.z = 0;
    flat.elecBox.min[2] = 0;
    for (const StandardView which : {StandardView::XY, StandardView::ZX, StandardView::ZY}) {
        const auto side = boxView(which);
        const auto shown = cornerLabels(side.view, flat, width, 12);
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = 0; j < i; ++j) {
                const auto &a = shown[i], &b = shown[j];
                const auto wa = static_cast<int>(width(a.text)), wb = static_cast<int>(width(b.text));
                const bool cover =
                    a.left < b.left + wb && b.left < a.left + wa && a.top < b.top + 12 && b.top < a.top + 12;
                EXPECT_TRUE(a.text == b.text || !cover)
                    << static_cast<int>(which) << ": " << a.text << " over " << b.text;
            }
    }
}

} // namespace
} // namespace view3d
