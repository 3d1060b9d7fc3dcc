#include "engine/mesh/lattice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/messages.h"
#include "engine/mesh/cellsplit.h"
#include "engine/mesh/padeasing.h"
#include "engine/mesh/startmodel.h"
#include "engine/mesh/surfacegrid.h"

namespace {

// The relative surface height that node plane k + 1 (z axis level k) takes at grid point (i, j).
struct LevelOffset {
    std::size_t lower = 0; // surface index
    std::size_t upper = 0; // surface index; equal to lower where the offset is that surface's alone
    double weight = 0.0;   // share of the upper surface
};

bool levelOffsets(const IndexVector &levels, std::size_t surfaceCount, std::size_t nz,
                  std::vector<LevelOffset> &out) {
    try {
        out.assign(nz, LevelOffset{});
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (surfaceCount == 0)
        return true;
    const std::size_t last = surfaceCount - 1;
    std::size_t m = 0; // first surface whose level is at or above k
    for (std::size_t k = 0; k < nz; ++k) {
        const auto level = [&](std::size_t s) { return static_cast<std::size_t>(levels[s]); };
        while (m < surfaceCount && level(m) < k)
            ++m;
        LevelOffset &o = out[k];
        if (m == 0) {
            o.lower = o.upper = 0;
        } else if (m > last) {
            o.lower = o.upper = last;
        } else if (level(m) == k) {
            o.lower = o.upper = m;
        } else {
            o.lower = m - 1;
            o.upper = m;
            o.weight = static_cast<double>(k - level(m - 1)) / static_cast<double>(level(m) - level(m - 1));
        }
    }
    return true;
}

} // namespace

bool buildGridNodesAndCells(JobContext &job, Mesh &mesh, const DoubleVector &xAxis, const DoubleVector &yAxis,
                            const DoubleVector &zAxis, const IndexVector &levels,
                            const MatrixList &surfaces) {
    job.setTotalSteps(0);
    const std::size_t ax = xAxis.count(), ay = yAxis.count(), az = zAxis.count();
    bool usable = ax > 1 && ay > 1 && az > 1;
    if (usable && !surfaces.isEmpty()) {
        usable = levels.count() == surfaces.count();
        for (std::size_t m = 0; usable && m < surfaces.count(); ++m) {
            usable = levels[m] >= 0 && static_cast<std::uint64_t>(levels[m]) < az &&
                     (m == 0 || levels[m] > levels[m - 1]) && surfaces[m].columns() == ax &&
                     surfaces[m].rows() == ay && surfaces[m].hasData();
        }
    }
    if (!usable)
        return failJob(job, msg::kBadParameter);

    for (std::size_t m = 1; m < surfaces.count(); ++m) {
        const double below = zAxis[static_cast<std::size_t>(levels[m - 1])];
        const double above = zAxis[static_cast<std::size_t>(levels[m])];
        for (std::size_t j = 0; j < ay; ++j)
            for (std::size_t i = 0; i < ax; ++i)
                if (!(below + surfaces[m - 1](j, i) < above + surfaces[m](j, i)))
                    return failJob(job, "Error: Topographic Surfuces are Crossing");
    }

    job.setTotalSteps(4);
    std::vector<LevelOffset> offsets;
    if (!levelOffsets(levels, surfaces.count(), az, offsets) ||
        !mesh.allocate(ax + 2, ay + 2, az + 2, ax - 1, ay - 1, az - 1))
        return failJob(job, msg::kMemory);

    // Step 1: node coordinates.
    mesh.nodes.fill(0.0);
    for (std::size_t k = 0; k < az; ++k) {
        const LevelOffset &o = offsets[k];
        for (std::size_t j = 0; j < ay; ++j) {
            for (std::size_t i = 0; i < ax; ++i) {
                double d = 0.0;
                if (!surfaces.isEmpty()) {
                    const double low = surfaces[o.lower](j, i);
                    d = o.lower == o.upper ? low : low + (surfaces[o.upper](j, i) - low) * o.weight;
                }
                const std::size_t column = mesh.nodeColumn(i + 1, j + 1, k + 1);
                mesh.nodes(0, column) = xAxis[i];
                mesh.nodes(1, column) = yAxis[j];
                mesh.nodes(2, column) = zAxis[k] + d;
            }
        }
    }
    job.setCurrentStep(1);

    // Step 2: parity by position.
    if (!mesh.setParityFlags())
        return failJob(job, msg::kMemory);
    job.setCurrentStep(2);

    // Step 3: cells; z rises with k here, so the upper face lies on plane k + 2.
    for (std::size_t k = 0; k + 1 < az; ++k) {
        for (std::size_t j = 0; j + 1 < ay; ++j) {
            for (std::size_t i = 0; i + 1 < ax; ++i) {
                const std::size_t cell = mesh.cellColumn(i, j, k);
                for (unsigned c = 0; c < 4; ++c) {
                    const std::size_t ci = i + 1 + (c & 1u), cj = j + 1 + ((c >> 1) & 1u);
                    mesh.cellCorners(c, cell) = static_cast<std::int64_t>(mesh.nodeColumn(ci, cj, k + 2));
                    mesh.cellCorners(c + 4, cell) = static_cast<std::int64_t>(mesh.nodeColumn(ci, cj, k + 1));
                }
            }
        }
    }
    job.setCurrentStep(3);
    job.markComplete();
    return true;
}

void markForegroundNodes(Mesh &mesh, const ForegroundIndexBox &box) {
    const std::size_t n = mesh.nx * mesh.ny * mesh.nz;
    if (mesh.nodeInForeground.count() != n && !mesh.nodeInForeground.allocate(n))
        return;
    const auto inside = [](std::size_t position, std::size_t first, std::size_t last) {
        return position >= first + 1 && position <= last + 1;
    };
    for (std::size_t k = 0; k < mesh.nz; ++k)
        for (std::size_t j = 0; j < mesh.ny; ++j)
            for (std::size_t i = 0; i < mesh.nx; ++i)
                mesh.nodeInForeground[mesh.nodeColumn(i, j, k)] =
                    inside(i, box.ix0, box.ix1) && inside(j, box.iy0, box.iy1) && inside(k, box.iz0, box.iz1);
}

namespace {

// The node positions an electrode may take along one axis, inclusive.
struct Span {
    std::size_t first = 1;
    std::size_t last = 0; // last < first: none
};

Span allowedSpan(std::uint64_t n, bool foregroundOnly, std::size_t box0, std::size_t box1) {
    Span s;
    if (n < 3)
        return s;
    s.first = 1;
    s.last = static_cast<std::size_t>(n - 2);
    if (foregroundOnly) {
        s.first = std::max(s.first, box0 + 1);
        s.last = std::min(s.last, box1 + 1);
    }
    return s;
}

struct NodeSearch {
    const Mesh &mesh;
    const std::vector<double> &xs; // x of node position i (valid inside the frame)
    const std::vector<double> &ys;
    Span si, sj, sk;
    double ex, ey, ez;

