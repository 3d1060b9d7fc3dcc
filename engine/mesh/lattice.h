// The structured hexahedral mesh: node lattice, cells, parity and foreground flags, the grid's
// adaptation to the electrodes and the final top-first numbering.
//
// Numbering (as the mesh leaves buildMeshGrid): node (i, j, k) is column i + nx (j + ny k) of
// `nodes`; the planes 0 and n - 1 of every axis are frame planes at (0, 0, 0) that bound no cell;
// k = 0 is the top frame plane and k grows downward. Cell (i, j, k) is column i + cx (j + cy k) of
// `cellCorners` with cx = nx - 3, cy = ny - 3, cz = nz - 3; corner rows 0-3 are its upper face
// (x-y-, x+y-, x-y+, x+y+) on node plane k + 1, rows 4-7 the lower face on plane k + 2. nodeParity is
// 1 where i + j + k is odd.
//
// Everything here works in the local frame of mesh generation (see engine/mesh/commands/generate.h).
#pragma once

#include <cstddef>
#include <optional>

#include "engine/core/jobs.h"
#include "engine/core/matrix.h"
#include "engine/core/survey.h"
#include "engine/core/vector.h"
#include "engine/mesh/axes.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/startmodel.h"
#include "engine/mesh/surfacegrid.h"

// The foreground as an inclusive box of axis indices (axis node positions, without the frame
// plane: node position = axis index + 1).
struct ForegroundIndexBox {
    std::size_t ix0 = 0, ix1 = 0;
    std::size_t iy0 = 0, iy1 = 0;
    std::size_t iz0 = 0, iz1 = 0;
};

// Builds the lattice of the three ascending axes (Nx, Ny, Nz nodes) into mesh, numbered bottom-up
// (node plane k + 1 holds z axis level k):
// - mesh sized to Nx + 2, Ny + 2, Nz + 2 node positions and Nx - 1, Ny - 1, Nz - 1 cells;
// - frame-plane nodes at (0, 0, 0); node (i + 1, j + 1, k + 1) at x axis[i], y axis[j] and
//   z axis[k] + d, where d follows the surfaces: surface m lies at z level levels[m] and holds, as
//   column i and row j of its matrix, its height at (i, j) relative to that level; d is that relative
//   height at a surface's level, linear in the level index between two surfaces, and the relative
//   height of the nearest surface beyond the first and the last; without surfaces d = 0;
// - nodeParity by position; cell (i, j, k) with rows 0-3 its upper face on plane k + 2 and rows 4-7
//   its lower face on plane k + 1.
// The job's steps are reset and it ends marked complete.
// False, with the job cancelled, after "Error: Bad Parameter" when an axis has fewer than two nodes,
// the levels are not one per surface, strictly rising and on the z axis, or a surface matrix is not
// Nx x Ny; after "Error: Topographic Surfuces are Crossing" when a surface does not lie strictly
// above the one before it at every grid point; after "Error: Memory".
bool buildGridNodesAndCells(JobContext &job, Mesh &mesh, const DoubleVector &xAxis, const DoubleVector &yAxis,
                            const DoubleVector &zAxis, const IndexVector &levels, const MatrixList &surfaces);

// nodeInForeground = 1 for the nodes whose positions lie in the box (axis index + 1 on every axis),
// 0 elsewhere. Works on either numbering as long as the box is given in the same one.
void markForegroundNodes(Mesh &mesh, const ForegroundIndexBox &box);

// For each electrode the node column nearest to it (squared 3-D distance) among the nodes off the
// frame planes of a bottom-up lattice whose nodes have not moved yet; an electrode that is not remote
// only looks at the nodes inside the foreground box in x and y, at every depth (a borehole electrode
// below the foreground bottom takes its own node, not the bottom one). On equal distances the first node in
// the order i, then j, then k (k fastest) wins. -1 when no node qualifies or the electrode's position is not
// finite. Columns are searched outward from the electrode and given up once they cannot come
// closer, which gives the same answer as comparing every node. None when memory runs out.
std::optional<IndexVector> nearestElectrodeNodes(const Mesh &mesh, const ElectrodeSet &electrodes,
                                                 const ForegroundIndexBox &box);

// Moves the nearest node of every electrode onto the electrode, in electrode order. An electrode that
// is not remote, lies beyond the foreground box in x or y and cannot take its edge node without folding
// the row moves nothing and is listed under a warning of its own with its distance from the box.
// Electrodes that share their nearest node with an electrode at another position move nothing, nor
// does an electrode whose move would leave a node row not strictly rising along its axis (x along i,
// y along j, z along k) or flatten or turn over a tetrahedron of a cell around its node that encloses
// its volume (in the split the cell takes once the mesh is numbered top first); when there are such
// electrodes the warning lines are logged and each of them is listed by cable and number with its
// distance from its node. False only after "Error: Memory".
bool adaptGridToElectrodes(Mesh &mesh, const ElectrodeSet &electrodes, const ForegroundIndexBox &box);

// Turns a bottom-up mesh upside down in its numbering: node (i, j, k) goes to (i, j, nz - 1 - k)
// with its coordinates and foreground flag, cell (i, j, k) to (i, j, cz - 1 - k) with its model
// values, and the corner rows keep their order but name the new node positions. nodeParity stays
// by position.
void renumberTopFirst(Mesh &mesh);

// What the whole mesh reads of the settings.
struct MeshGridOptions {
    SurfaceGridOptions surfaces; // with the axes
    StartModelOptions model;
    bool anomaliesOnFlatGrid = false; // add_anomalies_to_flat_grid
    bool adaptToElectrodes = true;    // adapt_grid_to_electrodes
};

// The whole mesh of the given settings, topography and electrodes (all in the local frame) into
// the empty mesh: axes, foreground box, surfaces and layers, lattice, foreground flags, the pads' heights
// eased where the ground folds a cell (engine/mesh/padeasing.h), electrodes on the ground, adaptation to
// the electrodes, starting model, top-first numbering. May change
// zones.zZoneEnds and the electrodes' z and terrain elevation. originX and originY are the local
// frame's origin in survey coordinates (layer_ref is given in survey coordinates).
// False, with the job cancelled and the reason logged, when a step fails; a cell size that is not a
// finite number above 0 is refused with "Error: Only positive values allowed for " and the key.
bool buildMeshGrid(JobContext &job, Topography &topography, ElectrodeSet &electrodes, Mesh &mesh,
                   ForegroundZones &zones, const MeshGridOptions &options, double originX = 0.0,
                   double originY = 0.0);
