/*
 * Samples the topography surfaces on the points of a rectangular grid, builds the z axis, gives
 * each surface a level on it, and sets electrodes on the resulting ground. buildSurfacesOnGrid
 * runs the phases of SurfaceGridBuilder in a fixed order and stops at the first one that fails.
 * The phases work on a shared list of surfaces, sorted bottom to top early on, with a parallel
 * list of levels and the index of the ground. placeElectrodesOnGround comes afterwards, since it
 * interpolates from the grid points and ground heights stored in the result.
 */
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

// " x=" x " y=" y " z=" z, each number in 15 characters.
WString pointText(double x, double y, double z) {
    const WString w("15"), f("f");
    return WString(" x=") + formatDouble(x, w, f) + WString(" y=") + formatDouble(y, w, f) + WString(" z=") +
           formatDouble(z, w, f);
}

// Returning what failJob gives lets a phase report, cancel and leave in one statement. The point
// is printed in the coordinates of the axes, unlike in the next function.
bool crossingAt(JobContext &job, double x, double y, double z) {
    logError(WString("Error: Topography is crossing in") + pointText(x, y, z));
    return failJob(job);
}

// (x, y) in survey coordinates.
bool layerAboveGroundAt(JobContext &job, double x, double y, double z) {
    logError(WString(msg::kBadParameter));
    logError(WString("A layer is above the ground surface in") + pointText(x, y, z));
    return failJob(job);
}

// One surface on the grid with what the level assignment needs to know of it.
struct GridSurface {
    DoubleMatrix heights; // Nx columns, Ny rows
    // Decides the surface's level and, for the ground, the foreground top. Surfaces inserted by
    // completeSurfaces leave it at 0, because no later phase reads it.
    double representative = 0;
    // Set on exactly one surface by sampleSurfaces; the search in orderBottomToTop has no other
    // end condition.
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
    // The shift may be negative: the foreground bottom and the base of the z axis are made by
    // lowering a copy.
    for (std::size_t r = 0; r < out.rows(); ++r)
        for (std::size_t c = 0; c < out.columns(); ++c)
            out(r, c) += shift;
    return true;
}

// The points of topography surface s, with every electrode at its terrain elevation appended when
// asked. Lists of unequal length are passed on as they are (the interpolation refuses them).
bool surfacePoints(const Topography &topography, std::size_t s, const ElectrodeSet *electrodes,
                   DoubleVector &x, DoubleVector &y, DoubleVector &z) {
    // Clearing first matters for an index past the end of the lists, as used for an added ground:
    // all three stay empty, and the caller takes that as a surface without points.
    x.clear();
    y.clear();
    z.clear();
    if (s < topography.surfaceX.count() && !x.assign(topography.surfaceX[s]))
        return false;
    if (s < topography.surfaceY.count() && !y.assign(topography.surfaceY[s]))
        return false;
    if (s < topography.surfaceZ.count() && !z.assign(topography.surfaceZ[s]))
        return false;
    // The terrain elevation is used and not the electrode's z, so an electrode below the surface
    // contributes the ground height at its position and not its own depth.
    if (electrodes)
        return x.insert(x.count(), electrodes->x) && y.insert(y.count(), electrodes->y) &&
               z.insert(z.count(), electrodes->terrainElevation);
    return true;
}

// The phases of buildSurfacesOnGrid; each one that fails has written its line (if any) and
// cancelled the job.
class SurfaceGridBuilder {
public:
    // The builder keeps references to the job, axes, options and result, so they must outlive it.
    // The product nx * ny is not checked here: buildSurfacesOnGrid rules out an overflow before it
    // constructs the builder.
    SurfaceGridBuilder(JobContext &job, const DoubleVector &xAxis, const DoubleVector &yAxis,
                       const SurfaceGridOptions &options, GridSurfaces &out)
        : job_(job), xAxis_(xAxis), yAxis_(yAxis), nx_(xAxis.count()), ny_(yAxis.count()), points_(nx_ * ny_),
          options_(options), out_(out) {}

