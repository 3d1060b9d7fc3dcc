/*
 * Finds, starts and reports on the companion programs, and edits the stored paths that lead to
 * them. A conversion runs in stages: prepareConversion writes a script and builds the command,
 * runConversion starts it, and conversionReport words the outcome once the engine has ended.
 * launchProgram resolves a program's folder from the program folder, the stored path or a search
 * of the disk, and stores what the search finds. Paths are checked for characters that would break
 * a script or argument before a program is started with them.
 */
#include "mainapp/shell/programs.h"
#include "mainapp/shell/shellstate.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace shell {
namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Stored keys carry the Windows suffix while the files looked for do not: "Tool.exe" gives "Tool".
// The match is case-sensitive, and a bare ".exe" is kept as it is.
std::string dropExe(const std::string &name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        return name.substr(0, name.size() - 4);
    return name;
}

// Folders usually have the execute bit as well, hence the test for a regular file. The error code
// form makes a missing path answer false instead of throwing.
bool isProgram(const fs::path &path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// Depth-first search: the folder itself is tested before its subfolders, and found stays empty
// when nothing matches.
void search(const fs::path &folder, const std::string &fileName, ErrorLog *log,
            std::optional<std::string> &found) {
    if (isProgram(folder / fileName)) {
        found = withSlash(folder.string());
        return;
    }
    std::vector<std::string> subs;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // An unreadable folder is logged and skipped; the caller goes on with its siblings.
    if (ec) {
        if (log)
            log->logError(kErrorNumber, "Loop through directories", folder.string() + ": " + ec.message());
        return;
    }
    for (; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // Names with a dot anywhere are passed over, so "v1.2" is not entered. Skipping symbolic
        // links keeps the recursion from going round in a loop.
        if (name.empty() || name[0] == '.' || name.find('.') != std::string::npos ||
            !it->is_directory(typeError) || it->is_symlink(typeError))
            continue;
        subs.push_back(name);
    }
    // Directory order is unspecified; sorting makes the same copy win each time when several
    // exist.
    std::sort(subs.begin(), subs.end());
    for (const auto &name : subs) {
        search(folder / name, fileName, log, found);
        if (found)
            return;
    }
}

} // namespace

// Returns nothing when the path is acceptable. Scripts put paths between double quotes and end
// commands with line breaks, so either character inside a path would change the script's meaning.
// Spaces pass.
std::optional<std::string> unsafeTextReason(const std::string &path) {
    for (const char c : path) {
        // Plain char may be signed; without the cast, UTF-8 bytes above 127 would be negative and
        // count as control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"')
            return path + " holds a quote character and cannot be passed to another program.";
        if (u < 32 || u == 127)
            return "The path holds a line break or another control character and cannot be passed to another "
                   "program.";
    }
    return std::nullopt;
}

// The program folder comes first, then the PATH entries from left to right. Empty entries are
// ignored, and an empty result means not found.
std::string findSuiteProgram(const std::string &name, const std::string &programFolder) {
    const std::string file = dropExe(name);
    if (!programFolder.empty() && isProgram(fs::path(programFolder) / file))
        return (fs::path(programFolder) / file).string();
    const char *pathVar = std::getenv("PATH");
    std::stringstream dirs(pathVar ? pathVar : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && isProgram(fs::path(dir) / file))
            return (fs::path(dir) / file).string();
    return {};
}

// The output lands beside the data file: "/d/run1.dat" gives "/d/run1_mesh.txt" for a full mesh
// and "/d/run1.vwer" otherwise.
std::string conversionOutputPath(const std::string &dataPath, bool fullMesh) {
    fs::path out(dataPath);
    if (fullMesh)
        return (out.parent_path() / (out.stem().string() + "_mesh.txt")).string();
    out.replace_extension(".vwer");
    return out.string();
}

std::string conversionScript(const std::string &dataPath, bool fullMesh) {
    return "LOADCONFIGURATION \"" + dataPath + "\"\r\nSAVEMESH \"" +
           conversionOutputPath(dataPath, fullMesh) + "\"" + (fullMesh ? " FULL TXT" : " BOUNDS BIN") +
           "\r\n";
}

