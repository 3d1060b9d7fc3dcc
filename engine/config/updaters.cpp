#include "engine/config/updaters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/config/keys.h"
#include "engine/config/meshoptions.h"
#include "engine/config/settings.h"
#include "engine/core/json.h"
#include "engine/core/messages.h"
#include "engine/core/numeric.h"
#include "engine/mesh/axes.h"

namespace {

// An electrode closer to its terrain elevation than this lies on the surface.
constexpr double kSurfaceTolerance = 1e-5;
// Each pad factor added for a remote electrode is the previous last factor plus this step.
constexpr std::int64_t kRemotePadStep = 8;

// Electrodes whose coordinates are all there.
std::size_t usableElectrodes(const ElectrodeSet &e) {
    std::size_t n = static_cast<std::size_t>(e.count);
    for (std::size_t length : {e.x.count(), e.y.count(), e.z.count(), e.terrainElevation.count()})
        n = std::min(n, length);
    return n;
}

bool setSingle(DoubleVector &setting, double value) {
    DoubleVector one;
    if (!one.append(value))
        return false;
    setting = std::move(one);
    return true;
}

// 0.5 x the element at position n/2 of the sorted list; with `nonZeroFallback`, a median of 0 gives
// way to the smallest non-zero element. 0 for an empty list.
double halfMedianStep(DoubleVector &steps, bool nonZeroFallback) {
    if (steps.isEmpty())
        return 0.0;
    steps.sort();
    double m = steps[steps.count() / 2];
    if (m == 0.0 && nonZeroFallback) {
        for (double s : steps) {
            if (s != 0.0) {
                m = s;
                break;
            }
        }
    }
    return 0.5 * m;
}

bool usableSize(double h) {
    return h > 0.0 && std::isfinite(h);
}

double keptCellSize(const DoubleVector &current) {
    if (!current.isEmpty() && usableSize(current[0]))
        return current[0];
    return 0.5;
}

// The three axes of the mesh that the settings describe: x and y through the horizontal builder,
// z by the zone rule from foreground_z_min through foreground_z_max, each with its pads.
bool buildSettingsAxes(const EngineSettings &s, std::array<DoubleVector, 3> &axes) {
    ForegroundZones zones = foregroundZones(s);
    bool ok = buildHorizontalAxes(axes[0], axes[1], zones, axisOptions(s)) &&
              buildZoneAxisNodes(zones.zMin, s.dimGridZ, zones.zZoneEnds, axes[2]);
    if (ok) {
        IndexVector lower(s.padsZMin);
        IndexVector upper(s.padsZMax);
        ok = addPadNodes(lower, upper, s.dimGridZ, axes[2]);
    }
    destroyForegroundZones(zones);
    return ok;
}

// Appends `count` factors to the list, each the list's last factor (0 for an empty list) plus 8.
bool appendRemotePads(IndexVector &pads, std::int64_t count) {
    std::int64_t last = pads.isEmpty() ? 0 : pads[pads.count() - 1];
    for (std::int64_t k = 0; k < count; ++k) {
        last += kRemotePadStep;
        if (!pads.append(last))
            return false;
    }
    return true;
}

// The JSON value of an anomaly table: one text line per column inside the list brackets, each line
// the column's values in fixed notation with 6 decimals, at least 15 characters wide, tab separated.
bool addVectorRows(JsonObject &object, const WString &key, const DoubleMatrix &table) {
    WStringList rows;
    if (!rows.allocate(table.isEmpty() ? 0 : table.columns()))
        return false;
    for (std::size_t c = 0; c < rows.count(); ++c)
        formatNumberRow(rows[c], matrixColumn(table, c), WString("DEF"), WString("DEF"));
    return object.addValueText(key, JsonObject::listText(rows));
}

// The keys of one dialog with their values, in the order of the key table; each value in the form
// its type takes in a parameter file.
bool addDialogKeys(JsonObject &o, const EngineSettings &s, DialogGroup dialog) {
    using S = EngineSettings;
    for (const ConfigKey &row : configKeys()) {
        if ((row.dialogs & dialog) == 0)
            continue;
        const WString key(row.key);
        const bool added = std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, bool S::*>)
                    return o.addBool(key, s.*member);
                else if constexpr (std::is_same_v<M, std::int64_t S::*>)
                    return o.addUnsigned(key, static_cast<std::uint64_t>(s.*member));
                else if constexpr (std::is_same_v<M, std::uint64_t S::*>)
                    return o.addUnsigned(key, s.*member);
                else if constexpr (std::is_same_v<M, double S::*>)
                    return o.addDouble(key, s.*member);
                else if constexpr (std::is_same_v<M, DoubleVector S::*>)
                    return o.addDoubleList(key, s.*member);
                else if constexpr (std::is_same_v<M, IndexVector S::*>)
                    return o.addUnsignedList(key, s.*member);
                else if constexpr (std::is_same_v<M, DoubleMatrix S::*>)
                    return addVectorRows(o, key, s.*member);
                else
                    return false;
            },
            row.member);
        if (!added)
            return false;
    }
    return true;
}

