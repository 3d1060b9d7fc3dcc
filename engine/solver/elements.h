// The geometry-dependent half of a forward model: electrodes placed on mesh nodes, the electrode
// pairs whose potentials make up each quadrupole, and the element matrix of every hexahedral cell
// (five linear tetrahedra) with the boundary terms of the outer faces.
//
// Element coefficients: the symmetric 8 x 8 matrix of a cell for unit conductivity has non-zero
// entries only on the diagonal and for the 18 corner pairs that share a tetrahedron edge; it is kept
// as 26 coefficients, the upper triangle row by row (coefficientPairs gives the corner pair of each
// position for the cell's split pattern). Corner b = b0 + 2 b1 + 4 b2 of cell (i, j, k) is node
// (i + 1 + b0, j + 1 + b1, k + 1 + b2); the split pattern is A when nodeParity of corner 0 is 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/locate.h"
#include "engine/solver/workspace.h"

// Penalty that fixes the potential of a face node (boundary code 0).
inline constexpr double kBoundaryPenalty = 1e9;

// Corner pair (a, b), a <= b, of each of the 26 coefficient positions.
using CoefficientPairs = std::array<std::array<std::uint8_t, 2>, 26>;
inline constexpr CoefficientPairs kCoefficientPairsA = {
    {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 1}, {1, 3}, {1, 5}, {2, 2}, {2, 3}, {2, 6},
     {3, 3}, {3, 5}, {3, 6}, {3, 7}, {4, 4}, {4, 5}, {4, 6}, {5, 5}, {5, 6}, {5, 7}, {6, 6}, {6, 7}, {7, 7}}};
inline constexpr CoefficientPairs kCoefficientPairsB = {
    {{0, 0}, {0, 1}, {0, 2}, {0, 4}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 7}, {2, 2}, {2, 3}, {2, 4},
     {2, 6}, {2, 7}, {3, 3}, {3, 7}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {5, 5}, {5, 7}, {6, 6}, {6, 7}, {7, 7}}};
const CoefficientPairs &coefficientPairs(bool patternA);
// The five tetrahedra (four corners each) of a split pattern.
const std::array<std::uint8_t, 20> &splitPattern(bool patternA);
// The band column (0 to 9) of the coupling from corner a to corner b (a <= b).
unsigned bandColumn(unsigned a, unsigned b);

// Stiffness matrix of a linear tetrahedron for unit conductivity. A zero
// determinant writes ERR "Error: Software Bug" and ERR "funTetrahedron, DET=0" and answers false.
bool tetrahedronStiffness(const double x[4], const double y[4], const double z[4], double out[4][4]);
// Sum of the five tetrahedra of a split pattern over the cell's eight corners.
bool hexahedronElementMatrix(const double x[8], const double y[8], const double z[8],
                             const std::array<std::uint8_t, 20> &pattern, double out[8][8]);

// True when the mesh is a complete lattice the solver can work on: at least one cell per axis,
// cx = nx - 3 (likewise y and z) and every per-node and per-cell array of its size.
bool isSolverMesh(const Mesh &mesh);

// Builds the mesh of the current survey in place (GENERATEMESH); false when it could not.
using MeshBuilder = std::function<bool(JobContext &, Topography &, ElectrodeSet &, Mesh &)>;

// Everything of a forward model that does not depend on the cell values but the reading of each pair
// (locate.h, from `conductivity` when given): the mesh itself when it has
// no cells (by buildMesh; without one such a mesh is refused as a mesh layout fault), electrodes and pairs,
// the reference point of the mixed boundary terms, the element matrices with the boundary terms of the face
// codes (boundary_conds: x min, x max, y min, y max, bottom; 1 where a code is missing), and the
// per-quadrupole vectors sized to the data set (filled with -1 when their length changes).
bool prepareForwardSystem(JobContext &job, const SurveyProblem &problem,
                          const IndexVector &boundaryConditions, const MeshBuilder &buildMesh = {},
                          const DoubleVector *conductivity = nullptr,
                          PairReadings readings = PairReadings::Weighted);