    // Every grid point, j fastest.
    bool gridPoints() {
        if (!out_.gridX.allocate(points_) || !out_.gridY.allocate(points_))
            return failJob(job_, msg::kMemory);
        for (std::size_t i = 0; i < nx_; ++i)
            for (std::size_t j = 0; j < ny_; ++j) {
                // Point (i, j) is at i * ny + j: with ny = 3, point (2, 1) is entry 7.
                // sampleSurfaces reads the interpolated values back by the same formula, so the
                // two must change together.
                out_.gridX[i * ny_ + j] = xAxis_[i];
                out_.gridY[i * ny_ + j] = yAxis_[j];
            }
        return true;
    }

    // The surfaces sampled on the grid: the flat ground alone on a flat grid, else every surface of
    // the topography (with an empty ground when none is flagged).
    bool sampleSurfaces(const Topography &topography, const ElectrodeSet &electrodes, double foregroundTop) {
        // On a flat grid the topography is not read at all; the ground lies at the foreground top
        // and is the only surface.
        if (options_.axes.flatGrid) {
            surfaces_.resize(1);
            surfaces_[0].ground = true;
            if (!flatSurface(nx_, ny_, foregroundTop, surfaces_[0].heights) ||
                !out_.groundValues.allocate(points_))
                return failJob(job_, msg::kMemory);
            out_.groundValues.fill(foregroundTop);
            return true;
        }
        const std::size_t given = topography.surfaceX.count();
        const ByteVector &flags = topography.isTopography;
        // The value given means that no ground has been found yet, since valid indices end at
        // given - 1.
        std::size_t ground = given;
        for (std::size_t s = 0; s < given; ++s) {
            // A surface with no entry in the flag list counts as flagged. The first flagged one
            // becomes the ground; further ones cause a warning and are then sampled as ordinary
            // layers.
            if (s < flags.count() && flags[s] == 0)
                continue;
            if (ground == given)
                ground = s;
            else
                logMessage(WString("Warning: Topografy on surface already definded, skipped"));
        }
        // Without a flagged surface one more slot is added for the ground. With two layers given,
        // count is 3 and index 2 is a ground that has no points of its own.
        const std::size_t count = ground == given ? given + 1 : given;
        surfaces_.resize(count);
        for (std::size_t s = 0; s < count; ++s) {
            GridSurface &surface = surfaces_[s];
            surface.ground = s == ground;
            DoubleVector px, py, pz;
            const bool withElectrodes = surface.ground && options_.useElectrodesInTopography;
            if (!surfacePoints(topography, s, withElectrodes ? &electrodes : nullptr, px, py, pz))
                return failJob(job_, msg::kMemory);
            DoubleVector values;
            // This test comes after the electrodes were appended, so a ground without topography
            // points still follows the electrode terrain when that option is on. Only a surface
            // with no points at all becomes flat at the foreground top.
            if (px.isEmpty() && py.isEmpty() && pz.isEmpty()) {
                if (!values.allocate(points_))
                    return failJob(job_, msg::kMemory);
                values.fill(foregroundTop);
            } else if (!interpolateScattered(job_, px, py, pz, out_.gridX, out_.gridY, values)) {
                return failJob(job_);
            }
            // The loop below reads points_ values, so a shorter result from the interpolation must
            // stop here.
            if (values.count() != points_ || !surface.heights.allocate(nx_, ny_))
                return failJob(job_, msg::kMemory);
            // The order changes here: values run with j fastest, while heights is addressed by row
            // j and column i.
            for (std::size_t i = 0; i < nx_; ++i)
                for (std::size_t j = 0; j < ny_; ++j)
                    surface.heights(j, i) = values[i * ny_ + j];
            // The move empties values, so it has to follow the copy into heights.
            if (surface.ground)
                out_.groundValues = std::move(values);
        }
        return true;
    }