// Every failure goes through fail, which logs it, tells the progress callback and returns no
// command. The script name is fixed, so each call replaces the previous script and conversions
// have to run one after another.
std::optional<EngineCommand> prepareConversion(const std::string &dataPath, bool fullMesh,
                                               const ConversionPlaces &places, ErrorLog *log,
                                               const std::function<void(const std::string &)> &progress) {
    auto fail = [&](const std::string &description) -> std::optional<EngineCommand> {
        if (log)
            log->logError(kErrorNumber, "Menu Convert", description);
        if (progress)
            progress(dataPath + " not converted\r\n");
        return std::nullopt;
    };
    const std::string script = (fs::path(places.dataFolder) / "Temp.txt").string();
    // The data path ends up quoted inside the script and the script path becomes an argument, so
    // both are checked before anything is written.
    for (const std::string &text : {dataPath, script})
        if (const auto reason = unsafeTextReason(text))
            return fail(*reason);
    std::error_code ec;
    // The error code is not examined here, because a folder that could not be made shows up when
    // the script is written.
    fs::create_directories(places.dataFolder, ec);
    {
        // Binary mode keeps the script's line endings exactly as built.
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << conversionScript(dataPath, fullMesh);
        // Flushing forces buffered text out, so a write error is noticed here rather than lost
        // when the stream closes.
        if (!out.flush())
            return fail("The script " + script + " cannot be written.");
    }
    const std::string engine = findSuiteProgram("QuarvoVRK64", places.programFolder);
    if (engine.empty())
        return fail("QuarvoVRK64 not found beside Quarvo64.");
    return EngineCommand{
        engine, {"RUNSCRIPT", script}, places.programFolder, conversionOutputPath(dataPath, fullMesh)};
}

// True means the engine was started, not that the conversion succeeded.
bool runConversion(const std::string &dataPath, bool fullMesh, const ConversionPlaces &places,
                   ProgramStarter &starter, ErrorLog *log,
                   const std::function<void(const std::string &)> &progress) {
    const auto command = prepareConversion(dataPath, fullMesh, places, log, progress);
    // prepareConversion has already reported the reason, so nothing is logged twice.
    if (!command)
        return false;
    if (!starter.start(command->program, command->args, command->folder)) {
        if (log)
            log->logError(kErrorNumber, "Menu Convert", command->program + " cannot be started.");
        if (progress)
            progress(dataPath + " not converted\r\n");
        return false;
    }
    return true;
}

// Success needs both a good exit and an output file. Otherwise the engine's error lines are
// joined: "ERR: no mesh" and "ERR: stopped" become "no mesh; stopped".
std::string conversionReport(const std::string &dataPath, const std::string &outputPath, bool finishedWell,
                             const std::string &engineOutput, bool outputWritten) {
    if (finishedWell && outputWritten)
        return outputPath + " written from " + dataPath + "\r\n";
    std::string errors;
    std::istringstream lines(engineOutput);
    for (std::string line; std::getline(lines, line);) {
        // getline splits at the line feed only, which leaves a carriage return on Windows-style
        // lines.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("ERR: ", 0) == 0)
            errors += (errors.empty() ? "" : "; ") + line.substr(5);
    }
    // With no error lines to quote, the exit state decides the wording.
    if (errors.empty())
        errors = finishedWell ? "the engine wrote no " + outputPath : "the engine ended with an error";
    return dataPath + " not converted: " + errors + "\r\n";
}

// The engine is not started directly: the manager receives the engine's name, the script and the
// mode word, in that order. As in runConversion, true only says that the start worked.
bool startEngineRun(const std::string &scriptPath, handoff::RunMode mode, const std::string &programFolder,
                    ProgramStarter &starter, ErrorLog *log, const std::string &source) {
    auto fail = [&](const std::string &description) {
        if (log)
            log->logError(kErrorNumber, source, description);
        return false;
    };
    if (const auto reason = unsafeTextReason(scriptPath))
        return fail(*reason);
    const std::string manager = findSuiteProgram("VRKmanager", programFolder);
    if (manager.empty())
        return fail("VRKmanager not found beside Quarvo64.");
    if (!starter.start(manager, {"QuarvoVRK64", scriptPath, handoff::modeWord(mode)}, programFolder))
        return fail(manager + " cannot be started.");
    return true;
}

std::optional<std::string> searchProgram(const std::vector<std::string> &roots, const std::string &fileName,
                                         ErrorLog *log) {
    std::optional<std::string> found;
    for (const auto &root : roots) {
        search(fs::path(root), fileName, log, found);
        if (found)
            break;
    }
    return found;
}

