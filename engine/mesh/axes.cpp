/*
 * Builds the node coordinates of the mesh axes in two stages. A zone builder first lays out the
 * foreground, upward from a start or downward from a top, and addPadNodes then adds the outer
 * nodes, sorts and removes duplicates. The pads are measured from the first and last elements, so
 * they must come after the foreground is complete. buildHorizontalAxes and buildVerticalAxis
 * choose the inputs and run both stages.
 */
#include "engine/mesh/axes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

void destroyForegroundZones(ForegroundZones &zones) {
    zones.xZoneEnds.clear();
    zones.yZoneEnds.clear();
    zones.zZoneEnds.clear();
    zones.resistivityAnomalies.clear();
    zones.ipAnomalies.clear();
}

bool buildZoneAxisNodes(double start, const DoubleVector &cellSizes, const DoubleVector &zoneEnds,
                        DoubleVector &out) {
    out.clear();
    if (!std::isfinite(start) || !out.append(start))
        return false;
    for (std::size_t i = 0; i < zoneEnds.count(); ++i) {
        // Tested inside the loop, so an empty size list is refused only when there is a zone to
        // divide.
        if (cellSizes.isEmpty())
            return false;
        const double h = i < cellSizes.count() ? cellSizes[i] : cellSizes[cellSizes.count() - 1];
        const double end = zoneEnds[i];
        // Written as !(h > 0.0) so that NaN is refused too.
        if (!(h > 0.0) || !std::isfinite(h) || !std::isfinite(end))
            return false;
        for (;;) {
            const double last = out[out.count() - 1];
            const double next = last + h;
            // Stops when the next node would pass the end or leave a last cell shorter than half
            // of h. From 0 to 10 with h = 3, node 9 is dropped (1.5 > 1) and the last cell is 4
            // long; with h = 4, node 8 stays (2 > 2 is false).
            if (next > end || 0.5 * h > std::fabs(next - end))
                break;
            // A cell size below the spacing of doubles at this coordinate would never arrive.
            if (!(next > last) || out.count() >= kMaxAxisNodes || !out.append(next))
                return false;
        }
        if (out.count() >= kMaxAxisNodes || !out.append(end))
            return false;
    }
    return true;
}

bool buildDepthAxisNodes(double top, const DoubleVector &cellSizes, const DoubleVector &depthEnds,
                         DoubleVector &out) {
    out.clear();
    if (!std::isfinite(top) || !out.append(top))
        return false;
    for (std::size_t i = 0; i < depthEnds.count(); ++i) {
        if (cellSizes.isEmpty())
            return false;
        const double h = i < cellSizes.count() ? cellSizes[i] : cellSizes[cellSizes.count() - 1];
        // Measured from the top itself, so the bottom of a zone does not gather the rounding of the
        // zones above it.
        const double bottom = top - depthEnds[i];
        if (!(h > 0.0) || !std::isfinite(h) || !std::isfinite(bottom))
            return false;
        for (;;) {
            const double last = out[out.count() - 1];
            const double next = last - h;
            // The same rule downward: from 0 to -10 with h = 3 the levels are -3 and -6, then -10.
            if (bottom > next || 0.5 * h > std::fabs(next - bottom))
                break;
            if (!(next < last) || out.count() >= kMaxAxisNodes || !out.append(next))
                return false;
        }
        if (out.count() >= kMaxAxisNodes || !out.append(bottom))
            return false;
    }
    // Built from the top down, so reversing gives the ascending order.
    std::reverse(out.begin(), out.end());
    return true;
}

namespace {

void removeZeros(IndexVector &factors) {
    IndexVector kept;
    // Kept factors go to a separate list, so a failed append leaves the original complete.
    for (std::int64_t f : factors)
        if (f != 0 && !kept.append(f))
            return; // cannot shrink without memory; the zeros then give pads on the end node itself
    factors = std::move(kept);
}

double factorValue(std::int64_t f) {
    // The factor is read as unsigned: -1 becomes about 1.8e19.
    return static_cast<double>(static_cast<std::uint64_t>(f));
}

} // namespace