    // Representative elevation: at the grid point nearest to the reference point, else the upper
    // median of the surface.
    bool representativeElevations(double originX, double originY) {
        const bool atReference = options_.layerRef.count() >= 2;
        std::size_t refI = 0, refJ = 0;
        if (atReference) {
            // The reference point is given in survey coordinates and the axes are local, so the
            // origin is subtracted before measuring distances.
            const double rx = options_.layerRef[0] - originX;
            const double ry = options_.layerRef[1] - originY;
            double best = std::numeric_limits<double>::infinity();
            bool found = false;
            for (std::size_t i = 0; i < nx_; ++i)
                for (std::size_t j = 0; j < ny_; ++j) {
                    const double d =
                        (xAxis_[i] - rx) * (xAxis_[i] - rx) + (yAxis_[j] - ry) * (yAxis_[j] - ry);
                    // The strict comparison keeps the earlier point on a tie, the one with the
                    // lower i and then the lower j. Squared distances are enough, as only their
                    // order counts.
                    if (!found || d < best) {
                        found = true;
                        best = d;
                        refI = i;
                        refJ = j;
                    }
                }
        }
        for (GridSurface &surface : surfaces_) {
            if (atReference) {
                surface.representative = surface.heights(refJ, refI);
            } else {
                DoubleVector sorted = surface.heights.flatten();
                // A flattened copy of the wrong size is treated as out of memory; without this
                // check the index below could run past the end.
                if (sorted.count() != points_)
                    return failJob(job_, msg::kMemory);
                sorted.sort();
                // For an even count this is the higher of the two middle values: of 1, 2, 5, 9 it
                // takes index 2, which is 5.
                surface.representative = sorted[points_ / 2];
            }
        }
        return true;
    }

    // Bottom to top by the height at the first grid point. Layers belong below the ground: one above
    // it at the first grid point could only take a level above the ground's. Level with it there,
    // it meets the ground: a crossing. (originX, originY) is the local frame's origin in survey
    // coordinates, for the message.
    bool orderBottomToTop(double originX, double originY) {
        DoubleVector atFirst;
        if (!atFirst.allocate(surfaces_.size()))
            return failJob(job_, msg::kMemory);
        for (std::size_t s = 0; s < surfaces_.size(); ++s)
            atFirst[s] = surfaces_[s].heights(0, 0);
        IndexVector order;
        // order[s] is the former index of the surface that now comes at place s. Each former index
        // occurs once, so every surface can be moved instead of copied.
        if (!atFirst.sortWithOrder(order))
            return failJob(job_, msg::kMemory);
        std::vector<GridSurface> sorted(surfaces_.size());
        for (std::size_t s = 0; s < surfaces_.size(); ++s)
            sorted[s] = std::move(surfaces_[static_cast<std::size_t>(order[s])]);
        surfaces_.swap(sorted);

        ground_ = 0;
        while (!surfaces_[ground_].ground)
            ++ground_;
        // After the sort, a surface behind the ground is level with it or higher at the first
        // point. Looking at the next one suffices, as it is the lowest of them. Past this check
        // the ground is the last entry, which assignLevels and completeSurfaces build on.
        if (ground_ + 1 < surfaces_.size()) {
            const double meet = surfaces_[ground_].heights(0, 0);
            if (surfaces_[ground_ + 1].heights(0, 0) == meet)
                return crossingAt(job_, xAxis_[0], yAxis_[0], meet);
            return layerAboveGroundAt(job_, xAxis_[0] + originX, yAxis_[0] + originY,
                                      surfaces_[ground_ + 1].heights(0, 0));
        }
        return true;
    }

