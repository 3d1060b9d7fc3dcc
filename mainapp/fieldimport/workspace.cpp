/*
 * Carries a binary instrument file into the open project by way of a temporary schedule, which a
 * merge hands over and a cancel drops. The import fills local variables first and moves them into
 * the model only on success. A merge lends the per-datum arrays of qc to the merge step, then lets
 * qc load its tables from the changed project. Methods that change what is shown call notify last,
 * because the listener reads the model as it stands at that moment.
 */
#include "mainapp/fieldimport/workspace.h"

#include "mainapp/project/geomfactor.h"

namespace fieldimport {

ImportWorkspaceModel::ImportWorkspaceModel(Project &project, quarvo::Prompt *prompt)
    : qc(project, prompt), project_(project) {
    setTempGridHeaders(tempElectrodes, tempData);
    // One row is the header alone, so both grids start without data.
    tempElectrodes.setRows(1);
    tempData.setRows(1);
}

void ImportWorkspaceModel::showSchedule(TempSchedule schedule) {
    temp = std::move(schedule);
    fillTempGrids(temp, tempElectrodes, tempData);
    setImportingOptions(temp, project_, options);
    toolsShown = false;
    tempShown = true;
    notify();
}

namespace {

// Hands every entry on and keeps the last error's description for the user's message.
struct ReasonLog : ErrorLog {
    explicit ReasonLog(ErrorLog &to) : to_(to) {}
    void logError(std::int32_t number, const std::string &source, const std::string &description) override {
        to_.logError(number, source, description);
        // Warnings are passed on but do not become the reason, so an import that logs nothing
        // worse returns an empty one.
        if (!isWarningNumber(number))
            lastError = description;
    }
    std::string lastError;

private:
    ErrorLog &to_;
};

} // namespace

BinImportOutcome ImportWorkspaceModel::importBinFile(const BinImportRequest &request,
                                                     const ScheduleArrangement &steps, ErrorLog &log,
                                                     quarvo::Prompt &prompt) {
    TempSchedule schedule;
    std::vector<SyscalRecord> records;
    ReasonLog reasons(log); // the steps' reasons reach the dialog's message too
    const BinImportResult result =
        fieldimport::importBinFile(request, steps, schedule, records, reasons, prompt);
    // Up to here only locals were filled, so returning now leaves the schedule and records on show
    // untouched.
    if (result != BinImportResult::Imported)
        return {result, reasons.lastError};
    // Set before showSchedule, which notifies: the listener then finds the records that belong to
    // the new schedule.
    syscalRecords = std::move(records);
    showSchedule(std::move(schedule));
    return {BinImportResult::Imported, reasons.lastError};
}

// toolsShown is left alone, so cancelling does not bring the tools back.
void ImportWorkspaceModel::cancel() {
    tempShown = false;
    temp.clear();
    syscalRecords.clear();
    notify();
}

void ImportWorkspaceModel::chooseCable(int index) {
    options.cableIndex = index;
    options.newCable = false;
    notify();
}

MergeResult ImportWorkspaceModel::merge(quarvo::Prompt &prompt) {
    // The arrays are moved, not copied, so qc is without them during the merge. When the merge
    // does not go through, all five must be moved back or the current schedule would lose its
    // values.
    DatumArrays arrays{std::move(qc.quadFactors), std::move(qc.quadResistivities),
                       std::move(qc.quadPotentials), std::move(qc.quadQualities), std::move(qc.quadIds)};
    MergeResult result = mergeTempSchedule(project_, temp, options, arrays, prompt);
    if (result.status != MergeStatus::Merged) {
        qc.quadFactors = std::move(arrays.quadFactors);
        qc.quadResistivities = std::move(arrays.quadResistivities);
        qc.quadPotentials = std::move(arrays.quadPotentials);
        qc.quadQualities = std::move(arrays.quadQualities);
        qc.quadIds = std::move(arrays.quadIds);
        return result;
    }
    // The tables, lists and counters follow the project, also for whoever listens to the merge.
    qc.loadExternalSchedule();
    options.newCable = true;
    options.useCableEnabled = true;
    tempShown = false;
    toolsShown = false;
    // Built before temp is cleared, since the line needs its file path.
    const std::string line = project_.cableNames(result.cable) + "] " + temp.file;
    loadedFiles = loadedFiles.empty() ? line : loadedFiles + "\r\n" + line;
    // The listener gets this copy, because temp is already empty when it is called.
    const std::string file = temp.file;
    temp.clear();
    syscalRecords.clear();
    if (merged)
        merged(file);
    // V and q are the measured ones of the merge, which the project's data cannot give back.
    qc.quadPotentials = std::move(arrays.quadPotentials);
    qc.quadQualities = std::move(arrays.quadQualities);
    qc.buildPage();
    if (project_.settingsGrid)
        qc.computeBackground();
    notify();
    return result;
}

void ImportWorkspaceModel::electrodesEdited(const EditOutcome &outcome) {
    Project &p = project_;
    if (outcome.refill)
        fillElectrodeTable(qc.elecGrid, p);
    // The remote cells carry their own background.
    qc.elecShades.assign(static_cast<std::size_t>(qc.elecGrid.rows()) * 9, qc::Shade::Default);
    // The shades lie row by row, nine to a row: column 8 of row 2 is at 2 * 9 + 8 = 26. Row 0 is
    // the header and keeps the default.
    for (int e = 1; e < qc.elecGrid.rows(); ++e) {
        qc.elecShades[static_cast<std::size_t>(e) * 9 + 1] = qc::Shade::ButtonFace;
        if (remoteCell(qc.elecGrid, e))
            qc.elecShades[static_cast<std::size_t>(e) * 9 + 8] = qc::Shade::ButtonFace;
    }
    if (outcome.coordinates && p.nQuad > 0) {
        qc.quadFactors = computeGeometricFactors(p, p.nQuad, p.quadrupoles, 0);
        // A survey design shows its calculated values once it has them; otherwise the project's
        // data are used.
        const bool calculated = p.explorerCaption == kSurveyDesignProject && p.hasDataCalcVi;
        const Array1<double> &vi = calculated ? p.dataCalcVi : p.dataVi;
        // The array only grows here, so the loop below can write every datum up to nQuad.
        if (qc.quadResistivities.ub() < p.nQuad)
            qc.quadResistivities.redimPreserve(p.nQuad);
        // A factor of 50 and a value of 1.6 give 80; a datum beyond the end of the values gets 0.
        for (int d = 1; d <= p.nQuad; ++d)
            qc.quadResistivities(d) = qc.quadFactors(d) * (vi.ub() >= d ? vi(d) : 0.0);
        qc.buildPage();
    }
    notify();
}

void ImportWorkspaceModel::erase() {
    // The listener is not told, and the temporary schedule and its grids stay.
    syscalRecords.clear();
    qc.quadFactors.erase(), qc.quadResistivities.erase(), qc.quadPotentials.erase(), qc.quadQualities.erase(),
        qc.quadIds.erase();
}

} // namespace fieldimport