struct CableStep {
    std::int64_t cable;
    std::int64_t number;
    std::size_t position;
};

// Steps |dx|, |dy|, |dz| (and the horizontal length) between consecutive non-remote electrodes of each cable,
// in the order of their numbers (electrodes sharing a number in their order in the set), pooled over all
// cables.
bool collectCableSteps(const ElectrodeSet &e, std::size_t n, const std::vector<std::uint8_t> &leftOut,
                       std::array<DoubleVector, 4> &steps) {
    std::vector<CableStep> order;
    try {
        order.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t cable = elementOr(e.cableIndex, i, -1);
            const std::int64_t number = elementOr(e.electrodeNumber, i, -1);
            if (elementOr(e.isRemote, i, 0) == 0 && leftOut[i] == 0 && cable >= 0 && number >= 0)
                order.push_back({cable, number, i});
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    std::sort(order.begin(), order.end(), [](const CableStep &a, const CableStep &b) {
        return std::tie(a.cable, a.number, a.position) < std::tie(b.cable, b.number, b.position);
    });
    for (std::size_t k = 1; k < order.size(); ++k) {
        if (order[k].cable != order[k - 1].cable)
            continue;
        const std::size_t p = order[k - 1].position;
        const std::size_t q = order[k].position;
        if (!steps[0].append(std::fabs(e.x[q] - e.x[p])) || !steps[1].append(std::fabs(e.y[q] - e.y[p])) ||
            !steps[2].append(std::fabs(e.z[q] - e.z[p])) ||
            !steps[3].append(std::hypot(e.x[q] - e.x[p], e.y[q] - e.y[p])))
            return false;
    }
    return true;
}

bool memoryError() {
    logError(msg::kMemory);
    return false;
}

// Marks in leftOut the electrodes, not remote, that lie more than ten times the extent of the others
// away from them (a remote pole entered at an ordinary coordinate), and names each in a warning: they
// stay out of the foreground as remote poles do. False when memory runs out.
bool farElectrodes(const ElectrodeSet &e, std::size_t n, std::vector<std::uint8_t> &leftOut) {
    try {
        leftOut.assign(n, 0);
        std::vector<std::size_t> local;
        for (std::size_t i = 0; i < n; ++i)
            if (elementOr(e.isRemote, i, 0) == 0)
                local.push_back(i);
        if (local.size() < 3)
            return true;
        // Per axis the two lowest and the two highest values, so that the box of all but one electrode
        // is at hand for each.
        struct Extremes {
            double low[2], high[2];
            std::size_t lowAt, highAt;
        };
        std::array<Extremes, 3> axes;
        const auto coordinate = [&](std::size_t i, std::size_t a) {
            return a == 0 ? e.x[i] : a == 1 ? e.y[i] : e.z[i];
        };
        for (std::size_t a = 0; a < 3; ++a) {
            Extremes &x = axes[a];
            x.low[0] = x.low[1] = std::numeric_limits<double>::infinity();
            x.high[0] = x.high[1] = -std::numeric_limits<double>::infinity();
            x.lowAt = x.highAt = local[0];
            for (std::size_t i : local) {
                const double v = coordinate(i, a);
                if (v < x.low[0]) {
                    x.low[1] = x.low[0];
                    x.low[0] = v;
                    x.lowAt = i;
                } else if (v < x.low[1]) {
                    x.low[1] = v;
                }
                if (v > x.high[0]) {
                    x.high[1] = x.high[0];
                    x.high[0] = v;
                    x.highAt = i;
                } else if (v > x.high[1]) {
                    x.high[1] = v;
                }
            }
        }
        for (std::size_t i : local) {
            double extent = 0, distance = 0;
            for (std::size_t a = 0; a < 3; ++a) {
                const Extremes &x = axes[a];
                const double low = x.lowAt == i ? x.low[1] : x.low[0];
                const double high = x.highAt == i ? x.high[1] : x.high[0];
                const double v = coordinate(i, a);
                extent += (high - low) * (high - low);
                const double beyond = v < low ? low - v : v > high ? v - high : 0.0;
                distance += beyond * beyond;
            }
            extent = std::sqrt(extent);
            distance = std::sqrt(distance);
            if (!(extent > 0) || !(distance > 10 * extent))
                continue;
            leftOut[i] = 1;
            WString cable;
            const std::int64_t c = elementOr(e.cableIndex, i, -1);
            if (c >= 0 && static_cast<std::uint64_t>(c) < e.cableNames.count())
                cable = e.cableNames[static_cast<std::size_t>(c)];
            const std::int64_t number = elementOr(e.electrodeNumber, i, -1);
            logMessage(
                WString("Warning: Electrode far from the others, left out of the foreground as a remote pole "
                        "(Cable: ") +
                cable + WString(", Electrode: ") +
                formatInteger(static_cast<std::uint64_t>(number < 0 ? 0 : number + 1), "", "I64u") +
                WString(", ") + formatDouble(distance, ".3", "f") + WString(" m from the others)"));
        }
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// The electrodes' box: x, y and the lowest z over the electrodes that are not remote (over all
// when every one is), with the highest terrain elevation.
struct ElectrodeBox {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, tmax = 0;
};

ElectrodeBox electrodeBox(const ElectrodeSet &e, std::size_t n, const std::vector<std::uint8_t> &leftOut) {
    bool anyLocal = false;
    for (std::size_t i = 0; i < n && !anyLocal; ++i)
        anyLocal = elementOr(e.isRemote, i, 0) == 0;
    ElectrodeBox b;
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
        if ((anyLocal && elementOr(e.isRemote, i, 0) != 0) || leftOut[i] != 0)
            continue;
        if (first) {
            b.xmin = b.xmax = e.x[i];
            b.ymin = b.ymax = e.y[i];
            b.zmin = e.z[i];
            b.tmax = e.terrainElevation[i];
            first = false;
            continue;
        }
        b.xmin = std::min(b.xmin, e.x[i]);
        b.xmax = std::max(b.xmax, e.x[i]);
        b.ymin = std::min(b.ymin, e.y[i]);
        b.ymax = std::max(b.ymax, e.y[i]);
        b.zmin = std::min(b.zmin, e.z[i]);
        b.tmax = std::max(b.tmax, e.terrainElevation[i]);
    }
    return b;
}

// The horizontal positions of the layout's electrodes (not remote, not left out), in set order.
std::vector<std::array<double, 2>> layoutPoints(const ElectrodeSet &e, std::size_t n,
                                                const std::vector<std::uint8_t> &leftOut) {
    std::vector<std::array<double, 2>> points;
    for (std::size_t i = 0; i < n; ++i)
        if (elementOr(e.isRemote, i, 0) == 0 && leftOut[i] == 0)
            points.push_back({e.x[i], e.y[i]});
    return points;
}

// Counts the distinct values of a coordinate, to the millimetre.
std::size_t distinctValues(std::vector<double> values) {
    for (double &v : values)
        v = std::round(v * 1000.0);
    std::sort(values.begin(), values.end());
    return static_cast<std::size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

// A quarter of the median distance from each electrode to its nearest neighbour at another place, for
// a scattered layout: one that lies on no lines (more distinct x and more distinct y than half its
// electrodes) and whose consecutive numbers are more than 1.5 times as far apart as neighbours are.
// 0 for any other layout (a line, a grid, a scatter numbered from neighbour to neighbour), whose cells
// the steps give; -1 when memory runs out.
double scatteredCellSize(const ElectrodeSet &e, std::size_t n, const std::vector<std::uint8_t> &leftOut,
                         DoubleVector &stepLengths) {
    try {
        std::vector<std::array<double, 2>> points = layoutPoints(e, n, leftOut);
        if (points.size() < 3 || stepLengths.isEmpty())
            return 0;
        std::vector<double> xs, ys;
        for (const auto &p : points) {
            xs.push_back(p[0]);
            ys.push_back(p[1]);
        }
        if (2 * distinctValues(xs) <= points.size() || 2 * distinctValues(ys) <= points.size())
            return 0;

        // Nearest neighbours by a sweep along x: a side is given up once its x distance alone is larger.
        std::sort(points.begin(), points.end());
        std::vector<double> nearest;
        nearest.reserve(points.size());
        for (std::size_t p = 0; p < points.size(); ++p) {
            double best = std::numeric_limits<double>::infinity();
            const auto offer = [&](std::size_t q) {
                const double dx = points[q][0] - points[p][0];
                if (dx * dx > best * best)
                    return false;
                const double d = std::hypot(dx, points[q][1] - points[p][1]);
                if (d > 0 && d < best)
                    best = d;
                return true;
            };
            for (std::size_t q = p + 1; q < points.size() && offer(q); ++q) {
            }
            for (std::size_t q = p; q > 0 && offer(q - 1); --q) {
            }
            if (std::isfinite(best))
                nearest.push_back(best);
        }
        if (nearest.empty())
            return 0;
        std::nth_element(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2),
                         nearest.end());
        const double neighbour = nearest[nearest.size() / 2];
        stepLengths.sort();
        const double step = stepLengths[stepLengths.count() / 2];
        return step > 1.5 * neighbour ? neighbour / 6 : 0.0;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// Cell sizes from half the median electrode step along the cables, balanced between the axes; the
// sizes already set stay where no cable gives a usable step. False when memory runs out.
bool cellSizesFromSteps(const ElectrodeSet &e, std::size_t n, const std::vector<std::uint8_t> &leftOut,
                        const EngineSettings &s, std::array<double, 3> &h) {
    std::array<DoubleVector, 4> steps;
    if (!collectCableSteps(e, n, leftOut, steps))
        return false;
    double hx = halfMedianStep(steps[0], /*nonZeroFallback=*/true);
    double hy = halfMedianStep(steps[1], /*nonZeroFallback=*/true);
    double hz = halfMedianStep(steps[2], /*nonZeroFallback=*/false);

    bool offSurface = false;
    for (std::size_t i = 0; i < n && !offSurface; ++i)
        offSurface = leftOut[i] == 0 && std::fabs(e.z[i] - e.terrainElevation[i]) > kSurfaceTolerance;
    // Steps between consecutive numbers say nothing of a scattered layout: there the cells come from
    // the distances between neighbours, small enough that moving a node onto each electrode leaves
    // cells of a fair shape.
    if (!offSurface) {
        const double cell = scatteredCellSize(e, n, leftOut, steps[3]);
        if (cell < 0)
            return false;
        if (cell > 0)
            hx = hy = cell;
    }
    if (offSurface && hz > kSurfaceTolerance) {
        hx = hz;
        hy = hz;
    } else {
        if (hx < hy / 10.0)
            hx = hy;
        if (hy < hx / 10.0)
            hy = hx;
        hz = std::min(hx, hy);
    }
    // No usable step along any cable: the cell sizes already set stay.
    if (!usableSize(hx))
        hx = keptCellSize(s.dimGridX);
    if (!usableSize(hy))
        hy = keptCellSize(s.dimGridY);
    if (!usableSize(hz))
        hz = keptCellSize(s.dimGridZ);
    h = {hx, hy, hz};
    return true;
}

enum class PadResult { Done, Refused, OutOfMemory };

// Remote electrodes that are not far away get pads that reach them. The axes are those of the pads
// set before this step, so every such electrode adds its own pads. Refused (no line) when the axes
// of the settings cannot be built or an electrode would need more pads than an axis may hold nodes.
PadResult padsForNearRemoteElectrodes(const ElectrodeSet &e, std::size_t n, EngineSettings &s) {
    const ByteVector &farFlags = remoteElectrodeFlags();
    std::array<IndexVector, 6> pads{s.padsXMin, s.padsXMax, s.padsYMin, s.padsYMax, s.padsZMin, s.padsZMax};
    if (pads[0].count() != s.padsXMin.count() || pads[1].count() != s.padsXMax.count() ||
        pads[2].count() != s.padsYMin.count() || pads[3].count() != s.padsYMax.count() ||
        pads[4].count() != s.padsZMin.count() || pads[5].count() != s.padsZMax.count())
        return PadResult::OutOfMemory;
    std::array<DoubleVector, 3> axes;
    bool axesBuilt = false;
    bool padsAdded = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (elementOr(e.isRemote, i, 0) == 0 || (!farFlags.isEmpty() && elementOr(farFlags, i, 0) != 0))
            continue;
        if (!axesBuilt) {
            if (!buildSettingsAxes(s, axes))
                return PadResult::Refused;
            axesBuilt = true;
        }
        const std::array<double, 3> c{e.x[i], e.y[i], e.z[i]};
        for (std::size_t a = 0; a < 3; ++a) {
            const DoubleVector &nodes = axes[a];
            if (nodes.count() < 2)
                continue;
            const std::size_t last = nodes.count() - 1;
            double count = 0.0;
            IndexVector *list = nullptr;
            if (c[a] < nodes[0]) {
                count = std::trunc((nodes[0] - c[a]) / (nodes[1] - nodes[0]) + 3.0);
                list = &pads[2 * a];
            } else if (c[a] > nodes[last]) {
                count = std::trunc((c[a] - nodes[last]) / (nodes[last] - nodes[last - 1]) + 3.0);
                list = &pads[2 * a + 1];
            } else {
                continue;
            }
            // As many pads as an axis may hold nodes, at most.
            if (!(count <= static_cast<double>(kMaxAxisNodes)))
                return PadResult::Refused;
            if (!appendRemotePads(*list, static_cast<std::int64_t>(count)))
                return PadResult::OutOfMemory;
            padsAdded = true;
        }
    }
    if (padsAdded) {
        s.padsXMin = std::move(pads[0]);
        s.padsXMax = std::move(pads[1]);
        s.padsYMin = std::move(pads[2]);
        s.padsYMax = std::move(pads[3]);
        s.padsZMin = std::move(pads[4]);
        s.padsZMax = std::move(pads[5]);
    }
    return PadResult::Done;
}

} // namespace

bool updateMeshSettings(const ElectrodeSet &electrodes) {
    const ElectrodeSet &e = electrodes;
    const std::size_t n = usableElectrodes(e);
    if (n == 0)
        return true;
    EngineSettings &s = engineSettings();

    std::vector<std::uint8_t> leftOut;
    if (!farElectrodes(e, n, leftOut))
        return memoryError();
    ElectrodeBox b = electrodeBox(e, n, leftOut);
    std::array<double, 3> h{};
    if (!cellSizesFromSteps(e, n, leftOut, s, h))
        return memoryError();
    const double hx = h[0], hy = h[1], hz = h[2];

    // A box without width along an axis gets one cell on each side.
    if (b.xmin == b.xmax) {
        b.xmin -= hx;
        b.xmax += hx;
    }
    if (b.ymin == b.ymax) {
        b.ymin -= hy;
        b.ymax += hy;
    }

    // The depth is a sixth of the box's diagonal, below the electrodes or, with borehole and
    // surface electrodes, below the terrain when that reaches deeper.
    const double depth =
        std::sqrt((b.xmax - b.xmin) * (b.xmax - b.xmin) + (b.ymax - b.ymin) * (b.ymax - b.ymin)) / 6.0;
    bool anyBorehole = false;
    bool anySurface = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (leftOut[i] != 0)
            continue;
        if (elementOr(e.isBorehole, i, 0) != 0)
            anyBorehole = true;
        else
            anySurface = true;
    }
    if (!anyBorehole)
        b.zmin -= depth;
    else if (anySurface)
        b.zmin = std::min(b.zmin, b.tmax - depth);

    if (!setSingle(s.dimGridX, hx) || !setSingle(s.dimGridY, hy) || !setSingle(s.dimGridZ, hz))
        return memoryError();
    s.foregroundXMin = b.xmin;
    s.foregroundYMin = b.ymin;
    s.foregroundZMin = b.zmin;
    if (!setSingle(s.foregroundXMax, b.xmax) || !setSingle(s.foregroundYMax, b.ymax) ||
        !setSingle(s.foregroundZMax, b.tmax) || !setSingle(s.depthOfInvestigation, depth))
        return memoryError();
    s.flatGrid = true;
    s.useElecInTopography = true;
    s.updateZSurfaceElectrodes = true;
    s.flatZBottom = false;
    s.adaptGridToElectrodes = true;

    e.markRemoteElectrodes();
    switch (padsForNearRemoteElectrodes(e, n, s)) {
    case PadResult::Done:
        return true;
    case PadResult::Refused:
        return false;
    case PadResult::OutOfMemory:
        break;
    }
    return memoryError();
}

bool updateModelSettings(const Dataset &data) {
    EngineSettings &s = engineSettings();
    DoubleVector apparent;
    DoubleVector ip;
    for (std::size_t q = 0; q < data.count; ++q) {
        if (elementOr(data.skip, q, 0) != 0)
            continue;
        if (q < data.resistance.count() && q < data.geometricFactors.count() && data.resistance[q] != -1.0 &&
            !apparent.append(data.geometricFactors[q] * data.resistance[q]))
            return memoryError();
        if (q < data.chargeability.count() && data.chargeability[q] != -1.0 &&
            !ip.append(std::fabs(data.chargeability[q])))
            return memoryError();
    }
    if (!apparent.isEmpty()) {
        apparent.sort();
        const double m = apparent[apparent.count() / 2];
        if (usableSize(m) && !setSingle(s.backgroundRes, m))
            return memoryError();
    }
    if (!ip.isEmpty()) {
        ip.sort();
        const double m = ip[ip.count() / 2];
        if (usableSize(m) && !setSingle(s.backgroundIp, std::max(m, 0.01)))
            return memoryError();
    }
    return true;
}

bool updateInversionSettings() {
    EngineSettings &s = engineSettings();
    const bool box = s.flatGrid || s.flatZBottom;
    const DoubleVector &lastList = box ? s.foregroundZMax : s.depthOfInvestigation;
    if (s.foregroundXMax.isEmpty() || s.foregroundYMax.isEmpty() || lastList.isEmpty())
        return true;
    DoubleVector bounds;
    bool ok =
        bounds.append(s.foregroundXMin) && bounds.append(s.foregroundXMax[s.foregroundXMax.count() - 1]) &&
        bounds.append(s.foregroundYMin) && bounds.append(s.foregroundYMax[s.foregroundYMax.count() - 1]);
    if (ok && box)
        ok = bounds.append(s.foregroundZMin);
    if (ok)
        ok = bounds.append(lastList[lastList.count() - 1]);
    if (ok)
        s.plotBounds = std::move(bounds);
    return true;
}

bool updateSettings(JobContext &job, std::int32_t &group, ElectrodeSet &electrodes, Dataset &data) {
    switch (group) {
    case 1:
        updateMeshSettings(electrodes);
        return true;
    case 2:
        updateModelSettings(data);
        return true;
    case 3:
        return true;
    case 4:
        updateInversionSettings();
        return true;
    default:
        return failJob(job, "Error: Setting Type Updater not implemented");
    }
}

bool saveDialogMask(JobContext &job, std::int32_t &group, const FilePath &path) {
    if (group < 1 || group > 4) {
        return failJob(job, "Error: Mask Type not implemented");
    }
    JsonObject object;
    object.setNumberFormat(WString(".15"), WString("g"));
    const EngineSettings &s = engineSettings();
    bool ok = true;
    switch (group) {
    case 1:
        // The mesh dialog also shows the starting model: its keys follow the mesh keys.
        updateMeshSettings(globalElectrodes());
        ok = addDialogKeys(object, s, MeshDialog);
        updateModelSettings(globalDataset());
        ok = ok && addDialogKeys(object, s, ModelDialog);
        break;
    case 2:
        updateModelSettings(globalDataset());
        ok = addDialogKeys(object, s, ModelDialog);
        break;
    case 3:
        ok = addDialogKeys(object, s, ForwardDialog);
        break;
    default:
        updateInversionSettings();
        ok = addDialogKeys(object, s, InversionDialog);
        break;
    }
    if (!ok)
        return memoryError();
    WString text = object.toText();
    if (text.isEmpty())
        return memoryError();
    if (!writeTextFile(text, path)) {
        logError(WString(msg::kCannotSave) + path.text());
        return false;
    }
    return true;
}
