// The forward solve: one global symmetric matrix from the element coefficients and the cell
// conductivities in a ten-column band form, scaled to a unit diagonal, and one conjugate-gradient
// solve preconditioned by symmetric successive over-relaxation per electrode (unit current at the
// electrode's node). The electrodes run as one batch on the worker pool; the transfer resistance of
// every quadrupole is combined from the fields on the calling thread in electrode order, so the
// result does not depend on the number of threads.
//
// Band form (`SolverWorkspace::systemMatrix`): one row of 10 values per mesh node (frame nodes
// included, their rows 0): column 0 the diagonal, columns 1 to 9 the couplings with the neighbours
// +x, +y, +z, +x+y, +x+z, +y+z, -y+z, -x+z, -x+y. Columns 4 to 9 are used only in rows of nodes whose
// nodeParity is 1. After a solve the matrix is scaled (D A D, unit diagonal) and column 0 holds D.
#pragma once

#include <cstddef>

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/solver/workerpool.h"

// Band column offsets in node-index units for a mesh with the given node counts.
struct BandOffsets {
    std::ptrdiff_t offset[10];
    BandOffsets(std::size_t nx, std::size_t ny);
};

// Adds weight x coefficient of every cell into the band (sized 10 x nodes and zeroed first).
// ERR "Error: Memory" and false when it cannot be sized.
bool assembleBandMatrix(const Mesh &mesh, const DoubleMatrix &elementMatrices, const DoubleVector &weights,
                        DoubleMatrix &band);

// True when there is one conductivity per cell, each a finite number above 0; otherwise ERR
// "Error: Bad Parameter" and a line naming the first bad cell (counted from 1).
bool checkConductivities(const DoubleVector &conductivity, std::size_t cellCount);

// Solves every electrode and fills calcResistance (and, unless skipTxWithoutRx is set, the rows of
// potentials). Needs prepareForwardSystem for this mesh and data set. Reads forw_ssor_omega,
// forw_tolerance, forw_max_iterations and, without an explicit limit, pc_num_core.
bool solveAllElectrodes(JobContext &job, const ElectrodeSet &electrodes, const Dataset &dataset,
                        const Mesh &mesh, SolverWorkspace &workspace, const DoubleVector &conductivity,
                        WorkerLimit *limit = nullptr);

// y = B v over the real nodes with the band used symmetrically and its stored diagonal (an
// unscaled band); the frame entries of y are left as they are.
void multiplyBand(const Mesh &mesh, const DoubleMatrix &band, const double *v, double *y);
