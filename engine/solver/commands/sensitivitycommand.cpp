#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/core/messages.h"
#include "engine/core/params.h"
#include "engine/core/successlines.h"
#include "engine/sequence/geometry.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/forwardsolve.h"
#include "engine/solver/jacobian.h"

namespace {

// The survey reduced to the chosen quadrupoles and the electrodes they use.
struct ReducedSurvey {
    ElectrodeSet electrodes;
    Dataset data;
};

// Copies the chosen quadrupoles with all their values, and the electrodes they use in ascending order
// with all theirs; the quadrupoles are renumbered to the new electrode positions. A remote pole, or an
// index that names no electrode, becomes -1, which the forward model refuses. False after
// "Error: Memory" (or the data set's own lines) when it cannot be built.
bool reduceSurvey(const ElectrodeSet &electrodes, const Dataset &dataset, const ByteVector &chosen,
                  ReducedSurvey &out) {
    out.data = dataset;
    if (out.data.quadrupoles.count() != dataset.quadrupoles.count()) {
        logError(msg::kMemory);
        return false;
    }
    if (!out.data.keepSelected(chosen))
        return false;
    std::vector<std::int64_t> position;
    try {
        position.assign(electrodes.count, -1);
    } catch (const std::bad_alloc &) {
        logError(msg::kMemory);
        return false;
    }
    for (std::size_t q = 0; q < out.data.count; ++q)
        for (std::size_t r = 0; r < 4; ++r) {
            const std::int64_t e = out.data.quadrupoles(r, q);
            if (e >= 0 && static_cast<std::uint64_t>(e) < electrodes.count)
                position[static_cast<std::size_t>(e)] = 0;
        }
    out.electrodes.farPoints = electrodes.farPoints;
    out.electrodes.cableNames = electrodes.cableNames;
    std::int64_t next = 0;
    for (std::size_t e = 0; e < electrodes.count; ++e) {
        if (position[e] < 0)
            continue;
        position[e] = next++;
        if (!out.electrodes.addElectrode(
                electrodes.x[e], electrodes.y[e], electrodes.z[e], electrodes.terrainElevation[e],
                electrodes.canTransmit[e], electrodes.canReceive[e], electrodes.isRemote[e],
                electrodes.isBorehole[e], electrodes.cableIndex[e], electrodes.electrodeNumber[e],
                electrodes.skip[e], electrodes.roll[e]))
            return false;
    }
    for (std::size_t q = 0; q < out.data.count; ++q)
        for (std::size_t r = 0; r < 4; ++r) {
            std::int64_t &e = out.data.quadrupoles(r, q);
            e = e >= 0 && static_cast<std::uint64_t>(e) < electrodes.count
                    ? position[static_cast<std::size_t>(e)]
                    : -1;
        }
    return true;
}

// 0 chooses every quadrupole and ends the list; numbers past the data set are skipped, each with a
// line up to a few of them and the rest counted in one line (a range can name millions).
bool chooseQuadrupoles(JobContext &sensitivityJob, const IndexVector &ids, std::size_t quads,
                       ByteVector &chosen) {
    if (!chosen.allocate(quads))
        return failJob(sensitivityJob, msg::kMemory);
    chosen.fill(0);
    constexpr std::uint64_t kInvalidIdLines = 10;
    std::uint64_t invalidIds = 0;
    for (std::int64_t id : ids) {
        const auto number = static_cast<std::uint64_t>(id);
        if (number == 0) {
            chosen.fill(1);
            break;
        }
        if (number > quads) {
            if (++invalidIds <= kInvalidIdLines)
                logMessage("Warning: Invalid quadrupole ID, skipped");
        } else {
            chosen[static_cast<std::size_t>(number - 1)] = 1;
        }
    }
    if (invalidIds > kInvalidIdLines)
        logMessage(WString("Warning: ") + formatUnsigned(invalidIds - kInvalidIdLines) +
                   WString(" further invalid quadrupole IDs skipped"));
    return true;
}

bool checkModel(JobContext &sensitivityJob, const Mesh &mesh) {
    const std::size_t cells = mesh.cx * mesh.cy * mesh.cz;
    if (mesh.nx == 0 || mesh.conductivity.isEmpty() || cells == 0)
        return failJob(sensitivityJob, "Error: A model is needed to proceed");
    // A model value that is not a finite number above 0 would come out as a sensitivity that is not a
    // number: refused before anything is computed.
    if (!checkConductivities(mesh.conductivity, cells))
        return failJob(sensitivityJob);
    return true;
}

// 100 K of each chosen quadrupole, in the reduced set's order.
bool chosenWeights(JobContext &job, const SurveyProblem &survey, const ByteVector &chosen,
                   DoubleVector &weights) {
    const ElectrodeSet &electrodes = survey.electrodes;
    const Dataset &dataset = survey.dataset;
    for (std::size_t q = 0; q < dataset.count; ++q)
        if (chosen[q] != 0) {
            const double k = geometricFactor(electrodes, dataset.quadrupoles(0, q), dataset.quadrupoles(1, q),
                                             dataset.quadrupoles(2, q), dataset.quadrupoles(3, q));
            if (!weights.append(100 * k)) {
                job.cancel();
                return false;
            }
        }
    return true;
}

// The sensitivity of each cell from the Jacobian of the reduced survey, whose forward fields are solved.
bool weightedSensitivity(JobContext &sensitivityJob, const SurveyProblem &reducedSurvey, bool absolute,
                         const DoubleVector &weights, const JacobianThreads &threads,
                         DoubleVector &sensitivity) {
    const DoubleVector &sigma = reducedSurvey.mesh.conductivity;
    const std::size_t cells = sensitivity.count();
    DoubleVector values;
    if (weights.count() == 1 && !absolute) {
        // One quadrupole, signed: -100 K sigma J[q][c], J' u with u = 1 giving J[q][c].
        DoubleVector ones;
        if (!ones.allocate(1))
            return failJob(sensitivityJob, msg::kMemory);
        ones[0] = 1;
        if (!jacobianTransposeTimesVector(reducedSurvey, ones, sigma, values, threads))
            return failJob(sensitivityJob);
        for (std::size_t c = 0; c < cells; ++c)
            sensitivity[c] = -weights[0] * sigma[c] * values[c];
    } else {
        // Each quadrupole's own contribution taken absolute: sum over q of |100 K_q sigma J[q][c]|.
        if (!jacobianAbsoluteSum(reducedSurvey, weights, sigma, values, threads))
            return failJob(sensitivityJob);
        for (std::size_t c = 0; c < cells; ++c)
            sensitivity[c] = sigma[c] * values[c];
    }
    return true;
}

bool allFinite(JobContext &sensitivityJob, const DoubleVector &sensitivity) {
    for (std::size_t c = 0; c < sensitivity.count(); ++c)
        if (!std::isfinite(sensitivity[c])) {
            logError(msg::kBadParameter);
            return failJob(sensitivityJob, WString("Sensitivity of cell ") + formatUnsigned(c + 1) +
                                               WString(" is not a finite number"));
        }
    return true;
}

// The forward model of the chosen quadrupoles alone, then their sensitivities.
bool chosenSensitivity(JobContext &job, JobContext &forwardJob, JobContext &sensitivityJob,
                       const ForwardOptions &forward, const SensitivityOptions &options,
                       const SurveyProblem &survey, const ByteVector &chosen, const DoubleVector &weights,
                       DoubleVector &sensitivity) {
    Mesh &mesh = survey.mesh;
    ReducedSurvey reduced;
    if (!reduceSurvey(survey.electrodes, survey.dataset, chosen, reduced))
        return failJob(sensitivityJob);
    // The IP response of the reduced set would not be used.
    ForwardOptions reducedForward = forward;
    reducedForward.modelIp = false;
    SolverWorkspace workspace;
    const SurveyProblem reducedSurvey{reduced.electrodes, reduced.data, survey.topography, mesh, workspace};
    if (!runForwardModel(forwardJob, reducedForward, TxElectrodes::All, ForwardUse::Plain, reducedSurvey,
                         mesh.conductivity, mesh.chargeability))
        return failJob(forwardJob);
    if (forwardJob.isCancelled()) {
        job.cancel();
        return false;
    }
    const JacobianThreads threads{
        static_cast<std::uint64_t>(forward.solve.coreCount > 0 ? forward.solve.coreCount : 1), nullptr};
    return weightedSensitivity(sensitivityJob, reducedSurvey, options.absolute, weights, threads,
                               sensitivity) &&
           allFinite(sensitivityJob, sensitivity);
}

} // namespace

