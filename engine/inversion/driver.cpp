#include "engine/inversion/driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "engine/core/messages.h"
#include "engine/core/numeric.h"
#include "engine/inversion/innercg.h"
#include "engine/inversion/lognumbers.h"
#include "engine/inversion/roughness.h"
#include "engine/inversion/transforms.h"
#include "engine/solver/jacobian.h"

namespace {

const char *const kNoData = "Error: No data, can not run the inversion";

WString plainReal(double value) {
    return formatDouble(value, WString(), WString("f"));
}

WString plain(std::uint64_t value) {
    return formatInteger(value, WString(), WString("I64u"));
}

// Adds the wall time of its scope to a sum.
class Stopwatch {
public:
    explicit Stopwatch(double &sum) : sum_(sum), start_(std::chrono::steady_clock::now()) {}
    ~Stopwatch() { sum_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    Stopwatch(const Stopwatch &) = delete;
    Stopwatch &operator=(const Stopwatch &) = delete;

private:
    double &sum_;
    std::chrono::steady_clock::time_point start_;
};

// The items of one phase, chosen once.
struct Phase {
    bool resistivity;
    const InversionPhaseOptions &options;
    const DoubleVector &observed;
    DoubleVector &computed;
    DoubleVector &weights;
    DoubleVector &model;
};

// The whole of one phase's run: the objects it works on, its jobs and its working vectors.
// The model a forward step solves: the current one, or a trial step that is one of several or the only one.
enum class StepModel { Current, Trial, SingleTrial };

class PhaseRun {
public:
    PhaseRun(JobContext &job, const InversionOptions &options, const PhaseOutput &output, bool resistivity,
             const SurveyProblem &problem, InversionState &inversion, DoubleVector &conductivity,
             DoubleVector &chargeability)
        : job_(job), solverJob_(job, 0.1), initialJob_(job, 0.1), iterationJob_(job, 0.7), options_(options),
          output_(output), problem_(problem), dataset_(problem.dataset), mesh_(problem.mesh),
          workspace_(problem.workspace), inversion_(inversion), conductivity_(conductivity),
          chargeability_(chargeability), phase_{resistivity,
                                                resistivity ? options.resistivity : options.ip,
                                                resistivity ? dataset_.resistance : dataset_.chargeability,
                                                resistivity ? workspace_.calcResistance
                                                            : workspace_.calcIpResponse,
                                                resistivity ? workspace_.calcResistanceInvStd
                                                            : workspace_.calcIpInvStd,
                                                resistivity ? conductivity : chargeability} {
        threads_.coreCount =
            static_cast<std::uint64_t>(std::max<std::int64_t>(options.forward.solve.coreCount, 1));
    }

    bool run();
    // After run() answered false: whether it stopped with the model of its last good iteration.
    bool keptLastGoodModel() const { return keptLastGoodModel_; }

private:
    bool fail(const WString &text = WString()) { return failJob(job_, text); }

