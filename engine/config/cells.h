// Reduction of the mesh to the nodes and cells an output shows: the whole mesh or the foreground,
// with or without the ghost positions, optionally cut to the plot_bounds setting. Kept nodes are
// renumbered densely in position order (x fastest, then y, then z) and every kept cell's corners are
// rewritten to the new numbers. Used by the configuration writer and the mesh outputs.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/jobs.h"
#include "engine/core/matrix.h"
#include "engine/core/survey.h"
#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"

// The type of a kept node.
enum ModelNodeType : std::int64_t {
    ForegroundModelNode = 1, // nodeInForeground set
    OuterModelNode = 2,      // inside the model grid, outside the foreground
    GhostModelNode = 3,      // outermost position of an axis; written at (0, 0, 0)
};

// What extractModelCells gives: the kept nodes and, in cell order, the cells whose eight corners
// were all kept.
struct ModelCellSelection {
    DoubleVector nodeX;
    DoubleVector nodeY;
    DoubleVector nodeZ;
    IndexVector nodeType; // a ModelNodeType per kept node
    // cellNodes[k][c]: the new number (position in the node lists) of corner k of kept cell c, the
    // corners in the order of Mesh::cellCorners.
    std::array<IndexVector, 8> cellNodes;
    DoubleVector cellConductivity;  // empty when the mesh has no conductivity
    DoubleVector cellChargeability; // empty when the mesh has no chargeability
    DoubleVector cellSensitivity;   // empty when the mesh has no sensitivity
    DoubleMatrix cellEntities;      // one row per row of Mesh::entityValues, one column per kept cell
};

// Fills the selection from the mesh.
// - Ghost positions survive only when dropGhostNodes is clear and keepGhostNodes is set.
// - foregroundOnly drops every node outside the foreground, and the ghost positions of every inner
//   plane (constant x, y or z index) that holds no foreground node.
// - plotBounds (the plot_bounds setting; nullptr for none) cuts the mesh: six values keep x, y and z inside
// the box
//   (bounds included); five values keep x and y inside their ranges and the vertical layers from
//   the mean surface layer down to the mean layer nearest the given depth below it, the means taken
//   over the vertical columns of model nodes (ghost positions left out) that hold foreground nodes;
//   without such a column, and for any other count, nothing is cut.
// Every member of the selection is replaced (the value arrays the mesh lacks become empty); a mesh
// without node positions leaves the selection as it was. A failed allocation gives false with the
// selection undefined: ERR "Error: Memory" and the job tree cancelled, except when only the corner
// lists cannot be sized, which gives false alone.
bool extractModelCells(JobContext &job, const Mesh &mesh, bool foregroundOnly, bool dropGhostNodes,
                       const DoubleVector *plotBounds, bool keepGhostNodes, ModelCellSelection &selection);
