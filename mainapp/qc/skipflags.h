// The removal rule of the skip flags: a flag is the removal age of its quadrupole (0 while it is used, n when
// it was removed n removal steps ago), so removal steps can be undone one after the other and reset.
#pragma once

#include "mainapp/project/projectdata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qc {

// One removal step: every removed quadrupole ages by one, then each selected quadrupole in use becomes the
// newest removal. `selected` holds identifiers (= positions); duplicates and values outside 1..nQuad are
// passed over. A step that selects nothing still ages the removed ones.
void removalStep(ProjectData &project, const std::vector<std::int32_t> &selected);
// The same with a selection mask over identifiers 1..nQuad (element 0 unused).
void removalStep(ProjectData &project, const std::vector<char> &selectedMask);
// Undo: every removed quadrupole becomes one step younger; the latest step's quadrupoles return to use.
void undoRemoval(ProjectData &project);
// Reset: every flag 0.
void resetRemoval(ProjectData &project);
// Toggling one quadrupole in a table or a map: 0 becomes 1, anything else 0.
void toggleSkip(ProjectData &project, std::int32_t id);
// The number of quadrupoles whose flag is not 0.
std::int32_t removedCount(const ProjectData &project);

} // namespace qc
