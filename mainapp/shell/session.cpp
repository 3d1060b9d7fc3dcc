/*
 * Keeps the one open project as a single heap object that open() builds and wires together and
 * close() destroys; the accessors hand out references into it. Loads, edits and clicks are passed
 * to the project logic or the tree, and listeners are told afterwards, so that they read the new
 * values. Closing is announced twice, before the objects go and after.
 */
#include "mainapp/shell/session.h"

#include "mainapp/project/editor.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/writers.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace shell {

// Stays at one address while the project is open: ipSwitch refers to project, and project points
// back at ipSwitch. The switch is declared after project, so it is built later and destroyed
// earlier than the data it refers to.
struct ProjectSession::OpenProject {
    explicit OpenProject(ProgressLog::Clock clock) : log(std::move(clock)) {}
    std::string kind;
    Project project;
    quarvo::Grid settings;
    ProgressLog log;
    ProjectTree tree;
    IPSwitch ipSwitch{project};
};

void IPSwitch::setTicked(bool ticked) {
    if (ticked == ticked_)
        return;
    // Stored before the project logic runs, so a nested call with the same value ends at the test
    // above.
    ticked_ = ticked;
    ipCheckBoxChanged(project_, ticked);
    if (listener_)
        listener_(ticked);
}

ProjectSession::ProjectSession(SessionServices services) : services_(std::move(services)) {}

// Defined here because the unique_ptr needs the complete OpenProject. A project still open is
// dropped without any event.
ProjectSession::~ProjectSession() = default;

bool ProjectSession::open(const std::string &kind) {
    if (open_)
        return false;
    open_ = std::make_unique<OpenProject>(services_.clock);
    OpenProject &o = *open_;
    o.kind = kind;
    Project &p = o.project;
    resetProjectData(p);
    loadWorkForm(p, o.settings, &o.log, &services_.prompt);
    p.explorerCaption = kind;
    (isDataInversion() ? p.chkIPInv : p.chkIPFw) = &o.ipSwitch;
    // The mesh part may have registered before a project was open; its kept pointer reaches the
    // project here.
    p.meshDefaults = meshDefaults_;
    o.log.appendToLog(
        projectBanner(kind, services_.versionMajor, services_.versionMinor, services_.versionRevision));
    o.tree = ProjectTree::initial(kind);
    // The user's default configuration is read from its stored path, not through the dialog.
    if (const std::string defaults = services_.paths.value("Paths", "Configuration", "Quarvo defaults");
        defaults != "Quarvo defaults")
        services_.dialog.noteFileUsed(defaults);
    setDefaults(p, services_.paths, services_.prompt);
    // Comes after setDefaults, because the user's configuration could otherwise replace the -1 of
    // a survey design.
    if (!isDataInversion())
        setSettingValue(p, item::kResCol, "-1");
    setState(ShellState::ProjectOpen);
    notify(SessionEvent::ProjectOpened);
    return true;
}

// Without an open project nothing happens and nothing is told. By the time listeners hear
// ProjectClosed, the accessors already throw.
void ProjectSession::close() {
    if (!open_)
        return;
    notify(SessionEvent::ProjectClosing);
    open_->log.setListener({});
    open_->ipSwitch.setListener({});
    open_.reset();
    meshDefaults_ = nullptr;
    dataMerge_ = nullptr;
    setState(ShellState::NoProject);
    notify(SessionEvent::ProjectClosed);
}

// Returns a reference, so the empty kind needs a string that outlives the call.
const std::string &ProjectSession::kind() const {
    static const std::string kNone;
    return open_ ? open_->kind : kNone;
}

static void requireOpen(bool open) {
    if (!open)
        throw std::logic_error("No project is open");
}

Project &ProjectSession::project() const {
    requireOpen(open_ != nullptr);
    return open_->project;
}

quarvo::Grid &ProjectSession::settings() const {
    requireOpen(open_ != nullptr);
    return open_->settings;
}

ProgressLog &ProjectSession::log() const {
    requireOpen(open_ != nullptr);
    return open_->log;
}

ProjectTree &ProjectSession::tree() const {
    requireOpen(open_ != nullptr);
    return open_->tree;
}

IPSwitch &ProjectSession::ipSwitch() const {
    requireOpen(open_ != nullptr);
    return open_->ipSwitch;
}

