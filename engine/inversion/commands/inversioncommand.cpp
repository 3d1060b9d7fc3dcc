#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/inversion/commands/commands.h"
#include "engine/inversion/commands/iterationfiles.h"
#include "engine/inversion/prepare.h"
#include "engine/solver/commands/commands.h"

namespace {

double firstOr(const DoubleVector &values, double fallback) {
    return values.isEmpty() ? fallback : values[0];
}

} // namespace

InversionOptions inversionOptions(const EngineSettings &settings) {
    InversionOptions options;
    options.forward = forwardOptions(settings);
    // In the order of InversionPhaseOptions: first roughness factor, its multiplier, the optimal factor,
    // outer iterations, inner iterations, inner tolerance, reweighting passes.
    options.resistivity = {settings.initial_rough_rho,        settings.rough_multiplier_rho,
                           settings.optimal_rough_factor_rho, settings.max_num_iterations_rho,
                           settings.max_internal_pcg_rho,     settings.inv_pcg_tolerance_rho,
                           settings.reweight_iterations_rho};
    options.ip = {settings.initial_rough_ip,        settings.rough_multiplier_ip,
                  settings.optimal_rough_factor_ip, settings.max_num_iterations_ip,
                  settings.max_internal_pcg_ip,     settings.inv_pcg_tolerance_ip,
                  settings.reweight_iterations_ip};
    options.roughnessTrials = [settings](std::uint64_t iteration) {
        return roughnessTrials(settings, iteration);
    };
    options.constrainToStarting = settings.constrain_to_starting;
    options.constrainToReference = settings.constrain_to_ref;
    options.robust = settings.use_robust_inv;
    options.noise.resNoisePercent = settings.res_noise_percent;
    options.noise.resNoiseConstant = settings.res_noise_constant;
    options.noise.ipNoisePercent = settings.ip_noise_percent;
    options.noise.ipNoiseConstant = settings.ip_noise_constant;
    options.noise.dataIpScale = settings.data_ip_scale;
    options.roughWeightX = settings.x_rough_weight;
    options.roughWeightY = settings.y_rough_weight;
    options.roughWeightZ = settings.z_rough_weight;
    options.backgroundResistivity = firstOr(settings.background_res, 100);
    options.backgroundChargeability = firstOr(settings.background_ip, 0.01);
    options.saveIteration = &saveIterationFiles;
    return options;
}

bool runInversionCommand(JobContext &job) {
    return runInversion(job, inversionOptions(engineSettings()), globalTopography(), globalElectrodes(),
                        globalDataset(), globalMesh(), globalWorkspace(), globalInversion());
}

// RUNINVERSION works on the mesh in memory; when there is none, it is built from the current settings as
// GENERATEMESH does.
void installInversionCommand() {
    registerCommand({"RUNINVERSION", 1, 1,
                     [](JobContext &job, const WStringList &) { return runInversionCommand(job); },
                     "Inversion Correctly Run"});
}
