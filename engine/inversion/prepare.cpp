/*
 * Runs an inversion from the user's data set to the written-back results. runInversion copies the
 * usable quadrupoles, completes the mesh and its starting models, puts the copy in the inversion's
 * order and hands it to prepareInversion, which sets up the forward system and weights and runs
 * the phases. Three data numberings are in play: the full data set, its usable part, and that part
 * reordered. Results travel back through toUserOrder and then spreadOverDataset, in that order.
 * Mesh and workspace are shared by reference throughout, while the two models are worked on as
 * copies.
 */
#include "engine/inversion/prepare.h"

#include <utility>

#include "engine/core/interpreter.h"

#include "engine/core/messages.h"
#include "engine/inversion/inversionorder.h"
#include "engine/inversion/roughness.h"
#include "engine/solver/elements.h"

namespace {

// A quadrupole beyond the end of the skip bytes counts as usable. The bound is tested first so
// that skip[q] is not read there.
bool isUsable(const Dataset &dataset, std::size_t q) {
    return q >= dataset.skip.count() || dataset.skip[q] == 0;
}

// Writes the files of an iteration with the data in the user's order: the phase's data set and the
// workspace's per-datum vectors are laid out in that order while the writer runs, and put back after.
bool saveIterationInUserOrder(const IterationWriter &write, const InversionOrder &order,
                              SolverWorkspace &workspace, std::uint64_t iteration, bool resistivityPhase,
                              const DoubleVector &conductivity, const DoubleVector &chargeability,
                              const Dataset &phaseData, JobContext &job) {
    // These are the per-datum vectors in the workspace that the writer is to see in the user's
    // order. The two models are per cell and need no reordering.
    DoubleVector *perDatum[4] = {&workspace.calcResistance, &workspace.calcIpResponse,
                                 &workspace.calcResistanceInvStd, &workspace.calcIpInvStd};
    DoubleVector shown[4];
    Dataset userData;
    if (!userOrderDataset(phaseData, order, userData))
        return failJob(job);
    // All conversions finish before the first swap, so a memory failure leaves the workspace in
    // the inversion's order.
    for (std::size_t i = 0; i < 4; ++i)
        if (!toUserOrder(*perDatum[i], order, shown[i]))
            return failJob(job);
    // After this loop `shown` holds the originals in the inversion's order, and the second loop
    // brings them back for the iterations that follow. The writer's result is kept in a variable
    // so that the swap back happens after a failed write too.
    for (std::size_t i = 0; i < 4; ++i)
        std::swap(*perDatum[i], shown[i]);
    const bool written = write(iteration, resistivityPhase, conductivity, chargeability, userData, job);
    for (std::size_t i = 0; i < 4; ++i)
        std::swap(*perDatum[i], shown[i]);
    return written;
}

} // namespace

bool usableQuadrupoles(const Dataset &dataset, Dataset &usable) {
    usable.clear();
    IndexVector kept;
    std::size_t n = 0;
    // Counting first lets both arrays be sized once. With skip bytes {0, 1, 0, 0}, n is 3 and kept
    // becomes {0, 2, 3}.
    for (std::size_t q = 0; q < dataset.count; ++q)
        n += isUsable(dataset, q) ? 1 : 0;
    if (!kept.allocate(n) || !usable.quadrupoles.allocate(n, 4)) {
        usable.clear();
        logError(msg::kMemory);
        return false;
    }
    for (std::size_t q = 0, next = 0; q < dataset.count; ++q)
        if (isUsable(dataset, q))
            kept[next++] = static_cast<std::int64_t>(q);
    // allocate takes columns before rows, while the element access takes the row first: r is the
    // pole (A, B, M, N) and c the quadrupole.
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < n; ++c)
            usable.quadrupoles(r, c) = dataset.quadrupoles(r, static_cast<std::size_t>(kept[c]));
    usable.geometricFactors = dataset.geometricFactors.gather(kept);
    usable.current = dataset.current.gather(kept);
    usable.resistance = dataset.resistance.gather(kept);
    usable.chargeability = dataset.chargeability.gather(kept);
    usable.skip = dataset.skip.gather(kept);
    usable.resistanceStd = dataset.resistanceStd.gather(kept);
    usable.chargeabilityStd = dataset.chargeabilityStd.gather(kept);
    // The gather calls return no status, so a result of another length than n is treated as a
    // memory shortage. The half-filled set is cleared before returning.
    for (const DoubleVector *values :
         {&usable.geometricFactors, &usable.current, &usable.resistance, &usable.chargeability,
          &usable.resistanceStd, &usable.chargeabilityStd})
        if (values->count() != n) {
            usable.clear();
            logError(msg::kMemory);
            return false;
        }
    if (usable.skip.count() != n) {
        usable.clear();
        logError(msg::kMemory);
        return false;
    }
    usable.count = n;
    return true;
}

