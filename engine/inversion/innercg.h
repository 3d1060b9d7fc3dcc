// The inner solve of an inversion step: the regularised normal equations
//
//     (J^T W^2 J + lambda R^T W_R R) x = b
//
// by conjugate gradients with the Jacobi preconditioner M (from buildNormalPreconditioner), started
// from x = 0. J is applied only through its two products, W is the diagonal of the data weights and
// R^T W_R R the weighted roughness of roughness.h. Each iteration costs one J p, one J^T q and one
// roughness product; the normal matrix is never formed.
//
// Lines: LOG "Started PCG with initial residual= " rho0, LOG " Inner   Rel Residual      Abs Roughness",
// then per iteration a LOG row and a coded IPT row with the iteration number (from 1), the residual
// measure rel = sqrt((r . r) / rho0) and the norm of x. rho0 = |b|, at least 1e-20. The iteration
// stops when tolerance > rel (strictly) or after the iteration limit.
//
// A step that cannot go on (b = 0, or p . A p = 0) ends the solve there with the x it has reached (x = 0
// for b = 0), its row logged, and success. Every sum runs in index order, on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/jacobian.h"
#include "engine/solver/workspace.h"

// The Jacobian's two products as the inner solve uses them; each writes its own ERR lines when it
// answers false.
struct JacobianProducts {
    // out = J v: one entry per datum for a cell vector v.
    std::function<bool(const DoubleVector &v, DoubleVector &out)> timesVector;
    // out = J^T u: one entry per cell for a data vector u.
    std::function<bool(const DoubleVector &u, DoubleVector &out)> transposeTimesVector;
};

// Solves the system for x (sized to b and zeroed first); b is overwritten with the running residual and
// holds the last one on return. preconditioner has one entry per cell, weights one per datum.
// The job's steps count the iterations of the limit; its cancel flag is read before every iteration.
// True: the tolerance was reached, the limit used up or the step could not go on. False: ERR
// "Error: Memory", a product failed, or the job was cancelled; the job is then cancelled and x holds
// the last iterate.
bool solveNormalEquationsPcg(JobContext &job, const JacobianProducts &products, const Mesh &mesh,
                             const InversionState &roughness, std::uint64_t iterationLimit, double tolerance,
                             double lambda, DoubleVector &b, const DoubleVector &preconditioner,
                             const DoubleVector &weights, DoubleVector &x);

// The inversion's form: J from the fields of the last forward solve in the workspace (jacobianTimesVector
// and jacobianTransposeTimesVector with the per-cell factor t, the model's conductivities), on the
// worker threads that `threads` allows. The workspace's systemMatrix is left as J p leaves it.
bool solveNormalEquationsPcg(JobContext &job, const SurveyProblem &problem, const InversionState &roughness,
                             const DoubleVector &factor, std::uint64_t iterationLimit, double tolerance,
                             double lambda, DoubleVector &b, const DoubleVector &preconditioner,
                             const DoubleVector &weights, DoubleVector &x,
                             const JacobianThreads &threads = {});