std::int16_t &ProjectSession::messagesAnswer() const {
    return project().messagesAnswer;
}

ErrorLog *ProjectSession::errorLog() const {
    return open_ ? &open_->log : nullptr;
}

// Works without an open project too; the error log is then null.
RunExeContext ProjectSession::runContext(const std::string &dataFolder) const {
    return {paths(), prompt(), starter(), errorLog(), {}, dataFolder, services().programFolder};
}

void ProjectSession::setMeshDefaults(MeshDefaults *defaults) {
    meshDefaults_ = defaults;
    if (open_)
        open_->project.meshDefaults = defaults;
}

void ProjectSession::setState(ShellState state) {
    state_ = state;
}

LoadResult ProjectSession::loadDataFile(const std::string &path, const std::string &source) {
    // Throws here when no project is open, before the dialog's record is touched.
    ProgressLog &progress = log();
    LoadRecords records;
    LoadChannel channel;
    channel.prompt = &services_.prompt;
    channel.source = source;
    channel.beforeSettingsPass = [this] { notify(SessionEvent::DataRead); };
    channel.progress = [&progress](const std::string &line) { progress.appendToLog(line + "\r\n"); };
    services_.dialog.noteFileUsed(path);
    const LoadResult result = loadFile(project(), LoadKind::DataFile, path, records, channel);
    // Told whatever the result; a successful load then adds DataSetLoaded. The tree gets the bare
    // file name: "/survey/line1.data" enters as "line1.data".
    notify(SessionEvent::SettingsChanged);
    if (result == LoadResult::Loaded)
        dataSetLoaded(std::filesystem::path(path).filename().string());
    return result;
}

LoadResult ProjectSession::loadConfiguration(const std::string &path) {
    LoadRecords records;
    LoadChannel channel;
    channel.prompt = &services_.prompt;
    services_.dialog.noteFileUsed(path);
    const LoadResult result = loadFile(project(), LoadKind::Configuration, path, records, channel);
    notify(SessionEvent::SettingsChanged);
    return result;
}

void ProjectSession::dataSetLoaded(const std::string &fileTitle) {
    tree().dataSetLoaded(fileTitle);
    setState(ShellState::DataLoaded);
    notify(SessionEvent::DataSetLoaded);
}

void ProjectSession::instrumentImportMerged() {
    tree().importMerged();
    // The data set's mesh, model and run items open as a data load opens them, so that the imported data
    // go on to the mesh and the inversion; "Import field data" stays open for the next import.
    tree().openEveryItem();
    setState(ShellState::DataLoaded);
    notify(SessionEvent::DataSetLoaded);
}

EditResult ProjectSession::editSetting(const std::string &description) {
    // As a double-click on the item's row: the row becomes the current one.
    Project &p = project();
    p.grid().setRow(findSettingRow(p, description, 1));
    const EditResult result = editSettingItem(p, description, services_.prompt);
    notify(SessionEvent::SettingsChanged);
    return result;
}

WriteResult ProjectSession::writeEngineInput(const std::string &path) {
    // The leading :: is needed, as the plain name would find this member, which takes the path
    // alone.
    return ::writeEngineInput(project(), path);
}

std::optional<TreeAction> ProjectSession::clickTreeItem(std::size_t index) {
    if (!open_)
        return std::nullopt;
    const auto action = open_->tree.click(index, open_->project.messagesAnswer);
    // An accepted click on a branch returns TreeAction::None inside the optional, which still
    // counts as true here and is told.
    if (action)
        notify(SessionEvent::TreeChanged);
    return action;
}

int ProjectSession::subscribe(Listener listener) {
    // Ids count up and are not given out again, so an old id cannot remove a later listener.
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void ProjectSession::unsubscribe(int id) {
    listeners_.erase(id);
}

void ProjectSession::notify(SessionEvent event) {
    // A listener may subscribe or unsubscribe while it is told: tell those present at the start that remain.
    std::vector<int> ids;
    // The map is ordered by id, so listeners are told in the order they subscribed.
    for (const auto &entry : listeners_)
        ids.push_back(entry.first);
    for (const int id : ids) {
        const auto it = listeners_.find(id);
        if (it != listeners_.end()) {
            // Called through a copy: a listener that unsubscribes itself would otherwise destroy
            // the function object it is running in.
            const Listener listener = it->second;
            listener(event);
        }
    }
}

} // namespace shell