    double best = std::numeric_limits<double>::infinity();
    std::size_t bi = 0, bj = 0, bk = 0;
    bool found = false;

    // The scan order of a full search is i, then j, then k: on equal distances the earlier wins.
    void offer(double d, std::size_t i, std::size_t j, std::size_t k) {
        if (d < best || (found && d == best && std::tie(i, j, k) < std::tie(bi, bj, bk))) {
            best = d;
            bi = i;
            bj = j;
            bk = k;
            found = true;
        }
    }

    void column(std::size_t i, std::size_t j, double horizontal) {
        for (std::size_t k = sk.first; k <= sk.last; ++k) {
            const double dz = mesh.nodes(2, mesh.nodeColumn(i, j, k)) - ez;
            offer(horizontal + dz * dz, i, j, k);
        }
    }

    // Positions s.first..s.last of an ascending coordinate list, split where the coordinates reach
    // the electrode: on both sides the distance grows outward, so a side is given up at the first
    // position farther away than the best node so far. base is the squared distance along the axes
    // already fixed; visit receives the position and base plus the square along this axis, summed as
    // a full comparison would sum them.
    template <class Visit>
    void outward(const std::vector<double> &coords, const Span &s, double e, double base, Visit visit) {
        const auto begin = coords.begin() + static_cast<std::ptrdiff_t>(s.first);
        const auto end = coords.begin() + static_cast<std::ptrdiff_t>(s.last + 1);
        const std::size_t split = static_cast<std::size_t>(std::lower_bound(begin, end, e) - coords.begin());
        for (std::size_t p = split; p <= s.last; ++p) {
            const double d = coords[p] - e;
            const double bound = base + d * d;
            if (bound > best)
                break;
            visit(p, bound);
        }
        for (std::size_t p = split; p > s.first;) {
            --p;
            const double d = coords[p] - e;
            const double bound = base + d * d;
            if (bound > best)
                break;
            visit(p, bound);
        }
    }

