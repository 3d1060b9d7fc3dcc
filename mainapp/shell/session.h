// The project session: the one open project of the main program without any widget. It owns the project
// data with its settings tables, the settings grid model, the progress log, the project tree, the shell state
// and the shared answer of the duplicated-electrode question, and it carries the program's services (boxes,
// file dialog, stored paths, process start, program and data folders). Windows observe it and call it; they
// never own project state.
//
// How a work form uses the session (import, mesh, runs, quality control, 3D pseudo-plot):
//   - The window factory (Services::makeProjectWindows in mainwindow.h, filled in app/projectwindows.cpp)
//     receives the session after a project was opened; a form keeps a `ProjectSession &` and nothing else.
//   - Project data and settings: `session.project()` (the arrays, counts and flags of projectdata.h, the
//     settings tables; settings.h reads and writes items of the settings grid through it) and
//     `session.settings()` (the grid model that the form's grid view shows).
//   - Messages: `session.log()` (logError for errors and warnings, appendToLog for progress text);
//     questions and boxes through `session.prompt()`, file choices through `session.dialog()`.
//   - The duplicated-electrode answer: `session.messagesAnswer()` (one for the whole program).
//   - After a command changed what others show, call `session.notify(...)` with what changed; a form that
//     shows project state subscribes with `session.subscribe(...)` and unsubscribes in its destructor. Every
//     listener hears ProjectClosing before the project's objects go: stop using them there (a view of the
//     settings grid or of the log is deleted or detached then, as the work form does).
//   - Parts that the project logic calls back (the mesh defaults, the IP check boxes) are interfaces held
//     here: the mesh part registers itself with setMeshDefaults(); a form's IP check box follows ipSwitch().
#pragma once

#include "mainapp/project/editor.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/project.h"
#include "mainapp/project/writers.h"
#include "mainapp/shell/programs.h"
#include "mainapp/shell/progresslog.h"
#include "mainapp/shell/projecttree.h"
#include "mainapp/shell/shellstate.h"
#include "platform/filedialog.h"
#include "platform/grid.h"
#include "platform/process.h"
#include "platform/prompt.h"
#include "platform/settings/inistore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace shell {

// What the session needs of the program: its boxes and dialogs, its stored paths, the process start and its
// folders. The referenced objects outlive the session.
struct SessionServices {
    quarvo::Prompt &prompt;
    quarvo::FileDialog &dialog;
    quarvo::IniStore &paths;
    quarvo::ProcessStarter &starter;
    std::string programFolder;     // where Quarvo64 and the suite's other programs are
    std::string dataFolder;        // the per-user folder for scratch scripts
    ProgressLog::Clock clock = {}; // the date and time of log entries (the local time when empty)
    int versionMajor = 0, versionMinor = 0, versionRevision = 0; // for a new project's banner
};

// What changed, as the session tells its listeners.
enum class SessionEvent {
    ProjectOpened,  // a new project is open: its objects are ready
    ProjectClosing, // the project is about to close: its objects still exist for the last time
    ProjectClosed,  // no project is open any more
    DataRead,       // a data file's blocks are read and its mesh defaults derived; the file's own settings
                    // are read again next, so that they win over what listeners derive now
    DataSetLoaded,  // a data set was loaded: tree and state changed
    TreeChanged,    // items of the project tree were enabled, disabled or made bold
    SettingsChanged // values of the settings grid changed outside its own view
};

// The IP check box of the open project without a widget ("IP Inversion" of a data inversion project,
// "Model IP data" of a survey design): the project logic sets it, a form's check box follows it and the
// user's click sets it back.
class IPSwitch : public IPCheckBox {
public:
    explicit IPSwitch(Project &project) : project_(project) {}
    bool ticked() const override { return ticked_; }
    // A change runs the click handling (modelIp and the value of settings item 70) and tells the listener.
    void setTicked(bool ticked) override;
    void setListener(std::function<void(bool)> listener) { listener_ = std::move(listener); }

private:
    Project &project_;
    bool ticked_ = false;
    std::function<void(bool)> listener_;
};

class ProjectSession {
public:
    using Listener = std::function<void(SessionEvent)>;

