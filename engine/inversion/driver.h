// One phase of the inversion, resistivity or IP: a smoothness-constrained Gauss-Newton iteration in a
// transformed model space (log conductivity, or chargeability as it is). Each iteration forms the
// data-misfit gradient and the diagonal of the normal matrix from the Jacobian products without storing
// the Jacobian, tries one or more roughness factors, solves the regularised normal equations of each
// trial by the inner conjugate gradients, runs a forward model of the trial model and keeps the trial
// the roughness rule chooses; it writes the iteration's files, stops when the weighted misfit falls
// below the number of data, and otherwise reweights the data robustly before the next iteration.
//
// A datum whose weight is 0 (an absent measured value) is not data: it adds nothing to the misfit and
// does not count in the number of data of the stopping test. Every sum runs in a fixed order, so the
// models do not depend on the number of worker threads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/core/vector.h"
#include "engine/inversion/dataweights.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/forward.h"
#include "engine/solver/problem.h"
#include "engine/solver/workspace.h"

// What differs between the two phases (the settings' defaults; the names are those of the resistivity
// phase's keys, the IP phase has the same keys ending in _ip).
struct InversionPhaseOptions {
    double initialRoughness = 10;        // initial_rough_rho
    double roughnessMultiplier = 10;     // rough_multiplier_rho
    double optimalRoughnessFactor = 0.9; // optimal_rough_factor_rho
    std::int64_t maxIterations = 15;     // max_num_iterations_rho
    std::int64_t innerIterations = 15;   // max_internal_pcg_rho
    double innerTolerance = 0.001;       // inv_pcg_tolerance_rho
    std::int64_t reweightPasses = 3;     // reweight_iterations_rho
};

// Writes the files of an accepted iteration (counted from 0) of a phase: the models, the phase's data
// set and the job of the iteration's forward steps. False when a file could not be written (the writer
// has reported it).
using IterationWriter =
    std::function<bool(std::uint64_t iteration, bool resistivityPhase, const DoubleVector &conductivity,
                       const DoubleVector &chargeability, const Dataset &phaseData, JobContext &job)>;

// Where the wall time of one outer iteration went, in seconds (for measurements).
struct InversionIterationTimes {
    double forward = 0;              // forward steps: the trials' and the accepted model's
    double gradient = 0;             // J^T u of the data gradient
    double timesVector = 0;          // J v of the inner solves
    double transposeTimesVector = 0; // J^T u of the inner solves
    double diagonal = 0;             // the diagonal of J^T W^2 J
    double innerSolve = 0;           // the inner solves, their products included
    double total = 0;                // the whole iteration
};

// Everything the inversion takes from the settings (the defaults are theirs).
struct InversionOptions {
    ForwardOptions forward; // the forward solve, the boundary codes, model_ip and the mesh builder
    InversionPhaseOptions resistivity;
    InversionPhaseOptions ip;
    // Roughness trials at an iteration (counted from 0); an answer below 1 counts as 1. Empty: 1.
    std::function<std::int64_t(std::uint64_t iteration)> roughnessTrials;
    bool constrainToStarting = true;       // constrain_to_starting
    bool constrainToReference = false;     // constrain_to_ref
    bool robust = true;                    // use_robust_inv
    DataNoiseOptions noise;                // the noise model and data_ip_scale
    double roughWeightX = 1;               // x_rough_weight
    double roughWeightY = 1;               // y_rough_weight
    double roughWeightZ = 0.1;             // z_rough_weight
    double backgroundResistivity = 100;    // first background_res
    double backgroundChargeability = 0.01; // first background_ip
    IterationWriter saveIteration;         // none when empty
    // When given, one entry per outer iteration is appended, the resistivity phase's first.
    std::vector<InversionIterationTimes> *iterationTimes = nullptr;
};

// How a phase shows and writes its data when the inversion holds them in an order of its own
// (inversionorder.h). The defaults: as the data set holds them, written by the options' saveIteration.
struct PhaseOutput {
    // The order of the data on the IDP line: entry i is the place in the inversion's data set of the
    // i-th datum shown.
    const IndexVector *shownOrder = nullptr;
    // Used in place of the options' saveIteration when not empty.
    IterationWriter saveIteration;
};

// Runs one phase on the inversion's data set (its weights already in the workspace) and the given
// models: the phase's own model (conductivity, or chargeability in the IP phase) is improved in place;
// the conductivity is the factor of every Jacobian product in both phases. The IP phase works on the
// fields the resistivity phase's last forward solve left in the workspace.
//
// How a phase ended.
enum class PhaseEnd {
    Completed,         // by its stopping test or its iteration limit
    KeptLastGoodModel, // a later step failed: the model is that of the last good iteration
    Failed,            // nothing of the phase is a result
};

// Completed when the phase ended by its stopping test or its iteration limit. KeptLastGoodModel when a
// forward step after the first, or a Jacobian product, failed (it has reported; a solve without an
// answer, or no memory for it) while the job ran on: the phase's model and
// computed data are those of its last good iteration (the last whose misfit was logged, or the start),
// ERR "Error: The inversion stops with the model of iteration N" (or "of the start") says so, and the
// job is not cancelled. Failed, with the job cancelled, when there is no datum to fit (ERR "Error: No
// data, can not run the inversion"), when the misfit or the model stops being a finite number (ERR
// "Error: Bad Parameter" and a line naming the fault), when another step failed (it has reported) or
// when the job was cancelled.
PhaseEnd invertModel(JobContext &job, const InversionOptions &options, bool resistivityPhase,
                     const SurveyProblem &problem, InversionState &inversion, DoubleVector &conductivity,
                     DoubleVector &chargeability, const PhaseOutput &output = {});

// The resistivity phase's forward step: the forward model of the conductivities, without IP response;
// unpaired electrodes are skipped in a trial of an iteration with several trials. `reuse` says which
// fields the solves start from and where a trial's fields are kept.
bool forwardForInversionRes(JobContext &job, const InversionOptions &options, bool trial, bool singleTrial,
                            const SurveyProblem &problem, const DoubleVector &conductivity,
                            const DoubleVector &chargeability, const FieldReuse &reuse = {});

// The IP phase's forward step: the IP response of the chargeabilities from the fields in the workspace.
bool forwardForInversionIp(JobContext &job, const InversionOptions &options, bool trial, bool singleTrial,
                           const SurveyProblem &problem, const DoubleVector &conductivity,
                           const DoubleVector &chargeability);