bool addPadNodes(IndexVector &lowerFactors, IndexVector &upperFactors, const DoubleVector &cellSizes,
                 DoubleVector &axis) {
    removeZeros(lowerFactors);
    removeZeros(upperFactors);
    const bool padding = !lowerFactors.isEmpty() || !upperFactors.isEmpty();
    // Without pads an empty axis is accepted and stays empty.
    if (padding && (axis.isEmpty() || cellSizes.isEmpty()))
        return false;

    DoubleVector padded(axis);
    // The copy has no return value, so a length mismatch is how a failed allocation is noticed.
    if (padded.count() != axis.count()) {
        lowerFactors.clear();
        upperFactors.clear();
        return false;
    }
    if (padding) {
        // Both ends are read before sorting, in construction order. For axis 0, 5, 10 and sizes 1,
        // 3, upper factor 4 gives 10 + 4 x 3 = 22 and lower factor 2 gives 0 - 2 x 1 = -2.
        const double last = axis[axis.count() - 1];
        const double first = axis[0];
        const double lastSize = cellSizes[cellSizes.count() - 1];
        const double firstSize = cellSizes[0];
        bool ok = true;
        for (std::size_t i = 0; ok && i < upperFactors.count(); ++i)
            ok = padded.append(last + factorValue(upperFactors[i]) * lastSize);
        for (std::size_t i = 0; ok && i < lowerFactors.count(); ++i)
            ok = padded.append(first - factorValue(lowerFactors[i]) * firstSize);
        if (!ok) {
            lowerFactors.clear();
            upperFactors.clear();
            return false;
        }
    }

    padded.sort();
    // Sorted, so equal values are neighbours.
    std::size_t kept = 0;
    // Compacts in place; kept never passes i, so no unread value is overwritten.
    for (std::size_t i = 0; i < padded.count(); ++i)
        if (kept == 0 || padded[i] != padded[kept - 1])
            padded[kept++] = padded[i];
    // head takes the last index to keep, so kept = 0 needs its own case: kept - 1 would wrap
    // around.
    DoubleVector result = kept == 0 ? DoubleVector() : padded.head(kept - 1);
    if (result.count() != kept) {
        lowerFactors.clear();
        upperFactors.clear();
        return false;
    }
    // The axis is replaced only here, after the last step that can fail.
    axis = std::move(result);
    return true;
}

bool buildHorizontalAxes(DoubleVector &x, DoubleVector &y, const ForegroundZones &zones,
                         const AxisOptions &options) {
    if (!buildZoneAxisNodes(zones.xMin, options.cellSizesX, zones.xZoneEnds, x))
        return false;
    // A failure from here on leaves x already rebuilt.
    if (!buildZoneAxisNodes(zones.yMin, options.cellSizesY, zones.yZoneEnds, y))
        return false;
    // Copies, because addPadNodes edits its lists and the options are const.
    IndexVector lower(options.padsXMin);
    IndexVector upper(options.padsXMax);
    if (!addPadNodes(lower, upper, options.cellSizesX, x))
        return false;
    lower = options.padsYMin;
    upper = options.padsYMax;
    return addPadNodes(lower, upper, options.cellSizesY, y);
}

bool buildVerticalAxis(DoubleVector &z, const ForegroundZones &zones, const AxisOptions &options) {
    if (options.flatGrid || options.flatBottom) {
        if (!buildZoneAxisNodes(zones.zMin, options.cellSizesZ, zones.zZoneEnds, z))
            return false;
    } else {
        // The first zone end serves as the top, so it must exist before it is read.
        if (zones.zZoneEnds.isEmpty())
            return false;
        if (!buildDepthAxisNodes(zones.zZoneEnds[0], options.cellSizesZ, options.depths, z))
            return false;
    }
    IndexVector lower(options.padsZMin);
    IndexVector upper(options.padsZMax);
    return addPadNodes(lower, upper, options.cellSizesZ, z);
}