    // The foreground top follows the ground.
    bool followGround(ForegroundZones &zones) {
        // The flat ground was made from the foreground top itself, so there is nothing to adjust.
        if (options_.axes.flatGrid)
            return true;
        const double groundLevel = surfaces_[ground_].representative;
        DoubleVector &ends = zones.zZoneEnds;
        // With a flat bottom only the last zone end moves to the ground and the other ends stay.
        // Otherwise the whole list is replaced by the ground level alone, unless its first entry
        // already equals it. The change reaches the caller's zones, and it has to happen before
        // verticalAxis reads the top from them.
        if (options_.axes.flatBottom) {
            if (ends[ends.count() - 1] != groundLevel)
                ends[ends.count() - 1] = groundLevel;
        } else if (ends[0] != groundLevel) {
            DoubleVector single{groundLevel};
            if (single.count() != 1)
                return failJob(job_, msg::kMemory);
            ends = std::move(single);
        }
        return true;
    }

    // The z axis and the foreground box on it.
    bool verticalAxis(const ForegroundZones &zones) {
        if (!buildVerticalAxis(out_.zAxis, zones, options_.axes) || out_.zAxis.isEmpty())
            return failJob(job_);
        const DoubleVector &z = out_.zAxis;
        const DoubleVector &depths = options_.axes.depths;
        const double top = zones.zZoneEnds[zones.zZoneEnds.count() - 1];
        // The depths may be empty only with a flat bottom, where the 0 is never used for a shift.
        lastDepth_ = depths.isEmpty() ? 0.0 : depths[depths.count() - 1];
        iz1_ = static_cast<std::int64_t>(z.nearestIndex(top));
        // Without a flat bottom the foreground ends at the last depth under its top: a top of 100
        // and a last depth of 30 look for the axis value nearest to 70.
        iz0_ = static_cast<std::int64_t>(
            z.nearestIndex(options_.axes.flatBottom ? zones.zMin : top - lastDepth_));
        // At least one cell layer must lie between bottom and top; an axis too coarse for that
        // sends both to the same index.
        if (iz0_ >= iz1_)
            return failJob(job_, "Error: Mesh is needing more elements in the z axe");
        out_.iz0 = static_cast<std::size_t>(iz0_);
        out_.iz1 = static_cast<std::size_t>(iz1_);
        return true;
    }

    // Levels, from the highest surface down; a layer that cannot stay at or above the foreground
    // bottom goes, with everything below it.
    bool assignLevels() {
        const DoubleVector &z = out_.zAxis;
        levels_.assign(surfaces_.size(), -1);
        std::size_t lowestKept = 0;
        bool havePrevious = false;
        std::int64_t previous = 0;
        // The ground is last in the list, so this walk starts with it at iz1_ and each layer below
        // is fitted under the one before.
        for (std::size_t s = surfaces_.size(); s-- > 0;) {
            std::int64_t level = iz1_;
            if (!surfaces_[s].ground) {
                level = static_cast<std::int64_t>(z.nearestIndex(surfaces_[s].representative));
                // A layer may not share the ground's level and is lifted to the bottom if it lies
                // deeper. With iz0_ = 4 and iz1_ = 10, a layer nearest to 11 gets 9, and a second
                // one nearest to 9 is then pushed to 8. Once a layer sits at 4, the next would
                // need 3 and is dropped together with the rest.
                level = level > iz0_ ? std::min(level, iz1_ - 1) : iz0_;
                if (havePrevious)
                    level = std::min(level, previous - 1);
                if (level < iz0_) {
                    lowestKept = s + 1;
                    break;
                }
            }
            levels_[s] = level;
            previous = level;
            havePrevious = true;
        }
        if (ground_ < lowestKept)
            return failJob(job_);
        // Both lists lose the same number of entries from the front so that they stay parallel,
        // and the ground index moves down with them.
        surfaces_.erase(surfaces_.begin(), surfaces_.begin() + static_cast<std::ptrdiff_t>(lowestKept));
        levels_.erase(levels_.begin(), levels_.begin() + static_cast<std::ptrdiff_t>(lowestKept));
        ground_ -= lowestKept;
        return true;
    }