    bool toParameters(const DoubleVector &model, DoubleVector &out) const {
        return phase_.resistivity ? logModelTransform(model, out) : ipModelTransform(model, out);
    }
    // model = inverse transform(parameters); the transform may clamp the parameters in place.
    bool toModel(DoubleVector &parameters) {
        DoubleVector out;
        bool ok = phase_.resistivity ? expModelTransform(parameters, out) : ipModelTransform(parameters, out);
        if (!ok)
            return false;
        phase_.model = std::move(out);
        return modelIsFinite();
    }
    bool modelIsFinite() const;
    // The forward model of the current model. Every solve but the phase's first starts from the fields
    // in the workspace (those of the model the iteration started from, or of the trial before); a
    // trial of several keeps its fields in trialFields_.
    bool forwardStep(JobContext &job, StepModel model) {
        const bool trial = model != StepModel::Current, singleTrial = model == StepModel::SingleTrial;
        Stopwatch watch(times_.forward);
        if (!phase_.resistivity)
            return forwardForInversionIp(job, options_, trial, singleTrial, problem_, conductivity_,
                                         chargeability_);
        FieldReuse reuse;
        if (fieldsHeld_)
            reuse.start = &workspace_.potentials;
        if (trial && !singleTrial)
            reuse.keep = &trialFields_;
        const bool ok = forwardForInversionRes(job, options_, trial, singleTrial, problem_, conductivity_,
                                               chargeability_, reuse);
        // A trial of several leaves the workspace's fields as they were; any other solve replaces them.
        if (!(trial && !singleTrial))
            fieldsHeld_ = ok;
        return ok;
    }
    // The best trial so far becomes the one to accept: its fields and computed data are kept when there
    // was memory for them.
    void keepBestTrial();
    // The accepted trial's model gets the kept fields of the best trial and solves only the electrodes
    // that the trials skipped; its computed data are the trial's.
    bool completeBestTrial();
    // r and phi of the current computed data and weights; false (reported) when phi is not finite.
    bool misfit(DoubleVector &r, double &phi);
    bool logTable() {
        return logDataTable(dataset_, workspace_, options_.noise.dataIpScale, output_.shownOrder);
    }
    std::uint64_t trialCount(std::uint64_t iteration) const {
        if (!options_.roughnessTrials)
            return 1;
        return static_cast<std::uint64_t>(std::max<std::int64_t>(options_.roughnessTrials(iteration), 1));
    }
    bool iterate(std::uint64_t k, double &lambda, bool &finished);
    // One trial of an iteration at the roughness factor lambdaTrial: the preconditioner and right-hand
    // side, the inner solve for the step, the forward model of the trial model and its misfit, logged
    // against the best misfit of the earlier trials (best, 0 before the first). False when a part failed
    // (reported) or the job was cancelled.
    bool tryStep(double lambdaTrial, const DoubleVector &diagonal, const DoubleVector &gradient,
                 const JacobianProducts &products, bool singleTrial, double best, DoubleVector &r,
                 DoubleVector &step, double &trialPhi);
    // Takes the chosen step: the model, its files, the forward model and misfit of the new model, the
    // stopping test and the robust reweighting for the next iteration (finished when the misfit falls
    // below the number of data).
    bool acceptStep(std::uint64_t k, const DoubleVector &step, bool singleTrial, double lambda,
                    DoubleVector &r, double &phi, bool &finished);
    bool stopWithoutImprovement(std::uint64_t k, double startPhi, double trialPhi, bool &finished);
    // The model of m_ and its computed data become the last good ones.
    bool noteGoodModel(std::uint64_t iteration);
    // A forward step or a Jacobian product after the first forward step failed (it has reported) while
    // the job runs on: the phase stops
    // with the model of its last good iteration, its model vector and computed data, and says so. The
    // job is not cancelled, so that the run's saving commands can still write that model.
    bool stopWithLastGoodModel(const DoubleVector *goodParameters = nullptr);

    JobContext &job_;
    JobContext solverJob_, initialJob_, iterationJob_;
    JobContext standalone_; // the forward steps and the writers: outside the job tree
    const InversionOptions &options_;
    const PhaseOutput &output_;
    SurveyProblem problem_;
    Dataset &dataset_;
    Mesh &mesh_;
    SolverWorkspace &workspace_;
    InversionState &inversion_;
    DoubleVector &conductivity_;
    DoubleVector &chargeability_;
    Phase phase_;
    JacobianThreads threads_;
    bool fieldsHeld_ = false;   // the workspace's potentials are fields of an earlier model
    DoubleMatrix trialFields_;  // the fields of the running trial's paired electrodes
    DoubleMatrix bestFields_;   // those of the best trial so far
    DoubleVector bestComputed_; // the best trial's computed data
    bool bestKept_ = false;
    double dataCount_ = 0; // the data that take part: a weight other than 0
    DoubleVector m_, reference_, w0_;
    InversionIterationTimes times_; // of the running iteration
    // The misfit the log gave for the model of m_ ("Initial Resid=" or its "Data Resid="), and whether the
    // data were reweighted since: the model keeps that one misfit even when a later line measures it on
    // other weights.
    double modelPhi_ = 0;
    bool reweightedSinceModelPhi_ = false;
    // The computed data of the model of m_, and its iteration (0: the start): what a phase that must stop
    // keeps as its result.
    DoubleVector goodComputed_;
    std::uint64_t goodIteration_ = 0;
    bool keptLastGoodModel_ = false;
};

bool PhaseRun::modelIsFinite() const {
    for (std::size_t c = 0; c < phase_.model.count(); ++c)
        if (!std::isfinite(phase_.model[c])) {
            logError(msg::kBadParameter);
            logError(WString("The inverted model is not a finite number in cell ") + plain(c + 1));
            return false;
        }
    return true;
}

bool PhaseRun::misfit(DoubleVector &r, double &phi) {
    if (!weightedResidual(phase_.computed, phase_.observed, phase_.weights, r))
        return false;
    phi = dotProduct(r, r);
    if (!std::isfinite(phi)) {
        logError(msg::kBadParameter);
        logError(WString("The data misfit of the inversion is not a finite number"));
        return false;
    }
    return true;
}

bool PhaseRun::run() {
    const std::size_t count = phase_.observed.count();
    if (phase_.weights.count() != count) {
        logError(msg::kSoftwareBug);
        return fail("Inversion, data weights missing");
    }
    // A datum takes part when its value is present and its weight is not 0; an absent one gets weight 0.
    std::size_t present = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (isAbsentValue(phase_.observed[i]) && phase_.resistivity)
            phase_.weights[i] = 0;
        if (phase_.weights[i] != 0)
            ++present;
    }
    if (present == 0) {
        return fail(kNoData);
    }
    dataCount_ = static_cast<double>(present);
    double lambda = phase_.options.initialRoughness;
    if (!toParameters(phase_.model, m_))
        return fail();
    if (!reference_.allocate(m_.count()))
        return fail(msg::kMemory);
    if (options_.constrainToReference)
        reference_ = m_;
    else
        reference_.fill(0.0);
    if (reference_.count() != m_.count())
        return fail(msg::kMemory);

