/*
 * Turns the engine's settings into the options of an inversion and runs it on the global survey
 * for the RUNINVERSION command. Registration stores a handler; when the command is executed, the
 * handler translates the settings of that moment, so changes made between two runs take effect.
 * The success or failure of the inversion passes back unchanged as the command's result.
 */
#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/core/successlines.h"
#include "engine/inversion/commands/commands.h"
#include "engine/inversion/commands/iterationfiles.h"
#include "engine/inversion/prepare.h"
#include "engine/solver/commands/commands.h"

namespace {

// Only the first entry counts: {300, 50} gives 300, and an empty list gives the fallback instead
// of an out-of-range read.
double firstOr(const DoubleVector &values, double fallback) {
    return values.isEmpty() ? fallback : values[0];
}

} // namespace

InversionOptions inversionOptions(const EngineSettings &settings) {
    InversionOptions options;
    options.forward = forwardOptions(settings);
    // In the order of InversionPhaseOptions: first roughness factor, its multiplier, the optimal factor,
    // outer iterations, inner iterations, inner tolerance, reweighting passes.
    options.resistivity = {settings.initialRoughRho,       settings.roughMultiplierRho,
                           settings.optimalRoughFactorRho, settings.maxNumIterationsRho,
                           settings.maxInternalPcgRho,     settings.invPcgToleranceRho,
                           settings.reweightIterationsRho};
    // Filled by position as above, so two swapped values of the same type would go unnoticed by
    // the compiler.
    options.ip = {settings.initialRoughIp,      settings.roughMultiplierIp, settings.optimalRoughFactorIp,
                  settings.maxNumIterationsIp,  settings.maxInternalPcgIp,  settings.invPcgToleranceIp,
                  settings.reweightIterationsIp};
    // The settings are captured by value: the callback outlives this call, and a reference could
    // dangle or pick up later changes in the middle of a run.
    options.roughnessTrials = [settings](std::uint64_t iteration) {
        return roughnessTrials(settings, iteration);
    };
    options.constrainToStarting = settings.constrainToStarting;
    options.constrainToReference = settings.constrainToRef;
    options.robust = settings.useRobustInv;
    options.noise.resNoisePercent = settings.resNoisePercent;
    options.noise.resNoiseConstant = settings.resNoiseConstant;
    options.noise.ipNoisePercent = settings.ipNoisePercent;
    options.noise.ipNoiseConstant = settings.ipNoiseConstant;
    options.noise.dataIpScale = settings.dataIpScale;
    options.roughWeightX = settings.xRoughWeight;
    options.roughWeightY = settings.yRoughWeight;
    options.roughWeightZ = settings.zRoughWeight;
    options.backgroundResistivity = firstOr(settings.backgroundRes, 100);
    options.backgroundChargeability = firstOr(settings.backgroundIp, 0.01);
    // Set whatever the settings say; whether files get written is not decided here.
    options.saveIteration = &saveIterationFiles;
    return options;
}

bool runInversionCommand(JobContext &job) {
    return runInversion(job, inversionOptions(engineSettings()), globalSurveyProblem(), globalInversion());
}

// RUNINVERSION works on the mesh in memory; when there is none, it is built from the current settings as
// GENERATEMESH does.
void installInversionCommand() {
    // The handler ignores its words, because all input comes from the settings and the global
    // survey.
    registerCommand({"RUNINVERSION", 1, 1,
                     [](JobContext &job, const WStringList &) { return runInversionCommand(job); },
                     WString(msg::kInversionCorrectlyRun)});
}
