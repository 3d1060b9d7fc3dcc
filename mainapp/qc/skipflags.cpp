/*
 * Keeps the skip flags of a project in place, as removal ages that rise with each step and fall
 * with each undo. The functions that change flags first make the flag array reach nQuad, then walk
 * positions 1..nQuad. With flags 0, 2, 0 and positions 1 and 2 selected, a step gives 1, 3, 0, and
 * an undo gives 0, 2, 0 again.
 */
#include "mainapp/qc/skipflags.h"

#include <limits>

namespace qc {

namespace {
void ensureFlags(ProjectData &project) {
    if (project.skipFlag.ub() < project.nQuad)
        project.skipFlag.redimPreserve(project.nQuad);
}
void ageRemoved(ProjectData &project) {
    for (int i = 1; i <= project.nQuad; ++i) {
        auto &flag = project.skipFlag(i);
        // An age cannot grow past the flag's range; the oldest removals stay at the top.
        if (flag != 0 && flag < std::numeric_limits<std::int16_t>::max())
            ++flag;
    }
}
} // namespace

void removalStep(ProjectData &project, const std::vector<std::int32_t> &selected) {
    std::vector<char> mask(static_cast<std::size_t>(project.nQuad) + 1, 0);
    for (std::int32_t id : selected)
        if (id >= 1 && id <= project.nQuad)
            mask[static_cast<std::size_t>(id)] = 1;
    removalStep(project, mask);
}

void removalStep(ProjectData &project, const std::vector<char> &selectedMask) {
    ensureFlags(project);
    // Ageing comes before marking; the other way round, the new removals would start at 2 and one
    // undo would not bring them back.
    ageRemoved(project);
    // Element 0 of the mask is unused, hence the 1 taken off; an empty mask gives -1 and marks
    // nothing.
    const int top = std::min<int>(project.nQuad, static_cast<int>(selectedMask.size()) - 1);
    for (int i = 1; i <= top; ++i)
        if (selectedMask[static_cast<std::size_t>(i)] && project.skipFlag(i) == 0)
            project.skipFlag(i) = 1;
}

void undoRemoval(ProjectData &project) {
    ensureFlags(project);
    for (int i = 1; i <= project.nQuad; ++i) {
        auto &flag = project.skipFlag(i);
        if (flag > 0)
            --flag;
        else if (flag < 0)
            ++flag;
    }
}

void resetRemoval(ProjectData &project) {
    ensureFlags(project);
    for (int i = 1; i <= project.nQuad; ++i)
        project.skipFlag(i) = 0;
}

void toggleSkip(ProjectData &project, std::int32_t id) {
    ensureFlags(project);
    if (id < 1 || id > project.nQuad)
        return;
    auto &flag = project.skipFlag(id);
    flag = flag == 0 ? 1 : 0;
}

std::int32_t removedCount(const ProjectData &project) {
    std::int32_t n = 0;
    // The project is const here, so a short flag array cannot be grown and the count stops at its
    // end.
    const int top = std::min(project.nQuad, project.skipFlag.ub());
    for (int i = 1; i <= top; ++i)
        if (project.skipFlag(i) != 0)
            ++n;
    return n;
}

} // namespace qc