bool generateSensitivity(JobContext &job, const ForwardOptions &forward, const SensitivityOptions &options,
                         const SurveyProblem &survey) {
    Mesh &mesh = survey.mesh;
    JobContext forwardJob(job, 0.7);
    JobContext idle(job, 0.2);
    JobContext sensitivityJob(job, 0.1);
    ByteVector chosen;
    if (!chooseQuadrupoles(sensitivityJob, options.quadrupoleIds, survey.dataset.count, chosen) ||
        !checkModel(sensitivityJob, mesh))
        return false;
    DoubleVector weights;
    if (!chosenWeights(job, survey, chosen, weights))
        return false;
    DoubleVector sensitivity;
    if (!sensitivity.allocate(mesh.cx * mesh.cy * mesh.cz))
        return failJob(sensitivityJob, msg::kMemory);
    sensitivity.fill(0.0);
    if (!weights.isEmpty() && !chosenSensitivity(job, forwardJob, sensitivityJob, forward, options, survey,
                                                 chosen, weights, sensitivity))
        return false;
    mesh.sensitivity = std::move(sensitivity);
    return true;
}

void installSensitivityCommand() {
    registerCommand({"GENERATESENSITIVITY", 2, 2,
                     [](JobContext &job, const WStringList &words) {
                         JsonObject object;
                         SensitivityOptions options;
                         if (!readParameterFile(words[1], object) || !readSensitivityOptions(object, options))
                             return false;
                         return generateSensitivity(job, forwardOptions(engineSettings()), options,
                                                    globalSurveyProblem());
                     },
                     WString(msg::kSensitivityCorrectlyGenerated)});
}
