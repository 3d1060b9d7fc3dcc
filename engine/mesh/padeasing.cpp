#include "engine/mesh/padeasing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/mesh/cellsplit.h"

namespace {

// A tetrahedron is eased when its volume falls below half of its volume on flat ground, and then given
// that whole volume back: a sliver just past flat would hold the solver's iterations back (the folded
// pads of a 400,000-cell hill with a tenth as the margin took twice the iterations), and rounding never
// leaves a lifted one just short of the margin.
constexpr double kEasingMargin = 0.5;
constexpr double kEasingTarget = 2 * kEasingMargin;
// A cell whose tetrahedron keeps less than this share of its volume on flat ground is folded as well: a
// bend of exactly twice the cell's height can leave it a volume of rounding alone, which no solver can use.
constexpr double kFoldedShare = 1e-6;
// Each sweep passes over the cells around the nodes the sweep before moved; the folded pads of a
// 400,000-cell hill take about two hundred.
constexpr std::size_t kEasingSweeps = 1000;

struct EasingLattice {
    Mesh &mesh;
    const DoubleVector &zAxis;

    std::size_t cellCount() const { return mesh.cx * mesh.cy * mesh.cz; }

    bool patternA(std::size_t cell) const {
        const std::size_t ci = cell % mesh.cx, cj = (cell / mesh.cx) % mesh.cy,
                          ck = cell / (mesh.cx * mesh.cy);
        // Parity of the cell's corner 0 once the mesh is numbered top first.
        return ((ci + 1) + (cj + 1) + (mesh.nz - 1 - (ck + 2))) % 2 == 1;
    }

    std::size_t corner(std::size_t cell, unsigned b) const {
        return static_cast<std::size_t>(mesh.cellCorners(b, cell));
    }

    CellCorners corners(std::size_t cell) const { return meshCellCorners(mesh, cell, patternA(cell)); }

