#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/mesh/commands/generate.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/forward.h"

ForwardOptions forwardOptions(const EngineSettings &settings) {
    ForwardOptions options;
    options.solve.ssorOmega = settings.forw_ssor_omega;
    options.solve.tolerance = settings.forw_tolerance;
    options.solve.maxIterations = settings.forw_max_iterations;
    options.solve.coreCount = settings.pc_num_core;
    options.boundaryConditions = settings.boundary_conds;
    options.modelIp = settings.model_ip;
    options.buildMesh = &generateMesh;
    return options;
}

bool runForwardCommand(JobContext &job) {
    Mesh &mesh = globalMesh();
    const EngineSettings &settings = engineSettings();
    return runForwardModel(job, forwardOptions(settings), settings.skip_tx_electrodes_with_no_rx, false,
                           globalTopography(), globalElectrodes(), globalDataset(), mesh, globalWorkspace(),
                           mesh.conductivity, mesh.chargeability);
}

// RUNFORWARDMODEL works on the mesh in memory; when there is none, the set-up builds it from the
// current settings as GENERATEMESH does.
void installForwardCommand() {
    registerCommand({"RUNFORWARDMODEL", 1, 1,
                     [](JobContext &job, const WStringList &) { return runForwardCommand(job); },
                     "Forward Model Correctly Run"});
}
