/*
 * Works out cell sizes from half the middle spacing between cable neighbours, and the foreground
 * box from the electrodes' extent, then stores both as texts in the project's settings. The order
 * matters: the box is widened before the depth is taken from it, and the settings are written
 * before trial mesh axes are built to see how far the pads reach. Pad lists then grow for remote
 * electrodes on or beyond the ends of those axes. The helpers report trouble by throwing, and the
 * main function turns that into one log entry and clears the axes.
 */
#include "mainapp/mesh/defaults.h"

#include "mainapp/mesh/axes.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/vectors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace {

// Half the spacing at position p of the sorted list (position 0 is a zero spacing).
double halfAt(const std::vector<double> &sorted, int p) {
    return p >= 1 && p <= static_cast<int>(sorted.size()) ? sorted[static_cast<std::size_t>(p - 1)] / 2 : 0.0;
}

// A zero half-spacing moves on to the next larger one, so the sorted list 0 0 0 1 3 at position 2
// gives 0.5. Position 0, which a single spacing yields, starts the search at the first entry. The
// result is 0 when every spacing is 0.
double cellFrom(const std::vector<double> &sorted, int p) {
    double cell = halfAt(sorted, p);
    for (int q = std::max(p, 1); cell == 0 && q <= static_cast<int>(sorted.size()); ++q)
        cell = halfAt(sorted, q);
    return cell;
}

// Extends a pad list n times by its last number plus 8.
void extendPads(Project &p, int k, std::int64_t n) {
    // The setting is read back on each pass, so every new pad builds on the one just added: a list
    // ending in 64 continues with 72, 80, 88. An empty list counts as ending in 0 and starts with
    // 8.
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string text = settingValue(p, k);
        const Array1<double> numbers = numbersOfText(p, text);
        const double last = numbers.ub() >= 1 ? numbers(numbers.ub()) : 0.0;
        setSettingValue(p, k, text + " " + plainText(last + 8));
    }
}

// Pads needed to reach a coordinate beyond the first or last node of an axis.
void padsFor(Project &p, const Array1<double> &axis, double at, int belowItem, int beyondItem) {
    const int n = axis.ub();
    // The step at either end of the axis is the difference of two nodes, so a shorter axis gives
    // nothing to measure with.
    if (n < 2)
        throw std::runtime_error("the mesh axes for the remote electrodes' pads could not be built");
    // A remote electrode further away than this many pad steps is a mistake.
    constexpr double kMaxPads = 10000;
    auto count = [&](double distance, double step) {
        // The 3 is a margin on top of the distance: 100 m at a step of 8 m gives 15.5, rounded to
        // 16 pads. An electrode exactly on the end node still gets 3.
        const double c = std::nearbyint(distance / step + 3);
        // Written as a negation so that NaN, as from 0 / 0, is refused too; the cast below needs a
        // finite value in range.
        if (!(c <= kMaxPads))
            throw std::runtime_error("a remote electrode lies too far outside the mesh to add pads for it");
        return static_cast<std::int64_t>(c);
    };
    if (at <= axis(1))
        extendPads(p, belowItem, count(axis(1) - at, axis(2) - axis(1)));
    else if (at >= axis(n))
        extendPads(p, beyondItem, count(at - axis(n), axis(n) - axis(n - 1)));
}

// The plan and height limits of the electrodes (of the non-remote ones when there are any): z from the
// lowest electrode z up to the highest terrain elevation.
struct ElectrodeBounds {
    double xmin, xmax, ymin, ymax, zmin, zmax;
};

