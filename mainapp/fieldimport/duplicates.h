// Duplicated electrodes of the project: electrodes that lie within a tolerance of an electrode earlier in the
// electrode table are listed in pairs and, when the user agrees, removed; every pole that used them moves to
// the electrode that stays. A quadrupole that the move would leave with two poles on one electrode cannot be
// measured: it stays in the data set, skipped as one removal step, with its number reported.
#pragma once

#include "mainapp/project/project.h"
#include "platform/prompt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fieldimport {

inline constexpr const char *kDuplicatesSource = "funRenumberElectAndQuad";

// The search: for each electrode row (from 1, element 0 unused) the row it is replaced by (the lowest row
// within the tolerance, followed through chains to an electrode that stays), or the row itself.
struct DuplicateSearch {
    std::vector<std::int32_t> target;
    std::int32_t pairs = 0;
    std::string listing; // one line per replaced electrode
};

// A distance equal to the tolerance counts; a negative tolerance finds nothing.
DuplicateSearch findDuplicates(const ProjectData &project, double tolerance);
// The same by the plain definition, every pair of rows compared (for checks and benchmarks).
std::vector<std::int32_t> duplicateTargetsPlain(const ProjectData &project, double tolerance);

// The quadrupoles (positions from 1) that the replacement would leave with two poles on one electrode while
// they had none before.
std::vector<std::int32_t> degenerateQuadrupoles(const ProjectData &project, const DuplicateSearch &search);

// Replaces the duplicates: kept electrodes in their order with their numbers, poles moved to their targets,
// identifiers 1..nQuad, the electrode lookup rebuilt, and the `skipped` quadrupoles (positions from 1)
// flagged as one removal step. Every quadrupole and its data stay.
void replaceDuplicates(Project &project, const DuplicateSearch &search,
                       const std::vector<std::int32_t> &skipped);

enum class DuplicateOutcome { NoneFound, Declined, Removed, Failed };

struct DuplicateResult {
    DuplicateOutcome outcome = DuplicateOutcome::Failed;
    std::vector<std::int32_t> skippedQuadrupoles; // left with two poles on one electrode
    // The line for the progress box (ends with CR LF).
    std::string progressLine;
};

// The question "Replace duplicated electrodes?" with its caption, message and listing; true for Yes.
using DuplicateQuestion = std::function<bool(const std::string &caption, const std::string &message,
                                             const std::string &listing, const std::string &question)>;

// Removes the electrodes duplicated within the tolerance: search, list, ask, replace. Failures are logged
// under "funRenumberElectAndQuad" and leave the project as it was.
DuplicateResult removeDuplicatedElectrodes(Project &project, double tolerance, quarvo::Prompt &prompt,
                                           const DuplicateQuestion &ask);

} // namespace fieldimport
