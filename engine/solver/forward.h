// The single entry to a forward computation: set-up, one solve per electrode and, for a plain
// forward run with IP modelling on, the IP response of every quadrupole from the same fields.
#pragma once

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/workerpool.h"

// Prepares the system and solves it, leaving calcResistance (and calcIpResponse) in the workspace.
// The job is split into a set-up child (0.2) and a solve child (0.8); any failure cancels the tree.
// Without an explicit limit the worker threads follow pc_num_core.
bool runForwardModel(JobContext &job, bool skipTxWithoutRx, bool inInversion, Topography &topography,
                     ElectrodeSet &electrodes, Dataset &dataset, Mesh &mesh, SolverWorkspace &workspace,
                     const DoubleVector &conductivity, const DoubleVector &chargeability,
                     WorkerLimit *limit = nullptr);

// True when there is one chargeability per cell, each a finite number of 0 or above (a cell without
// chargeability holds -1); otherwise ERR "Error: Bad Parameter" and a line naming the first bad cell
// (counted from 1) and the cause.
bool checkChargeabilities(const DoubleVector &chargeability, std::size_t cellCount);

// calcIpResponse[q] = sum over the pairs of q of sign x (field of the second electrode) . B (field of
// the first), B assembled from -(conductivity x chargeability): the first-order change of the
// transfer resistance when every cell's conductivity drops to conductivity (1 - chargeability), with
// its sign reversed. Needs the fields of a solve with skipTxWithoutRx off. Leaves B in systemMatrix.
bool computeIpResponse(JobContext &job, const ElectrodeSet &electrodes, const Dataset &dataset,
                       const Mesh &mesh, const DoubleVector &conductivity, const DoubleVector &chargeability,
                       SolverWorkspace &workspace);

// RUNFORWARDMODEL on the global survey objects.
bool runForwardCommand(JobContext &job);
