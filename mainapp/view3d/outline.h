// The two wire boxes of the 3D pseudo-plot (electrodes and data pseudo-positions) and the corner labels of
// the electrode box, placed along the outline of the projected box with a convex-hull walk so that each label
// points away from it.
#pragma once

#include "mainapp/view3d/geometry.h"
#include "mainapp/view3d/records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace view3d {

// The electrode box as four closed five-point paths (bottom face, top face, the faces
// x = min and x = max), points 1..20 at index 0..19.
std::array<Point3D, 20> electrodeBoxEdges(const Box &relativeBox);
// The data box as one path over all twelve edges, relative to the view centre.
std::array<Point3D, 16> dataBoxEdges(const Box &dataBox, const Point3D &centre);

// The convex hull of points 1..count of `points` (index 0 unused). The result's element 0 holds the number of
// entries, elements 1.. the point numbers in walking order (clockwise on the screen from the topmost point,
// the start repeated when the walk closes; at most count + 2 entries).
std::vector<std::int16_t> findConvexHull(const std::vector<PixelPoint> &points, int count);

// True when t lies outside the outline that the walk describes.
bool outsideHull(const PixelPoint &t, const std::vector<PixelPoint> &points,
                 const std::vector<std::int16_t> &hull);

struct CornerLabel {
    std::string text;
    std::int32_t left = 0, top = 0;
};

// The labels of the electrode box's corners that lie on the outline of the projected box,
// in walking order. `textWidth` gives a text's width in pixels, `textHeight` the font's line height.
std::vector<CornerLabel> cornerLabels(const ViewState &view, const PseudoPlot &plot,
                                      const std::function<double(const std::string &)> &textWidth,
                                      std::int32_t textHeight);

} // namespace view3d
