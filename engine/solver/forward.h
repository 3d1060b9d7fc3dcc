// The single entry to a forward computation: set-up, one solve per electrode and, for a plain
// forward run with IP modelling on, the IP response of every quadrupole from the same fields.
#pragma once

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/elements.h"
#include "engine/solver/forwardsolve.h"
#include "engine/solver/jacobian.h"
#include "engine/solver/workerpool.h"
#include "engine/solver/workspace.h"

// What a forward computation takes from the settings; its defaults are the keys' built-in values, which
// the settings start from (forwardoptions.h).
struct ForwardOptions {
    ForwardSolveOptions solve;
    IndexVector boundaryConditions = defaultBoundaryConditions(); // boundary_conds
    bool modelIp = false;                                         // model_ip
    MeshBuilder buildMesh; // for a mesh without cells (RUNFORWARDMODEL: as GENERATEMESH does)
};

// Which electrodes a forward run solves: all of them, or as the setting skip_tx_electrodes_with_no_rx
// asks (the workspace's skipTxWithoutRx, forwardsolve.h).
enum class TxElectrodes { All, SkipWithoutRx };
// Whether a forward run is one of an inversion's, which leaves the IP response to the inversion even
// with IP modelling on.
enum class ForwardUse { Plain, InInversion };

// Prepares the system and solves it, leaving calcResistance (and calcIpResponse) in the workspace.
// The job is split into a set-up child (0.2) and a solve child (0.8); any failure cancels the tree.
// Without an explicit limit the worker threads follow the options' core count.
// An inversion's solves may reuse and keep fields (forwardsolve.h).
// Each pair is read with the weights of `conductivity` (locate.h), in an inversion as in a plain run. An
// inversion's lists hold both readings of every quadrupole, so that they stay while the weights follow
// each model; a solve of an inversion that keeps no fields (a trial of several) leaves the weights and
// reading gaps of the fields held, which the products read.
bool runForwardModel(JobContext &job, const ForwardOptions &options, TxElectrodes electrodes, ForwardUse use,
                     const SurveyProblem &problem, const DoubleVector &conductivity,
                     const DoubleVector &chargeability, WorkerLimit *limit = nullptr,
                     const FieldReuse &reuse = {});

// True when there is one chargeability per cell, each a finite number of 0 or above (a cell without
// chargeability holds -1; with anySign any finite number will do); otherwise ERR "Error: Bad Parameter"
// and a line naming the first bad cell (counted from 1) and the cause.
bool checkChargeabilities(const DoubleVector &chargeability, std::size_t cellCount, bool anySign = false);

// calcIpResponse[q] = sum over the pairs of q of sign x (field of the second electrode) . B (field of
// the first), B assembled from -(conductivity x chargeability): the first-order change of the
// transfer resistance when every cell's conductivity drops to conductivity (1 - chargeability), with
// its sign reversed: J m with t = conductivity (jacobian.h), on the worker pool. Needs the fields of a
// solve with skipTxWithoutRx off. Leaves B in systemMatrix. In an inversion (inInversion) a
// chargeability below 0 is a model value like any other, as long as it is a finite number; otherwise it
// marks a cell without chargeability and is refused.
bool computeIpResponse(JobContext &job, const SurveyProblem &problem, const DoubleVector &conductivity,
                       const DoubleVector &chargeability, const JacobianThreads &threads = {},
                       bool inInversion = false);