    // The same cell on flat ground: its upper face at the z level above it, its lower face at the one below.
    CellCorners flatCorners(std::size_t cell) const {
        CellCorners c = corners(cell);
        const std::size_t ck = cell / (mesh.cx * mesh.cy);
        for (unsigned b = 0; b < 8; ++b)
            c.z[b] = b < 4 ? zAxis[ck + 1] : zAxis[ck];
        return c;
    }
};

// Tetrahedron t of a cell: its turned determinant and the derivative of that by each corner's height.
struct TurnedTetrahedron {
    double value = 0.0;
    double slope[4] = {};
};

TurnedTetrahedron turnedTetrahedron(const CellCorners &cell, std::size_t t) {
    const std::uint8_t *corner = &(cell.patternA ? kTetrahedraA : kTetrahedraB)[4 * t];
    double e[3][3];
    for (int r = 0; r < 3; ++r) {
        e[r][0] = cell.x[corner[r + 1]] - cell.x[corner[0]];
        e[r][1] = cell.y[corner[r + 1]] - cell.y[corner[0]];
        e[r][2] = cell.z[corner[r + 1]] - cell.z[corner[0]];
    }
    const double turn = tetrahedronTurn(cell.patternA, t);
    // The height of a corner enters only the third column, through the cofactors of the other two.
    const double s1 = e[1][0] * e[2][1] - e[1][1] * e[2][0];
    const double s2 = e[2][0] * e[0][1] - e[2][1] * e[0][0];
    const double s3 = e[0][0] * e[1][1] - e[0][1] * e[1][0];
    TurnedTetrahedron out;
    out.value = turn * (e[0][2] * s1 + e[1][2] * s2 + e[2][2] * s3);
    out.slope[0] = -turn * (s1 + s2 + s3);
    out.slope[1] = turn * s1;
    out.slope[2] = turn * s2;
    out.slope[3] = turn * s3;
    return out;
}

// With vertical edges the volume of a corner tetrahedron is its vertical edge's length times a positive
// area, and that of the central one the height of one face diagonal's mid-point above the other's (the two
// cross at the cell's centre): a check on the heights alone, cheap enough for every cell of every mesh.
// upper and lower hold the heights of corners 0-3 and 4-7. A cell it cannot tell from folded, rounding
// included, is left to the full check.
bool surelyWhole(const double (&upper)[4], const double (&lower)[4], bool patternA, double height) {
    double size = 0.0;
    for (unsigned b = 0; b < 4; ++b)
        size = std::max({size, std::fabs(upper[b]), std::fabs(lower[b])});
    // Corners 0 and 3 of the upper face over 1 and 2 of the lower one in pattern A, the other way in B.
    const double central =
        patternA ? upper[0] + upper[3] - lower[1] - lower[2] : upper[1] + upper[2] - lower[0] - lower[3];
    const double rounding = 1e-9 * (size + 1.0);
    bool sure = std::isfinite(central) && central > 2 * kFoldedShare * height + rounding;
    for (unsigned b = 0; b < 4; ++b)
        sure = sure && upper[b] - lower[b] > kFoldedShare * height + rounding;
    return sure;
}

// True when a tetrahedron of the cell is flat, turned over or keeps less than kFoldedShare of its volume
// on flat ground.
bool folded(const EasingLattice &lattice, std::size_t cell) {
    const CellCorners now = lattice.corners(cell);
    const CellCorners flat = lattice.flatCorners(cell);
    for (std::size_t t = 0; t < 5; ++t)
        if (!(turnedTetrahedron(now, t).value > kFoldedShare * turnedTetrahedron(flat, t).value))
            return true;
    return false;
}

// The folded cells in cell order. The heights are read straight from the lattice's node planes (cell
// (i, j, k) has its upper face on plane k + 2 and its lower face on plane k + 1), in memory order.
void findFoldedCells(const EasingLattice &lattice, std::vector<std::size_t> &cells) {
    const Mesh &mesh = lattice.mesh;
    const double *z = mesh.nodes.rowData(2);
    const std::size_t plane = mesh.nx * mesh.ny;
    for (std::size_t k = 0; k < mesh.cz; ++k) {
        const double height = lattice.zAxis[k + 1] - lattice.zAxis[k];
        for (std::size_t j = 0; j < mesh.cy; ++j) {
            const double *top = z + mesh.nodeColumn(1, j + 1, k + 2);
            const double *bottom = top - plane;
            bool patternA = lattice.patternA(mesh.cellColumn(0, j, k));
            for (std::size_t i = 0; i < mesh.cx; ++i, patternA = !patternA) {
                const double upper[4] = {top[i], top[i + 1], top[i + mesh.nx], top[i + mesh.nx + 1]};
                const double lower[4] = {bottom[i], bottom[i + 1], bottom[i + mesh.nx],
                                         bottom[i + mesh.nx + 1]};
                const std::size_t cell = mesh.cellColumn(i, j, k);
                if (!surelyWhole(upper, lower, patternA, height) && folded(lattice, cell))
                    cells.push_back(cell);
            }
        }
    }
}

// The cells that hold a node, at most eight, by corner: corner b of cell (ci, cj, ck) is node
// (ci + 1 + b0, cj + 1 + b1, ck + 2 - b2).
template <class Visit> void cellsAroundNode(const Mesh &mesh, std::size_t node, Visit visit) {
    const std::size_t pos[3] = {node % mesh.nx, (node / mesh.nx) % mesh.ny, node / (mesh.nx * mesh.ny)};
    for (unsigned b = 0; b < 8; ++b) {
        const std::size_t b0 = b & 1u, b1 = (b >> 1) & 1u, b2 = (b >> 2) & 1u;
        if (pos[0] < 1 + b0 || pos[1] < 1 + b1 || pos[2] + b2 < 2)
            continue;
        const std::size_t ci = pos[0] - 1 - b0, cj = pos[1] - 1 - b1, ck = pos[2] + b2 - 2;
        if (ci < mesh.cx && cj < mesh.cy && ck < mesh.cz)
            visit(mesh.cellColumn(ci, cj, ck));
    }
}

// Lifts each eased tetrahedron of the cell onto its target by moving its free corners along its slope (the
// smallest change of their heights that meets it); answers whether a node moved.
bool easeCell(EasingLattice &lattice, std::size_t cell, std::vector<std::uint8_t> &moved,
              std::vector<std::size_t> &movedList) {
    Mesh &mesh = lattice.mesh;
    CellCorners now = lattice.corners(cell);
    const CellCorners flat = lattice.flatCorners(cell);
    const std::uint8_t *pattern = (now.patternA ? kTetrahedraA : kTetrahedraB).data();
    bool any = false;
    for (std::size_t t = 0; t < 5; ++t) {
        const TurnedTetrahedron turned = turnedTetrahedron(now, t);
        const double onFlat = turnedTetrahedron(flat, t).value;
        if (!(turned.value < kEasingMargin * onFlat) || !std::isfinite(turned.value))
            continue;
        std::size_t nodes[4];
        bool free[4];
        double share = 0.0;
        for (unsigned a = 0; a < 4; ++a) {
            nodes[a] = lattice.corner(cell, pattern[4 * t + a]);
            free[a] = mesh.nodeInForeground[nodes[a]] == 0 && turned.slope[a] != 0.0;
            if (free[a])
                share += turned.slope[a] * turned.slope[a];
        }
        if (!(share > 0.0))
            continue;
        const double step = (kEasingTarget * onFlat - turned.value) / share;
        for (unsigned a = 0; a < 4; ++a) {
            if (!free[a])
                continue;
            mesh.nodes(2, nodes[a]) += step * turned.slope[a];
            now.z[pattern[4 * t + a]] = mesh.nodes(2, nodes[a]);
            if (!moved[nodes[a]]) {
                moved[nodes[a]] = 1;
                movedList.push_back(nodes[a]);
            }
            any = true;
        }
    }
    return any;
}

// The cells around the moved nodes, each once, in cell order.
void cellsAroundMoved(const Mesh &mesh, const std::vector<std::size_t> &movedList,
                      std::vector<std::uint8_t> &seen, std::vector<std::size_t> &cells) {
    cells.clear();
    for (std::size_t node : movedList)
        cellsAroundNode(mesh, node, [&](std::size_t cell) {
            if (!seen[cell]) {
                seen[cell] = 1;
                cells.push_back(cell);
            }
        });
    for (std::size_t cell : cells)
        seen[cell] = 0;
    std::sort(cells.begin(), cells.end());
}

} // namespace

