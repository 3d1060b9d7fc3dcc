#include "mainapp/mesh/axes.h"

#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/vectors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

std::vector<double> padList(Project &project, int k) {
    const Array1<double> numbers = numbersOfText(project, settingValue(project, k));
    std::vector<double> list;
    for (int i = 1; i <= numbers.ub(); ++i)
        list.push_back(numbers(i));
    return list;
}

Array1<double> fromList(const std::vector<double> &values) {
    Array1<double> out(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        out(static_cast<int>(i) + 1) = values[i];
    return out;
}

// The fill of one zone as the run's mesh builds it: from `start`, one cell after the other as long as a node
// stays at least half a cell below `end`, then `end` itself. Each node is the one before plus the cell, as
// the engine adds them, so that both meshes hold the same numbers.
std::vector<double> zoneNodes(double start, double cell, double end) {
    std::vector<double> nodes{start};
    for (;;) {
        const double last = nodes.back();
        const double next = last + cell;
        if (next > end || 0.5 * cell > std::fabs(next - end))
            break;
        if (!(next > last))
            throw std::runtime_error("the cell size is too small for the coordinates");
        nodes.push_back(next);
    }
    nodes.push_back(end);
    return nodes;
}

// The downward twin for a depth below the top: from `top` down one cell at a time as long as a level stays
// at least half a cell above the bottom (top - depth), then the bottom itself; ascending.
std::vector<double> depthNodes(double top, double cell, double depth) {
    const double bottom = top - depth;
    std::vector<double> nodes{top};
    for (;;) {
        const double last = nodes.back();
        const double next = last - cell;
        if (bottom > next || 0.5 * cell > std::fabs(next - bottom))
            break;
        if (!(next < last))
            throw std::runtime_error("the cell size is too small for the coordinates");
        nodes.push_back(next);
    }
    nodes.push_back(bottom);
    std::reverse(nodes.begin(), nodes.end());
    return nodes;
}

// The pads out from the first and the last node of the fill (multiples of the cell), then the axis sorted
// with each value once.
Array1<double> paddedAxis(std::vector<double> nodes, double cell, const std::vector<double> &below,
                          const std::vector<double> &beyond) {
    const double first = nodes.front(), last = nodes.back();
    for (double m : beyond)
        nodes.push_back(last + m * cell);
    for (double m : below)
        nodes.push_back(first - m * cell);
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return fromList(nodes);
}

// The outermost node of each pad list, out from the fill's edge, lies within the bound of the survey's
// coordinates.
bool padsWithin(const std::vector<double> &pads, double edge, double cell, double direction) {
    return std::all_of(pads.begin(), pads.end(),
                       [&](double m) { return withinCoordinateBound(edge + direction * (m * cell)); });
}

} // namespace

std::string axesResultText(AxesResult result) {
    switch (result) {
    case AxesResult::BadBox:
        return "Error: foreground region limits are badly defined.";
    case AxesResult::BadCellSize:
        return "Error: interior grid element sizes must be greater than 0.";
    case AxesResult::TooLarge:
        return "Error: the mesh settings give more nodes along an axis than a preview mesh can hold.";
    case AxesResult::PadsTooFar:
        return "Error: the mesh settings give pads that reach beyond " + numberText(kMaxCoordinate) + " m.";
    case AxesResult::BoxTooFar:
        return "Error: foreground region limits lie beyond +/-" + numberText(kMaxCoordinate) + " m.";
    case AxesResult::Failed:
        return "Error: the mesh axes could not be built.";
    default:
        return {};
    }
}

AxisSettings readAxisSettings(Project &p) {
    using namespace meshitem;
    AxisSettings s;
    s.dx = itemNumber(p, kCellX);
    s.dy = itemNumber(p, kCellY);
    s.dz = itemNumber(p, kCellZ);
    s.padsXMax = padList(p, kPadsXMax);
    s.padsXMin = padList(p, kPadsXMin);
    s.padsYMax = padList(p, kPadsYMax);
    s.padsYMin = padList(p, kPadsYMin);
    s.box[0] = itemNumber(p, kXMin);
    s.box[1] = itemNumber(p, kXMax);
    s.box[2] = itemNumber(p, kYMin);
    s.box[3] = itemNumber(p, kYMax);
    s.box[5] = itemNumber(p, kZMax);
    s.box[4] = itemNumber(p, kFlatBottom) == 1 ? itemNumber(p, kZMin)
                                               : s.box[5] - itemNumber(p, kDepthOfInvestigation);
    s.padsZMin = padList(p, kPadsZMin);
    s.depth = itemNumber(p, kDepthOfInvestigation);
    s.zFromMinimum = zAxisFromMinimum(p);
    s.zStart = s.zFromMinimum ? itemNumber(p, kZMin) : s.box[4];
    return s;
}

namespace {

bool fillBuildable(double length, double cell) {
    return cell > 0 && length >= 0 && length / cell <= static_cast<double>(kMaxFillCells);
}

} // namespace