    void run() {
        if (si.last < si.first || sj.last < sj.first || sk.last < sk.first)
            return;
        outward(xs, si, ex, 0.0, [&](std::size_t i, double dx2) {
            outward(ys, sj, ey, dx2, [&](std::size_t j, double dxy2) { column(i, j, dxy2); });
        });
    }
};

} // namespace

std::optional<IndexVector> nearestElectrodeNodes(const Mesh &mesh, const ElectrodeSet &electrodes,
                                                 const ForegroundIndexBox &box) {
    IndexVector result;
    const std::size_t n =
        std::min<std::size_t>({static_cast<std::size_t>(electrodes.count), electrodes.x.count(),
                               electrodes.y.count(), electrodes.z.count()});
    if (!result.allocate(n))
        return std::nullopt;
    result.fill(-1);
    if (mesh.nx < 3 || mesh.ny < 3 || mesh.nz < 3 || mesh.nodes.columns() != mesh.nx * mesh.ny * mesh.nz)
        return result;

    std::vector<double> xs, ys;
    try {
        xs.assign(mesh.nx, 0.0);
        ys.assign(mesh.ny, 0.0);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i + 1 < mesh.nx; ++i)
        xs[i] = mesh.nodes(0, mesh.nodeColumn(i, 1, 1));
    for (std::size_t j = 1; j + 1 < mesh.ny; ++j)
        ys[j] = mesh.nodes(1, mesh.nodeColumn(1, j, 1));

    for (std::size_t e = 0; e < n; ++e) {
        const double ex = electrodes.x[e], ey = electrodes.y[e], ez = electrodes.z[e];
        if (!std::isfinite(ex) || !std::isfinite(ey) || !std::isfinite(ez))
            continue;
        const bool remote = e < electrodes.isRemote.count() && electrodes.isRemote[e] != 0;
        // The box ends at the foreground bottom and borehole electrodes may lie deeper: held to the box in
        // depth, every deeper electrode would find the same bottom node and none of them would move.
        NodeSearch search{mesh,
                          xs,
                          ys,
                          allowedSpan(mesh.nx, !remote, box.ix0, box.ix1),
                          allowedSpan(mesh.ny, !remote, box.iy0, box.iy1),
                          allowedSpan(mesh.nz, /*foregroundOnly=*/false, box.iz0, box.iz1),
                          ex,
                          ey,
                          ez};
        search.run();
        if (search.found)
            result[e] = static_cast<std::int64_t>(mesh.nodeColumn(search.bi, search.bj, search.bk));
    }
    return result;
}

namespace {

// Whether node `column` may move to `to` and keep every node row strictly rising along its own axis:
// the x of its x row, the y of its y row and the z of its z row stay strictly between those of its
// neighbours off the frame planes (in their positions at the time of the move).
bool moveKeepsRowOrder(const Mesh &mesh, std::size_t column, const double (&to)[3]) {
    const std::size_t n[3] = {mesh.nx, mesh.ny, mesh.nz};
    const std::size_t pos[3] = {column % mesh.nx, (column / mesh.nx) % mesh.ny, column / (mesh.nx * mesh.ny)};
    const std::size_t stride[3] = {1, mesh.nx, mesh.nx * mesh.ny};
    for (std::size_t a = 0; a < 3; ++a) {
        if (pos[a] > 1 && !(mesh.nodes(a, column - stride[a]) < to[a]))
            return false;
        if (pos[a] + 2 < n[a] && !(to[a] < mesh.nodes(a, column + stride[a])))
            return false;
    }
    return true;
}

// The corners of cell (ci, cj, ck) of a bottom-up lattice, with `moved` standing at `to` when it is one
// of them, and the split that the cell takes once the mesh is numbered top first (the parity of its
// corner 0 at that position).
CellCorners bottomUpCell(const Mesh &mesh, std::size_t ci, std::size_t cj, std::size_t ck, std::size_t moved,
                         const double (&to)[3]) {
    CellCorners cell;
    for (unsigned b = 0; b < 8; ++b) {
        const std::size_t node = static_cast<std::size_t>(mesh.cellCorners(b, mesh.cellColumn(ci, cj, ck)));
        cell.x[b] = node == moved ? to[0] : mesh.nodes(0, node);
        cell.y[b] = node == moved ? to[1] : mesh.nodes(1, node);
        cell.z[b] = node == moved ? to[2] : mesh.nodes(2, node);
    }
    cell.patternA = ((ci + 1) + (cj + 1) + (mesh.nz - 1 - (ck + 2))) % 2 == 1;
    return cell;
}

// Whether node `column` of a bottom-up lattice may move to `to` without flattening or turning over a
// tetrahedron of any of the cells around it that encloses its volume where the node stands now. Rows
// kept in order do not ensure it: a node moved along a slanted cell or diagonally inside it can pass
// the plane of the three corners it makes a tetrahedron with.
bool moveKeepsCellsWhole(const Mesh &mesh, std::size_t column, const double (&to)[3]) {
    const std::size_t pos[3] = {column % mesh.nx, (column / mesh.nx) % mesh.ny, column / (mesh.nx * mesh.ny)};
    const double here[3] = {mesh.nodes(0, column), mesh.nodes(1, column), mesh.nodes(2, column)};
    // Corner b of cell (ci, cj, ck) is node (ci + 1 + b0, cj + 1 + b1, ck + 2 - b2).
    for (unsigned b = 0; b < 8; ++b) {
        const std::size_t b0 = b & 1u, b1 = (b >> 1) & 1u, b2 = (b >> 2) & 1u;
        if (pos[0] < 1 + b0 || pos[1] < 1 + b1 || pos[2] + b2 < 2)
            continue;
        const std::size_t ci = pos[0] - 1 - b0, cj = pos[1] - 1 - b1, ck = pos[2] + b2 - 2;
        if (ci >= mesh.cx || cj >= mesh.cy || ck >= mesh.cz)
            continue;
        if (enclosesVolume(bottomUpCell(mesh, ci, cj, ck, column, here)) &&
            !enclosesVolume(bottomUpCell(mesh, ci, cj, ck, column, to)))
            return false;
    }
    return true;
}

enum class ElectrodeFit : std::uint8_t { NotAdaptable, Adaptable, Outside };

// What becomes of each electrode's node, worked out step by step before any node moves.
struct ElectrodeFitting {
    std::vector<std::size_t> order; // electrodes with a node of their own, by node
    std::vector<ElectrodeFit> fit;
    std::vector<double> outsideBy; // distance from the foreground box of an electrode outside it