bool spreadOverDataset(const DoubleVector &usable, const Dataset &dataset, DoubleVector &out) {
    const std::size_t total = dataset.count;
    if (!out.allocate(total)) {
        logError(msg::kMemory);
        return false;
    }
    out.fill(-1.0);
    std::size_t usableCount = 0;
    for (std::size_t q = 0; q < total; ++q)
        if (isUsable(dataset, q))
            ++usableCount;
    // A vector the run did not compute is empty and leaves here as all -1, which counts as
    // success. The test also keeps the loop below from reading past the end of `usable`.
    if (usable.count() != usableCount)
        return true;
    std::size_t next = 0;
    // With skip bytes {0, 1, 0} and usable values {5, 7}, out becomes {5, -1, 7}.
    for (std::size_t q = 0; q < total; ++q)
        if (isUsable(dataset, q))
            out[q] = usable[next++];
    return true;
}

PhaseEnd prepareInversion(JobContext &job, const InversionOptions &options, const SurveyProblem &problem,
                          InversionState &inversion, DoubleVector &conductivity, DoubleVector &chargeability,
                          const PhaseOutput &output) {
    Dataset &usable = problem.dataset;
    JobContext idle(job, 0.1), setup(job, 0.1), phases(job, 0.7);
    const auto failed = [&job] {
        failJob(job);
        return PhaseEnd::Failed;
    };
    if (!prepareForwardSystem(setup, problem, options.forward.boundaryConditions, options.forward.buildMesh))
        return failed();
    const bool modelIp = options.forward.modelIp;
    IpVoltageMarks marks;
    // The conversion changes the data set in place and fills the marks, which both the weighting
    // below and the conversion back at the end take. It must therefore precede assignDataWeights.
    if (modelIp && !convertIpToVoltage(usable, options.noise.dataIpScale, marks))
        return failed();
    if (!assignDataWeights(usable, problem.workspace, modelIp, options.noise, marks))
        return failed();
    if (!initRoughnessWeights(problem.mesh, options.roughWeightX, options.roughWeightY, options.roughWeightZ,
                              inversion))
        return failed();

    logMessage(WString("Resistivity Inversion Started"));
    PhaseEnd end = invertModel(phases, options, /*resistivityPhase=*/true, problem, inversion, conductivity,
                               chargeability, output);
    // The IP phase starts only from a completed resistivity phase and receives the conductivity
    // that phase produced.
    if (end == PhaseEnd::Completed) {
        logMessage(WString("Resistivity Inversion Completed"));
        if (!modelIp)
            return end;
        logMessage(WString("IP Inversion Started"));
        end = invertModel(phases, options, /*resistivityPhase=*/false, problem, inversion, conductivity,
                          chargeability, output);
        if (end == PhaseEnd::Completed)
            logMessage(WString("IP Inversion Completed"));
    }
    // A phase that kept its last good model also needs the conversion undone, because its data are
    // written back. After Failed the data stay converted; runInversion then drops its working copy
    // without reading it.
    if (end != PhaseEnd::Failed && modelIp)
        convertIpFromVoltage(usable, options.noise.dataIpScale, marks);
    return end;
}

