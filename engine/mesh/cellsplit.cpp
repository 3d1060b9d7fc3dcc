/*
 * Tests whether lattice cells keep five properly turned tetrahedra. Both split patterns are first
 * measured on a unit cell, and the signs found there become the reference for real cells. A real
 * cell is copied out of the mesh together with its pattern, its determinants are multiplied by the
 * reference signs, and the scan over the mesh stops at the first cell with a product that is not
 * positive and finite.
 */
#include "engine/mesh/cellsplit.h"

#include <cmath>

namespace {

// Six times the signed volume of the tetrahedron of the four corners.
double tetrahedronDeterminant(const CellCorners &cell, const std::uint8_t *corner) {
    double j[3][3];
    for (int r = 0; r < 3; ++r) {
        j[r][0] = cell.x[corner[r + 1]] - cell.x[corner[0]];
        j[r][1] = cell.y[corner[r + 1]] - cell.y[corner[0]];
        j[r][2] = cell.z[corner[r + 1]] - cell.z[corner[0]];
    }
    return j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) -
           j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
           j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);
}

// The sign of each tetrahedron in a top-first cell of unit steps.
std::array<double, 5> unitSigns(const std::array<std::uint8_t, 20> &pattern) {
    CellCorners unit;
    for (unsigned b = 0; b < 8; ++b) {
        unit.x[b] = b & 1u;
        unit.y[b] = (b >> 1) & 1u;
        unit.z[b] = -static_cast<double>((b >> 2) & 1u);
    }
    std::array<double, 5> signs{};
    // Pattern A starts with corners 0, 1, 3, 5 at (0,0,0), (1,0,0), (1,1,0), (1,0,-1). The edge
    // rows (1,0,0), (1,1,0), (1,0,-1) have determinant -1, so its sign is -1.
    for (std::size_t t = 0; t < 5; ++t)
        signs[t] = tetrahedronDeterminant(unit, &pattern[4 * t]) > 0 ? 1.0 : -1.0;
    return signs;
}

const std::array<double, 5> kUnitSignsA = unitSigns(kTetrahedraA), kUnitSignsB = unitSigns(kTetrahedraB);

} // namespace

double tetrahedronTurn(bool patternA, std::size_t t) {
    return (patternA ? kUnitSignsA : kUnitSignsB)[t];
}

bool enclosesVolume(const CellCorners &cell) {
    const std::array<std::uint8_t, 20> &pattern = cell.patternA ? kTetrahedraA : kTetrahedraB;
    const std::array<double, 5> &signs = cell.patternA ? kUnitSignsA : kUnitSignsB;
    for (std::size_t t = 0; t < 5; ++t) {
        const double turned = tetrahedronDeterminant(cell, &pattern[4 * t]) * signs[t];
        // The negated comparison also refuses NaN, which a plain turned <= 0 would let through;
        // positive infinity passes it and needs the second test.
        if (!(turned > 0) || !std::isfinite(turned))
            return false;
    }
    return true;
}

CellCorners meshCellCorners(const Mesh &mesh, std::size_t c, bool patternA) {
    CellCorners cell;
    for (unsigned b = 0; b < 8; ++b) {
        const auto node = static_cast<std::size_t>(mesh.cellCorners(b, c));
        cell.x[b] = mesh.nodes(0, node);
        cell.y[b] = mesh.nodes(1, node);
        cell.z[b] = mesh.nodes(2, node);
    }
    cell.patternA = patternA;
    return cell;
}

namespace {

CellCorners meshCell(const Mesh &mesh, std::size_t c) {
    return meshCellCorners(mesh, c, mesh.nodeParity[static_cast<std::size_t>(mesh.cellCorners(0, c))] == 1);
}

} // namespace

std::size_t firstCellWithoutVolume(const Mesh &mesh) {
    const std::size_t cells = mesh.cellCorners.columns();
    for (std::size_t c = 0; c < cells; ++c)
        if (!enclosesVolume(meshCell(mesh, c)))
            return c;
    return cells;
}
