// Easing the ground in the pads: the heights of the nodes outside the foreground are moved, as little as
// it takes, until every cell of the lattice encloses its volume.
//
// Over wide pad cells and thin top layers the ground interpolated between sparse points twists across a
// cell by more than twice its height; a cell split into five tetrahedra then folds (its central
// tetrahedron goes flat or turns over) and the solver cannot use it. The foreground, which the electrodes
// and the data see, keeps every node; a lattice without a folded cell keeps every bit.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"

// What the easing found and did.
struct PadEasing {
    std::size_t foldedCells = 0; // cells that did not enclose their volume (or next to none) before
    std::size_t movedNodes = 0;
    double largestMove = 0.0; // m, the largest change of a node's height
    std::size_t sweeps = 0;
    bool converged = true; // every cell it touched keeps the margin
};

// On a bottom-up lattice as buildGridNodesAndCells leaves it (node plane k + 1 at z axis level k, cell
// edges vertical), with the foreground flags set: when a tetrahedron of a cell (in the split the cell takes
// once the mesh is numbered top first) is flat, turned over or keeps less than a millionth of its volume on
// flat ground, the heights of the nodes outside the foreground are eased until each tetrahedron of a cell
// around a moved node keeps at least half of its volume on flat ground (zAxis gives the flat heights).
// Each tetrahedron's volume is linear in its corners' heights, so the heights are projected onto each
// condition in turn, in cell order, in a bounded number of sweeps. Only heights of nodes off the
// foreground change; a cell whose folded tetrahedra have only foreground corners stays as it is, and one
// that the sweeps did not mend as it is left, for the caller's check to name. A lattice without such a
// cell is only read, once. None when memory runs out (the lattice unchanged).
std::optional<PadEasing> easePadHeights(Mesh &mesh, const DoubleVector &zAxis);