bool runInversion(JobContext &job, const InversionOptions &options, const SurveyProblem &problem,
                  InversionState &inversion) {
    Dataset &dataset = problem.dataset;
    Mesh &mesh = problem.mesh;
    SolverWorkspace &workspace = problem.workspace;
    Dataset usable;
    if (!usableQuadrupoles(dataset, usable))
        return failJob(job);
    const std::uint64_t total = dataset.count, removed = total - usable.count;
    logMessage(formatInteger(removed, WString("1"), WString("I64u")) + WString("/") +
               formatInteger(total, WString(), WString("I64u")) + WString(" quadrupoles removed"));
    // This tests the full data set, not the usable part: a survey whose quadrupoles are all
    // skipped does not return here.
    if (total == 0)
        return true;

    const std::size_t cells = mesh.cellCorners.columns();
    if (cells == 0 || mesh.cellCorners.rows() == 0) {
        if (!options.forward.buildMesh) {
            logError(msg::kSoftwareBug);
            return failJob(job, "Inversion, no mesh");
        }
        if (!options.forward.buildMesh(job, problem.topography, problem.electrodes, mesh))
            return false;
    }
    const bool modelIp = options.forward.modelIp;
    if (modelIp) {
        // Absent means that every value is exactly -1, or that there are none. {-1, 0.02} is a
        // present model, and its -1 becomes 0 further down. This test has to come before that
        // replacement, which would otherwise hide an absent model.
        bool absent = true;
        for (double value : mesh.chargeability)
            absent = absent && value == -1.0;
        if (absent) {
            // The column count is read again because the mesh may have been built since `cells`
            // was taken.
            const std::size_t cellCount = mesh.cellCorners.columns();
            if (!mesh.chargeability.allocate(cellCount))
                return failJob(job, msg::kMemory);
            // The background value is divided by the data's IP scale: with 20 and a scale of 1000
            // each cell starts at 0.02.
            mesh.chargeability.fill(options.backgroundChargeability / options.noise.dataIpScale);
        }
    }
    // Negative entries mark cells without a value. A background resistivity of 100 gives them a
    // conductivity of 0.01; zero is left as it is.
    for (double &value : mesh.conductivity)
        if (value < 0)
            value = 1 / options.backgroundResistivity;
    if (modelIp)
        for (double &value : mesh.chargeability)
            if (value < 0)
                value = 0;
    // Values from an earlier run must not be written back as this run's. A vector still empty at
    // the end comes out as -1 for every quadrupole.
    workspace.calcResistance.clear();
    workspace.calcIpResponse.clear();
    workspace.calcResistanceInvStd.clear();
    workspace.calcIpInvStd.clear();

    // The phases improve these copies, and the mesh takes them over once all results are held.
    DoubleVector conductivity, chargeability;
    if (!conductivity.assign(mesh.conductivity) || !chargeability.assign(mesh.chargeability))
        return failJob(job, msg::kMemory);
    // The phases run on the survey in the inversion's own order; what they show and write is in the
    // user's order.
    InversionOrder order;
    // The order is built on the usable copy, so datumOf and placeOf index `usable` and not the
    // full data set.
    if (!orderForInversion(problem.electrodes, usable, order))
        return failJob(job);
    // The output holds a pointer into `order` and a callback that refers to `order` and
    // `workspace`, so both must outlive the call to prepareInversion.
    PhaseOutput output;
    output.shownOrder = &order.placeOf;
    if (options.saveIteration)
        output.saveIteration = [&options, &order, &workspace](std::uint64_t iteration, bool resistivityPhase,
                                                              const DoubleVector &conductivityNow,
                                                              const DoubleVector &chargeabilityNow,
                                                              const Dataset &phaseData, JobContext &writer) {
            return saveIterationInUserOrder(options.saveIteration, order, workspace, iteration,
                                            resistivityPhase, conductivityNow, chargeabilityNow, phaseData,
                                            writer);
        };
    // Electrodes and data must both come from `order`, since the poles are numbered in its
    // electrode set. The problem refers to them, so the standard deviations read below are those
    // left in order.dataset.
    const SurveyProblem orderedProblem{order.electrodes, order.dataset, problem.topography, mesh, workspace};
    const PhaseEnd end =
        prepareInversion(job, options, orderedProblem, inversion, conductivity, chargeability, output);
    if (end == PhaseEnd::Failed)
        return false;
    if (end == PhaseEnd::Completed)
        logMessage(WString("Inversion completed"));

    // The results: nothing is changed unless every one of them could be held.
    const DoubleVector *results[6] = {&workspace.calcResistance,       &workspace.calcIpResponse,
                                      &workspace.calcResistanceInvStd, &workspace.calcIpInvStd,
                                      &order.dataset.resistanceStd,    &order.dataset.chargeabilityStd};
    DoubleVector spread[6];
    // Example with skip bytes {0, 1, 0, 0, 0} and datumOf {2, 0, 3, 1}: the values {10, 20, 30,
    // 40} become {20, 40, 10, 30} in the user's order and {20, -1, 40, 10, 30} over the full data
    // set.
    for (std::size_t i = 0; i < 6; ++i) {
        DoubleVector inUserOrder;
        if (!toUserOrder(*results[i], order, inUserOrder) ||
            !spreadOverDataset(inUserOrder, dataset, spread[i]))
            return failJob(job);
    }
    // From here on there are only moves, with no allocation left to check, so the results change
    // together.
    mesh.conductivity = std::move(conductivity);
    mesh.chargeability = std::move(chargeability);
    workspace.calcResistance = std::move(spread[0]);
    workspace.calcIpResponse = std::move(spread[1]);
    workspace.calcResistanceInvStd = std::move(spread[2]);
    workspace.calcIpInvStd = std::move(spread[3]);
    dataset.resistanceStd = std::move(spread[4]);
    dataset.chargeabilityStd = std::move(spread[5]);
    // An inversion that had to stop still fails, but what it kept is the result the script may save.
    if (end == PhaseEnd::KeptLastGoodModel) {
        keepResultOfFailedCommand();
        return false;
    }
    return true;
}
