// The commands of the two work forms without widgets: the forward-modelling workspace of a Survey Design
// project and the inversion workspace of a Data Inversion project. Both load one data file, a configuration
// and topography, save and reset the settings, show the mesh and model in the viewer and save the loaded
// data; the forward workspace runs the forward model and adds synthetic noise, the inversion workspace runs
// the inversion, derives the background resistivity and imports the mesh its settings name, and saves the
// model. The forms only show their results.
#pragma once

#include "mainapp/project/writers.h"
#include "mainapp/runs/launcher.h"
#include "mainapp/runs/meshsummary.h"
#include "mainapp/runs/noise.h"
#include "mainapp/runs/scripts.h"
#include "mainapp/shell/session.h"

#include <array>
#include <cstddef>
#include <optional>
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

enum class Workspace { Forward, Inversion };

// The controls of the two workspaces that wait for a data set: the commands with their link labels, the
// panels that hold them and the boxes beside them. The form holds the widget of each control its workspace
// has.
enum class WorkspaceControl {
    LoadTopography,
    LoadTopographyLabel,
    ViewData,
    ViewDataLabel,
    ForwardPanel,
    RunForward,
    RunForwardLabel,
    ModelIp,
    InversionPanel,
    RunInversion,
    RunInversionLabel,
    ViewModel,
    ViewModelLabel,
    SavePanel,
    SaveData,
    SaveDataLabel,
    IncludeConfig,
    NoiseLabel,
    ConstantLabel,
    Constant,
    PercentLabel,
    Percent,
    AddXyz,
    SaveModel,
    SaveModelLabel,
};
inline constexpr std::size_t kWorkspaceControls = 25;
static_assert(static_cast<std::size_t>(WorkspaceControl::SaveModelLabel) + 1 == kWorkspaceControls);

// The workspace's controls that stay disabled until a data set is loaded. The inversion workspace's IP box
// is not among them: it follows whether the data hold IP.
const std::vector<WorkspaceControl> &controlsEnabledByDataLoad(Workspace workspace = Workspace::Forward);

// The number of IP windows to merge from the answer to the merge question: its leading number rounded half
// to even, the window count when that is above the count or below 0; nothing for an empty answer.
std::optional<std::int16_t> ipWindowsToMerge(const std::string &answer, int windows);

// The run folder the user names in the save dialog (its title and filter; the proposed name is the previous
// one cut at its first dot), created: Done with its path, Cancelled, or Refused after its box was shown.
struct RunFolderChoice {
    CommandOutcome outcome = CommandOutcome::Cancelled;
    std::string path;
};
RunFolderChoice chooseRunFolder(shell::ProjectSession &session, const std::string &title,
                                const std::string &filter);
// Starts the run in the folder through the engine-run launcher: Done, or Failed (logged). The layout of the
// IP columns is this run's alone.
CommandOutcome startRun(shell::ProjectSession &session, const std::string &folder, RunMode mode,
                        const SensitivityRequest &request = {}, const IpColumnLayout &layout = {});
class WorkspaceCommands {
public:
    explicit WorkspaceCommands(shell::ProjectSession &session, Workspace workspace = Workspace::Forward)
        : session_(session), workspace_(workspace) {}

    Workspace workspace() const { return workspace_; }
    // A data set is in the project: loaded here, by the data merge or by an instrument import.
    bool dataLoaded() const { return session_.isOpen() && session_.state() == shell::ShellState::DataLoaded; }
    // Button "cmdInputSchedFile": one data file per project; a second load is refused. The inversion
    // workspace then imports the mesh that the settings name.
    CommandOutcome loadData();
    // Button "CmdLoadConfiguration": the configuration keys of a file into the settings grid.
    CommandOutcome loadConfiguration();
    // Button "cmdInputTop": topography points; the z range and plot bounds of the settings are widened to
    // them.
    CommandOutcome loadTopography();
    // Button "cmdRunForward": asks for the run folder and starts the forward run.
    CommandOutcome runForward();
    // Button "cmdRunInverse": asks how many IP windows to merge (several windows, IP inversion ticked), then
    // for the run folder, and starts the inversion; the merge count is back to 0 whatever happens.
    CommandOutcome runInversion(bool ipInversion);
    // Button "cmdSaveConfig": the settings as a solver configuration file.
    CommandOutcome saveConfiguration();
    // Button "cmdSetDefaults": built-in defaults, keeping the background resistivity (to 0.1 ohm m); with a
    // data set the mesh settings are derived from its electrodes, otherwise the user's default configuration
    // applies. The forward workspace clears the IP switch.
    void resetDefaults();
    // Button "cmdViewMesh": writes the model (the forward workspace first rebuilds it from the settings) and
    // its viewer script into the data folder and starts the viewer, only when the model file was written
    // whole.
    CommandOutcome viewModel();
    // Button "cmdPrintMesh": the mesh and model as a viewer data file the user names.
    CommandOutcome saveModel();
    // Button "cmdPrintScheduleandData" (the inversion workspace adds no noise).
    CommandOutcome saveData(const NoiseSaveInput &input);
    MeshSummary summary() { return meshSummary(session_.project()); }

    // Where the noise of saved data comes from (one generator for the program's life).
    NoiseSource &noise() { return noise_; }

private:
    void progress(const std::string &text) { session_.log().appendToLog(text); }
    void error(const std::string &source, const std::string &text);
    // The open dialog's chosen existing file, or nothing after a cancel or a missing file (which is shown).
    std::optional<std::string> chooseFile(const std::string &title, const std::string &filter);

    void deriveFromData();

    shell::ProjectSession &session_;
    Workspace workspace_;
    NoiseSource noise_;
};

} // namespace runs