    bool allocate(std::size_t n) {
        try {
            order.reserve(n);
            fit.assign(n, ElectrodeFit::Adaptable);
            outsideBy.assign(n, 0.0);
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }
};

// An electrode beyond the foreground box whose edge node cannot reach it without folding its row
// has no node of its own: it is named apart, with its distance from the box, and takes no part in
// the sharing below (it would only hold back the electrodes inside next to it).
void markOutsideElectrodes(const Mesh &mesh, const ElectrodeSet &electrodes, const ForegroundIndexBox &box,
                           const IndexVector &nodes, ElectrodeFitting &fitting) {
    const double fx0 = mesh.nodes(0, mesh.nodeColumn(box.ix0 + 1, 1, 1));
    const double fx1 = mesh.nodes(0, mesh.nodeColumn(box.ix1 + 1, 1, 1));
    const double fy0 = mesh.nodes(1, mesh.nodeColumn(1, box.iy0 + 1, 1));
    const double fy1 = mesh.nodes(1, mesh.nodeColumn(1, box.iy1 + 1, 1));
    const auto beyond = [](double v, double low, double high) {
        return v < low ? low - v : v > high ? v - high : 0.0;
    };
    for (std::size_t e = 0; e < nodes.count(); ++e) {
        const bool remote = e < electrodes.isRemote.count() && electrodes.isRemote[e] != 0;
        if (remote || nodes[e] < 0)
            continue;
        const double dx = beyond(electrodes.x[e], fx0, fx1), dy = beyond(electrodes.y[e], fy0, fy1);
        const double to[3] = {electrodes.x[e], electrodes.y[e], electrodes.z[e]};
        if ((dx > 0 || dy > 0) && !moveKeepsRowOrder(mesh, static_cast<std::size_t>(nodes[e]), to)) {
            fitting.fit[e] = ElectrodeFit::Outside;
            fitting.outsideBy[e] = std::hypot(dx, dy);
        }
    }
}

// Electrodes that share a node with an electrode elsewhere cannot all sit on it: grouped by
// node, a group whose positions are not all the same keeps none of its electrodes adaptable.
void markSharedNodes(const ElectrodeSet &electrodes, const IndexVector &nodes, ElectrodeFitting &fitting) {
    std::vector<std::size_t> &order = fitting.order;
    for (std::size_t e = 0; e < nodes.count(); ++e)
        if (nodes[e] >= 0 && fitting.fit[e] != ElectrodeFit::Outside)
            order.push_back(e);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return std::tie(nodes[a], a) < std::tie(nodes[b], b); });
    for (std::size_t g = 0; g < order.size();) {
        std::size_t end = g + 1;
        bool samePlace = true;
        const std::size_t first = order[g];
        for (; end < order.size() && nodes[order[end]] == nodes[first]; ++end) {
            const std::size_t e = order[end];
            if (electrodes.x[e] != electrodes.x[first] || electrodes.y[e] != electrodes.y[first] ||
                electrodes.z[e] != electrodes.z[first])
                samePlace = false;
        }
        if (!samePlace) {
            for (std::size_t p = g; p < end; ++p)
                fitting.fit[order[p]] = ElectrodeFit::NotAdaptable;
        }
        g = end;
    }
}

WString electrodeName(const ElectrodeSet &electrodes, std::size_t e) {
    WString cable;
    if (e < electrodes.cableIndex.count() && electrodes.cableIndex[e] >= 0 &&
        static_cast<std::uint64_t>(electrodes.cableIndex[e]) < electrodes.cableNames.count())
        cable = electrodes.cableNames[static_cast<std::size_t>(electrodes.cableIndex[e])];
    const std::uint64_t number = e < electrodes.electrodeNumber.count()
                                     ? static_cast<std::uint64_t>(electrodes.electrodeNumber[e]) + 1
                                     : 0;
    return WString("Cable: ") + cable + WString(", Electrode: ") + formatInteger(number, "", "I64u");
}

WString metres(double d) {
    return formatDouble(d, ".3", "f") + WString(" m");
}

// The electrodes that keep no node of their own, as the warnings list them.
struct UnadaptedLines {
    std::vector<WString> outside, close;
};

// A move that would fold a node row, or flatten or turn over a cell around the node, is not made either:
// that electrode is listed with the others, with its distance from the node that stands for it. The
// moves are made node by node: whether a move is kept may depend on a neighbouring node moved before it,
// and the nodes' order, unlike the electrode rows', follows the positions alone. The lists keep the
// electrodes' order.
void placeElectrodeNodes(Mesh &mesh, const ElectrodeSet &electrodes, const IndexVector &nodes,
                         ElectrodeFitting &fitting, UnadaptedLines &lines) {
    std::vector<ElectrodeFit> &fit = fitting.fit;
    for (std::size_t e : fitting.order) {
        if (fit[e] != ElectrodeFit::Adaptable)
            continue;
        const std::size_t column = static_cast<std::size_t>(nodes[e]);
        const double to[3] = {electrodes.x[e], electrodes.y[e], electrodes.z[e]};
        if (!moveKeepsRowOrder(mesh, column, to) || !moveKeepsCellsWhole(mesh, column, to)) {
            fit[e] = ElectrodeFit::NotAdaptable;
            continue;
        }
        mesh.nodes(0, column) = electrodes.x[e];
        mesh.nodes(1, column) = electrodes.y[e];
        mesh.nodes(2, column) = electrodes.z[e];
    }
    for (std::size_t e = 0; e < nodes.count(); ++e) {
        if (fit[e] == ElectrodeFit::Outside) {
            lines.outside.push_back(electrodeName(electrodes, e) + WString(", outside by ") +
                                    metres(fitting.outsideBy[e]));
            continue;
        }
        if (fit[e] == ElectrodeFit::Adaptable)
            continue;
        WString line = electrodeName(electrodes, e);
        if (nodes[e] >= 0) {
            const std::size_t column = static_cast<std::size_t>(nodes[e]);
            const double moved = std::sqrt(std::pow(mesh.nodes(0, column) - electrodes.x[e], 2) +
                                           std::pow(mesh.nodes(1, column) - electrodes.y[e], 2) +
                                           std::pow(mesh.nodes(2, column) - electrodes.z[e], 2));
            line += WString(", moved by ") + metres(moved);
        }
        lines.close.push_back(line);
    }
}

void logUnadaptedElectrodes(const UnadaptedLines &lines) {
    if (!lines.outside.empty()) {
        logMessage("Warning: Electrodes outside the foreground mesh, not adapted to the grid:");
        for (const WString &line : lines.outside)
            logMessage(line);
    }
    if (!lines.close.empty()) {
        logMessage("Warning: Electrodes are too close to adapt grid to electrodes or their arrangement "
                   "could cause numerical instability!");
        logMessage("Following electrodes will be adapted to grid:");
        for (const WString &line : lines.close)
            logMessage(line);
    }
}

} // namespace

