#include "engine/mesh/surfacegrid.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/messages.h"
#include "engine/core/numeric.h"
#include "engine/core/wstring.h"
#include "engine/mesh/surfaces.h"

namespace {

bool cancelWith(JobContext &job, const char *text) {
    if (text)
        logError(WString(text));
    job.cancel();
    return false;
}

bool crossingAt(JobContext &job, double x, double y, double z) {
    const WString w("15"), f("f");
    logError(WString("Error: Topography is crossing in x=") + formatDouble(x, w, f) + WString(" y=") +
             formatDouble(y, w, f) + WString(" z=") + formatDouble(z, w, f));
    return cancelWith(job, nullptr);
}

// One surface on the grid with what the level assignment needs to know of it.
struct GridSurface {
    DoubleMatrix heights; // Nx columns, Ny rows
    double representative = 0;
    bool ground = false;
};

// A surface at one height everywhere.
bool flatSurface(std::size_t nx, std::size_t ny, double height, DoubleMatrix &out) {
    if (!out.allocate(nx, ny))
        return false;
    out.fill(height);
    return true;
}

// A copy of the surface raised by shift.
bool shiftedSurface(const DoubleMatrix &source, double shift, DoubleMatrix &out) {
    if (!out.assign(source))
        return false;
    for (std::size_t r = 0; r < out.rows(); ++r)
        for (std::size_t c = 0; c < out.columns(); ++c)
            out(r, c) += shift;
    return true;
}

// The points of topography surface s, with every electrode at its terrain elevation appended when
// asked. Lists of unequal length are passed on as they are (the interpolation refuses them).
bool surfacePoints(const Topography &topography, std::size_t s, const ElectrodeSet *electrodes,
                   DoubleVector &x, DoubleVector &y, DoubleVector &z) {
    x.clear();
    y.clear();
    z.clear();
    if (s < topography.surfaceX.count() && !x.assign(topography.surfaceX[s]))
        return false;
    if (s < topography.surfaceY.count() && !y.assign(topography.surfaceY[s]))
        return false;
    if (s < topography.surfaceZ.count() && !z.assign(topography.surfaceZ[s]))
        return false;
    if (electrodes)
        return x.insert(x.count(), electrodes->x) && y.insert(y.count(), electrodes->y) &&
               z.insert(z.count(), electrodes->terrainElevation);
    return true;
}

} // namespace

