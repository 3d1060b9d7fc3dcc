/*
 * Turns scattered topography points into one ground elevation for each surface node of the mesh.
 * prepareSurfaceElevations runs the steps in order: it collects the points into a copy,
 * binTopography extends and thins them, TerrainSurface triangulates the result, and
 * surfaceElevations samples it at the nodes. The mesh axes must be filled beforehand, since the
 * binning and the sampling both read them.
 */
#include "mainapp/mesh/terrain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// A span below this counts as none, both for telling a profile from an area and for a mesh without
// width.
constexpr double kNoExtent = 1e-10;
constexpr double kCornerOffset = 0.001;

// Bins are centred on multiples of the size: offset 0.6 with size 0.25 gives 2.4 and so bin 2. The
// clamp comes before the cast because converting a double outside the 64-bit range is undefined.
std::int64_t binIndex(double offset, double size) {
    const double scaled = std::nearbyint(offset / size); // halves to even
    constexpr double kLimit = 4e18;
    return static_cast<std::int64_t>(std::clamp(scaled, -kLimit, kLimit));
}

// The lowest or highest coordinate along one axis with the elevation of the point that has it,
// which the corner points take over.
struct Extreme {
    double value = 0, z = 0;
};

} // namespace

TopoPoints projectTopography(const ProjectData &p, bool withElectrodes) {
    TopoPoints points;
    for (int i = 1; i <= p.nTopo; ++i)
        points.add(p.topoX(i), p.topoY(i), p.topoZ(i));
    // Electrodes join as ordinary points, so one that shares a bin with topography points is
    // averaged with them.
    if (withElectrodes)
        for (int e = 1; e <= p.nElec; ++e)
            points.add(p.electrodes.x(e), p.electrodes.y(e), p.electrodes.elevation(e));
    return points;
}

// The point number as last key gives entries of one bin a fixed order. std::sort is not stable,
// and a changing order of summation could alter the last digits of the means.
void sortBins(std::vector<BinEntry> &bins) {
    std::sort(bins.begin(), bins.end(), [](const BinEntry &a, const BinEntry &b) {
        if (a.binX != b.binX)
            return a.binX < b.binX;
        if (a.binY != b.binY)
            return a.binY < b.binY;
        return a.point < b.point;
    });
}

