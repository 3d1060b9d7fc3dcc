#include "mainapp/view3d/displaytext.h"
#include "mainapp/view3d/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace view3d {
namespace {

TEST(ViewGeometry, PixelMappingRoundsHalvesToEvenAndDoesNotClip) {
    struct Case {
        float w1, w2, v;
        std::int32_t p1, p2, pixel;
    };
    const Case cases[] = {
        {5, 5, 123, 0, 301, 150},      // collapsed window: the middle pixel
        {0, 10, 5, 0, 301, 150},       // 150.5 goes to the even 150
        {0, 10, 15, 0, 300, 450},      // outside the window: no clipping
        {0, 10, 7, 300, 0, 90},        // reversed pixel bounds
        {0, 1e-30f, 1e30f, 0, 300, 0}, // does not fit 32 bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(mapToPixel(c.w1, c.w2, c.v, c.p1, c.p2), c.pixel) << c.v;
}

TEST(ViewGeometry, PlanAndSectionViewsPutTheRightAxisUp) {
    ViewState view;
    view.picture = {0, 400, 0, 300};
    view.world = {-4, 4, -3, 3};
    view.updateZoom();
    const auto rowOf = [&](Point3D p) { return view.project(view.rotate(p), 0)->y; };
    // Plan view (theta = pi/2): larger y is higher on the picture.
    EXPECT_LT(rowOf({0, 1, 0}), rowOf({0, -1, 0}));
    EXPECT_EQ(rowOf({0, 1, 0}), rowOf({0, 1, 2})); // height becomes depth
    // Section (theta = pi): larger z is higher.
    view.theta = kPi;
    EXPECT_LT(rowOf({0, 0, 1}), rowOf({0, 0, -1}));

    // Rotation order X, then Y, then Z, about the rotation centre.
    view.theta = kHalfPi;
    view.gamma = 0;
    view.phi = kHalfPi;
    const Point3D turned = view.rotate({1, 0, 0});
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_NEAR(turned.y, -1, 1e-6);
    EXPECT_NEAR(turned.z, 0, 1e-6);
    view.rotationCentre = {1, 0, 0};
    EXPECT_EQ(view.rotate({1, 0, 0}), (Point3D{1, 0, 0}));
}

TEST(ViewGeometry, BoxCornersOfAFreshWindowAtAnyZoom) {
    // World window of a fresh build: height maxExtent (4), width maxExtent x W/H.
    for (float zoom : {1.0f, 0.5f, 3.0f}) {
        ViewState view;
        view.picture = {0, 400, 0, 300};
        view.world = {-4 * 4 / 6.0, 4 * 4 / 6.0, -2, 2};
        view.zoom = zoom;
        view.updateZoom();
        const auto centre = view.project(view.rotate({0, 0, 0}), 0);
        EXPECT_EQ(centre->x, 200);
        EXPECT_EQ(centre->y, static_cast<int>(std::nearbyint(300 / 2.2)));
        // A world unit covers 1/1.1 as many pixels vertically as horizontally (plan view: y up the screen).
        const auto corner = view.project(view.rotate({zoom, zoom, 0}), 0);
        const double across = corner->x - centre->x, up = centre->y - corner->y;
        EXPECT_NEAR(up / across, 1 / 1.1, 0.02) << zoom;
    }
}

TEST(ViewGeometry, PerspectiveKeepsThePicturePlaneAndNeverLoopsOnParallelLines) {
    ViewState view;
    view.picture = {0, 400, 0, 400};
    view.world = {-5, 5, -5, 5};
    view.updateZoom();
    view.centreGuides();
    // Guides through the middle: eye at the box's lowest z, half the extent right of its lowest x.
    ASSERT_TRUE(view.setPerspective(10, -5, -2));
    EXPECT_FLOAT_EQ(view.eye.x, 0);
    EXPECT_FLOAT_EQ(view.eye.z, -2);
    EXPECT_FLOAT_EQ(view.eye.distance, 15);

    view.theta = 0; // no rotation: y is depth, z down the picture
    const float planeY = 3;
    const Point3D onPlane{2, planeY, 1}, deeper{2, planeY - 15, 1};
    const auto ortho = [&](Point3D p) {
        ViewState o = view;
        o.orthographic = true;
        return *o.project(p, planeY);
    };
    view.orthographic = false;
    EXPECT_EQ(*view.project(onPlane, planeY), ortho(onPlane));
    // At depth d = distance the point moves half-way towards the eye.
    const auto half = *view.project(deeper, planeY);
    EXPECT_EQ(half, ortho({1, 0, -0.5f}));
    // At the eye's height both construction lines run along it: the one-point formula still places it.
    EXPECT_EQ(*view.project({2, planeY - 15, -2}, planeY), ortho({1, 0, -2}));
    // In the eye's own plane a point has no place on the picture.
    EXPECT_FALSE(view.project({2, planeY + 15, 1}, planeY).has_value());

    // A picture without height keeps the eye it had.
    view.picture = {0, 400, 0, 0};
    EXPECT_FALSE(view.setPerspective(10, 0, 0));
    EXPECT_FLOAT_EQ(view.eye.distance, 15);
}

TEST(ViewGeometry, LineIntersection) {
    // Regular lines, one vertical, both vertical (the mean of the four points), parallel (none).
    const auto q = intersectLines({0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0});
    EXPECT_FLOAT_EQ(q->x, 1);
    EXPECT_FLOAT_EQ(q->y, 1);
    const auto v = intersectLines({1, 0, 0}, {0, 0, 0}, {1, 5, 0}, {4, 2, 0});
    EXPECT_FLOAT_EQ(v->x, 1);
    EXPECT_FLOAT_EQ(v->y, 0.5f);
    const auto mean = intersectLines({1, 0, 0}, {3, 0, 0}, {1, 4, 0}, {3, 8, 0});
    EXPECT_EQ(*mean, (Point3D{2, 3, 0}));
    EXPECT_FALSE(intersectLines({0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}).has_value());
}

TEST(DisplayText, PatternsAndNumberStyle) {
    struct Case {
        double value;
        const char *pattern, *text;
    };
    const Case cases[] = {
        {2, "####0.##", "2."},   {-14, "####0.##", "-14."},      {31.6227, "######0.#", "31.6"},
        {0.5, "####.##", ".5"},  {1234.56, "###0.#", "1234.6"},  {0, "##0.##", "0."},
        {-0.001, "##0.#", "0."}, {3.14159, "###0.###", "3.142"}, {2.5, "0", "2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(patternText(c.value, c.pattern), c.text) << c.value << " " << c.pattern;
    EXPECT_EQ(styledNumber(25), " 25");
    EXPECT_EQ(styledNumber(-3), "-3");
}

} // namespace
} // namespace view3d
