// The forward solve: one global symmetric matrix from the element coefficients and the cell
// conductivities in its band form (band.h), scaled to a unit diagonal, and one conjugate-gradient
// solve (cg.h) preconditioned by symmetric successive over-relaxation (ssor.h) per electrode, with
// unit current at the electrode's node. The electrodes are solved in blocks, several per pass over
// the band (blockpcg.h, the same arithmetic with the vector steps folded into the band passes; a
// block of one runs cg.h itself), and the blocks run as one batch on the worker pool; a block writes its
// electrodes' LOG and FME lines, in electrode order, when its solve ends. The transfer resistance of
// every quadrupole is combined from the fields on the calling thread in electrode order, so the
// result does not depend on the number of threads or on the block width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/band.h"
#include "engine/solver/forwardoptions.h"
#include "engine/solver/problem.h"
#include "engine/solver/workerpool.h"
#include "engine/solver/workspace.h"

// True when there is one conductivity per cell, each a finite number above 0; otherwise ERR
// "Error: Bad Parameter" and a line naming the first bad cell (counted from 1).
bool checkConductivities(const DoubleVector &conductivity, std::size_t cellCount);

// Electrodes solved together in one pass over the band matrix. Each electrode's arithmetic, iteration
// count and potentials are the same for every width: the width only changes the speed.
constexpr std::int64_t kMaxForwardBlockWidth = 16;
constexpr std::size_t kSingleWorkerBlockWidth = 16, kManyWorkerBlockWidth = 12;

// The width for `electrodes` solves on `workers` threads: `requested` when above 0 (at most 16), else 16
// for one worker; for more, the electrodes per worker rounded up to 1, 2, 4, 8 or 12 (at most 12: wider
// blocks on every core no longer fit their working planes in the shared cache). The solve asks for the
// options' width, else for QUARVO_FORWARD_BLOCK from the environment when above 0 (for measurements).
std::size_t forwardBlockWidth(std::int64_t requested, std::size_t electrodes, std::uint64_t workers);

// How an inversion's solve reuses and keeps fields between its forward models. The default is a plain
// solve: every electrode from 0, its field into potentials.
struct FieldReuse {
    // Each electrode's row here (the potentials of an earlier model) is tried as its start beside the
    // plain one, and the start with the smaller residual is taken: after a large step of the model the
    // earlier field can be further off. The stopping rule is the same. It may be the workspace's
    // potentials themselves; ignored when its shape is not electrodes x nodes.
    const DoubleMatrix *start = nullptr;
    // With skipTxWithoutRx, the fields of the electrodes solved go to their rows here (shaped by the
    // solve; the other rows keep what they held), so that the model's fields can be completed later.
    // Left empty when there is no memory for it: the solve itself goes on.
    DoubleMatrix *keep = nullptr;
    // Solves only the electrodes without pairs, into potentials, and leaves calcResistance as it is:
    // completes the fields of a model whose paired electrodes were solved (and kept) before.
    bool onlyUnpaired = false;
    // With start: each electrode's row here is added to its start's row, and the sum is the start tried
    // (a reading field: this model's field of the electrode plus the earlier model's reading field less
    // its field). It may be the rows written.
    const DoubleMatrix *correction = nullptr;
};

// Solves every electrode and fills calcResistance (and, unless skipTxWithoutRx is set, the rows of
// potentials). Needs prepareForwardSystem for this mesh and data set.
//
// Each field starts from the electrode's closed-form half-space field and is solved with the right-hand
// side b = K1 P (P that field for unit conductivity, K1 the matrix of unit conductivity): a uniform planar
// ground then gives P / conductivity exactly and the cells resolve only the secondary field, not the point
// source. On terrain each electrode takes the plane of the ground at its column, and b also loses the
// flux of P through the real surface (terrain.h); b depends on the geometry alone. Each pair of a
// quadrupole is read through the field of one of its electrodes, a, at the other's node m, e_m' K^-1 b_a
// (locate.h: all four pairs through the fields of one dipole, or through both dipoles with weights that
// follow the grounds around them smoothly), and a quadrupole adds its four slots in one order, so that its
// value does not depend on the order of the electrodes. Its derivative with respect to the
// cells is -(K^-1 e_m)' dK u_a: the Jacobian products read each pair through the point-source field of its
// second electrode (the reading field), which solveReadingFields provides.
bool solveAllElectrodes(JobContext &job, const SurveyProblem &problem, const DoubleVector &conductivity,
                        const ForwardSolveOptions &options, WorkerLimit *limit = nullptr,
                        const FieldReuse &reuse = {});

// Records that the workspace's potentials are now the fields of `conductivity` solved with `options`, as
// a solve into them does: the reading fields of an earlier model are stale. False when there is no
// memory for the copy of the conductivities.
bool noteFieldsOfModel(const SurveyProblem &problem, const DoubleVector &conductivity,
                       const ForwardSolveOptions &options);

// Reads every pair of the workspace's lists from its potentials, as a solve into them does, and keeps the
// reading gaps of the quadrupoles whose weights follow the model; the transfer resistances stay. For fields
// put together from kept rows (an inversion's accepted trial): needs the field of every paired electrode.
bool readGapsOfFields(const SurveyProblem &problem);

// Before the potentials become the fields of another model: turns the reading fields of their model, when
// solved, into each one less its electrode's field there (readingCorrections). The two differ by what
// the point source adds near the electrode, which a step of the model changes little, so that the next
// model's reading fields start from its fields plus these differences.
void holdReadingCorrections(const SurveyProblem &problem);

// Solves the point-source field of every electrode into readingFields, for the conductivities and solve
// options of the last solveAllElectrodes that kept its fields (skipTxWithoutRx off), unless that
// solve's fields are their own reading fields or these are solved already. Writes no line on success; the
// errors of a forward solve on failure.
bool solveReadingFields(const SurveyProblem &problem, WorkerLimit *limit = nullptr);