ElectrodeBounds electrodeBounds(const Project &p) {
    std::vector<int> extent;
    for (int e = 1; e <= p.nElec; ++e)
        if (!isRemoteElectrodeType(p.elecType(e)))
            extent.push_back(e);
    // With only remote electrodes the box is taken from all of them. At least one electrode must
    // exist, since extent[0] is read next.
    if (extent.empty())
        for (int e = 1; e <= p.nElec; ++e)
            extent.push_back(e);
    double xmin = p.electrodes.x(extent[0]), xmax = xmin, ymin = p.electrodes.y(extent[0]), ymax = ymin;
    double zmin = p.electrodes.z(extent[0]), zmax = p.electrodes.elevation(extent[0]);
    for (int e : extent) {
        xmin = std::min(xmin, p.electrodes.x(e));
        xmax = std::max(xmax, p.electrodes.x(e));
        ymin = std::min(ymin, p.electrodes.y(e));
        ymax = std::max(ymax, p.electrodes.y(e));
        zmin = std::min(zmin, p.electrodes.z(e));
        zmax = std::max(zmax, p.electrodes.elevation(e));
    }
    return {xmin, xmax, ymin, ymax, zmin, zmax};
}

// The x, y and z distances between neighbouring electrodes of every cable of two or more electrodes. A
// remote electrode is no neighbour of the layout's electrodes: the step to it would set the cell size by
// the distance to the pole. Remote electrodes count only when every electrode is remote.
std::array<std::vector<double>, 3> cableSpacings(const Project &p) {
    bool anyLocal = false;
    for (int e = 1; e <= p.nElec && !anyLocal; ++e)
        anyLocal = !isRemoteElectrodeType(p.elecType(e));
    std::vector<double> sx, sy, sz;
    for (int c = 1; c <= p.elecLookup.ub1(); ++c) {
        if (p.elecLookup(c, 0) < 2)
            continue;
        // Starting afresh for each cable keeps the step from one cable to the next out of the
        // lists.
        int previous = 0;
        for (int k = 1; k <= p.elecLookup.ub2(); ++k) {
            const int row = p.elecLookup(c, k);
            // A skipped electrode leaves previous as it was, so the electrodes on either side of
            // it are paired with each other.
            if (row == 0 || (anyLocal && isRemoteElectrodeType(p.elecType(row))))
                continue;
            if (previous != 0) {
                // The three lists grow together, so they have equal length and one middle position
                // serves them all.
                sx.push_back(std::abs(p.electrodes.x(row) - p.electrodes.x(previous)));
                sy.push_back(std::abs(p.electrodes.y(row) - p.electrodes.y(previous)));
                sz.push_back(std::abs(p.electrodes.z(row) - p.electrodes.z(previous)));
            }
            previous = row;
        }
    }
    return {sx, sy, sz};
}

} // namespace

int middleSpacingPosition(int u) {
    if (u % 2 == 0)
        return u / 2 + 1;
    return static_cast<int>(std::nearbyint(u / 2.0));
}