    logMessage(WString("Computing Initial Resid..."));
    if (!forwardStep(initialJob_, StepModel::Current) || initialJob_.isCancelled())
        return fail();
    DoubleVector r;
    double phi = 0;
    if (!misfit(r, phi))
        return fail();
    logMessage(WString("Initial Resid= ") + fixed15(phi));
    modelPhi_ = phi;
    if (!noteGoodModel(0))
        return fail(msg::kMemory);
    logTable();
    if (!w0_.assign(phase_.weights))
        return fail(msg::kMemory);

    const auto maxIterations =
        static_cast<std::uint64_t>(std::max<std::int64_t>(phase_.options.maxIterations, 0));
    if (maxIterations == 0)
        return true;
    if (iterationJob_.isCancelled())
        return fail();
    iterationJob_.setTotalSteps(maxIterations);
    iterationJob_.setCurrentStep(0);
    iterationJob_.setStartClock(processClock());
    for (std::uint64_t k = 0;; ++k) {
        bool finished = false;
        times_ = InversionIterationTimes{};
        bool ok;
        {
            Stopwatch watch(times_.total);
            ok = iterate(k, lambda, finished);
        }
        if (!ok)
            return false;
        if (options_.iterationTimes)
            options_.iterationTimes->push_back(times_);
        if (finished || k + 1 >= maxIterations)
            return true;
    }
}

bool PhaseRun::tryStep(double lambdaTrial, const DoubleVector &diagonal, const DoubleVector &gradient,
                       const JacobianProducts &products, bool singleTrial, double best, DoubleVector &r,
                       DoubleVector &step, double &trialPhi) {
    bool ok;
    DoubleVector preconditioner, rhs;
    DoubleVector diagonalCopy;
    if (!diagonalCopy.assign(diagonal))
        return fail(msg::kMemory);
    if (!buildNormalPreconditioner(mesh_, std::move(diagonalCopy), inversion_, lambdaTrial, preconditioner))
        return fail();
    if (options_.constrainToStarting) {
        if (!addRoughnessGradient(-lambdaTrial, m_, gradient, reference_, inversion_, mesh_, rhs))
            return fail();
    } else if (!rhs.assign(gradient)) {
        return fail(msg::kMemory);
    }
    {
        Stopwatch watch(times_.innerSolve);
        ok = solveNormalEquationsPcg(
            solverJob_, products, mesh_, inversion_,
            static_cast<std::uint64_t>(std::max<std::int64_t>(phase_.options.innerIterations, 0)),
            phase_.options.innerTolerance, lambdaTrial, rhs, preconditioner, phase_.weights, step);
    }
    if (!ok)
        return false;
    if (job_.isCancelled())
        return false;

    std::optional<DoubleVector> trialParameters = addVectors(step, m_);
    if (!trialParameters)
        return fail(msg::kMemory);
    if (!toModel(*trialParameters))
        return fail();
    if (!forwardStep(standalone_, singleTrial ? StepModel::SingleTrial : StepModel::Trial) ||
        standalone_.isCancelled())
        return stopWithLastGoodModel();
    if (!misfit(r, trialPhi))
        return fail();
    logCoded(WString("IDR"), fixed15(trialPhi));
    logMessage(WString("New Data Resid ") + fixed15(trialPhi));
    if (best != 0) {
        logMessage(WString(best > trialPhi ? "The New Resid looks smaller" : "The New Resid looks bigger"));
        logMessage(WString("Old Data Resid ") + fixed15(best));
    }
    logTable();
    return true;
}

bool PhaseRun::acceptStep(std::uint64_t k, const DoubleVector &step, bool singleTrial, double lambda,
                          DoubleVector &r, double &phi, bool &finished) {
    std::optional<DoubleVector> accepted = addVectors(step, m_);
    DoubleVector previous;
    if (!accepted || !previous.assign(m_))
        return fail(msg::kMemory);
    m_ = std::move(*accepted);
    if (!toModel(m_))
        return fail();
    logTable();
    const IterationWriter &save = output_.saveIteration ? output_.saveIteration : options_.saveIteration;
    if (save && !save(k, phase_.resistivity, conductivity_, chargeability_, dataset_, standalone_))
        return fail();
    logMessage(WString("Completed Iteration ") + plain(k + 1));
    logMessage(WString("Computing Iteration Resid..."));
    if (!singleTrial) {
        const bool ok = bestKept_ ? completeBestTrial() : forwardStep(standalone_, StepModel::Current);
        if (!ok || standalone_.isCancelled())
            return stopWithLastGoodModel(&previous);
    }
    if (!misfit(r, phi))
        return fail();
    logMessage(WString("Roughness Factor= ") + fixed15(lambda));
    logMessage(WString("Data Resid= ") + fixed15(phi));
    modelPhi_ = phi;
    reweightedSinceModelPhi_ = false;
    if (!noteGoodModel(k + 1))
        return fail(msg::kMemory);
    if (dataCount_ > phi) {
        finished = true;
        return true;
    }
    if (options_.robust) {
        logMessage(WString("Reweight for next iteration: "));
        DoubleVector factors;
        for (std::int64_t pass = 0; pass < phase_.options.reweightPasses; ++pass)
            robustReweight(w0_, phase_.computed, phase_.observed, phase_.weights, factors);
        WString row;
        formatNumberRow(row, factors, WString("DEF"), WString("DEF"));
        logCoded(WString("IRW"), row);
        reweightedSinceModelPhi_ = true;
    }
    return true;
}

bool PhaseRun::iterate(std::uint64_t k, double &lambda, bool &finished) {
    if (iterationJob_.isCancelled())
        return fail();
    if (iterationJob_.totalSteps() == 0)
        iterationJob_.setTotalSteps(1);
    if (iterationJob_.currentStep() <= iterationJob_.totalSteps())
        iterationJob_.setCurrentStep(k);

    DoubleVector r;
    double phi = 0;
    if (!misfit(r, phi))
        return fail();
    logCoded(WString("IDR"), fixed15(phi));

    DoubleVector diagonal, gradient;
    bool ok;
    {
        Stopwatch watch(times_.diagonal);
        ok = jacobianDiagonal(problem_, phase_.weights, conductivity_, diagonal, threads_);
    }
    // The products solve the reading fields of the model first, which may find no answer as well.
    if (!ok)
        return stopWithLastGoodModel();
    const std::optional<DoubleVector> weighted = multiplyVectors(r, phase_.weights);
    if (!weighted)
        return fail(msg::kMemory);
    {
        Stopwatch watch(times_.gradient);
        ok = jacobianTransposeTimesVector(problem_, *weighted, conductivity_, gradient, threads_);
    }
    if (!ok)
        return stopWithLastGoodModel();

    if (k > 0)
        lambda /= phase_.options.roughnessMultiplier;
    double lambdaTrial = lambda;
    const std::uint64_t trials = trialCount(k);
    const bool singleTrial = trials == 1;

    JacobianProducts products;
    products.timesVector = [this](const DoubleVector &v, DoubleVector &out) {
        Stopwatch watch(times_.timesVector);
        return jacobianTimesVector(problem_, conductivity_, v, out, threads_);
    };
    products.transposeTimesVector = [this](const DoubleVector &u, DoubleVector &out) {
        Stopwatch watch(times_.transposeTimesVector);
        return jacobianTransposeTimesVector(problem_, u, conductivity_, out, threads_);
    };

    double best = 0, lastTrialPhi = 0;
    DoubleVector step, saved;
    bestKept_ = false;
    for (std::uint64_t t = 0; t < trials; ++t) {
        if (job_.isCancelled())
            return false;
        logMessage(WString("Iteration: ") + plain(k + 1));
        logMessage(WString("Trial: ") + plain(t + 1));
        logMessage(WString("Trial Roughness Factor: ") + fixed15(lambdaTrial));
        logMessage(WString("Computing Trial Resid..."));
        logCoded(WString("IIT"),
                 plain(k + 1) + WString(" ") + plain(t + 1) + WString(" ") + fixed15(lambdaTrial));

        double trialPhi = 0;
        if (!tryStep(lambdaTrial, diagonal, gradient, products, singleTrial, best, r, step, trialPhi))
            return false;
        lastTrialPhi = trialPhi;

        if (singleTrial)
            break;
        if (t == 0 || best > trialPhi * phase_.options.optimalRoughnessFactor) {
            lambda = lambdaTrial;
            best = trialPhi;
            if (!saved.assign(step))
                return fail(msg::kMemory);
            keepBestTrial();
            if (!toModel(m_))
                return fail();
            if (t + 1 < trials) {
                lambdaTrial *= phase_.options.roughnessMultiplier;
                continue;
            }
            break;
        }
        step = std::move(saved);
        if (bestKept_ && !phase_.computed.assign(bestComputed_))
            return fail(msg::kMemory);
        break;
    }

    // The chosen trial must not leave a misfit beyond what the trials' own rule tolerates against the
    // model the iteration started from: the phase then ends with that model.
    const double chosenPhi = singleTrial ? lastTrialPhi : best;
    if (!(phi > chosenPhi * phase_.options.optimalRoughnessFactor))
        return stopWithoutImprovement(k, phi, chosenPhi, finished);

    return acceptStep(k, step, singleTrial, lambda, r, phi, finished);
}

void PhaseRun::keepBestTrial() {
    if (!phase_.resistivity)
        return;
    bestFields_.swap(trialFields_);
    // A trial that had no memory to keep its fields leaves the accepted model to a solve of its own.
    bestKept_ = bestFields_.rows() == problem_.electrodes.count && bestComputed_.assign(phase_.computed);
}

bool PhaseRun::completeBestTrial() {
    Stopwatch watch(times_.forward);
    bestKept_ = false;
    const std::size_t electrodes = problem_.electrodes.count;
    const ConstPairFields f = pairFields(static_cast<const SolverWorkspace &>(workspace_));
    DoubleMatrix &fields = workspace_.potentials;
    if (!fieldsHeld_ || bestFields_.rows() != fields.rows() || bestFields_.columns() != fields.columns() ||
        f.pairLength.count() != electrodes || fields.rows() != electrodes) {
        logError(msg::kSoftwareBug);
        return fail("Inversion, fields of the accepted trial missing");
    }
    // The pairs are read with the accepted model's weights again (a trial leaves those of the fields held),
    // which tell the electrodes its trial solved: their rows are the trial's; the others keep the fields of
    // the model before, the start of their solves.
    if (!locateElectrodes(standalone_, problem_, &conductivity_, PairReadings::Both))
        return fail();
    holdReadingCorrections(problem_);
    bool everyElectrode = true;
    for (std::size_t w = 0; w < electrodes; ++w) {
        if (readsAnyPair(f, w))
            std::copy(bestFields_.rowData(w), bestFields_.rowData(w) + fields.columns(), fields.rowData(w));
        else
            everyElectrode = false;
    }
    trialFields_.clear();
    bestFields_.clear();
    if (!phase_.computed.assign(bestComputed_))
        return fail(msg::kMemory);
    workspace_.skipTxWithoutRx = false; // the fields are whole again
    if (everyElectrode) {
        if (!noteFieldsOfModel(problem_, conductivity_, options_.forward.solve))
            return fail(msg::kMemory);
        fieldsHeld_ = readGapsOfFields(problem_);
        return fieldsHeld_;
    }
    FieldReuse reuse;
    reuse.start = &fields;
    reuse.onlyUnpaired = true;
    fieldsHeld_ = runForwardModel(standalone_, options_.forward, TxElectrodes::All, ForwardUse::InInversion,
                                  problem_, conductivity_, chargeability_, nullptr, reuse) &&
                  readGapsOfFields(problem_);
    return fieldsHeld_;
}

// The model of m stays: the model vector, the computed data and the potential fields go back to it
// (the IP phase and the saved results use them), and a warning says why the phase ended early. The
// trials were measured on the weights of this iteration; when the data were reweighted since the model's
// own misfit was logged, the warning says so, and the model's misfit stays the one logged for it.
bool PhaseRun::stopWithoutImprovement(std::uint64_t k, double startPhi, double trialPhi, bool &finished) {
    if (!toModel(m_))
        return fail();
    if (!forwardStep(standalone_, StepModel::Current) || standalone_.isCancelled())
        return stopWithLastGoodModel();
    DoubleVector r;
    double phi = 0;
    if (!misfit(r, phi))
        return fail();
    const WString model = k == 0 ? WString("the start") : WString("iteration ") + plain(k);
    const WString measure = reweightedSinceModelPhi_
                                ? WString("on the data reweighted after ") + model + WString(", ")
                                : WString();
    logMessage(WString("Warning: Iteration ") + plain(k + 1) +
               WString(" found no model with a smaller data misfit (") + measure + WString("best trial ") +
               plainReal(trialPhi) + WString(" against ") + plainReal(startPhi) +
               WString("), the inversion stops with the model of ") + model);
    logMessage(WString("Data Resid= ") + fixed15(modelPhi_));
    finished = true;
    return true;
}

bool PhaseRun::noteGoodModel(std::uint64_t iteration) {
    goodIteration_ = iteration;
    return goodComputed_.assign(phase_.computed);
}

bool PhaseRun::stopWithLastGoodModel(const DoubleVector *goodParameters) {
    if (job_.isCancelled())
        return false;
    if (goodParameters && !m_.assign(*goodParameters))
        return fail(msg::kMemory);
    if (!toModel(m_) || !phase_.computed.assign(goodComputed_))
        return fail(msg::kMemory);
    keptLastGoodModel_ = true;
    logError(WString("Error: The inversion stops with the model of ") +
             (goodIteration_ == 0 ? WString("the start") : WString("iteration ") + plain(goodIteration_)));
    return false;
}

} // namespace

