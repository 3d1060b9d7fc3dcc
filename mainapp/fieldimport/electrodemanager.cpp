/*
 * Applies a duplicate removal or a move of the layout to the project, then brings the workspace's
 * tables into line with it. Both commands copy the shown V and q first, change the project, and
 * hand the copies to one shared helper, which reloads, calls `tell` and writes the copies back.
 * The move then asks its question, whose answer affects the settings but not the new coordinates.
 */
#include "mainapp/fieldimport/electrodemanager.h"

#include "mainapp/fieldimport/rototranslation.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

namespace fieldimport {

namespace {

// The tables reloaded from the project, the others told, and the measured V and q shown before put back with
// their quadrupoles, which keep their places. The project's data cannot give them back.
void reloadKeepingMeasured(ImportWorkspaceModel &w, const Array1<double> &shownV,
                           const Array1<double> &shownQ, std::int32_t before,
                           const std::function<void()> &tell) {
    w.qc.loadExternalSchedule();
    if (tell)
        tell();
    // Copies whose length differs from the old quadrupole count cannot be matched by index, so the
    // reloaded values stay.
    if (shownV.ub() == before && shownQ.ub() == before) {
        for (std::int32_t q = 1; q <= before; ++q) {
            if (q <= w.qc.quadPotentials.ub() && q <= w.qc.quadQualities.ub()) {
                w.qc.quadPotentials(q) = shownV(q);
                w.qc.quadQualities(q) = shownQ(q);
            }
        }
        if (w.project().nQuad > 0)
            w.qc.buildPage();
    }
    if (w.changed)
        w.changed();
}

} // namespace

DuplicateResult removeDuplicatesCommand(ImportWorkspaceModel &w, const std::string &toleranceText,
                                        quarvo::Prompt &prompt, const DuplicateQuestion &ask,
                                        const std::function<void()> &tell) {
    Project &p = w.project();
    const Array1<double> shownV = w.qc.quadPotentials, shownQ = w.qc.quadQualities;
    // Read before the removal, because the copies are indexed by the old count.
    const std::int32_t before = p.nQuad;
    DuplicateResult r = removeDuplicatedElectrodes(p, leadingNumber(toleranceText), prompt, ask);
    const bool removed = r.outcome == DuplicateOutcome::Removed;
    // The tables reload whatever the outcome, but the other views hear only of a real removal.
    reloadKeepingMeasured(w, shownV, shownQ, before, removed ? tell : std::function<void()>{});
    return r;
}

bool rotateCommand(ImportWorkspaceModel &w, const RotationBoxes &b, quarvo::Prompt &prompt,
                   const std::function<void()> &tell) {
    Project &p = w.project();
    const double dx = leadingNumber(b.x), dy = leadingNumber(b.y), dz = leadingNumber(b.z),
                 angle = leadingNumber(b.angle);
    // A blank box or one without a number counts as 0, so "0", "", "0", "abc" ends here with no
    // reload and no question.
    if (dx == 0 && dy == 0 && dz == 0 && angle == 0)
        return false;
    const Array1<double> shownV = w.qc.quadPotentials, shownQ = w.qc.quadQualities;
    rototranslate(p, dx, dy, dz, angle, !b.radians);
    reloadKeepingMeasured(w, shownV, shownQ, p.nQuad, tell);
    const bool topography = p.nTopo != 0;
    const bool yes =
        prompt.askYesNo(topography ? "Electrodes and topography coordinates were updated. Calculate "
                                     "new mesh settings?"
                                   : "Electrodes were updated. Calculate new mesh settings?",
                        topography ? "Electrodes and topography points modified" : "Electrodes modified",
                        quarvo::PromptIcon::Exclamation);
    if (yes && p.settingsGrid) {
        for (int item = 43; item <= 47; ++item)
            setSettingValue(p, item, kPadListText);
        if (p.meshDefaults)
            p.meshDefaults->setDefaultMeshSettings();
    }
    // True after a No as well, since the layout has already moved.
    return true;
}

} // namespace fieldimport
