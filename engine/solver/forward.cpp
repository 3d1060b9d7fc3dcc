#include "engine/solver/forward.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engine/core/messages.h"
#include "engine/solver/elements.h"
#include "engine/solver/forwardsolve.h"
#include "engine/solver/jacobian.h"

namespace {

// The pair weights and reading gaps of the fields held, kept across a solve that keeps no fields.
struct HeldReadings {
    DoubleVector weight, slope, gap;
    bool save(const SolverWorkspace &workspace) {
        return weight.assign(workspace.electrodeLocation.pairWeight) &&
               slope.assign(workspace.electrodeLocation.weightSlope) && gap.assign(workspace.readingGap);
    }
    // Only onto the same lists (an inversion's stay from solve to solve).
    void restore(SolverWorkspace &workspace) {
        if (weight.count() != workspace.electrodeLocation.pairWeight.count())
            return;
        workspace.electrodeLocation.pairWeight = std::move(weight);
        workspace.electrodeLocation.weightSlope = std::move(slope);
        workspace.readingGap = std::move(gap);
    }
};

} // namespace

bool runForwardModel(JobContext &job, const ForwardOptions &options, TxElectrodes electrodes, ForwardUse use,
                     const SurveyProblem &problem, const DoubleVector &conductivity,
                     const DoubleVector &chargeability, WorkerLimit *limit, const FieldReuse &reuse) {
    const bool skipTxWithoutRx = electrodes == TxElectrodes::SkipWithoutRx;
    const bool inInversion = use == ForwardUse::InInversion;
    const Mesh &mesh = problem.mesh;
    SolverWorkspace &workspace = problem.workspace;
    JobContext setup(job, 0.2);
    JobContext solve(job, 0.8);
    if (job.isCancelled())
        return false;
    workspace.skipTxWithoutRx = skipTxWithoutRx;
    const bool keepsNoFields = inInversion && skipTxWithoutRx && !reuse.onlyUnpaired;
    HeldReadings held;
    if (keepsNoFields && !held.save(workspace))
        return failJob(solve, msg::kMemory);
    if (!prepareForwardSystem(setup, problem, options.boundaryConditions, options.buildMesh, &conductivity,
                              inInversion ? PairReadings::Both : PairReadings::Weighted)) {
        return failJob(solve);
    }
    // An inversion's fields are solved as a plain run's, so that it reads every model as RUNFORWARDMODEL
    // does.
    const ForwardSolveOptions &solveOptions = options.solve;
    bool ok;
    if (options.modelIp && !inInversion) {
        // Refused before the fields are solved for: a cell without chargeability would give a
        // response that looks like a result.
        if (!checkChargeabilities(chargeability, mesh.cx * mesh.cy * mesh.cz)) {
            return failJob(solve);
        }
        workspace.skipTxWithoutRx = false; // the IP response needs every field
        ok = solveAllElectrodes(solve, problem, conductivity, solveOptions, limit) &&
             computeIpResponse(
                 solve, problem, conductivity, chargeability,
                 {static_cast<std::uint64_t>(std::max<std::int64_t>(options.solve.coreCount, 1)), limit});
    } else {
        ok = solveAllElectrodes(solve, problem, conductivity, solveOptions, limit, reuse);
    }
    if (keepsNoFields)
        held.restore(workspace); // whether the trial found its values or not
    if (!ok) {
        return failJob(solve);
    }
    solve.markComplete();
    return !solve.isCancelled();
}

bool checkChargeabilities(const DoubleVector &chargeability, std::size_t cellCount, bool anySign) {
    if (chargeability.count() != cellCount) {
        logError(msg::kBadParameter);
        logError(WString("The model has ") + formatUnsigned(chargeability.count()) +
                 WString(" chargeabilities for ") + formatUnsigned(cellCount) + WString(" cells"));
        return false;
    }
    for (std::size_t c = 0; c < cellCount; ++c) {
        if (!std::isfinite(chargeability[c])) {
            logError(msg::kBadParameter);
            logError(WString("Chargeability of cell ") + formatUnsigned(c + 1) +
                     WString(" is not a finite number"));
            return false;
        }
        if (chargeability[c] < 0 && !anySign) {
            logError(msg::kBadParameter);
            logError(WString("Chargeability of cell ") + formatUnsigned(c + 1) +
                     WString(" is absent (below 0): IP modelling needs a chargeability model"));
            return false;
        }
    }
    return true;
}

bool computeIpResponse(JobContext &job, const SurveyProblem &problem, const DoubleVector &conductivity,
                       const DoubleVector &chargeability, const JacobianThreads &threads, bool inInversion) {
    const ElectrodeSet &electrodes = problem.electrodes;
    const Dataset &dataset = problem.dataset;
    const Mesh &mesh = problem.mesh;
    SolverWorkspace &workspace = problem.workspace;
    if (!isSolverMesh(mesh)) {
        logError(msg::kSoftwareBug);
        return failJob(job, "Forward model, mesh layout");
    }
    const std::size_t cells = mesh.cx * mesh.cy * mesh.cz, nodes = mesh.nx * mesh.ny * mesh.nz;
    if (!checkConductivities(conductivity, cells)) {
        return failJob(job);
    }
    if (!checkChargeabilities(chargeability, cells, inInversion)) {
        return failJob(job);
    }
    PairFields f = pairFields(workspace);
    if (workspace.potentials.rows() != electrodes.count || workspace.potentials.columns() != nodes ||
        f.pairStart.count() != electrodes.count || !pairCountFits(f.pairCount, dataset.count)) {
        logError(msg::kSoftwareBug);
        return failJob(job, "IP response, potentials missing");
    }
    // The first-order change is the product of the Jacobian (t = conductivity) with the chargeability:
    // one band assembled from -(conductivity x chargeability), applied to every field on the worker pool.
    DoubleVector response;
    if (!jacobianTimesVector(problem, conductivity, chargeability, response, threads)) {
        return failJob(job);
    }
    if (job.isCancelled())
        return false;
    workspace.calcIpResponse = std::move(response);
    return true;
}
