/*
 * Runs the forward model on the engine's global survey, copying the global settings into the
 * solver's options at each call, so a setting changed between two runs counts in the next one.
 */
#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/core/successlines.h"
#include "engine/mesh/commands/generate.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/forward.h"

ForwardOptions forwardOptions(const EngineSettings &settings) {
    ForwardOptions options;
    options.solve.ssorOmega = settings.forwSsorOmega;
    options.solve.tolerance = settings.forwTolerance;
    options.solve.maxIterations = settings.forwMaxIterations;
    options.solve.coreCount = settings.pcNumCore;
    options.boundaryConditions = settings.boundaryConds;
    options.modelIp = settings.modelIp;
    // The generator is handed over as a function pointer, which lets the solver build a mesh by
    // itself.
    options.buildMesh = &generateMesh;
    return options;
}

bool runForwardCommand(JobContext &job) {
    const SurveyProblem survey = globalSurveyProblem();
    const EngineSettings &settings = engineSettings();
    return runForwardModel(job, forwardOptions(settings),
                           settings.skipTxElectrodesWithNoRx ? TxElectrodes::SkipWithoutRx
                                                             : TxElectrodes::All,
                           ForwardUse::Plain, survey, survey.mesh.conductivity, survey.mesh.chargeability);
}

// RUNFORWARDMODEL works on the mesh in memory; when there is none, the set-up builds it from the
// current settings as GENERATEMESH does.
void installForwardCommand() {
    // The two counts include the command's own word, so 1 and 1 mean no parameters; an extra word
    // draws a warning and the command still runs.
    registerCommand({"RUNFORWARDMODEL", 1, 1,
                     [](JobContext &job, const WStringList &) { return runForwardCommand(job); },
                     WString(msg::kForwardModelCorrectlyRun)});
}