PhaseEnd invertModel(JobContext &job, const InversionOptions &options, bool resistivityPhase,
                     const SurveyProblem &problem, InversionState &inversion, DoubleVector &conductivity,
                     DoubleVector &chargeability, const PhaseOutput &output) {
    PhaseRun run(job, options, output, resistivityPhase, problem, inversion, conductivity, chargeability);
    if (run.run())
        return PhaseEnd::Completed;
    return run.keptLastGoodModel() ? PhaseEnd::KeptLastGoodModel : PhaseEnd::Failed;
}

bool forwardForInversionRes(JobContext &job, const InversionOptions &options, bool trial, bool singleTrial,
                            const SurveyProblem &problem, const DoubleVector &conductivity,
                            const DoubleVector &chargeability, const FieldReuse &reuse) {
    return runForwardModel(job, options.forward,
                           trial && !singleTrial ? TxElectrodes::SkipWithoutRx : TxElectrodes::All,
                           ForwardUse::InInversion, problem, conductivity, chargeability, nullptr, reuse);
}

bool forwardForInversionIp(JobContext &job, const InversionOptions &options, bool, bool,
                           const SurveyProblem &problem, const DoubleVector &conductivity,
                           const DoubleVector &chargeability) {
    JacobianThreads threads;
    threads.coreCount =
        static_cast<std::uint64_t>(std::max<std::int64_t>(options.forward.solve.coreCount, 1));
    return computeIpResponse(job, problem, conductivity, chargeability, threads, /*inInversion=*/true);
}
