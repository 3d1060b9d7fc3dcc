/*
 * Lays out the wire boxes as point paths and finds where the electrode box's corner labels go on
 * the picture. To place labels, the eight corners are rotated and projected to pixels, a walk
 * around them picks those on the outline, and an area comparison decides on which side of each
 * corner its text fits. Pixel points and walk entries are numbered from 1: slot 0 of the points is
 * unused, and slot 0 of a walk holds its length. No state is kept between calls, so the view and
 * plot passed in decide the result.
 */
#include "mainapp/view3d/outline.h"

#include "mainapp/view3d/displaytext.h"

#include <algorithm>
#include <cmath>

namespace view3d {

std::array<Point3D, 20> electrodeBoxEdges(const Box &b) {
    const float x0 = b.min[0], x1 = b.max[0], y0 = b.min[1], y1 = b.max[1], z0 = b.min[2], z1 = b.max[2];
    std::array<Point3D, 20> p{};
    // The fifth entry repeats the first, so each face comes back to its starting corner.
    const float xs[5] = {x0, x0, x1, x1, x0}, ys[5] = {y0, y1, y1, y0, y0};
    for (int i = 0; i < 5; ++i) {
        p[i] = {xs[i], ys[i], z0};
        p[5 + i] = {xs[i], ys[i], z1};
    }
    // Points 11..15 copy 1, 2, 7, 6, 1; points 16..20 copy 4, 3, 8, 9, 4 (1-based).
    const int across[10] = {1, 2, 7, 6, 1, 4, 3, 8, 9, 4};
    // The table is 1-based, hence the minus one: for i = 2 it names point 7, so index 12 receives
    // p[6], the corner (x0, y1, z1).
    for (int i = 0; i < 10; ++i)
        p[10 + i] = p[across[i] - 1];
    return p;
}

std::array<Point3D, 16> dataBoxEdges(const Box &d, const Point3D &c) {
    const float x0 = d.min[0], x1 = d.max[0], y0 = d.min[1], y1 = d.max[1], z0 = d.min[2], z1 = d.max[2];
    // One unbroken line over twelve edges has to retrace some: of the fifteen segments, the bottom
    // edge at x0, the top edge at y1 and the bottom edge at x1 are drawn twice to reach the last
    // three vertical edges.
    const std::array<Point3D, 16> path = {Point3D{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1},
                                          {x0, y0, z1},        {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0},
                                          {x1, y0, z0},        {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1},
                                          {x1, y1, z1},        {x1, y1, z0}, {x1, y0, z0}, {x1, y0, z1}};
    std::array<Point3D, 16> out{};
    for (std::size_t i = 0; i < path.size(); ++i)
        out[i] = {path[i].x - c.x, path[i].y - c.y, path[i].z - c.z};
    return out;
}

// Walks from point to point, taking the smallest direction angle that is still larger than the
// previous step's. Pixel rows grow downwards, so rising angles turn clockwise on the screen.
std::vector<std::int16_t> findConvexHull(const std::vector<PixelPoint> &pts, int count) {
    constexpr double kTwoPi = 6.28318530717958, kThreeHalfPi = 4.712388980384685;
    // One slot for the length plus at most count + 2 point numbers, the most the loop below can
    // write.
    std::vector<std::int16_t> list(static_cast<std::size_t>(count) + 3, 0);
    if (count < 1 || static_cast<int>(pts.size()) <= count)
        return list;
    int start = 1;
    // The strict comparison lets the lowest number win among points that share the topmost row.
    for (int i = 2; i <= count; ++i)
        if (pts[i].y < pts[start].y)
            start = i;
    list[1] = static_cast<std::int16_t>(start);
    list[0] = 1;
    double previous = 0;
    int current = start, chosen = 0;
    for (;;) {
        double best = kTwoPi;
        for (int i = 1; i <= count; ++i) {
            if (i == current)
                continue;
            const double dx = static_cast<double>(pts[i].x) - pts[current].x;
            const double dy = static_cast<double>(pts[i].y) - pts[current].y;
            double f;
            // Points at the same pixel as the current one have no direction and fall in here with
            // a quarter turn, which also keeps dx = 0 out of the divisions below.
            if (dx == 0)
                f = dy < 0 ? kThreeHalfPi : kHalfPi;
            else if (dx > 0)
                f = dy >= 0 ? std::fabs(std::atan(dy / dx)) : kTwoPi - std::fabs(std::atan(dy / dx));
            else
                f = dy >= 0 ? kPi - std::fabs(std::atan(dy / dx)) : kPi + std::fabs(std::atan(dy / dx));
            // The angle has to grow strictly, so the walk cannot turn back. For the square (0,0),
            // (100,0), (100,100), (0,100), the steps from point 1 have angles of 45, 180 and 270
            // degrees and give 1, 3, 4, 1. If no point qualifies, chosen keeps its value and the
            // same number is entered again.
            if (f < best && f > previous) {
                best = f;
                chosen = i;
            }
        }
        ++list[0];
        list[static_cast<std::size_t>(list[0])] = static_cast<std::int16_t>(chosen);
        // A walk that does not get back to its start ends here once it holds count + 2 entries,
        // ten for the eight box corners.
        if (chosen == start || list[0] > count + 1)
            break;
        current = chosen;
        previous = best;
    }
    return list;
}

// Adds up the triangles that t forms with each edge and compares the sum with that of a reference
// point in the middle of the outline. Within a convex outline the sum is the same everywhere;
// outside it is larger.
bool outsideHull(const PixelPoint &t, const std::vector<PixelPoint> &pts,
                 const std::vector<std::int16_t> &hull) {
    if (hull.empty())
        return false;
    const int n = hull[0];
    if (n < 1)
        return false;
    std::vector<std::int16_t> list(hull.begin(), hull.end());
    // A walk of full length leaves no room for the closing entry, so the copy grows by what is
    // missing.
    if (static_cast<int>(list.size()) < n + 2)
        list.resize(static_cast<std::size_t>(n) + 2, 0);
    // Adds the edge back to the first point. If the walk already ends on its start, this edge has
    // no length and contributes nothing.
    list[static_cast<std::size_t>(n) + 1] = list[1];
    const auto at = [&](int j) -> const PixelPoint & {
        const int k = list[static_cast<std::size_t>(j)];
        return pts.at(static_cast<std::size_t>(k));
    };
    std::int64_t minX = at(1).x, maxX = minX, minY = at(1).y, maxY = minY;
    for (int j = 1; j <= n + 1; ++j) {
        minX = std::min<std::int64_t>(minX, at(j).x);
        maxX = std::max<std::int64_t>(maxX, at(j).x);
        minY = std::min<std::int64_t>(minY, at(j).y);
        maxY = std::max<std::int64_t>(maxY, at(j).y);
    }
    const auto ox = static_cast<std::int64_t>(nearestEven((minX + maxX) / 2.0));
    const auto oy = static_cast<std::int64_t>(nearestEven((minY + maxY) / 2.0));
    const auto fan = [&](std::int64_t cx, std::int64_t cy) {
        float sum = 0;
        for (int j = 2; j <= n + 1; ++j) {
            const auto &p = at(j), &q = at(j - 1);
            // Twice the area of the triangle, taken in 64 bits because products of pixel distances
            // can exceed 32.
            const std::int64_t term = (p.y - cy) * (q.x - cx) - (p.x - cx) * (q.y - cy);
            sum += static_cast<float>(std::llabs(term));
        }
        return sum;
    };
    // For the walk 1, 3, 4, 1 of that square, (150,50) gives 30000 against 10000 for the centre
    // (50,50), so it is outside. A point on the outline gives an equal sum and counts as inside.
    return fan(t.x, t.y) > fan(ox, oy);
}

std::vector<CornerLabel> cornerLabels(const ViewState &view, const PseudoPlot &plot,
                                      const std::function<double(const std::string &)> &textWidth,
                                      std::int32_t textHeight) {
    // Nine slots, so that corner k sits at index k as the walk expects.
    std::vector<PixelPoint> corners(9);
    const float planeY = plot.elecBox.max[1];
    for (int k = 1; k <= 8; ++k) {
        const auto p =
            view.project(view.rotate(plot.elecBoxCorners[static_cast<std::size_t>(k - 1)]), planeY);
        if (!p)
            return {}; // a corner in the eye's own plane: the outline has no shape to label
        corners[static_cast<std::size_t>(k)] = *p;
    }
    const auto hull = findConvexHull(corners, 8);
    const int n = hull[0];
    if (n < 1)
        return {};
    std::int64_t minY = corners[static_cast<std::size_t>(hull[1])].y, maxY = minY;
    for (int i = 1; i <= n; ++i) {
        minY = std::min<std::int64_t>(minY,
                                      corners[static_cast<std::size_t>(hull[static_cast<std::size_t>(i)])].y);
        maxY = std::max<std::int64_t>(maxY,
                                      corners[static_cast<std::size_t>(hull[static_cast<std::size_t>(i)])].y);
    }
    // Corners below this middle row get their label underneath, the others above.
    const std::int64_t mid = (minY + maxY) / 2;
    std::vector<CornerLabel> labels;
    std::vector<std::int32_t> widths;
    // Corners that meet on the screen (the top and bottom of a box seen from above, the ends of a flat
    // survey seen side-on) would print their labels over each other: a label that covers another one steps
    // a line further from the outline until it is clear. The walk's repeat of a corner keeps its place.
    const auto coversOther = [&](const CornerLabel &label, std::int32_t width) {
        // Rectangles that merely touch do not count as covering, and equal texts are passed over
        // so that the repeated start corner can stay on its first label.
        for (std::size_t j = 0; j < labels.size(); ++j)
            if (labels[j].text != label.text && label.left < labels[j].left + widths[j] &&
                labels[j].left < label.left + width && label.top < labels[j].top + textHeight &&
                labels[j].top < label.top + textHeight)
                return true;
        return false;
    };
    for (int i = 1; i <= n; ++i) {
        const int k = hull[static_cast<std::size_t>(i)];
        if (k < 1 || k > 8)
            continue;
        // The stored corners are relative to the view centre. Adding it back prints survey
        // coordinates: z = -2 with a centre at 10 reads 8.
        const auto &c = plot.elecBoxCorners[static_cast<std::size_t>(k - 1)];
        const std::string text = " (" + patternText(static_cast<double>(c.x) + plot.viewCentre.x, "###0.#") +
                                 ";" + patternText(static_cast<double>(c.y) + plot.viewCentre.y, "###0.#") +
                                 ";" + patternText(static_cast<double>(c.z) + plot.viewCentre.z, "###0.#") +
                                 ") ";
        const double w = textWidth(text);
        const auto &corner = corners[static_cast<std::size_t>(k)];
        // The right end of the label if it began at the corner. If that end is outside the outline
        // the label starts at the corner, otherwise it ends there.
        const PixelPoint test{corner.x + static_cast<std::int32_t>(nearestEven(w)), corner.y};
        CornerLabel label;
        label.text = text;
        label.left = outsideHull(test, corners, hull) ? corner.x
                                                      : corner.x - static_cast<std::int32_t>(nearestEven(w));
        label.top = mid < corner.y ? corner.y : corner.y - textHeight;
        const std::int32_t width = static_cast<std::int32_t>(nearestEven(w));
        // Each pass moves the label one line away from the middle row. The passes are limited to
        // the number of labels already placed, and without a text height a step would move
        // nothing.
        for (std::size_t step = 0; step < labels.size() && textHeight > 0 && coversOther(label, width);
             ++step)
            label.top += mid < corner.y ? textHeight : -textHeight;
        labels.push_back(label);
        widths.push_back(width);
    }
    return labels;
}

} // namespace view3d