bool buildSurfacesOnGrid(JobContext &job, const Topography &topography, const ElectrodeSet &electrodes,
                         const DoubleVector &xAxis, const DoubleVector &yAxis, ForegroundZones &zones,
                         double originX, double originY, GridSurfaces &out,
                         const SurfaceGridOptions &options) {
    out = GridSurfaces();
    const std::size_t nx = xAxis.count();
    const std::size_t ny = yAxis.count();
    const bool flatGrid = options.axes.flatGrid;
    const bool flatBottom = options.axes.flatBottom;
    if (nx == 0 || ny == 0 || zones.zZoneEnds.isEmpty() || (!flatBottom && options.axes.depths.isEmpty()) ||
        ny > std::numeric_limits<std::size_t>::max() / nx)
        return cancelWith(job, msg::badParameter);
    const std::size_t points = nx * ny;
    const double foregroundTop = zones.zZoneEnds[zones.zZoneEnds.count() - 1];

    try {
        // Every grid point, j fastest.
        if (!out.gridX.allocate(points) || !out.gridY.allocate(points))
            return cancelWith(job, msg::memory);
        for (std::size_t i = 0; i < nx; ++i)
            for (std::size_t j = 0; j < ny; ++j) {
                out.gridX[i * ny + j] = xAxis[i];
                out.gridY[i * ny + j] = yAxis[j];
            }

        // The surfaces sampled on the grid.
        std::vector<GridSurface> surfaces;
        if (flatGrid) {
            surfaces.resize(1);
            surfaces[0].ground = true;
            if (!flatSurface(nx, ny, foregroundTop, surfaces[0].heights) ||
                !out.groundValues.allocate(points))
                return cancelWith(job, msg::memory);
            out.groundValues.fill(foregroundTop);
        } else {
            const std::size_t given = topography.surfaceX.count();
            const ByteVector &flags = topography.isTopography;
            std::size_t ground = given;
            for (std::size_t s = 0; s < given; ++s) {
                if (s < flags.count() && flags[s] == 0)
                    continue;
                if (ground == given)
                    ground = s;
                else
                    logMessage(WString("Warning: Topografy on surface already definded, skipped"));
            }
            const std::size_t count = ground == given ? given + 1 : given;
            surfaces.resize(count);
            for (std::size_t s = 0; s < count; ++s) {
                GridSurface &surface = surfaces[s];
                surface.ground = s == ground;
                DoubleVector px, py, pz;
                const bool withElectrodes = surface.ground && options.useElectrodesInTopography;
                if (!surfacePoints(topography, s, withElectrodes ? &electrodes : nullptr, px, py, pz))
                    return cancelWith(job, msg::memory);
                DoubleVector values;
                if (px.isEmpty() && py.isEmpty() && pz.isEmpty()) {
                    if (!values.allocate(points))
                        return cancelWith(job, msg::memory);
                    values.fill(foregroundTop);
                } else if (!interpolateScattered(job, px, py, pz, out.gridX, out.gridY, values)) {
                    return cancelWith(job, nullptr);
                }
                if (values.count() != points || !surface.heights.allocate(nx, ny))
                    return cancelWith(job, msg::memory);
                for (std::size_t i = 0; i < nx; ++i)
                    for (std::size_t j = 0; j < ny; ++j)
                        surface.heights(j, i) = values[i * ny + j];
                if (surface.ground)
                    out.groundValues = std::move(values);
            }
        }

        // Representative elevation: at the grid point nearest to the reference point, else the
        // upper median of the surface.
        const bool atReference = options.layerRef.count() >= 2;
        std::size_t refI = 0, refJ = 0;
        if (atReference) {
            const double rx = options.layerRef[0] - originX;
            const double ry = options.layerRef[1] - originY;
            double best = std::numeric_limits<double>::infinity();
            bool found = false;
            for (std::size_t i = 0; i < nx; ++i)
                for (std::size_t j = 0; j < ny; ++j) {
                    const double d = (xAxis[i] - rx) * (xAxis[i] - rx) + (yAxis[j] - ry) * (yAxis[j] - ry);
                    if (!found || d < best) {
                        found = true;
                        best = d;
                        refI = i;
                        refJ = j;
                    }
                }
        }
        for (GridSurface &surface : surfaces) {
            if (atReference) {
                surface.representative = surface.heights(refJ, refI);
            } else {
                DoubleVector sorted = surface.heights.flatten();
                if (sorted.count() != points)
                    return cancelWith(job, msg::memory);
                sorted.sort();
                surface.representative = sorted[points / 2];
            }
        }

        // Bottom to top by the height at the first grid point.
        {
            DoubleVector atFirst;
            if (!atFirst.allocate(surfaces.size()))
                return cancelWith(job, msg::memory);
            for (std::size_t s = 0; s < surfaces.size(); ++s)
                atFirst[s] = surfaces[s].heights(0, 0);
            IndexVector order;
            if (!atFirst.sortWithOrder(order))
                return cancelWith(job, msg::memory);
            std::vector<GridSurface> sorted(surfaces.size());
            for (std::size_t s = 0; s < surfaces.size(); ++s)
                sorted[s] = std::move(surfaces[static_cast<std::size_t>(order[s])]);
            surfaces.swap(sorted);
        }
        std::size_t ground = 0;
        while (!surfaces[ground].ground)
            ++ground;
        const double groundLevel = surfaces[ground].representative;
        // Layers belong below the ground: one above it at the first grid point could only take a level
        // above the ground's. Level with it there, it meets the ground: a crossing.
        if (ground + 1 < surfaces.size()) {
            const double meet = surfaces[ground].heights(0, 0);
            if (surfaces[ground + 1].heights(0, 0) == meet)
                return crossingAt(job, xAxis[0], yAxis[0], meet);
            return cancelWith(job, msg::badParameter);
        }

        // The foreground top follows the ground.
        if (!flatGrid) {
            DoubleVector &ends = zones.zZoneEnds;
            if (flatBottom) {
                if (ends[ends.count() - 1] != groundLevel)
                    ends[ends.count() - 1] = groundLevel;
            } else if (ends[0] != groundLevel) {
                DoubleVector single{groundLevel};
                if (single.count() != 1)
                    return cancelWith(job, msg::memory);
                ends = std::move(single);
            }
        }

        // The z axis and the foreground box on it.
        if (!buildVerticalAxis(out.zAxis, zones, options.axes) || out.zAxis.isEmpty())
            return cancelWith(job, nullptr);
        const DoubleVector &z = out.zAxis;
        const double top = zones.zZoneEnds[zones.zZoneEnds.count() - 1];
        const double lastDepth =
            options.axes.depths.isEmpty() ? 0.0 : options.axes.depths[options.axes.depths.count() - 1];
        const auto iz1 = static_cast<std::int64_t>(z.nearestIndex(top));
        const auto iz0 = static_cast<std::int64_t>(z.nearestIndex(flatBottom ? zones.zMin : top - lastDepth));
        if (iz0 >= iz1)
            return cancelWith(job, "Error: Mesh is needing more elements in the z axe");
        out.iz0 = static_cast<std::size_t>(iz0);
        out.iz1 = static_cast<std::size_t>(iz1);

        // Levels, from the highest surface down; a layer that cannot stay at or above the foreground
        // bottom goes, with everything below it.
        std::vector<std::int64_t> levels(surfaces.size(), -1);
        std::size_t lowestKept = 0;
        bool havePrevious = false;
        std::int64_t previous = 0;
        for (std::size_t s = surfaces.size(); s-- > 0;) {
            std::int64_t level = iz1;
            if (!surfaces[s].ground) {
                level = static_cast<std::int64_t>(z.nearestIndex(surfaces[s].representative));
                level = level > iz0 ? std::min(level, iz1 - 1) : iz0;
                if (havePrevious)
                    level = std::min(level, previous - 1);
                if (level < iz0) {
                    lowestKept = s + 1;
                    break;
                }
            }
            levels[s] = level;
            previous = level;
            havePrevious = true;
        }
        if (ground < lowestKept)
            return cancelWith(job, nullptr);
        surfaces.erase(surfaces.begin(), surfaces.begin() + static_cast<std::ptrdiff_t>(lowestKept));
        levels.erase(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(lowestKept));
        ground -= lowestKept;

        // The foreground bottom, then both ends of the z axis.
        if (std::find(levels.begin(), levels.end(), iz0) == levels.end()) {
            GridSurface bottom;
            const bool made = flatBottom
                                  ? flatSurface(nx, ny, z[out.iz0], bottom.heights)
                                  : shiftedSurface(surfaces.back().heights, -lastDepth, bottom.heights);
            if (!made)
                return cancelWith(job, msg::memory);
            surfaces.insert(surfaces.begin(), std::move(bottom));
            levels.insert(levels.begin(), iz0);
            ++ground;
        }
        const auto lastIndex = static_cast<std::int64_t>(z.count() - 1);
        if (levels.back() != lastIndex) {
            GridSurface cap;
            const double shift = z[z.count() - 1] - z[static_cast<std::size_t>(levels.back())];
            if (!shiftedSurface(surfaces.back().heights, shift, cap.heights))
                return cancelWith(job, msg::memory);
            surfaces.push_back(std::move(cap));
            levels.push_back(lastIndex);
            out.topSurfaceAdded = true;
        }
        if (levels.front() != 0) {
            GridSurface base;
            const double shift = z[0] - z[static_cast<std::size_t>(levels.front())];
            if (!shiftedSurface(surfaces.front().heights, shift, base.heights))
                return cancelWith(job, msg::memory);
            surfaces.insert(surfaces.begin(), std::move(base));
            levels.insert(levels.begin(), 0);
            ++ground;
        }

        // Every surface strictly above the one below it.
        for (std::size_t s = 1; s < surfaces.size(); ++s) {
            const DoubleMatrix &lower = surfaces[s - 1].heights;
            const DoubleMatrix &upper = surfaces[s].heights;
            for (std::size_t i = 0; i < nx; ++i)
                for (std::size_t j = 0; j < ny; ++j)
                    if (lower(j, i) >= upper(j, i))
                        return crossingAt(job, xAxis[i], yAxis[j], lower(j, i));
        }

        if (!out.levels.allocate(levels.size()) || !out.surfaces.allocate(surfaces.size()))
            return cancelWith(job, msg::memory);
        for (std::size_t s = 0; s < surfaces.size(); ++s) {
            out.levels[s] = levels[s];
            out.surfaces[s] = std::move(surfaces[s].heights);
        }
        out.groundIndex = ground;
        return true;
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return cancelWith(job, msg::memory);
}

bool placeElectrodesOnGround(JobContext &job, const GridSurfaces &grid, ElectrodeSet &electrodes,
                             const SurfaceGridOptions &options) {
    if (!options.updateSurfaceElectrodes || electrodes.x.isEmpty())
        return true;
    DoubleVector heights;
    if (!interpolateScattered(job, grid.gridX, grid.gridY, grid.groundValues, electrodes.x, electrodes.y,
                              heights))
        return cancelWith(job, nullptr);
    const std::size_t n =
        std::min({heights.count(), electrodes.z.count(), electrodes.terrainElevation.count()});
    for (std::size_t e = 0; e < n; ++e) {
        const double former = electrodes.terrainElevation[e];
        electrodes.terrainElevation[e] = heights[e];
        const bool borehole = e < electrodes.isBorehole.count() && electrodes.isBorehole[e] != 0;
        if (!(borehole && electrodes.z[e] != former))
            electrodes.z[e] = heights[e];
    }
    return true;
}