bool adaptGridToElectrodes(Mesh &mesh, const ElectrodeSet &electrodes, const ForegroundIndexBox &box) {
    const std::optional<IndexVector> nearest = nearestElectrodeNodes(mesh, electrodes, box);
    ElectrodeFitting fitting;
    if (!nearest || !fitting.allocate(nearest->count())) {
        logError(msg::kMemory);
        return false;
    }
    const IndexVector &nodes = *nearest;
    markOutsideElectrodes(mesh, electrodes, box, nodes, fitting);
    markSharedNodes(electrodes, nodes, fitting);
    UnadaptedLines lines;
    placeElectrodeNodes(mesh, electrodes, nodes, fitting, lines);
    logUnadaptedElectrodes(lines);
    return true;
}

void renumberTopFirst(Mesh &mesh) {
    const std::size_t plane = mesh.nx * mesh.ny;
    const std::size_t nodeCount = plane * mesh.nz;
    const std::size_t cellPlane = mesh.cx * mesh.cy;
    const std::size_t cellCount = cellPlane * mesh.cz;
    if (nodeCount == 0 || mesh.nodes.columns() != nodeCount || mesh.nodes.rows() != 3)
        return;

    const auto flipped = [&](std::size_t column) {
        const std::size_t k = column / plane;
        return (mesh.nz - 1 - k) * plane + column % plane;
    };
    for (std::size_t k = 0; k < mesh.nz / 2; ++k) {
        for (std::size_t c = k * plane; c < (k + 1) * plane; ++c) {
            const std::size_t other = flipped(c);
            for (std::size_t r = 0; r < 3; ++r)
                std::swap(mesh.nodes(r, c), mesh.nodes(r, other));
            if (mesh.nodeInForeground.count() == nodeCount)
                std::swap(mesh.nodeInForeground[c], mesh.nodeInForeground[other]);
        }
    }

    if (cellCount == 0 || mesh.cellCorners.columns() != cellCount || mesh.cellCorners.rows() != 8)
        return;
    for (std::size_t r = 0; r < 8; ++r) {
        std::int64_t *row = mesh.cellCorners.rowData(r);
        for (std::size_t c = 0; c < cellCount; ++c)
            if (row[c] >= 0 && static_cast<std::uint64_t>(row[c]) < nodeCount)
                row[c] = static_cast<std::int64_t>(flipped(static_cast<std::size_t>(row[c])));
    }
    for (std::size_t k = 0; k < mesh.cz / 2; ++k) {
        for (std::size_t c = k * cellPlane; c < (k + 1) * cellPlane; ++c) {
            const std::size_t other = (mesh.cz - 1 - k) * cellPlane + c % cellPlane;
            for (std::size_t r = 0; r < 8; ++r)
                std::swap(mesh.cellCorners(r, c), mesh.cellCorners(r, other));
            for (DoubleVector *values : {&mesh.conductivity, &mesh.chargeability, &mesh.sensitivity})
                if (values->count() == cellCount)
                    std::swap((*values)[c], (*values)[other]);
        }
    }
}

