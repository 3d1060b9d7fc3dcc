// The starting model of a freshly built mesh: every cell gets its conductivity, chargeability and
// sensitivity from the layered background of the settings and from the box anomalies.
//
// These operations run inside mesh generation, after the grid nodes and cells exist and before the
// cells are renumbered top first: cell layer k = 0 is the bottom layer here and the z axis ascends.
#pragma once

#include <array>
#include <cstddef>

#include "engine/core/jobs.h"
#include "engine/core/matrix.h"
#include "engine/core/survey.h"
#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"

// A point (x, y, z).
using MeshPoint = std::array<double, 3>;
// The eight corners of one cell in the mesh's corner order: rows 0-3 the upper face (x-y-, x+y-,
// x-y+, x+y+), rows 4-7 the lower face in the same order.
using CellCornerPoints = std::array<MeshPoint, 8>;

// Sub-cells per cell edge of the anomaly sampling (the last one toward the +x, +y and upper faces
// is not sampled: 29 x 29 x 29 sub-cells are).
inline constexpr std::size_t kAnomalySubdivisions = 30;

// What the starting model reads of the settings: the background values of the zones
// (background_res, background_ip, at least one each) and the factor between chargeabilities in
// files and in the engine (data_ip_scale).
struct StartModelOptions {
    DoubleVector backgroundRes;
    DoubleVector backgroundIp;
    double ipScale = 1000.0;
};

// Fills the three cell arrays of the mesh (mesh.cx x mesh.cy x mesh.cz cells):
// - conductivity = 1 / background_res[0], chargeability = background_ip[0] / data_ip_scale,
//   sensitivity = -1 everywhere;
// - layers: for r = 0, 1, ... while r < count(background_res) and r + t < count(levels), with t = 1
//   when topSurfaceAdded and p = levels[count - 1 - t - r] (r = 0 the ground), every cell layer
//   k <= p takes 1 / background_res[r]; the same walk over background_ip sets the chargeability
//   (background_ip[r] / data_ip_scale);
// - the box anomalies through assignAnomalyValues: resistivityAnomalies with values 1 / row 7 into
//   the conductivity, ipAnomalies with values row 7 / data_ip_scale into the chargeability.
// Axes: the z-axis levels the grid was built on (ascending), at least cx + 1, cy + 1, cz + 1
// values. levels: z-axis index of each surface, ascending. Each anomaly matrix holds one column
// per anomaly and 8 rows (row 0 = 1: test against the flat grid; rows 1-6 x min, x max, y min,
// y max, z min, z max; row 7 the resistivity or the chargeability in data units); a matrix
// without columns or rows means no anomalies.
// False after an "Error: " line and a cancel of the job when the settings or shapes cannot give a
// model (empty background_res, a matrix with columns but fewer than 8 rows, axes or mesh arrays
// that do not match the cell counts) or when memory runs out.
bool buildStartingModel(JobContext &job, Mesh &mesh, const DoubleVector &xAxis, const DoubleVector &yAxis,
                        const DoubleVector &zAxis, const IndexVector &levels, bool topSurfaceAdded,
                        const DoubleMatrix &resistivityAnomalies, const DoubleMatrix &ipAnomalies,
                        const StartModelOptions &options);

// Writes the box anomalies into target, one value per cell (cell (i, j, k) at i + cx (j + cy k)).
// Anomaly n is box column n of boxes (6 rows: x min, x max, y min, y max, z min, z max) with value
// values[n]; flatFlags[n] non-zero tests it against the flat grid (corners x[i] or x[i+1], y[j] or
// y[j+1], z[k+1] on the upper and z[k] on the lower face) instead of the cell's own nodes
// (mesh.cellCorners, in the ascending numbering of the grid builder).
// A cell whose corners lie on or beyond one side of every box keeps its value. Any other cell is
// cut into 29 x 29 x 29 sampled sub-cells (see subCellCorner); a sub-cell takes the value of the
// last anomaly, in column order, whose box holds all eight of its corners (bounds included), else
// the cell's value; the cell becomes the volume mix of its sub-cells. A cell that every sub-cell
// gives the same value gets exactly that value.
// False, with an "Error: " line and target unchanged, when the shapes do not match (mesh arrays,
// axes, flags, boxes, values or target) or memory runs out; otherwise true.
bool assignAnomalyValues(const Mesh &mesh, std::size_t cx, std::size_t cy, std::size_t cz,
                         const DoubleVector &xAxis, const DoubleVector &yAxis, const DoubleVector &zAxis,
                         const ByteVector &flatFlags, const DoubleMatrix &boxes, const DoubleVector &values,
                         DoubleVector &target);

// Corner `cornerType` (0-7, the cell corner order) of sub-cell (a, b, c) of a cell cut into
// `divisions` parts per edge: with u = (a + (type odd)) / divisions, v = (b + (type in 2, 3, 6, 7))
// / divisions and w = (c + (type < 4)) / divisions, the point trilinear in the cell corners: along x
// between corners 0-1, 2-3, 4-5, 6-7 at u, along y between those at v (upper face from 0-3, lower
// face from 4-7), then from the lower face (w = 0) to the upper face (w = 1) at w.
// False, out unchanged, for divisions 0 or a corner type above 7.
bool subCellCorner(std::size_t a, std::size_t b, std::size_t c, std::size_t divisions, unsigned cornerType,
                   const CellCornerPoints &corners, MeshPoint &out);