std::optional<std::int64_t> zoneCells(double start, double end, double cell) {
    if (!std::isfinite(start) || !fillBuildable(end - start, cell))
        return std::nullopt;
    if (start == end)
        return 0;
    try {
        return static_cast<std::int64_t>(zoneNodes(start, cell, end).size()) - 1;
    } catch (const std::runtime_error &) {
        return std::nullopt; // a cell too small for the coordinates
    }
}

std::optional<std::int64_t> depthCells(double top, double depth, double cell) {
    if (!std::isfinite(top) || !std::isfinite(top - depth) || !fillBuildable(depth, cell))
        return std::nullopt;
    if (depth == 0)
        return 0;
    try {
        return static_cast<std::int64_t>(depthNodes(top, cell, depth).size()) - 1;
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
}

AxesResult buildAxes(Project &, const AxisSettings &s, Array1<double> &x, Array1<double> &y,
                     Array1<double> &z, const MeshLimits &limits) {
    const auto &b = s.box;
    if (b[0] > b[1] || b[2] > b[3] || b[4] > b[5] || s.zStart > b[5])
        return AxesResult::BadBox;
    // A cell size of 0 would fill without end; it is refused like a negative one.
    if (!(s.dx > 0) || !(s.dy > 0) || !(s.dz > 0))
        return AxesResult::BadCellSize;
    for (double v : b)
        if (!std::isfinite(v))
            return AxesResult::BadBox;
    if (!std::isfinite(s.zStart) || !std::isfinite(s.depth))
        return AxesResult::BadBox;
    if (!std::all_of(b.begin(), b.end(), withinCoordinateBound) || !withinCoordinateBound(s.zStart))
        return AxesResult::BoxTooFar;
    // A pad lies its value in cells out from the fill's first or last node; no node may lie beyond the
    // bound of the survey's coordinates.
    if (!padsWithin(s.padsXMin, b[0], s.dx, -1) || !padsWithin(s.padsXMax, b[1], s.dx, +1) ||
        !padsWithin(s.padsYMin, b[2], s.dy, -1) || !padsWithin(s.padsYMax, b[3], s.dy, +1) ||
        !padsWithin(s.padsZMin, s.zStart, s.dz, -1))
        return AxesResult::PadsTooFar;
    const std::int64_t padCounts[3] = {static_cast<std::int64_t>(s.padsXMin.size() + s.padsXMax.size()),
                                       static_cast<std::int64_t>(s.padsYMin.size() + s.padsYMax.size()),
                                       static_cast<std::int64_t>(s.padsZMin.size())};
    const double fills[3] = {(b[1] - b[0]) / s.dx, (b[3] - b[2]) / s.dy, (b[5] - s.zStart) / s.dz};
    for (int a = 0; a < 3; ++a)
        if (!(fills[a] + 2 + static_cast<double>(padCounts[a]) <= static_cast<double>(limits.axisNodes)))
            return AxesResult::TooLarge;

    // The fills follow the run's mesh: each zone ends on its limit, a node within half a cell of it giving
    // way. The z fill rises from the minimum Z value with a flat terrain or a flat bottom, and otherwise
    // goes down from the top through the depth of investigation.
    Array1<double> ax = paddedAxis(zoneNodes(b[0], s.dx, b[1]), s.dx, s.padsXMin, s.padsXMax);
    Array1<double> ay = paddedAxis(zoneNodes(b[2], s.dy, b[3]), s.dy, s.padsYMin, s.padsYMax);
    const std::vector<double> zFill =
        s.zFromMinimum ? zoneNodes(s.zStart, s.dz, b[5]) : depthNodes(b[5], s.dz, s.depth);
    Array1<double> az = paddedAxis(zFill, s.dz, s.padsZMin, {});
    if (ax.ub() < 1 || ay.ub() < 1 || az.ub() < 1)
        throw std::runtime_error("an axis could not be built");
    x = std::move(ax);
    y = std::move(ay);
    z = Array1<double>(az.ub());
    for (int i = 1; i <= az.ub(); ++i)
        z(i) = az(az.ub() + 1 - i);
    return AxesResult::Built;
}

AxesResult buildMeshAxes(Project &p, const MeshLimits &limits) {
    try {
        const AxisSettings s = readAxisSettings(p);
        p.foregroundBox = s.box;
        Array1<double> x, y, z;
        const AxesResult result = buildAxes(p, s, x, y, z, limits);
        if (result == AxesResult::Built) {
            p.meshX = std::move(x);
            p.meshY = std::move(y);
            p.meshZ = std::move(z);
        }
        return result;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "Make Mesh XYZ", failure.what());
        return AxesResult::Failed;
    }
}

void clearMeshAxes(ProjectData &p) {
    p.meshX.redim(0);
    p.meshY.redim(0);
    p.meshZ.redim(0);
}