namespace {

// A cell size list that a zone builder can use: every entry a finite number above 0.
bool usableCellSizes(const DoubleVector &sizes) {
    if (sizes.isEmpty())
        return false;
    for (double h : sizes)
        if (!(h > 0.0) || !std::isfinite(h))
            return false;
    return true;
}

bool checkCellSizes(JobContext &job, const AxisOptions &axes) {
    const std::pair<const DoubleVector *, const char *> lists[] = {
        {&axes.cellSizesX, "dim_grid_x"}, {&axes.cellSizesY, "dim_grid_y"}, {&axes.cellSizesZ, "dim_grid_z"}};
    for (const auto &[sizes, key] : lists)
        if (!usableCellSizes(*sizes))
            return failJob(job, WString(msg::kOnlyPositive) + WString(key));
    return true;
}

// Anomaly columns as the cell model reads them; every box goes on the flat grid when
// add_anomalies_to_flat_grid is set.
DoubleMatrix workingAnomalies(const DoubleMatrix &anomalies, bool allFlat) {
    if (anomalies.isEmpty())
        return DoubleMatrix();
    DoubleMatrix out(anomalies);
    if (allFlat)
        for (std::size_t c = 0; c < out.columns(); ++c)
            out(0, c) = 1.0;
    return out;
}

} // namespace

