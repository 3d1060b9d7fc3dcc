// The commands of the forward-modelling workspace of a Survey Design project, without widgets: loading the
// data file, a configuration and topography, running the forward model in the engine, saving and resetting
// the settings, viewing the mesh and model in the viewer, and saving the loaded data with their modelled
// columns. The form only shows their results; the inversion workspace shares the configuration and
// topography loads.
#pragma once

#include "mainapp/runs/meshsummary.h"
#include "mainapp/runs/noise.h"
#include "mainapp/shell/logic/session.h"

#include <array>
#include <string>
#include <vector>

namespace runs {

// An entry of the item list and the header item of the settings it scrolls to.
struct ConfigGroup {
    const char *entry;
    int headerItem;
};
const std::array<ConfigGroup, 9> &configGroups();

// Whether a double-click on the row of this item edits it: not the title row, the group headers or the two
// anomaly counts.
bool isEditableItem(int item);
// The item whose description is the text, or -1.
int itemOfDescription(const Project &project, const std::string &description);

// The viewer script that shows a model file with three sections through the centre of the foreground box
// (x min, x max, y min, y max, z min, z max).
std::vector<std::string> modelViewScript(const std::string &modelPath, const std::array<double, 6> &box,
                                         const std::string &sectionEnding = " 0 2 10 1 0");

// The workspace's controls that stay disabled until a data set is loaded.
const std::vector<std::string> &controlsEnabledByDataLoad();

enum class CommandOutcome {
    Done,      // the command did its work
    Cancelled, // the user cancelled a dialog or declined a question: nothing changed
    Refused,   // a message box said why nothing was done
    Failed,    // the failure was logged in the progress box
};

class ForwardCommands {
public:
    explicit ForwardCommands(shell::ProjectSession &session) : session_(session) {}

    bool dataLoaded() const { return dataLoaded_; }
    // cmdInputSchedFile: one data file per project; a second load is refused.
    CommandOutcome loadData();
    // CmdLoadConfiguration: the configuration keys of a file into the settings grid.
    CommandOutcome loadConfiguration();
    // cmdInputTop: topography points; the z range and plot bounds of the settings are widened to them.
    CommandOutcome loadTopography();
    // cmdRunForward: asks for the run folder and starts the forward run.
    CommandOutcome runForward();
    // cmdSaveConfig: the settings as a solver configuration file.
    CommandOutcome saveConfiguration();
    // cmdSetDefaults: built-in defaults, keeping the background resistivity (to 0.1 ohm m); with a data set
    // the mesh settings are derived from its electrodes, otherwise the user's default configuration applies.
    // The IP switch is cleared.
    void resetDefaults();
    // cmdViewMesh: writes the model of the current settings and its viewer script into the data folder and
    // starts the viewer.
    CommandOutcome viewModel();
    // cmdPrintScheduleandData.
    CommandOutcome saveData(const NoiseSaveInput &input);
    // CalculateFWMeshDimensions.
    MeshSummary summary() { return meshSummary(session_.project()); }

    // Where the noise of saved data comes from (one generator for the program's life).
    NoiseSource &noise() { return noise_; }

private:
    void progress(const std::string &text) { session_.log().subWriteToTextBox(text); }
    void error(const std::string &source, const std::string &text);
    // The open dialog's chosen existing file, or nothing after a cancel or a missing file (which is shown).
    std::optional<std::string> chooseFile(const std::string &filter);

    shell::ProjectSession &session_;
    bool dataLoaded_ = false;
    NoiseSource noise_;
};

} // namespace runs
