/*
 * Builds a list of quadrupoles from the loaded electrodes and merges it into the existing data
 * set. Direction mode and cable mode fill separate lists, which are joined in a temporary one,
 * extended with reciprocals, checked and filtered, and then appended to the data set. Until that
 * append the data set is untouched, so a failure in an earlier stage leaves it as it was. Poles at
 * infinity are carried as -1 through these stages and become real electrodes at the very end. The
 * solver workspace takes part because its computed values are tied to the quadrupole list and must
 * be emptied when that changes.
 */
#include "engine/sequence/commands/generate.h"

#include <cmath>
#include <optional>

#include "engine/config/blocks.h"
#include "engine/core/messages.h"
#include "engine/sequence/cableorder.h"
#include "engine/sequence/filters.h"
#include "engine/sequence/generators.h"
#include "engine/solver/workspace.h"

namespace {

// Empties the computed data and weights: they belong to the former quadrupole list.
void clearComputedData(SolverWorkspace &workspace) {
    workspace.calcResistance.clear();
    workspace.calcIpResponse.clear();
    workspace.calcResistanceInvStd.clear();
    workspace.calcIpInvStd.clear();
}

// Cancels the job and returns false, so callers can write "return fail(...)". A null message
// cancels without logging anything.
bool fail(JobContext &job, const char *message) {
    if (message)
        logError(message);
    job.cancel();
    return false;
}

// Appends every quadrupole of `from` to `to`, values included.
bool appendDataset(Dataset &to, const Dataset &from) {
    // An empty source counts as success and returns before its matrix rows are used.
    if (from.count == 0)
        return true;
    const IndexMatrix &q = from.quadrupoles;
    return to.appendQuadrupoles(q.row(0), q.row(1), q.row(2), q.row(3), from.geometricFactors, from.skip,
                                from.current, from.resistance, from.chargeability, from.resistanceStd,
                                from.chargeabilityStd);
}

// Stops at the first problem found, so one message is logged even if several options are bad. The
// order matters: A is known to have entries before they are tested for being positive.
bool validOptions(JobContext &job, const SequenceOptions &o, const ElectrodeSet &electrodes) {
    const char *problem = nullptr;
    const std::size_t cables = electrodes.cableNames.count();
    // The two flag lists hold one entry per cable, so they must be resized whenever a cable is
    // added, including the remote cable that an earlier run may have created.
    if (o.modeCableTXs.count() != cables || o.modeCableRXs.count() != cables)
        problem = "Error: Bad input struct. Wrong cable number";
    else if (o.arrayParTxIncr == 0)
        problem = "Error: Bad input struct. TX increment must be positive";
    else if (o.arrayParA.isEmpty())
        problem = "Error: Bad input struct. Missing A";
    else if (const std::optional<ByteVector> notPositive = notGreaterMask(o.arrayParA, 0.0); !notPositive)
        problem = msg::kMemory;
    else if (notPositive->any())
        problem = "Error: Bad input struct. A must be positive";
    else if (o.arrayParN.isEmpty())
        problem = "Error: Bad input struct. Missing N";
    return problem ? fail(job, problem) : true;
}

// Keeps the quadrupoles whose K lies in the window (a bound of -1 is off; NaN passes).
bool applyKWindow(const SequenceOptions &o, Dataset &merged) {
    if (merged.count == 0)
        return true;
    ByteVector keep;
    if (!keep.allocate(static_cast<std::size_t>(merged.count))) {
        logError(msg::kMemory);
        return false;
    }
    for (std::size_t q = 0; q < merged.count; ++q) {
        double k = merged.geometricFactors[q];
        // With bounds -1 and 1000 a K of -12.5 is kept, because the lower bound is off. With 0 and
        // 0 a K must be exactly 0 or NaN to stay.
        bool inside = std::isnan(k) || ((o.filterKmin == -1 || k >= o.filterKmin) &&
                                        (o.filterKmax == -1 || k <= o.filterKmax));
        keep[q] = inside ? 1 : 0;
    }
    return merged.keepSelected(keep);
}

// Gives every remote pole of the data set a remote electrode of its own role on the reserved cable.
bool placeRemoteElectrodes(ElectrodeSet &electrodes, Dataset &dataset) {
    // Rows 0 to 3 of the matrix are the roles A, B, M and N. A role is marked once any quadrupole
    // has -1 there, and unmarked roles get no electrode.
    bool used[4] = {false, false, false, false};
    for (std::size_t q = 0; q < dataset.count; ++q)
        for (std::size_t r = 0; r < 4; ++r)
            used[r] = used[r] || dataset.quadrupoles(r, q) == -1;
    if (!(used[0] || used[1] || used[2] || used[3]))
        return true;
    const WString name = uniqueNumberedName(msg::kRemoteCableBase, electrodes.cableNames);
    std::int64_t cable = -1;
    // The lookup ignores case, so a cable that the user named "rem_1" is reused for "Rem_1"
    // instead of being doubled.
    for (std::size_t c = 0; c < electrodes.cableNames.count() && cable < 0; ++c)
        if (equalsIgnoreCase(electrodes.cableNames[c], name))
            cable = static_cast<std::int64_t>(c);
    std::int64_t remoteOf[4] = {-1, -1, -1, -1};
    if (cable >= 0) {
        // Numbers 0 to 3 on this cable are reserved for the four roles, so ordinary electrodes are
        // moved to 4 or higher.
        std::int64_t next = 4;
        for (std::size_t i = 0; i < electrodes.count; ++i) {
            if (electrodes.cableIndex[i] != cable)
                continue;
            std::int64_t number = electrodes.electrodeNumber[i];
            if (electrodes.isRemote[i] != 0) {
                // The first remote electrode found with a role's number serves that role; later
                // ones with the same number are ignored.
                if (number >= 0 && number <= 3 && remoteOf[number] < 0)
                    remoteOf[number] = static_cast<std::int64_t>(i);
            } else if (number + 1 > next) {
                next = number + 1;
            }
        }
        // Needs its own pass, because the first has to see the highest number in use before any is
        // given out. With ordinary electrodes numbered 3 and 7, next is 8 and the 3 becomes 8.
        for (std::size_t i = 0; i < electrodes.count; ++i) {
            std::int64_t &number = electrodes.electrodeNumber[i];
            if (electrodes.cableIndex[i] == cable && electrodes.isRemote[i] == 0 && number >= 0 &&
                number <= 3) {
                number = next++;
                logMessage("Warning: Found electrode on the reserved remote cablem, moved to higher index");
            }
        }
    } else {
        if (!electrodes.cableNames.append(name)) {
            logError(msg::kMemory);
            return false;
        }
        cable = static_cast<std::int64_t>(electrodes.cableNames.count() - 1);
    }
    for (std::size_t r = 0; r < 4; ++r) {
        if (!used[r] || remoteOf[r] >= 0)
            continue;
        // The far point of the role supplies the position, so placeFarPoints must have run before
        // this.
        const auto &p = electrodes.farPoints[r];
        if (!electrodes.addElectrode(p[0], p[1], p[2], p[2], 1, 1, 1, 0, cable, static_cast<std::int64_t>(r),
                                     0, 0))
            return false;
        remoteOf[r] = static_cast<std::int64_t>(electrodes.count - 1);
    }
    // Every role with a -1 has its electrode by now, so no -1 is written back. This covers the
    // whole data set, including quadrupoles that were there before the run.
    for (std::size_t q = 0; q < dataset.count; ++q)
        for (std::size_t r = 0; r < 4; ++r)
            if (dataset.quadrupoles(r, q) == -1)
                dataset.quadrupoles(r, q) = remoteOf[r];
    return true;
}

// Runs one filter pass under a child job of weight 1.
template <class Pass> bool childPass(JobContext &job, Pass pass) {
    JobContext child(job, 1.0);
    return pass(child);
}

} // namespace

