/*
 * Carries out the commands of the forward and inversion workspaces on one shared session, and
 * holds the tables and small rules that their forms look up. A command that needs a file asks for
 * its path through the session's dialog, hands it with the project to a loader, writer or
 * launcher, and turns the result into a CommandOutcome and usually a log line. Loading data
 * changes what follows: dataLoaded() then refuses a second load and decides which defaults
 * resetDefaults() applies. Saving or viewing the model needs a mesh in the project, and both runs
 * have their folder created before the engine starts.
 */
#include "mainapp/runs/forwardwork.h"

#include "mainapp/mesh/meshtext.h"
#include "mainapp/mesh/meshwork.h"
#include "mainapp/mesh/modelfill.h"
#include "mainapp/mesh/preview.h"
#include "mainapp/mesh/viewerfile.h"
#include "mainapp/project/filetitle.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/vectors.h"
#include "mainapp/project/writers.h"
#include "mainapp/runs/launcher.h"
#include "mainapp/shell/programs.h"
#include "mainapp/shell/savefile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace runs {

namespace {

// Item numbers in the settings grid, both in the group headed by item 54, "Starting Model". The
// background is the one value that resetDefaults() carries across a rebuild of the grid.
constexpr int kModelType = 55, kBackground = 56;

quarvo::PromptStyle errorBox() {
    return {quarvo::PromptButtons::Ok, quarvo::PromptIcon::Critical};
}

// Rounded to `decimals` places, halves to the even neighbour.
double roundedEven(double value, int decimals) {
    // The scale moves the wanted decimals in front of the point: with one decimal, 100.25 becomes
    // 1002.5, then 1002 and finally 100.2, while 100.75 becomes 1007.5, 1008 and 100.8.
    const double scale = std::pow(10.0, decimals);
    // nearbyint follows the current floating-point rounding mode, so ties go to even only while
    // the default mode is set. std::round would turn 1002.5 into 1003.
    return std::nearbyint(value * scale) / scale;
}

} // namespace

// The header numbers serve two purposes: the item list scrolls to them, and isEditableItem()
// refuses them. Changing a number here therefore also changes which row can be edited.
const std::array<ConfigGroup, 9> &configGroups() {
    static const std::array<ConfigGroup, 9> kGroups = {{{"Elect. I/O Config.", 1},
                                                        {"Data I/O Config.", 10},
                                                        {"Topog. I/O Config.", 28},
                                                        {"Mesh Settings", 32},
                                                        {"Starting Model", 54},
                                                        {"FW Solver Parameters", 64},
                                                        {"Inversion Parameters", 71},
                                                        {"Noise", 90},
                                                        {"Plotting", 98}}};
    return kGroups;
}

// Item 32 is refused because it heads "Mesh Settings". A number beyond the last item is not caught
// here, so the caller must pass an item that exists.
bool isEditableItem(int item) {
    if (item <= 0 || item == item::kResAnomalyCount || item == item::kIpAnomalyCount)
        return false;
    return std::none_of(configGroups().begin(), configGroups().end(),
                        [item](const ConfigGroup &g) { return g.headerItem == item; });
}

// Searches from 0 up to and including ub() and compares the whole text exactly, case and blanks
// included. With duplicate descriptions the lowest item wins. A match in row 0 returns 0, so
// callers must test for -1 and not for zero.
int itemOfDescription(const Project &project, const std::string &description) {
    for (int k = 0; k <= project.tables.itemDescription.ub(); ++k)
        if (project.tables.itemDescription(k) == description)
            return k;
    return -1;
}

// Both lists are built once and live until the program ends, so the returned reference stays
// valid. They are independent: a control that both workspaces have, such as SaveData, must stand
// in each of them.
const std::vector<WorkspaceControl> &controlsEnabledByDataLoad(Workspace workspace) {
    using C = WorkspaceControl;
    static const std::vector<WorkspaceControl> kForward = {C::LoadTopography,  C::LoadTopographyLabel,
                                                           C::ForwardPanel,    C::SavePanel,
                                                           C::RunForwardLabel, C::ModelIp,
                                                           C::RunForward,      C::ViewModelLabel,
                                                           C::ViewModel,       C::SaveData,
                                                           C::IncludeConfig,   C::SaveDataLabel,
                                                           C::NoiseLabel,      C::ConstantLabel,
                                                           C::PercentLabel,    C::Constant,
                                                           C::Percent};
    static const std::vector<WorkspaceControl> kInversion = {
        C::LoadTopography, C::LoadTopographyLabel, C::ViewData,       C::ViewDataLabel,
        C::RunInversion,   C::RunInversionLabel,   C::InversionPanel, C::SavePanel,
        C::SaveData,       C::SaveDataLabel,       C::IncludeConfig,  C::AddXyz,
        C::SaveModel,      C::SaveModelLabel,      C::ViewModel,      C::ViewModelLabel};
    return workspace == Workspace::Forward ? kForward : kInversion;
}

