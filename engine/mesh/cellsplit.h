// The split of a lattice cell into five tetrahedra, and the test that a cell encloses a volume.
//
// Corner b = b0 + 2 b1 + 4 b2 of a cell is the node one lattice step further along the first axis
// when b0 is 1, along the second when b1 is 1 and along the third when b2 is 1. A cell whose corner 0
// has the node parity 1 is split by pattern A, the others by pattern B.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/mesh/mesh.h"

inline constexpr std::array<std::uint8_t, 20> kTetrahedraA = {0, 1, 3, 5, 0, 5, 3, 6, 0, 3,
                                                              2, 6, 0, 4, 5, 6, 3, 6, 5, 7};
inline constexpr std::array<std::uint8_t, 20> kTetrahedraB = {2, 3, 1, 7, 2, 7, 1, 4, 2, 1,
                                                              0, 4, 2, 6, 7, 4, 1, 4, 7, 5};

// The eight corners of one cell and its split pattern.
struct CellCorners {
    double x[8] = {};
    double y[8] = {};
    double z[8] = {};
    bool patternA = false;
};

// +1 where tetrahedron t (0-4) of a split pattern has a positive determinant in a top-first cell of unit
// steps, -1 where it has a negative one: the turn that enclosesVolume asks of it.
double tetrahedronTurn(bool patternA, std::size_t t);

// The corners of cell c (column of cellCorners) as the mesh holds them, split by pattern A or B.
CellCorners meshCellCorners(const Mesh &mesh, std::size_t c, bool patternA);

// True when each of the five tetrahedra of a cell of a top-first lattice (x rising with the first
// axis, y with the second, z falling with the third) encloses a volume turned as in a cell of unit
// steps: false for a flat tetrahedron (a repeated node, say), one turned inside out (a node moved
// past its neighbour) or a coordinate that is not a finite number.
bool enclosesVolume(const CellCorners &cell);

// The first cell of the mesh (column of cellCorners) that does not enclose its volume, or the cell
// count when every cell does. The corners and the parity flags must name nodes of the mesh.
std::size_t firstCellWithoutVolume(const Mesh &mesh);
