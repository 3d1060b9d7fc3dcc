#include "engine/solver/forward.h"

#include <cmath>
#include <new>
#include <vector>

#include "engine/core/messages.h"
#include "engine/solver/elements.h"
#include "engine/solver/forwardsolve.h"

bool runForwardModel(JobContext &job, const ForwardOptions &options, bool skipTxWithoutRx, bool inInversion,
                     Topography &topography, ElectrodeSet &electrodes, Dataset &dataset, Mesh &mesh,
                     SolverWorkspace &workspace, const DoubleVector &conductivity,
                     const DoubleVector &chargeability, WorkerLimit *limit) {
    JobContext setup(job, 0.2);
    JobContext solve(job, 0.8);
    if (job.isCancelled())
        return false;
    workspace.skipTxWithoutRx = skipTxWithoutRx;
    if (!prepareForwardSystem(setup, topography, electrodes, dataset, mesh, workspace,
                              options.boundaryConditions, options.buildMesh)) {
        return failJob(solve);
    }
    bool ok;
    if (options.modelIp && !inInversion) {
        // Refused before the fields are solved for: a cell without chargeability would give a
        // response that looks like a result.
        if (!checkChargeabilities(chargeability, mesh.cx * mesh.cy * mesh.cz)) {
            return failJob(solve);
        }
        workspace.skipTxWithoutRx = false; // the IP response needs every field
        ok = solveAllElectrodes(solve, electrodes, dataset, mesh, workspace, conductivity, options.solve,
                                limit) &&
             computeIpResponse(solve, electrodes, dataset, mesh, conductivity, chargeability, workspace);
    } else {
        ok = solveAllElectrodes(solve, electrodes, dataset, mesh, workspace, conductivity, options.solve,
                                limit);
    }
    if (!ok) {
        return failJob(solve);
    }
    solve.markComplete();
    return !solve.isCancelled();
}

bool checkChargeabilities(const DoubleVector &chargeability, std::size_t cellCount) {
    if (chargeability.count() != cellCount) {
        logError(msg::badParameter);
        logError(WString("The model has ") + formatUnsigned(chargeability.count()) +
                 WString(" chargeabilities for ") + formatUnsigned(cellCount) + WString(" cells"));
        return false;
    }
    for (std::size_t c = 0; c < cellCount; ++c) {
        if (!std::isfinite(chargeability[c])) {
            logError(msg::badParameter);
            logError(WString("Chargeability of cell ") + formatUnsigned(c + 1) +
                     WString(" is not a finite number"));
            return false;
        }
        if (chargeability[c] < 0) {
            logError(msg::badParameter);
            logError(WString("Chargeability of cell ") + formatUnsigned(c + 1) +
                     WString(" is absent (below 0): IP modelling needs a chargeability model"));
            return false;
        }
    }
    return true;
}

bool computeIpResponse(JobContext &job, const ElectrodeSet &electrodes, const Dataset &dataset,
                       const Mesh &mesh, const DoubleVector &conductivity, const DoubleVector &chargeability,
                       SolverWorkspace &workspace) {
    if (!isSolverMesh(mesh)) {
        logError(msg::softwareBug);
        return failJob(job, "Forward model, mesh layout");
    }
    const std::size_t cells = mesh.cx * mesh.cy * mesh.cz, nodes = mesh.nx * mesh.ny * mesh.nz;
    if (!checkConductivities(conductivity, cells)) {
        return failJob(job);
    }
    if (!checkChargeabilities(chargeability, cells)) {
        return failJob(job);
    }
    PairFields f = pairFields(workspace);
    if (workspace.potentials.rows() != electrodes.count || workspace.potentials.columns() != nodes ||
        f.pairStart.count() != electrodes.count || f.pairCount != 4 * dataset.count) {
        logError(msg::softwareBug);
        return failJob(job, "IP response, potentials missing");
    }
    DoubleVector weights;
    if (!weights.allocate(cells)) {
        return failJob(job, msg::memory);
    }
    for (std::size_t c = 0; c < cells; ++c)
        weights[c] = -(conductivity[c] * chargeability[c]);
    if (!assembleBandMatrix(mesh, workspace.elementMatrices, weights, workspace.systemMatrix)) {
        return failJob(job);
    }
    std::vector<double> y;
    try {
        y.assign(nodes, 0.0);
    } catch (const std::bad_alloc &) {
        return failJob(job, msg::memory);
    }
    if (!workspace.calcIpResponse.allocate(dataset.count)) {
        return failJob(job, msg::memory);
    }
    workspace.calcIpResponse.fill(0.0);

    auto dot = [&](const double *a) {
        double s = 0;
        for (std::size_t k = 1; k + 1 < mesh.nz; ++k)
            for (std::size_t j = 1; j + 1 < mesh.ny; ++j) {
                std::size_t base = mesh.nodeColumn(0, j, k);
                for (std::size_t i = 1; i + 1 < mesh.nx; ++i)
                    s += a[base + i] * y[base + i];
            }
        return s;
    };
    for (std::size_t a = 0; a < electrodes.count; ++a) {
        const auto length = static_cast<std::size_t>(f.pairLength[a]);
        if (length == 0)
            continue;
        if (job.isCancelled())
            return false;
        multiplyBand(mesh, workspace.systemMatrix, workspace.potentials.rowData(a), y.data());
        const auto start = static_cast<std::size_t>(f.pairStart[a]);
        std::int64_t previous = -1;
        double s = 0;
        for (std::size_t p = start; p < start + length; ++p) {
            if (f.pairSecond[p] != previous) {
                previous = f.pairSecond[p];
                s = dot(workspace.potentials.rowData(static_cast<std::size_t>(previous)));
            }
            workspace.calcIpResponse[static_cast<std::size_t>(f.pairDatum[p])] +=
                static_cast<double>(f.pairSign[p]) * s;
        }
    }
    return true;
}