// With 3 windows, "2.5" gives 2, "3.5" rounds to 4 and is cut back to 3, and "-1" gives 3 as well.
// An answer of "0" is kept as 0.
std::optional<std::int16_t> ipWindowsToMerge(const std::string &answer, int windows) {
    if (answer.empty())
        return std::nullopt;
    const double n = std::nearbyint(leadingNumber(answer));
    // Written as a negation so that a NaN, which fails every comparison, also ends up as the
    // window count. The test has to precede the cast below, because converting a double outside
    // the int16 range is undefined.
    if (!(n >= 0) || n > windows)
        return static_cast<std::int16_t>(windows);
    return static_cast<std::int16_t>(n);
}

// Every entry carries the same kErrorNumber, so the source name is what tells the commands apart
// in the log.
void WorkspaceCommands::error(const std::string &source, const std::string &text) {
    session_.log().logError(kErrorNumber, source, text);
}

std::optional<std::string> WorkspaceCommands::chooseFile(const std::string &title,
                                                         const std::string &filter) {
    auto &dialog = session_.dialog();
    // The dialog object belongs to the session and is used by other commands too, so the name left
    // by the previous one is cleared first.
    dialog.fileName.clear();
    dialog.title = title;
    dialog.filter = filter;
    const auto chosen = dialog.showOpen();
    if (!chosen || chosen->empty())
        return std::nullopt;
    // A NUL character separates the names of a multiple selection. Such a string is no path, so it
    // has to leave before the file test below, which would report it as not found.
    if (chosen->find('\0') != std::string::npos)
        return chosen; // several files: the data merge takes them
    // With an error code the test returns false instead of throwing when the path cannot be
    // examined. A folder is not a regular file either and gets the same box.
    std::error_code missing;
    if (!fs::is_regular_file(*chosen, missing)) {
        session_.prompt().message(*chosen + " not found!", kAppTitle, errorBox());
        return std::nullopt;
    }
    return chosen;
}

// Runs in a fixed order: refusal, file choice, merge, ordinary loader, and then the mesh for the
// inversion workspace. Only LoadResult::Loaded from the ordinary loader counts as success there.
CommandOutcome WorkspaceCommands::loadData() {
    if (dataLoaded()) {
        session_.prompt().message("Close this Project to load a new schedule file!", kAppTitle, errorBox());
        return CommandOutcome::Refused;
    }
    // The inversion workspace hands several files, or one with an instrument header, to the data merge.
    auto &dialog = session_.dialog();
    // The merge handler is optional. Without one the inversion workspace picks a single file and
    // goes straight to the ordinary loader.
    const bool merging = workspace_ == Workspace::Inversion && session_.dataMerge();
    dialog.multiSelect = merging;
    // The inversion workspace loads data files (several at once); the forward workspace a schedule or data
    // file.
    const auto path =
        workspace_ == Workspace::Inversion
            ? chooseFile("Load multiple data files",
                         "Data file (*.data)|*.data|Text (*.txt)|*.txt|CSV File(*.csv)|"
                         "*.csv|Dat File(*.dat)|*.dat|All Files (*.*)|*.*")
            : chooseFile("Load data file",
                         "Schedule (*.schd)|*.schd|Data file (*.data)|*.data|Text (*.txt)|*.txt|"
                         "CSV File(*.csv)|*.csv|Dat File(*.dat)|*.dat|All Files (*.*)|*.*");
    // Reset before any of the returns below, since the shared dialog would otherwise still allow
    // several files in the next command that opens it.
    dialog.multiSelect = false;
    if (!path)
        return CommandOutcome::Cancelled;
    // The handler has three answers: true means merged, false means cancelled, and no value means
    // it leaves the path to the ordinary loader.
    if (merging) {
        if (const auto merged = session_.dataMerge()(*path))
            return *merged ? CommandOutcome::Done : CommandOutcome::Cancelled;
    }
    // The loader below takes one path, so a multiple selection that the merge did not take ends
    // here.
    if (path->find('\0') != std::string::npos)
        return CommandOutcome::Cancelled;
    // The inversion workspace's reader and the forward workspace's command name themselves in the log.
    const char *source = workspace_ == Workspace::Inversion ? "funInputScheduleFile" : "cmdInputScheduleFile";
    if (session_.loadDataFile(*path, source) != LoadResult::Loaded) {
        progress(fileTitle(*path) + " not loaded\r\n");
        return CommandOutcome::Failed;
    }
    if (workspace_ == Workspace::Inversion)
        deriveFromData();
    progress("Schedule file " + fileTitle(*path) + " loaded\r\n");
    return CommandOutcome::Done;
}

