/*
 * Runs two electrode commands on the workspace's project: removing duplicated electrodes, and
 * turning and shifting the coordinates. Both parse the numbers from the dialog's text, change the
 * project, refresh the tables of qc from it and then tell the listener. Removing duplicates also
 * has to carry the shown measured values over to the new quadrupole numbers.
 */
#include "mainapp/import/electrodemanager.h"

#include "mainapp/import/rototranslation.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

namespace fieldimport {

DuplicateResult removeDuplicatesCommand(ImportWorkspaceModel &w, const std::string &toleranceText,
                                        quarvo::Prompt &prompt, const DuplicateQuestion &ask) {
    Project &p = w.project();
    // Copied before the project changes and the tables are loaded again, while the old numbering
    // still holds.
    const Array1<double> shownV = w.qc.dQuadV, shownQ = w.qc.dQuadQ;
    const std::int32_t before = p.nQuad;
    DuplicateResult r = removeDuplicatedElectrodes(p, leadingNumber(toleranceText), prompt, ask);
    w.qc.loadExternalSchedule();
    // The measured values the merge brought stay with their quadrupoles, which may have moved up.
    if (shownV.ub() == before && shownQ.ub() == before) {
        // keptQuadrupole gives the new number for each old one. If quadrupole 2 of 4 goes, old 3
        // becomes 2 and takes its values along; a number below 1 has no place and is skipped.
        for (std::int32_t q = 1; q <= before; ++q) {
            const std::int32_t to = r.outcome == DuplicateOutcome::Removed
                                        ? r.keptQuadrupole[static_cast<std::size_t>(q)]
                                        : q;
            if (to >= 1 && to <= w.qc.dQuadV.ub() && to <= w.qc.dQuadQ.ub()) {
                w.qc.dQuadV(to) = shownV(q);
                w.qc.dQuadQ(to) = shownQ(q);
            }
        }
        if (p.nQuad > 0)
            w.qc.buildPage();
    }
    if (w.changed)
        w.changed();
    return r;
}

bool rotateCommand(ImportWorkspaceModel &w, const RotationBoxes &b, quarvo::Prompt &prompt) {
    Project &p = w.project();
    const double dx = leadingNumber(b.x), dy = leadingNumber(b.y), dz = leadingNumber(b.z),
                 angle = leadingNumber(b.angle);
    // With nothing to move, the user is not asked and the caller learns that nothing changed.
    if (dx == 0 && dy == 0 && dz == 0 && angle == 0)
        return false;
    rototranslate(p, dx, dy, dz, angle, !b.radians);
    // The electrode table follows; the factors stay, since the distances do.
    w.qc.fillElectrodeGrid();
    if (w.changed)
        w.changed();
    // The coordinates have already changed and been shown at this point, so answering no only
    // keeps the mesh settings; the result is true either way.
    const bool topography = p.nTopo != 0;
    const bool yes = prompt.askYesNo(topography ? "Electrodes and topography coordinates were updated. Calculate "
                                                  "new mesh settings?"
                                                : "Electrodes were updated. Calculate new mesh settings?",
                                     topography ? "Electrodes and topography points modified" : "Electrodes modified",
                                     quarvo::PromptIcon::Exclamation);
    if (yes && p.SettingsGrid) {
        for (int item = 43; item <= 47; ++item)
            setSettingValue(p, item, PadListText);
        if (p.meshDefaults)
            p.meshDefaults->subDefaultMeshSettings();
    }
    return true;
}

} // namespace fieldimport
