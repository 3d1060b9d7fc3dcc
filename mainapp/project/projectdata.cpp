/*
 * Finds an electrode's row from its cable and electrode numbers, and empties a project's data. The
 * lookup turns both numbers into compact indexes and reads the row from a table, giving 0 wherever
 * the pair cannot be resolved. The reset clears those same indexes and that table along with the
 * rest, in guarded groups, so lookups after it find nothing.
 */
#include "mainapp/project/projectdata.h"

std::int32_t ProjectData::electrodeRow(std::int32_t cable, std::int32_t electrode) const {
    // ub() is the largest number in use, not a count, so gaps pass this test. With only cable 2 in
    // use, cable 3 stops here, while cable 1 goes on and maps to 0.
    if (cable < 0 || cable > cableIndex.ub() || electrode < 0 || electrode > elecNumberIndex.ub())
        return 0;
    // Index 0 stands for a number not in use; slot 0 of a cable's row holds its electrode count, never a row.
    const std::int32_t ci = cableIndex(cable), ei = elecNumberIndex(electrode);
    // The upper bounds guard against indexes filled while the table is still smaller, as it is
    // after a reset.
    if (ci <= 0 || ci > elecLookup.ub1() || ei <= 0 || ei > elecLookup.ub2())
        return 0;
    return elecLookup(ci, ei);
}

namespace {

// A throw also skips the statements after it in the same body, so what shares a body is lost
// together.
template <class Step> void step(Step &&body) {
    try {
        body();
    } catch (...) {
        // A step that fails is skipped; the next one still runs.
    }
}

} // namespace

void resetProjectData(ProjectData &p) {
    step([&] { p.projectTreeNodes = 0; });
    step([&] {
        p.nQuad = 0;
        p.quadrupoles.redim(0);
        p.elecLoaded = false;
        p.electrodes.redim(0);
        p.nElec = 0;
        p.dataLoaded = false;
        p.cableNames.redim(0);
    });
    step([&] {
        p.hasDataVi = p.hasDataIp = p.hasDataStdVi = p.hasDataStdIp = false;
        p.hasDataCalcVi = p.hasDataCalcIp = p.hasDataCalcStdVi = p.hasDataCalcStdIp = false;
        p.appResFactorFlag = 0;
    });
    step([&] {
        p.reciprocalId.redim(0);
        p.duplicateOf.redim(0);
        p.elecType.redim(0);
        p.cableIndex.clear();
        p.elecNumberIndex.clear();
        p.elecLookup.redim(0, 0);
    });
    step([&] {
        p.meshX.redim(0);
        p.meshY.redim(0);
        p.meshZ.redim(0);
        p.meshNx = p.meshNy = p.meshNz = 0;
        p.meshStrides.fill(0);
        p.meshPresent = false;
        // Only the last bound drops to 0; the three coordinates per node and eight entries per
        // element stay.
        p.meshNodes.redim(2, 0);
        p.meshElems.redim(7, 0);
        p.elemBoundary.redim(0);
        p.boundaryCodes.redim(0);
    });
    step([&] {
        p.useTopography = false;
        p.nTopo = 0;
        p.topoX.redim(0);
        p.topoY.redim(0);
        p.topoZ.redim(0);
    });
    step([&] {
        p.nodeFlag.redim(0);
        p.elemConductivity.redim(0);
    });
    step([&] {
        p.dataVi.redim(0);
        p.dataCalcVi.redim(0);
        p.dataI.redim(0);
        p.skipFlag.redim(0);
        p.dataStdVi.redim(0);
        p.dataCalcStdVi.redim(0);
    });
    step([&] { p.foregroundBox.fill(0); });
    step([&] {
        p.elemIp.redim(0);
        p.dataCalcIp.redim(0, 0);
        // The first bound of 1 makes ipWindows() return 1 after a reset, not 0.
        p.dataIp.redim(1, 0);
    });
    step([&] {
        p.modelIp = false;
        // A newly built ProjectData holds 0 here, so it gets this scale only by being reset.
        p.ipScale = 1000.0;
    });
    step([&] {
        p.dataStdIp.redim(0, 0);
        p.dataCalcStdIp.redim(0);
    });
    step([&] { p.resModelImported = p.ipModelImported = false; });
    step([&] { p.messagesAnswer = 0; });
}