// Problems with the mesh are only logged: the data stay loaded and loadData() still returns Done.
void WorkspaceCommands::deriveFromData() {
    // The background resistivity follows the data through the quality-control side of the project, which
    // hears every data set that enters it.
    Project &p = session_.project();
    // The mesh that the settings name ("2-..." followed by the quoted path).
    const std::string meshType(trimBlanks(settingValue(p, item::kMeshType)));
    // Only the first character is read as the code, so "2-Imported ..." counts as 2 whatever
    // follows it.
    if (!meshType.empty() && leadingNumber(meshType.substr(0, 1)) == 2) {
        // The prefix takes 11 characters and the closing quote at least one more. With fewer than
        // 12, size() - 12 would wrap around, and with fewer than 11 substr would throw.
        if (meshType.size() < 12) {
            error("funInputScheduleFile", "Error: the mesh file of \"Type of mesh\" is missing: " + meshType);
        } else {
            // "2-Imported " and the path in quotes: the quotes are not part of the path.
            std::string mesh = meshType.substr(11, meshType.size() - 12);
            // For 2-Imported "C:\a.msh", 21 characters long, the cut above takes 9 characters from
            // position 11, which drops the closing quote; this step removes the opening one and
            // leaves C:\a.msh. If only blanks and quotes remain, the path becomes empty.
            const auto first = mesh.find_first_not_of(" \"");
            mesh = first == std::string::npos ? std::string() : mesh.substr(first);
            session_.dialog().noteFileUsed(mesh); // read through the settings, not the dialog
            if (importMesh(p, mesh) != ImportMeshResult::Imported) {
                progress(mesh + " file not found. Mesh not imported.\r\n");
            } else {
                progress("Mesh imported from file " + mesh + "\r\n");
                const std::string model(trimBlanks(settingValue(p, kModelType)));
                // A model type starting with 0 has the blocks filled by the program, so the
                // imported flag is cleared first. Any other type, an empty one included, keeps the
                // model that came with the mesh file.
                if (!model.empty() && leadingNumber(model.substr(0, 1)) == 0) {
                    p.resModelImported = false;
                    fillResistivityAndIpBlocks(p);
                } else {
                    progress("Model imported from file " + mesh + "\r\n");
                }
            }
        }
    }
    // Sent on every path, even when no mesh is named or its import failed.
    session_.notify(shell::SessionEvent::SettingsChanged);
}

// There is no check of dataLoaded() here, so a configuration can be loaded before or after the
// data, and more than once.
CommandOutcome WorkspaceCommands::loadConfiguration() {
    const auto path = chooseFile("Load configuration file",
                                 "Config (*.cnfg)|*.cnfg|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|"
                                 "Dat File(*.dat)|*.dat|All Files (*.*)|*.*");
    if (!path)
        return CommandOutcome::Cancelled;
    if (session_.loadConfiguration(*path) != LoadResult::Loaded) {
        progress(fileTitle(*path) + " not loaded\r\n");
        return CommandOutcome::Failed;
    }
    progress("Configuration loaded from file " + fileTitle(*path) + ".\r\n");
    return CommandOutcome::Done;
}

CommandOutcome WorkspaceCommands::loadTopography() {
    const auto path = chooseFile("Load topography file",
                                 "Topography (*.topo)|*.topo|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|"
                                 "Dat File(*.dat)|*.dat|All Files (*.*)|*.*");
    if (!path)
        return CommandOutcome::Cancelled;
    Project &p = session_.project();
    LoadRecords records;
    LoadChannel channel;
    // The channel lets the loader ask the user, name its command in the log and report progress.
    // Its lines get their line break here because progress() appends text as it is.
    channel.prompt = &session_.prompt();
    channel.source = "cmdInputTopography";
    channel.progress = [this](const std::string &line) { progress(line + "\r\n"); };
    if (loadFile(p, LoadKind::Topography, *path, records, channel) != LoadResult::Loaded) {
        session_.notify(shell::SessionEvent::SettingsChanged);
        progress(fileTitle(*path) + " not loaded\r\n");
        return CommandOutcome::Failed;
    }
    // A file can be read without error and still contain no points, so the result of loadFile()
    // alone is not enough. This test keeps the settings from being widened to topography that is
    // not there.
    if (records.topoPos[0] < 1) {
        error("cmdInputTopography", "Error: no topography found in this file.");
        progress(fileTitle(*path) + " not loaded\r\n");
        return CommandOutcome::Failed;
    }
    // Widening comes before the notification so that listeners already see the new bounds.
    widenToTopography(p);
    p.txtTopography = fileTitle(*path) + " loaded";
    session_.notify(shell::SessionEvent::SettingsChanged);
    progress("Topography loaded from file " + fileTitle(*path) + ".\r\n");
    return CommandOutcome::Done;
}