    // The foreground bottom, then both ends of the z axis.
    bool completeSurfaces() {
        const DoubleVector &z = out_.zAxis;
        // If no layer landed on the foreground bottom, a surface is made for it: flat at the axis
        // value, or a copy of the ground lowered by the last depth. The back of the list is still
        // the ground at this point, so this must come before the cap is added. As an example,
        // levels 12, 20 with iz0_ = 4 and a last axis index of 24 become 4, 12, 20, then 4, 12,
        // 20, 24, and finally 0, 4, 12, 20, 24.
        if (std::find(levels_.begin(), levels_.end(), iz0_) == levels_.end()) {
            GridSurface bottom;
            const bool made = options_.axes.flatBottom
                                  ? flatSurface(nx_, ny_, z[out_.iz0], bottom.heights)
                                  : shiftedSurface(surfaces_.back().heights, -lastDepth_, bottom.heights);
            if (!made)
                return failJob(job_, msg::kMemory);
            surfaces_.insert(surfaces_.begin(), std::move(bottom));
            levels_.insert(levels_.begin(), iz0_);
            // An insertion at the front moves the ground up by one place; the cap, added at the
            // back, leaves its index alone.
            ++ground_;
        }
        const auto lastIndex = static_cast<std::int64_t>(z.count() - 1);
        if (levels_.back() != lastIndex) {
            GridSurface cap;
            // The shift is the axis distance between the two levels, so the cap repeats the relief
            // of the surface below it.
            const double shift = z[z.count() - 1] - z[static_cast<std::size_t>(levels_.back())];
            if (!shiftedSurface(surfaces_.back().heights, shift, cap.heights))
                return failJob(job_, msg::kMemory);
            surfaces_.push_back(std::move(cap));
            levels_.push_back(lastIndex);
            out_.topSurfaceAdded = true;
        }
        // This copies the lowest surface, so it has to run after the foreground bottom is in
        // place. Its shift is negative, and afterwards the levels run from 0 to the last axis
        // index.
        if (levels_.front() != 0) {
            GridSurface base;
            const double shift = z[0] - z[static_cast<std::size_t>(levels_.front())];
            if (!shiftedSurface(surfaces_.front().heights, shift, base.heights))
                return failJob(job_, msg::kMemory);
            surfaces_.insert(surfaces_.begin(), std::move(base));
            levels_.insert(levels_.begin(), 0);
            ++ground_;
        }
        return true;
    }

    // Every surface strictly above the one below it.
    bool checkCrossings() {
        // Neighbours are enough, because strict order between each pair carries through the whole
        // stack. Equal heights count as a crossing too, since cells between such surfaces would
        // have no thickness. Surfaces added by completeSurfaces are checked like the sampled ones.
        for (std::size_t s = 1; s < surfaces_.size(); ++s) {
            const DoubleMatrix &lower = surfaces_[s - 1].heights;
            const DoubleMatrix &upper = surfaces_[s].heights;
            for (std::size_t i = 0; i < nx_; ++i)
                for (std::size_t j = 0; j < ny_; ++j)
                    if (lower(j, i) >= upper(j, i))
                        return crossingAt(job_, xAxis_[i], yAxis_[j], lower(j, i));
        }
        return true;
    }

    // Has to be the last phase, as it moves the heights out of surfaces_. Levels and surfaces are
    // written at the same index, bottom to top.
    bool store() {
        if (!out_.levels.allocate(levels_.size()) || !out_.surfaces.allocate(surfaces_.size()))
            return failJob(job_, msg::kMemory);
        for (std::size_t s = 0; s < surfaces_.size(); ++s) {
            out_.levels[s] = levels_[s];
            out_.surfaces[s] = std::move(surfaces_[s].heights);
        }
        out_.groundIndex = ground_;
        return true;
    }

private:
    JobContext &job_;
    const DoubleVector &xAxis_, &yAxis_;
    // points_ is computed from nx_ and ny_ in the initialiser list, and members are initialised in
    // declaration order, so it must stay behind them.
    const std::size_t nx_, ny_, points_;
    const SurfaceGridOptions &options_;
    GridSurfaces &out_;
    // In topography order until orderBottomToTop, bottom to top from then on.
    std::vector<GridSurface> surfaces_;
    // Filled by assignLevels, with one ascending entry for each entry of surfaces_.
    std::vector<std::int64_t> levels_;
    // Valid from orderBottomToTop on; each insertion or removal in front of the ground has to
    // adjust it.
    std::size_t ground_ = 0;
    // Signed, because assignLevels compares them with previous - 1, which is -1 when a layer
    // already sits at index 0.
    std::int64_t iz0_ = 0, iz1_ = 0;
    double lastDepth_ = 0.0;
};

} // namespace