bool buildMeshGrid(JobContext &job, Topography &topography, ElectrodeSet &electrodes, Mesh &mesh,
                   ForegroundZones &zones, const MeshGridOptions &options, double originX, double originY) {
    const AxisOptions &axes = options.surfaces.axes;

    // 1. The anomaly boxes as the cell model reads them.
    const DoubleMatrix resistivityAnomalies =
        workingAnomalies(zones.resistivityAnomalies, options.anomaliesOnFlatGrid);
    const DoubleMatrix ipAnomalies = workingAnomalies(zones.ipAnomalies, options.anomaliesOnFlatGrid);

    // 2. Horizontal axes. A cell size that is not a finite number above 0 would never reach a zone end.
    if (!checkCellSizes(job, axes))
        return false;
    DoubleVector xAxis, yAxis;
    if (!buildHorizontalAxes(xAxis, yAxis, zones, axes)) {
        DoubleVector xOnly;
        const bool xFailed = !buildZoneAxisNodes(zones.xMin, axes.cellSizesX, zones.xZoneEnds, xOnly);
        return failJob(job, WString("Error: Bad mesh setting for axe ") + WString(xFailed ? "x" : "y"));
    }

    // 3. The foreground's index box in x and y.
    ForegroundIndexBox box;
    if (zones.xZoneEnds.isEmpty() || zones.yZoneEnds.isEmpty())
        return failJob(job, zones.xZoneEnds.isEmpty() ? "Error: Mesh is needing more elements in the x axe"
                                                      : "Error: Mesh is needing more elements in the y axe");
    box.ix0 = xAxis.nearestIndex(zones.xMin);
    box.ix1 = xAxis.nearestIndex(zones.xZoneEnds[zones.xZoneEnds.count() - 1]);
    box.iy0 = yAxis.nearestIndex(zones.yMin);
    box.iy1 = yAxis.nearestIndex(zones.yZoneEnds[zones.yZoneEnds.count() - 1]);
    if (box.ix0 >= box.ix1)
        return failJob(job, "Error: Mesh is needing more elements in the x axe");
    if (box.iy0 >= box.iy1)
        return failJob(job, "Error: Mesh is needing more elements in the y axe");

    // 4. Surfaces and layers on the grid, the z axis and the foreground's z range. The surfaces may
    // still move the top of the z axis, but settings that give no z axis at all are named here.
    DoubleVector probe;
    if (!buildVerticalAxis(probe, zones, axes))
        return failJob(job, "Error: Bad mesh setting for axe z");
    probe.clear();
    GridSurfaces layout;
    if (!buildSurfacesOnGrid(job, topography, electrodes, xAxis, yAxis, zones, originX, originY, layout,
                             options.surfaces))
        return false;
    box.iz0 = layout.iz0;
    box.iz1 = layout.iz1;

    // 5. Progress of the lattice.
    JobContext progress(job, 0.01);

    // 6. Surface heights relative to their own z level.
    for (std::size_t m = 0; m < layout.surfaces.count() && m < layout.levels.count(); ++m) {
        const std::size_t level = static_cast<std::size_t>(layout.levels[m]);
        if (layout.levels[m] < 0 || level >= layout.zAxis.count())
            continue; // the lattice refuses such a level
        layout.surfaces[m].subtractInPlace(layout.zAxis[level]);
    }

    // 7. Nodes and cells, bottom-up.
    if (!buildGridNodesAndCells(progress, mesh, xAxis, yAxis, layout.zAxis, layout.levels, layout.surfaces))
        return failJob(job, msg::kMeshCreation);

    // 8. Foreground flags, then the ground in the pads eased where it folds a cell.
    markForegroundNodes(mesh, box);
    if (!easePadHeights(mesh, layout.zAxis))
        return failJob(job, msg::kMemory);

    // 9. Electrodes onto the ground.
    if (!placeElectrodesOnGround(job, layout, electrodes, options.surfaces))
        return false;

    // 10. Nodes onto the electrodes.
    if (options.adaptToElectrodes && !adaptGridToElectrodes(mesh, electrodes, box)) {
        return failJob(job);
    }

    // 11. Starting model.
    if (!buildStartingModel(job, mesh, xAxis, yAxis, layout.zAxis, layout.levels, layout.topSurfaceAdded,
                            resistivityAnomalies, ipAnomalies, options.model)) {
        return failJob(job);
    }

    // 12. Top first.
    renumberTopFirst(mesh);
    return true;
}
