// The smoothness term of the inversion: per-cell weights of the model's first differences along x, y
// and z, the product of the weighted roughness R^T W_R R with a model, and the Jacobi preconditioner
// of the regularised normal equations.
//
// R has one row per pair of neighbouring cells (c, c'), c' the +x, +y or +z neighbour of c, with
// (R u) = u[c] - u[c']; W_R weights the pair by roughnessWeightX[c] (Y, Z likewise). Every cell of the
// grid takes part; no pair crosses the grid's outside. Cell vectors have cx x cy x cz entries in cell
// order; addRoughnessGradient and buildNormalPreconditioner answer false, with ERR
// "Error: Software Bug", for a cell vector (weights included) that is shorter.
#pragma once

#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/workspace.h"

// Sizes the three weight vectors of the state to the mesh's cell count (x first, then y, then z) and
// fills each with its axis's weight. False, with ERR "Error: Memory", at the first that cannot be
// sized.
bool initRoughnessWeights(const Mesh &mesh, double xWeight, double yWeight, double zWeight,
                          InversionState &roughness);

// out = g + f x R^T W_R R (a - m0). out may be g itself, but neither a nor m0. The pairs are visited
// along x, then y, then z, each with k outermost and i innermost. False, with ERR "Error: Memory" and
// out empty, when out cannot be sized.
bool addRoughnessGradient(double f, const DoubleVector &a, const DoubleVector &g, const DoubleVector &m0,
                          const InversionState &roughness, const Mesh &mesh, DoubleVector &out);

// M[c] = 1 / (D[c] + lambda x r[c] + 1e-30), r[c] the sum of the weights of the pairs that hold c
// (the diagonal of R^T W_R R); D is the diagonal of J^T W^2 J, handed over. False, with ERR
// "Error: Memory" and M empty, when M cannot be sized.
bool buildNormalPreconditioner(const Mesh &mesh, DoubleVector diagonal, const InversionState &roughness,
                               double lambda, DoubleVector &preconditioner);