bool buildSurfacesOnGrid(JobContext &job, const Topography &topography, const ElectrodeSet &electrodes,
                         const DoubleVector &xAxis, const DoubleVector &yAxis, ForegroundZones &zones,
                         double originX, double originY, GridSurfaces &out,
                         const SurfaceGridOptions &options) {
    // The reset comes first, so a failed call does not leave results of an earlier one behind.
    out = GridSurfaces();
    const std::size_t nx = xAxis.count();
    const std::size_t ny = yAxis.count();
    // The order of these tests matters: nx == 0 is caught before the division by nx. That division
    // finds an overflow of nx * ny without computing the product.
    if (nx == 0 || ny == 0 || zones.zZoneEnds.isEmpty() ||
        (!options.axes.flatBottom && options.axes.depths.isEmpty()) ||
        ny > std::numeric_limits<std::size_t>::max() / nx)
        return failJob(job, msg::kBadParameter);
    // Read before followGround can change the zones; it is the height used for surfaces without
    // points.
    const double foregroundTop = zones.zZoneEnds[zones.zZoneEnds.count() - 1];

    try {
        SurfaceGridBuilder builder(job, xAxis, yAxis, options, out);
        // The && chain ends at the first phase that returns false, so no phase runs on incomplete
        // data from the one before.
        return builder.gridPoints() && builder.sampleSurfaces(topography, electrodes, foregroundTop) &&
               builder.representativeElevations(originX, originY) &&
               builder.orderBottomToTop(originX, originY) && builder.followGround(zones) &&
               builder.verticalAxis(zones) && builder.assignLevels() && builder.completeSurfaces() &&
               builder.checkCrossings() && builder.store();
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    // Reached only through the two handlers above. The engine's own containers report a failed
    // allocation by their return value, while the std::vector members throw, so both ways end in
    // the same memory error.
    return failJob(job, msg::kMemory);
}

bool placeElectrodesOnGround(JobContext &job, const GridSurfaces &grid, ElectrodeSet &electrodes,
                             const SurfaceGridOptions &options) {
    // With the option off or no electrodes there is nothing to move, which counts as success.
    if (!options.updateSurfaceElectrodes || electrodes.x.isEmpty())
        return true;
    DoubleVector heights;
    // The heights come from the grid's ground values and not from the topography points, so the
    // electrodes fit the ground that the mesh is built on.
    if (!interpolateScattered(job, grid.gridX, grid.gridY, grid.groundValues, electrodes.x, electrodes.y,
                              heights))
        return failJob(job);
    // The shortest list sets the limit, so no list is read past its end; electrodes beyond it keep
    // their values.
    const std::size_t n =
        std::min({heights.count(), electrodes.z.count(), electrodes.terrainElevation.count()});
    for (std::size_t e = 0; e < n; ++e) {
        // The old terrain elevation has to be saved before it is overwritten, as the test below
        // compares z with it.
        const double former = electrodes.terrainElevation[e];
        electrodes.terrainElevation[e] = heights[e];
        const bool borehole = e < electrodes.isBorehole.count() && electrodes.isBorehole[e] != 0;
        // Only a borehole electrode away from its former terrain height keeps its z. With terrain
        // 10 and new ground 12, a borehole electrode at z = 10 moves to 12 and one at z = 4 stays,
        // while the terrain elevation becomes 12 for both. An electrode without a borehole flag
        // always moves.
        if (!(borehole && electrodes.z[e] != former))
            electrodes.z[e] = heights[e];
    }
    return true;
}