    explicit ProjectSession(SessionServices services);
    ~ProjectSession();
    ProjectSession(const ProjectSession &) = delete;
    ProjectSession &operator=(const ProjectSession &) = delete;

    const SessionServices &services() const { return services_; }
    quarvo::Prompt &prompt() const { return services_.prompt; }
    quarvo::FileDialog &dialog() const { return services_.dialog; }
    quarvo::IniStore &paths() const { return services_.paths; }
    quarvo::ProcessStarter &starter() const { return services_.starter; }

    // Opens a new project of the kind ("Data Inversion" or "Survey Design"): the project data start empty,
    // the settings grid holds the built-in defaults, then the user's default configuration; the progress log
    // starts with the project's banner, the tree with the kind's items. False when a project is open.
    bool open(const std::string &kind);
    // Closes the project: listeners hear ProjectClosing, the project's objects go, then ProjectClosed.
    void close();

    bool isOpen() const { return open_ != nullptr; }
    // The project kind, empty when none is open.
    const std::string &kind() const;
    bool isDataInversion() const { return kind() == kDataInversionProject; }
    ShellState state() const { return state_; }

    // The open project's objects; each throws std::logic_error when no project is open.
    Project &project() const;
    quarvo::Grid &settings() const;
    ProgressLog &log() const;
    ProjectTree &tree() const;
    IPSwitch &ipSwitch() const;
    // The shared answer of the duplicated-electrode question (-1 while it holds Yes); the same value as
    // project().messagesAnswer. Throws when no project is open.
    std::int16_t &messagesAnswer() const;
    // The open project's error log, or nothing when no project is open (the Tools commands run without one).
    ErrorLog *errorLog() const;
    // Where and how the suite's other programs start for this session, handing files over in `dataFolder`.
    RunExeContext runContext(const std::string &dataFolder) const;

    // The mesh part's default mesh settings, which a data-file load calls (nullptr to withdraw them; closing
    // the project withdraws them too).
    void setMeshDefaults(MeshDefaults *defaults);

    // Commands of the project logic.
    // Loads a data file through the loading order; progress lines go to the log. On success the data set
    // enters the tree and the state. Ended: the load ended (its reason logged).
    // `source` names the command in the log lines of the load.
    LoadResult loadDataFile(const std::string &path, const std::string &source = "cmdInputScheduleFile");
    // Loads a configuration file into the settings grid (no blocks are read).
    LoadResult loadConfiguration(const std::string &path);
    // A data set was loaded by another command (the multi-file data merge): tree, state and listeners.
    void dataSetLoaded(const std::string &fileTitle);
    // An instrument import was merged into the project: the tree's items become clickable, "Import field
    // data" included (no data-set item: imports accumulate), the data commands follow the state, listeners
    // hear of it.
    void instrumentImportMerged();
    // The settings item editor on the row with this description, as a double-click on that row does;
    // listeners hear SettingsChanged.
    EditResult editSetting(const std::string &description);
    // Writes the engine's input file (solver configuration, then the data without skipped quadrupoles).
    WriteResult writeEngineInput(const std::string &path);
    // A click on tree item i: the action to run, or nothing when the click is ignored (grey item, the
    // duplicated-electrode question holding Yes, no project).
    std::optional<TreeAction> clickTreeItem(std::size_t index);

    // The data merge window, which the import part registers: the inversion workspace's data load hands it
    // the file dialog's result. It answers nothing when the result is not for it (a single file without an
    // instrument header), else whether the files were merged into the project.
    using DataMerge = std::function<std::optional<bool>(const std::string &dialogResult)>;
    void setDataMerge(DataMerge merge) { dataMerge_ = std::move(merge); }
    const DataMerge &dataMerge() const { return dataMerge_; }

    // Listeners.
    int subscribe(Listener listener);
    void unsubscribe(int id);
    void notify(SessionEvent event);

private:
    struct OpenProject;
    void setState(ShellState state);

    SessionServices services_;
    std::unique_ptr<OpenProject> open_;
    ShellState state_ = ShellState::NoProject;
    MeshDefaults *meshDefaults_ = nullptr;
    DataMerge dataMerge_;
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
};

} // namespace shell