// Returns false when the user declines the search, nothing is found, the script is unusable or the
// start fails.
bool launchProgram(RunExeContext &context, const std::string &key, const std::string &scriptPath) {
    const std::string file = dropExe(key);
    const bool beside = !context.programFolder.empty() && isProgram(fs::path(context.programFolder) / file);
    // A copy in the program folder takes precedence over the stored path and leaves that path
    // unchanged.
    std::string folder = beside ? context.programFolder : context.paths.value("Paths", key, "None");
    if (folder == "None" || !isProgram(fs::path(folder) / file)) {
        const auto answer = context.prompt.message(
            "Path not registered or bad path. Either use 'Options>Set Path for EXE' or "
            "click OK to search.",
            kAppTitle, quarvo::PromptStyle{quarvo::PromptButtons::OkCancel});
        if (answer != quarvo::PromptAnswer::Ok)
            return false;
        const auto found = searchProgram(context.searchRoots, file, context.log);
        if (!found) {
            context.prompt.message(
                "Component not found! Please contact your Quarvo Provider.",
                std::string(kAppTitle) + " - Component not found!",
                quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
            return false;
        }
        // Storing the folder spares the user the search next time.
        context.paths.setValue("Paths", key, *found);
        folder = context.paths.value("Paths", key, "None");
    }
    // The folder has just been read back from the store, so it is tested again before use.
    if (!isProgram(fs::path(folder) / file))
        return false;
    std::vector<std::string> args;
    std::string workingFolder = folder;
    if (!scriptPath.empty()) {
        // The script stays where it is: the paths it names are relative to its own folder.
        std::error_code ec;
        // The program will run in the script's folder, where a relative path would no longer
        // resolve: "runs/a.txt" seen from "/work" becomes "/work/runs/a.txt", with "/work/runs" as
        // working folder.
        const fs::path script = fs::absolute(scriptPath, ec);
        std::optional<std::string> reason = unsafeTextReason(script.string());
        // The first error code is tested before the file check reuses the variable.
        if (!reason && (ec || !fs::is_regular_file(script, ec)))
            reason = "the script cannot be read";
        if (reason) {
            if (context.log)
                context.log->logError(kErrorNumber, "Run Exe", scriptPath + ": " + *reason);
            return false;
        }
        args.push_back(script.string());
        workingFolder = script.parent_path().string();
    }
    const std::string program = (fs::path(folder) / file).string();
    if (!context.starter.start(program, args, workingFolder)) {
        if (context.log)
            context.log->logError(kErrorNumber, "Run Exe", program + " cannot be started.");
        return false;
    }
    return true;
}

std::string pathModeCaption(PathMode mode) {
    switch (mode) {
    case PathMode::Viewer:
        return "Set path for Viewer";
    case PathMode::Sequencer:
        return "Set path for Sequencer";
    default:
        return "Set user-defined default configuration";
    }
}

std::string pathModeKey(PathMode mode) {
    switch (mode) {
    case PathMode::Viewer:
        return "QuarvoViewer.exe";
    case PathMode::Sequencer:
        return "QuarvoSequencer.exe";
    default:
        return "Configuration";
    }
}

// "None" is the same word launchProgram reads as an unregistered path, so the two must stay in
// step.
std::string pathModeDefault(PathMode mode) {
    return mode == PathMode::Configuration ? "Quarvo defaults" : "None";
}

// A configuration is kept as the chosen file, a program as its folder: "/opt/q/Tool" gives
// "/opt/q/". An unexpected file name only adds a warning, and the folder is still returned.
BrowseResult browseResult(PathMode mode, const std::string &chosen) {
    if (mode == PathMode::Configuration)
        return {chosen, {}};
    const fs::path path(chosen);
    BrowseResult result{withSlash(path.parent_path().string()), {}};
    const std::string expected = dropExe(pathModeKey(mode));
    if (path.filename().string() != expected)
        result.warning = "The chosen file " + path.filename().string() + " is not " + expected +
                         ": its folder is taken as the program's folder.";
    return result;
}

void pathDialogOk(PathMode mode, const std::string &newValue, quarvo::IniStore &paths) {
    if (mode == PathMode::Configuration) {
        // An empty entry resets the configuration to its default word.
        paths.setValue("Paths", "Configuration", newValue.empty() ? "Quarvo defaults" : newValue);
        return;
    }
    // For a program, an empty entry leaves the stored path as it was.
    if (!newValue.empty())
        paths.setValue("Paths", pathModeKey(mode), withSlash(newValue));
}

} // namespace shell