RunFolderChoice chooseRunFolder(shell::ProjectSession &session, const std::string &title,
                                const std::string &filter) {
    auto &dialog = session.dialog();
    dialog.title = title;
    // The name left in the shared dialog by an earlier command is reused as the proposal, so here,
    // unlike in chooseFile(), it is not cleared.
    dialog.fileName = stripFileType(session.project(), dialog.fileName);
    dialog.filter = filter;
    const auto chosen = dialog.showSave();
    if (!chosen || chosen->empty())
        return {};
    RunFolder folder = runFolderFor(*chosen);
    // The folder is created only when runFolderFor() had no objection, because the second test is
    // skipped after a refusal.
    if (!folder.refusal.empty() || !createRunFolder(folder)) {
        session.prompt().message(
            folder.refusal, "Create new project folder",
            quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
        return {CommandOutcome::Refused, {}};
    }
    return {CommandOutcome::Done, folder.path};
}

CommandOutcome startRun(shell::ProjectSession &session, const std::string &folder, RunMode mode,
                        const SensitivityRequest &request, const IpColumnLayout &layout) {
    const LaunchPlaces places{session.services().programFolder, &session.starter()};
    return runEngine(session.project(), folder, mode, places, request, layout);
}

// A cancelled or refused folder choice is passed on as the outcome, and the engine is not started.
CommandOutcome WorkspaceCommands::runForward() {
    const auto folder =
        chooseRunFolder(session_, "Set FW modeling project folder", "FW Modeling Project Folder (*.*)|*.*|");
    return folder.outcome == CommandOutcome::Done ? startRun(session_, folder.path, RunMode::Forward)
                                                  : folder.outcome;
}

CommandOutcome WorkspaceCommands::runInversion(bool ipInversion) {
    // The merge count travels with this run only: the project keeps nothing of it.
    IpColumnLayout layout;
    const int windows = session_.project().ipWindows();
    // The question comes before the folder choice, so cancelling it leaves no empty run folder
    // behind. With one window, or without IP inversion, the layout keeps its default values.
    if (windows > 1 && ipInversion) {
        const auto count = ipWindowsToMerge(
            session_.prompt().inputText("Multiple IP windows detected. Set the number of IP windows to merge",
                                        kAppTitle, std::to_string(windows)),
            windows);
        if (!count)
            return CommandOutcome::Cancelled;
        layout.ipWindowsToMerge = *count;
    }
    const auto folder =
        chooseRunFolder(session_, "Set inversion project folder", "Inversion Project Folder (*.*)|*.*|");
    return folder.outcome == CommandOutcome::Done
               ? startRun(session_, folder.path, RunMode::Inversion, {}, layout)
               : folder.outcome;
}

CommandOutcome WorkspaceCommands::saveModel() {
    Project &p = session_.project();
    // Checked before the dialog opens, so the user is not asked for a name when there is nothing
    // to write.
    if (!p.meshPresent) {
        session_.prompt().message("No mesh or model to save!", kAppTitle, errorBox());
        return CommandOutcome::Refused;
    }
    const auto chosen = shell::chooseSaveFile(session_.prompt(), session_.dialog(),
                                              "Output (*.vwer)|*.vwer|Text (*.txt)|*.txt|CSV File(*.csv)|"
                                              "*.csv|Dat File(*.dat)|*.dat|All Files (*.*)|*.*",
                                              "Save background model");
    if (!chosen)
        return CommandOutcome::Cancelled;
    if (writeModelViewerFile(p, *chosen, "RHO") != VwerResult::Written) {
        this->error("cmdPrintMesh_click",
                    "Error: inversion results file " + fileTitle(*chosen) + " not saved");
        return CommandOutcome::Failed;
    }
    progress(" Inversion results file " + fileTitle(*chosen) + " saved\r\n");
    return CommandOutcome::Done;
}

CommandOutcome WorkspaceCommands::saveConfiguration() {
    const auto chosen = shell::chooseSaveFile(session_.prompt(), session_.dialog(),
                                              "Config (*.cnfg)|*.cnfg|Text (*.txt)|*.txt|CSV File(*.csv)|"
                                              "*.csv|Dat File(*.dat)|*.dat|All Files (*.*)|*.*",
                                              "Save configuration file");
    if (!chosen)
        return CommandOutcome::Cancelled;
    if (saveSolverConfig(session_.project(), *chosen) != WriteResult::Written) {
        progress("Configuration file " + fileTitle(*chosen) + " not saved\r\n");
        return CommandOutcome::Failed;
    }
    progress("Configuration file " + fileTitle(*chosen) + " saved\r\n");
    return CommandOutcome::Done;
}

void WorkspaceCommands::resetDefaults() {
    Project &p = session_.project();
    // Read before the grid is rebuilt, since the rebuild replaces the value. A background of
    // 123.46 comes back as 123.5.
    const double background = leadingNumber(settingValue(p, kBackground));
    buildSettingsGrid(p, session_.settings());
    setSettingValue(p, kBackground, numberText(roundedEven(background, 1)));
    if (dataLoaded()) {
        if (p.meshDefaults)
            p.meshDefaults->setDefaultMeshSettings();
    } else {
        setDefaults(p, session_.paths(), session_.prompt());
    }
    if (workspace_ == Workspace::Forward)
        session_.ipSwitch().setTicked(false);
    progress("Default settings \r\n");
    session_.notify(shell::SessionEvent::SettingsChanged);
}

// Writes the script first, then the model, and starts the viewer last. Each failed step ends the
// command, so the viewer never opens on a model left from an earlier call.
CommandOutcome WorkspaceCommands::viewModel() {
    Project &p = session_.project();
    if (!p.meshPresent) {
        session_.prompt().message("No mesh or model to display!", kAppTitle, errorBox());
        return CommandOutcome::Refused;
    }
    const std::string folder = session_.services().dataFolder;
    const std::string script = (fs::path(folder) / "Temp.vsk").string();
    const std::string model = (fs::path(folder) / "ViewMesh.vwer").string();
    // The path is written into the viewer script, so an objection to its text stops the command
    // before any file is touched.
    if (const auto reason = shell::unsafeTextReason(model)) {
        error("cmdViewMesh_Click", *reason);
        return CommandOutcome::Failed;
    }
    std::error_code made;
    // The error code keeps this call from throwing. A folder that could not be made shows up as
    // the failed script write that follows.
    fs::create_directories(folder, made);
    // The box holds a lower and an upper bound for each axis, and the script gets the midpoints:
    // bounds of -10 and 30 give 10.
    const auto &box = p.foregroundBox;
    if (!writeText(script, previewScript(model, (box[0] + box[1]) * 0.5, (box[2] + box[3]) * 0.5,
                                         (box[4] + box[5]) * 0.5,
                                         {.picture = viewerscript::SectionPicture::CellValues}))) {
        error("cmdViewMesh_Click", "The viewer script " + script + " cannot be written.");
        return CommandOutcome::Failed;
    }
    if (workspace_ == Workspace::Forward) {
        // The forward workspace always shows the model of the current settings, with its IP part.
        fillResistivityAndIpBlocks(p, IpModelFill::Always);
    }
    // The viewer is only started on a model file that was written whole.
    if (writeModelViewerFile(p, model, "RHO") != VwerResult::Written) {
        error("cmdViewMesh_Click",
              "The model file " + model + " could not be written: the viewer is not started.");
        return CommandOutcome::Failed;
    }
    shell::RunExeContext context = session_.runContext(folder);
    return shell::launchProgram(context, "QuarvoViewer.exe", script) ? CommandOutcome::Done
                                                                     : CommandOutcome::Failed;
}

CommandOutcome WorkspaceCommands::saveData(const NoiseSaveInput &input) {
    NoiseSaveContext context{session_.prompt(), session_.dialog(), noise_,
                             [this](const std::string &line) { progress(line); }, kAppTitle};
    // The input is const, so the zero noise of the inversion workspace is set in a copy and the
    // form's own texts stay as typed.
    NoiseSaveInput used = input;
    if (workspace_ == Workspace::Inversion)
        used.constantText = used.percentText = "0";
    switch (saveModelledData(session_.project(), used, context)) {
    case SaveOutcome::Saved:
        return CommandOutcome::Done;
    case SaveOutcome::Cancelled:
        return CommandOutcome::Cancelled;
    case SaveOutcome::Refused:
        return CommandOutcome::Refused;
    // Leaves the switch for the final return, which also gives the function a result for a value
    // outside the listed cases.
    case SaveOutcome::Failed:
        break;
    }
    return CommandOutcome::Failed;
}

} // namespace runs