bool binTopography(Project &p, const MeshChannel &channel, TopoPoints &points) {
    const std::size_t n = points.size();
    if (n < 3) {
        channel.write("Topography Fatal Error: few points \r\n");
        return false;
    }
    // The first and last nodes are read below; prepareSurfaceElevations catches this exception and
    // logs it.
    if (p.meshX.ub() < 1 || p.meshY.ub() < 1)
        throw std::runtime_error("there are no mesh axes");
    Extreme minX{points.x[0], points.z[0]}, maxX = minX, minY{points.y[0], points.z[0]}, maxY = minY;
    for (std::size_t i = 1; i < n; ++i) {
        if (points.x[i] < minX.value)
            minX = {points.x[i], points.z[i]};
        if (points.x[i] > maxX.value)
            maxX = {points.x[i], points.z[i]};
        if (points.y[i] < minY.value)
            minY = {points.y[i], points.z[i]};
        if (points.y[i] > maxY.value)
            maxY = {points.y[i], points.z[i]};
    }
    const double firstX = p.meshX(1), lastX = p.meshX(p.meshX.ub());
    const double firstY = p.meshY(1), lastY = p.meshY(p.meshY.ub());

    // A profile is spread over the whole mesh: a copy of it at the first and at the last node.
    if (maxX.value - minX.value < kNoExtent) {
        // n was taken before anything was added, so only the original points are copied: 5 profile
        // points become 15.
        for (double at : {firstX, lastX})
            for (std::size_t i = 0; i < n; ++i)
                points.add(at, points.y[i], points.z[i]);
    } else if (maxY.value - minY.value < kNoExtent) {
        for (double at : {firstY, lastY})
            for (std::size_t i = 0; i < n; ++i)
                points.add(points.x[i], at, points.z[i]);
    }

    // Four corners just outside the mesh, each taking the z of the nearer of its two extremes.
    for (int c = 0; c < 4; ++c) {
        // c runs through low x/low y, low x/high y, high x/low y and high x/high y.
        const bool highX = c >= 2, highY = c % 2 == 1;
        const double cx = highX ? lastX + kCornerOffset : firstX - kCornerOffset;
        const double cy = highY ? lastY + kCornerOffset : firstY - kCornerOffset;
        const Extreme &ex = highX ? maxX : minX;
        const Extreme &ey = highY ? maxY : minY;
        // If the corner is 5 from the x extreme and 2 from the y extreme, it takes the z of the y
        // extreme; a tie goes to y as well.
        points.add(cx, cy, std::abs(cy - ey.value) <= std::abs(cx - ex.value) ? ey.z : ex.z);
    }

    double bx = 0.25 * itemNumber(p, meshitem::kCellX), by = 0.25 * itemNumber(p, meshitem::kCellY);
    const double lx = lastX - firstX, ly = lastY - firstY;
    // This must come before the limits below, which would otherwise shrink a bin to zero size, and
    // binIndex divides by it.
    if (lx < kNoExtent || ly < kNoExtent) {
        channel.write("Topography Fatal Error: 2D points\r\n");
        return false;
    }
    // Keeps a bin between a hundred-millionth and a fifth of the mesh length: on 100 m, a bin of
    // 50 becomes 20.
    if (lx / 5 < bx)
        bx = lx / 5;
    else if (lx / 1e8 > bx)
        bx = lx / 1e8;
    if (ly / 5 < by)
        by = ly / 5;
    else if (ly / 1e8 > by)
        by = ly / 1e8;

    std::vector<BinEntry> bins(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        bins[i] = {binIndex(points.x[i] - firstX, bx), binIndex(points.y[i] - firstY, by),
                   static_cast<std::int32_t>(i)};
    sortBins(bins);

    TopoPoints means;
    // After the sort the entries of one bin are neighbours, so each pass takes one run of equal
    // bins and starts the next where it ended.
    for (std::size_t run = 0; run < bins.size();) {
        std::size_t end = run;
        double sx = 0, sy = 0, sz = 0;
        while (end < bins.size() && bins[end].binX == bins[run].binX && bins[end].binY == bins[run].binY) {
            const auto k = static_cast<std::size_t>(bins[end].point);
            sx += points.x[k];
            sy += points.y[k];
            sz += points.z[k];
            ++end;
        }
        const auto count = static_cast<double>(end - run);
        // The mean point lies at the centroid of its members, not at the bin centre: (0, 0, 10)
        // and (0.1, 0, 14) give (0.05, 0, 12).
        means.add(sx / count, sy / count, sz / count);
        run = end;
    }
    points = std::move(means);
    return true;
}

// The triangulation and the nearest-point search both number the points by their index in points_,
// so the three must keep the same order.
TerrainSurface::TerrainSurface(const TopoPoints &points)
    : points_(points), triangulation_(points.x, points.y) {
    for (std::size_t i = 0; i < points_.size(); ++i)
        nearest_.add({points_.x[i], points_.y[i]}, static_cast<std::int64_t>(i));
    nearest_.build();
}

double TerrainSurface::elevation(double x, double y) const {
    if (points_.size() == 0)
        throw std::runtime_error("no topography points");
    const PlaneTriangulation::Location at = triangulation_.locate(x, y);
    if (!at.inside)
        return points_.z[static_cast<std::size_t>(nearest_.nearest({x, y}))];
    // From the first corner, so that equal elevations give exactly that elevation.
    const auto z = [&](int k) {
        return points_.z[static_cast<std::size_t>(at.vertex[static_cast<std::size_t>(k)])];
    };
    // With corner elevations 10, 20, 30 and weights 0.5, 0.25, 0.25 this gives 10 + 2.5 + 5 =
    // 17.5.
    return z(0) + at.weight[1] * (z(1) - z(0)) + at.weight[2] * (z(2) - z(0));
}

std::vector<double> surfaceElevations(const TerrainSurface &surface, const ProjectData &p) {
    const int nx = p.meshX.ub(), ny = p.meshY.ub();
    std::vector<double> out(static_cast<std::size_t>(std::max(nx, 0)) *
                            static_cast<std::size_t>(std::max(ny, 0)));
    // y runs fastest: with 3 y nodes, node (2, 1) is stored at index 3.
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j)
            out[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(ny) +
                static_cast<std::size_t>(j - 1)] = surface.elevation(p.meshX(i), p.meshY(j));
    return out;
}

bool prepareSurfaceElevations(Project &p, const MeshChannel &channel, std::vector<double> &elevations) {
    try {
        TopoPoints points = projectTopography(p, itemNumber(p, meshitem::kElecInTopography) == 1);
        if (!binTopography(p, channel, points))
            return false;
        // Assigned only after all steps succeeded, so on failure the caller's vector keeps its
        // former content.
        elevations = surfaceElevations(TerrainSurface(points), p);
        return true;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "BinandSort", failure.what());
        return false;
    }
}