std::optional<PadEasing> easePadHeights(Mesh &mesh, const DoubleVector &zAxis) {
    EasingLattice lattice{mesh, zAxis};
    const std::size_t cellCount = lattice.cellCount();
    const std::size_t nodeCount = mesh.nx * mesh.ny * mesh.nz;
    PadEasing result;
    if (cellCount == 0 || mesh.cellCorners.columns() != cellCount || mesh.nodes.columns() != nodeCount ||
        mesh.nodeInForeground.count() != nodeCount || zAxis.count() != mesh.cz + 1)
        return result;

    std::vector<std::size_t> active;
    try {
        findFoldedCells(lattice, active);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    result.foldedCells = active.size();
    if (active.empty())
        return result;

    std::vector<double> heightBefore;
    std::vector<std::uint8_t> moved, everMoved, seen;
    std::vector<std::size_t> movedList, everMovedList;
    try {
        heightBefore.assign(mesh.nodes.rowData(2), mesh.nodes.rowData(2) + nodeCount);
        moved.assign(nodeCount, 0);
        everMoved.assign(nodeCount, 0);
        seen.assign(cellCount, 0);
        movedList.reserve(1024);
        everMovedList.reserve(1024);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }

    result.converged = false;
    try {
        while (result.sweeps < kEasingSweeps) {
            ++result.sweeps;
            movedList.clear();
            bool any = false;
            for (std::size_t cell : active)
                any = easeCell(lattice, cell, moved, movedList) || any;
            if (!any) {
                result.converged = true;
                break;
            }
            for (std::size_t node : movedList) {
                moved[node] = 0;
                if (!everMoved[node]) {
                    everMoved[node] = 1;
                    everMovedList.push_back(node);
                }
            }
            cellsAroundMoved(mesh, movedList, seen, active);
        }
    } catch (const std::bad_alloc &) {
        for (std::size_t node = 0; node < nodeCount; ++node)
            mesh.nodes(2, node) = heightBefore[node];
        return std::nullopt;
    }

    for (std::size_t node : everMovedList) {
        const double change = std::fabs(mesh.nodes(2, node) - heightBefore[node]);
        if (change > 0) {
            ++result.movedNodes;
            result.largestMove = std::max(result.largestMove, change);
        }
    }
    return result;
}
