#include "mainapp/mesh/terrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr double kNoExtent = 1e-10;
constexpr double kCornerOffset = 0.001;

std::int64_t binIndex(double offset, double size) {
    const double scaled = std::nearbyint(offset / size); // halves to even
    constexpr double kLimit = 4e18;
    return static_cast<std::int64_t>(std::clamp(scaled, -kLimit, kLimit));
}

struct Extreme {
    double value = 0, z = 0;
};

} // namespace

TopoPoints projectTopography(const ProjectData &p, bool withElectrodes) {
    TopoPoints points;
    for (int i = 1; i <= p.nTopo; ++i)
        points.add(p.topoX(i), p.topoY(i), p.topoZ(i));
    if (withElectrodes)
        for (int e = 1; e <= p.nElec; ++e)
            points.add(p.elecXyz(1, e), p.elecXyz(2, e), p.elecXyz(4, e));
    return points;
}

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
        const bool highX = c >= 2, highY = c % 2 == 1;
        const double cx = highX ? lastX + kCornerOffset : firstX - kCornerOffset;
        const double cy = highY ? lastY + kCornerOffset : firstY - kCornerOffset;
        const Extreme &ex = highX ? maxX : minX;
        const Extreme &ey = highY ? maxY : minY;
        points.add(cx, cy, std::abs(cy - ey.value) <= std::abs(cx - ex.value) ? ey.z : ex.z);
    }

    double bx = 0.25 * itemNumber(p, meshitem::kCellX), by = 0.25 * itemNumber(p, meshitem::kCellY);
    const double lx = lastX - firstX, ly = lastY - firstY;
    if (lx < kNoExtent || ly < kNoExtent) {
        channel.write("Topography Fatal Error: 2D points\r\n");
        return false;
    }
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
        means.add(sx / count, sy / count, sz / count);
        run = end;
    }
    points = std::move(means);
    return true;
}

TerrainSurface::TerrainSurface(const TopoPoints &points) : points_(points) {
    const std::size_t n = points_.size();
    if (n == 0)
        return;
    const auto [minX, maxX] = std::minmax_element(points_.x.begin(), points_.x.end());
    const auto [minY, maxY] = std::minmax_element(points_.y.begin(), points_.y.end());
    x0_ = *minX;
    y0_ = *minY;
    const double w = std::max(*maxX - x0_, 1e-9), h = std::max(*maxY - y0_, 1e-9);
    cell_ = std::sqrt(w * h / std::max<double>(1.0, static_cast<double>(n) / 2.0));
    cell_ = std::max({cell_, w / 4096, h / 4096});
    nx_ = static_cast<int>(w / cell_) + 1;
    ny_ = static_cast<int>(h / cell_) + 1;
    const std::size_t buckets = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
    std::vector<std::int32_t> bucketOf(n);
    start_.assign(buckets + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const int bi = std::clamp(static_cast<int>((points_.x[i] - x0_) / cell_), 0, nx_ - 1);
        const int bj = std::clamp(static_cast<int>((points_.y[i] - y0_) / cell_), 0, ny_ - 1);
        bucketOf[i] = bi + bj * nx_;
        ++start_[static_cast<std::size_t>(bucketOf[i]) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b)
        start_[b + 1] += start_[b];
    members_.resize(n);
    std::vector<std::int32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        members_[static_cast<std::size_t>(fill[static_cast<std::size_t>(bucketOf[i])]++)] =
            static_cast<std::int32_t>(i);
}

double TerrainSurface::elevation(double x, double y) const {
    constexpr int kNearestCount = 6;
    if (points_.size() == 0)
        throw std::runtime_error("no topography points");
    std::array<std::pair<double, std::int32_t>, kNearestCount> best; // squared distance, point; ascending
    int found = 0;
    const int ci = std::clamp(static_cast<int>(std::floor((x - x0_) / cell_)), 0, nx_ - 1);
    const int cj = std::clamp(static_cast<int>(std::floor((y - y0_) / cell_)), 0, ny_ - 1);
    const int maxRing = std::max(nx_, ny_);
    for (int r = 0; r <= maxRing; ++r) {
        for (int j = cj - r; j <= cj + r; ++j) {
            if (j < 0 || j >= ny_)
                continue;
            const bool edgeRow = j == cj - r || j == cj + r;
            for (int i = ci - r; i <= ci + r; i += edgeRow ? 1 : 2 * r) {
                if (i >= 0 && i < nx_) {
                    const auto b = static_cast<std::size_t>(i + j * nx_);
                    for (auto m = start_[b]; m < start_[b + 1]; ++m) {
                        const auto k = members_[static_cast<std::size_t>(m)];
                        const double dx = points_.x[static_cast<std::size_t>(k)] - x;
                        const double dy = points_.y[static_cast<std::size_t>(k)] - y;
                        const std::pair<double, std::int32_t> entry{dx * dx + dy * dy, k};
                        if (found == kNearestCount && !(entry < best[kNearestCount - 1]))
                            continue;
                        // Insertion into the ascending list of the nearest points.
                        int at = found < kNearestCount ? found++ : kNearestCount - 1;
                        while (at > 0 && entry < best[static_cast<std::size_t>(at - 1)]) {
                            best[static_cast<std::size_t>(at)] = best[static_cast<std::size_t>(at - 1)];
                            --at;
                        }
                        best[static_cast<std::size_t>(at)] = entry;
                    }
                }
                if (r == 0)
                    break;
            }
        }
        // Points of the next ring lie at least r cells away.
        const double reach = static_cast<double>(r) * cell_;
        if (found == kNearestCount && best[kNearestCount - 1].first <= reach * reach)
            break;
    }
    if (best[0].first == 0)
        return points_.z[static_cast<std::size_t>(best[0].second)];
    double weights = 0, sum = 0;
    for (int i = 0; i < found; ++i) {
        const double w = 1.0 / best[static_cast<std::size_t>(i)].first;
        weights += w;
        sum += w * points_.z[static_cast<std::size_t>(best[static_cast<std::size_t>(i)].second)];
    }
    return sum / weights;
}

std::vector<double> surfaceElevations(const TerrainSurface &surface, const ProjectData &p) {
    const int nx = p.meshX.ub(), ny = p.meshY.ub();
    std::vector<double> out(static_cast<std::size_t>(std::max(nx, 0)) *
                            static_cast<std::size_t>(std::max(ny, 0)));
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
        elevations = surfaceElevations(TerrainSurface(points), p);
        return true;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "BinandSort", failure.what());
        return false;
    }
}
