// The import workspace without widgets: the temporary schedule and its two grids, the importing options, the
// merge into the project, and what the workspace shows afterwards (loaded-files box and, through the
// quality-control form it hosts, the per-datum arrays, the quadrupole and electrode tables, the cable and
// IP-window lists and the background resistivity). The Qt window shows this model and calls it; tests drive
// it directly.
#pragma once

#include "mainapp/fieldimport/arrangement.h"
#include "mainapp/fieldimport/electrodeedit.h"
#include "mainapp/fieldimport/merge.h"
#include "mainapp/fieldimport/syscalbin.h"
#include "mainapp/fieldimport/tempview.h"
#include "mainapp/project/project.h"
#include "mainapp/qc/qcform.h"
#include "platform/grid.h"
#include "platform/prompt.h"

#include <functional>
#include <string>
#include <vector>

namespace fieldimport {

class ImportWorkspaceModel {
public:
    // The model works on the open project; boxes of the quality-control part go to the prompt.
    explicit ImportWorkspaceModel(Project &project, quarvo::Prompt *prompt = nullptr);

    Project &project() { return project_; }

    // "Temp Schedule": the schedule shown and its grids.
    TempSchedule temp;
    std::vector<SyscalRecord> syscalRecords; // the binary file last read, while its schedule is shown
    quarvo::Grid tempElectrodes;             // flxgrdTempE
    quarvo::Grid tempData;                   // flxgrdTempQ
    ImportingOptions options;

    // Which frames are shown: the temporary schedule with its options, or the current schedule.
    bool tempShown = false;
    bool toolsShown = true; // "Tools"; hidden for good once a schedule was shown

    // The current schedule: the quality-control form holds the per-datum arrays (quadFactors,
    // quadResistivities, quadPotentials, quadQualities, quadIds), the quadrupole and electrode tables and the
    // cable and IP-window lists.
    qc::QcForm qc;
    std::string loadedFiles; // "Loaded cables/files:", lines joined with CR LF

    // Told after a merge, with the instrument file's path: the project tree and menus follow.
    std::function<void(const std::string &file)> merged;
    // Told after every change of what the workspace shows.
    std::function<void()> changed;

    // Shows the schedule with provisional K and apparent resistivity, proposes places
    // for its remote poles and opens the importing options.
    void showSchedule(TempSchedule schedule);
    // The binary import chain, then the schedule shown when it imported. A refused file leaves the
    // workspace as it was. The outcome's reason is the last error the chain logged.
    BinImportOutcome importBinFile(const BinImportRequest &request, const ScheduleArrangement &steps,
                                   ErrorLog &log, quarvo::Prompt &prompt);
    // The schedule is dropped; the current schedule shows again.
    void cancel();
    // Choosing a cable chooses "Use cable:".
    void chooseCable(int index);
    // Merges the schedule; after a merge the workspace shows the current schedule with the
    // project's data, and the background resistivity follows the data.
    MergeResult merge(quarvo::Prompt &prompt);
    // The window closes: its arrays go.
    void erase();

    // The electrode table's editing on the project's electrodes (the window passes clicks and typed text).
    ElectrodeTableEditor electrodeEditor(quarvo::Prompt &prompt) { return {project_, qc.elecGrid, prompt}; }
    // After an edit of the electrode table: a cable rename fills the table again; coordinate edits give every
    // datum its new K and apparent resistivity and refill the quadrupole page.
    void electrodesEdited(const EditOutcome &outcome);

private:
    void notify() {
        if (changed)
            changed();
    }
    Project &project_;
};

} // namespace fieldimport
