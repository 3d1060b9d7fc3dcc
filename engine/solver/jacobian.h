// Products with the Jacobian of the modelled data with respect to the cell parameters, computed from
// what a forward solve leaves in the workspace, without forming the Jacobian.
//
// The sensitivity of quadrupole d to cell c is
//     J[d][c] = -t[c] x sum over the pairs (a, x, s) of d of s x phi_x' K_c phi_a
// with phi_a the potential field of workspace electrode a (row a of `potentials`), phi_x the field that
// reads the pair at its second electrode x (the point-source field, forwardsolve.h: the same row of
// `potentials` when the forward solved point sources, else row x of `readingFields`, which the first
// product after a forward solve that kept its fields computes), K_c the element matrix of the cell
// over its eight corners (the 26 coefficients of `elementMatrices`) and t a per-cell
// factor the caller gives (the conductivities of the model), the pair signs weighted by their readings'
// weights. Where those weights follow the model (locate.h), J[d][c] also has t[c] x (V_AB - V_MN) x
// dw/dsigma_c for the cells around d's electrodes: the change of the weight w of the reading through A and B
// times the difference of the two readings, which the forward solve keeps. Where the fields' right-hand sides
// carry a layered ground's images (layerimages.h), J[d][c] also has t[c] x the change of the cells' image
// weights with sigma_c, read through phi_x, for the two cells beside each interface. A data vector has one
// entry per quadrupole, a cell vector one per mesh cell in cell order.
//
// Every product needs the workspace of a forward solve that kept its fields (skipTxWithoutRx off, or
// on with the rows of every electrode that occurs in a pair): the pair lists, `elementMatrices` and
// the `potentials` of the current model.
//
// Each product runs as one batch on the worker pool, under a job tree private to the call: cancelling
// the caller's job does not stop a running product. Every sum over electrodes, quadrupoles or cells
// adds in a fixed order, so the results are the same bits for any number of worker threads; the vector
// steps (four electrodes, four cells or four nodes side by side) do each lane's operations in that order too,
// on every vector unit. J v sums each pair's bilinear form node plane by node plane, each plane's nodes in
// eight lanes (node i of a row in lane (i - 1) mod 8), and adds the planes in plane order. Pairs of weight 0
// add nothing, and a bilinear form whose pairs all weigh 0 is left out. J' u gives each cell the terms of
// every electrode in one order, by the electrodes' nodes. Besides the potentials and the reading fields, a
// product holds no more than one cell vector (its result), for each running tile of J' u four node planes'
// worth of the tile's nodes per electrode (its field and its sum of fields on the two planes of a cell
// layer), one value per bilinear form and node plane (J v), and a few vectors of data (eight lanes of each
// form and slot per diagonal item), pair or electrode length: never one cell vector per electrode. The image
// weights' readings of every pair at each interface (pairs x interfaces) follow the fields' model alone: the
// first product after a forward solve that keeps its fields computes them on the worker pool, and the
// workspace keeps them for the products after it, so that an inversion computes them once per model.
//
// Each answers true on success. A workspace or vector that does not fit the mesh and data set gives
// ERR "Error: Software Bug" and a line naming the fault; memory that cannot be had, ERR "Error: Memory".
// On false the output is left as it was.
#pragma once

#include <cstdint>

#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/problem.h"
#include "engine/solver/workerpool.h"
#include "engine/solver/workspace.h"

// Where the items of a product run: at most `coreCount` at a time (pc_num_core; 0 counts as 1) against
// the process-wide worker limit, or against `limit` when given.
struct JacobianThreads {
    std::uint64_t coreCount = 1;
    WorkerLimit *limit = nullptr;
};

// The vector steps the products take: the widest the processor has (the default), at most the 256-bit
// unit, or none. Every choice gives the same bits; the choice holds for the whole process.
enum class JacobianVectorSteps { Widest, Wide, Plain };
void setJacobianVectorSteps(JacobianVectorSteps steps);

// output = J v, one entry per quadrupole of the data set; v and t are cell vectors. The workspace's
// systemMatrix is left assembled from the cell weights -t v (the next forward solve reassembles it).
bool jacobianTimesVector(const SurveyProblem &problem, const DoubleVector &factor, const DoubleVector &input,
                         DoubleVector &output, const JacobianThreads &threads = {});

// output = J' u, one entry per element of t; u is a data vector of the workspace's quadrupoles (the
// quadrupoles of the last electrode placement, which the data set need not hold any more).
bool jacobianTransposeTimesVector(const SurveyProblem &problem, const DoubleVector &input,
                                  const DoubleVector &factor, DoubleVector &output,
                                  const JacobianThreads &threads = {});

// output[c] = sum over d of (w[d] x J[d][c])^2: the diagonal of J' W^2 J, one entry per element of t.
bool jacobianDiagonal(const SurveyProblem &problem, const DoubleVector &weights, const DoubleVector &factor,
                      DoubleVector &output, const JacobianThreads &threads = {});

// output[c] = sum over d of |w[d] x J[d][c]|: each quadrupole's own contribution taken absolute before
// the sum, computed cell by cell as the diagonal is.
bool jacobianAbsoluteSum(const SurveyProblem &problem, const DoubleVector &weights,
                         const DoubleVector &factor, DoubleVector &output,
                         const JacobianThreads &threads = {});

// The arithmetic and the memory traffic of one product on the kept fields of a forward solve, for
// measuring how close a product runs to the machine's limits: floating-point operations as the product
// performs them (a multiply and an add count two), and the bytes it must move at the least (every field,
// element matrix and vector it reads or writes, once).
struct ProductWork {
    double flops = 0, bytes = 0;
};
struct JacobianWork {
    ProductWork timesVector, transposeTimesVector, diagonal;
};

// The work of the three products on the problem's workspace, run on `threads`; false (with its ERR lines)
// when the workspace does not hold the fields of a forward solve.
bool jacobianWork(const SurveyProblem &problem, JacobianWork &work, const JacobianThreads &threads = {});