void setDefaultMeshSettings(Project &p) {
    using namespace meshitem;
    try {
        if (p.nElec < 1)
            throw std::runtime_error("there are no electrodes to derive mesh settings from");
        const ElectrodeBounds bounds = electrodeBounds(p);
        double xmin = bounds.xmin, xmax = bounds.xmax, ymin = bounds.ymin, ymax = bounds.ymax;
        double zmin = bounds.zmin, zmax = bounds.zmax;

        auto [sx, sy, sz] = cableSpacings(p);
        if (sx.empty())
            throw std::runtime_error("no cable holds two electrodes to derive cell sizes from");
        std::sort(sx.begin(), sx.end());
        std::sort(sy.begin(), sy.end());
        std::sort(sz.begin(), sz.end());
        const int pos = middleSpacingPosition(static_cast<int>(sx.size()));
        // Unlike cx and cy, cz has no fallback to a larger spacing: a zero middle height step must
        // stay 0 to select the branch for level layouts below.
        double cx = cellFrom(sx, pos), cy = cellFrom(sy, pos), cz = halfAt(sz, pos);

        bool buried = false;
        for (int e = 1; e <= p.nElec && !buried; ++e)
            buried = std::abs(p.electrodes.z(e) - p.electrodes.elevation(e)) > 0.00001;
        // Buried electrodes with a real height step let that step set all three cell sizes: a
        // borehole with electrodes 1 m apart gets 0.5 m cells.
        if (buried && cz > 0.00001) {
            cx = cy = cz;
        } else {
            // Sizes more than ten times apart are levelled up to the larger one. A line along X
            // with 2 m spacing has cx = 1 and cy = 0, so cy becomes 1; sizes within that ratio
            // stay different.
            if (cy / 10 > cx)
                cx = cy;
            if (cy < cx / 10)
                cy = cx;
            cz = std::min(cx, cy);
        }

        // A line has no width across its direction, so the box gets one cell on each side: y = 5
        // with 1 m cells becomes 4 to 6.
        if (xmax - xmin == 0) {
            xmax += cx;
            xmin -= cx;
        }
        if (ymax - ymin == 0) {
            ymax += cy;
            ymin -= cy;
        }
        // A sixth of the diagonal of the widened box: 20 m by 2 m gives about 3.35 m.
        const double depth = std::sqrt((ymax - ymin) * (ymax - ymin) + (xmax - xmin) * (xmax - xmin)) / 6;

        // The sign is dropped from t1 but not from the types compared with it, so a layout with an
        // electrode of type -2 ends up as 3, like a mix of types.
        const int t1 = std::abs(p.elecType(1));
        int layout = t1;
        for (int e = 1; e <= p.nElec; ++e)
            if (p.elecType(e) != t1)
                layout = 3;
        // Layout 2 puts the bottom a full depth below the lowest electrode. Layout 3 lowers it
        // only if the electrodes do not already reach that far below zmax. Otherwise it stays at
        // the deepest electrode.
        if (layout == 2)
            zmin -= depth;
        else if (layout == 3 && zmax - depth < zmin)
            zmin = zmax - depth;

        setSettingValue(p, kCellX, roundedText(cx));
        setSettingValue(p, kCellY, roundedText(cy));
        setSettingValue(p, kCellZ, roundedText(cz));
        setSettingValue(p, kXMin, roundedText(xmin));
        setSettingValue(p, kXMax, roundedText(xmax));
        setSettingValue(p, kYMin, roundedText(ymin));
        setSettingValue(p, kYMax, roundedText(ymax));
        setSettingValue(p, kZMin, roundedText(zmin));
        setSettingValue(p, kZMax, roundedText(zmax));
        setSettingValue(p, kDepthOfInvestigation, roundedText(depth));
        if (p.nTopo > 0)
            setSettingValue(p, kFlatGrid, "2");
        setSettingValue(p, kFlatBottom, "1");
        setSettingValue(p, kPlotBounds,
                        roundedText(xmin) + " " + roundedText(xmax) + " " + roundedText(ymin) + " " +
                            roundedText(ymax) + " " + roundedText(zmin) + " " + roundedText(zmax));

        // A cell wider than the electrodes' spread leaves no foreground cell between them.
        const std::array<std::tuple<const char *, double, double>, 2> spreads{
            {{"X", bounds.xmax - bounds.xmin, cx}, {"Y", bounds.ymax - bounds.ymin, cy}}};
        for (const auto &[axis, spread, cell] : spreads)
            if (spread > 0 && cell > spread)
                p.logError(kWarningNumber, "Default mesh settings",
                           std::string("No foreground cell lies between the electrodes along ") + axis +
                               " (spread " + roundedText(spread) + " m, cell " + roundedText(cell) +
                               " m): set a smaller " + axis + " cell size.");

        for (int e = 1; e <= p.nElec; ++e) {
            if (!isRemoteElectrodeType(p.elecType(e)))
                continue;
            // The axes are rebuilt for each remote electrode so that pads added for an earlier one
            // count, and a pole they already cover adds no more.
            clearMeshAxes(p);
            buildMeshAxes(p);
            padsFor(p, p.meshX, p.electrodes.x(e), kPadsXMin, kPadsXMax);
            padsFor(p, p.meshY, p.electrodes.y(e), kPadsYMin, kPadsYMax);
        }
        clearMeshAxes(p);
    } catch (const std::exception &failure) {
        clearMeshAxes(p);
        p.logError(kErrorNumber, "Default mesh settings", failure.what());
    }
}