bool generateSequence(JobContext &job, const SequenceOptions &options, ElectrodeSet &electrodes,
                      Dataset &dataset, SolverWorkspace &workspace) {
    if (job.isCancelled() || !job.setTotalSteps(0))
        return false;
    if (!validOptions(job, options, electrodes))
        return false;
    if (!job.setTotalSteps(9))
        return false;
    // Done before the set is copied for cable mode, and needed later when remote electrodes are
    // placed at these points.
    electrodes.placeFarPoints();

    Dataset direction, cable, merged;
    if (options.modeDirHor || options.modeDirVert || options.modeDirDiag1 || options.modeDirDiag2) {
        IndexMatrix grid;
        if (!buildElectrodeGrid(electrodes, grid))
            return fail(job, msg::kMemory);
        for (int t = 0; t < ArrayTypeCount; ++t) {
            if (job.isCancelled() || !job.setCurrentStep(static_cast<std::uint64_t>(t)))
                return false;
            if (arrayTypeSet(options, t) && !generateDirection(t, grid, options, electrodes, direction)) {
                // A quadrupole lost for lack of memory would leave a sequence with holes.
                logMessage(WString("Warning: Error Generating Dir-") + kArrayTypeNames[t] + " sequence");
                return fail(job, nullptr);
            }
        }
        if (job.isCancelled() || !job.setCurrentStep(7))
            return false;
    }

    {
        // Cable mode works on a copy, because ordering the electrodes must not change the
        // numbering of the caller's set.
        ElectrodeSet copy = electrodes;
        // A copy that came out shorter than its source is treated as running out of memory.
        if (copy.count != electrodes.count || copy.x.count() != electrodes.x.count())
            return fail(job, msg::kMemory);
        IndexVector globalIndex;
        if (options.modeCableOptimElName && !orderCableElectrodes(copy, globalIndex))
            return fail(job, nullptr);
        if (!generateCableMode(options, copy, cable))
            return fail(job, nullptr);
        // The quadrupoles index the reordered copy at this point and are translated to indices of
        // the caller's set before they meet the direction quadrupoles.
        if (options.modeCableOptimElName)
            mapQuadrupolesBack(cable, globalIndex);
    }
    if (job.isCancelled() || !job.setCurrentStep(8))
        return false;

    if (!appendDataset(merged, direction) || !appendDataset(merged, cable))
        return fail(job, msg::kMemory);
    // Their contents now live in merged, so the two lists are dropped before the passes that
    // follow.
    direction.clear();
    cable.clear();
    if (options.createReciprocals && !childPass(job, [&](JobContext &c) {
            bool ok = addReciprocals(c, electrodes, merged);
            // Emptied whether or not the pass succeeded, so no computed values outlast a pass that
            // may have changed the list.
            clearComputedData(workspace);
            return ok;
        }))
        return fail(job, nullptr);
    // Follows the reciprocals so that they go through the same check as the quadrupoles they came
    // from.
    if (!checkTxRxProperties(electrodes, merged, options.tryReciprocal))
        return fail(job, nullptr);
    if (!applyKWindow(options, merged))
        return fail(job, nullptr);
    if (!childPass(job, [&](JobContext &c) {
            bool ok = removeDuplicateQuadrupoles(c, merged);
            clearComputedData(workspace);
            return ok;
        }))
        return fail(job, nullptr);
    // Taken before the merge, so the GSN line counts what this run designed, even if the data set
    // already had it. A repeat of a run that made 3 reports "3 3".
    const std::uint64_t generated = merged.count;
    if (!appendDataset(dataset, merged))
        return fail(job, msg::kMemory);
    // The first removal saw the new quadrupoles alone; this one also finds those that repeat an
    // older entry of the data set.
    if (!childPass(job, [&](JobContext &c) {
            bool ok = removeDuplicateQuadrupoles(c, dataset);
            clearComputedData(workspace);
            return ok;
        }))
        return fail(job, nullptr);
    logCoded("GSN", formatUnsigned(generated) + " " + formatUnsigned(dataset.count));

    // Comes after the repeats are removed, so new remote poles are still -1 during that
    // comparison. Quadrupoles from an earlier run already point to real remote electrodes and
    // therefore don't match them.
    if (!placeRemoteElectrodes(electrodes, dataset))
        return fail(job, nullptr);
    clearComputedData(workspace);
    return job.markComplete();
}
