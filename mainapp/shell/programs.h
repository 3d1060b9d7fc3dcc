// Starting the suite's programs: the program look-up, the engine conversions of the Tools menu, the start
// of the viewer and the sequence designer with their stored folders, the folder search, and the path
// dialog's decisions. Programs are always started with an argument list; paths that go into a script or a
// command line are refused when they hold a quote or a control character.
#pragma once

#include "mainapp/project/errorlog.h"
#include "platform/handoff/handoff.h"
#include "platform/process.h"
#include "platform/prompt.h"
#include "platform/settings/inistore.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

using ProgramStarter = quarvo::ProcessStarter;

// The reason a path cannot go into a script or a command line (a quote, CR, LF or another control
// character), or nothing when it can.
std::optional<std::string> unsafeTextReason(const std::string &path);

// The program file of a suite program beside the main program, else on the search path; empty when none.
// `name` may carry the classic ".exe" ending, which the look-up drops.
std::string findSuiteProgram(const std::string &name, const std::string &programFolder);

// The Tools conversions: the script has the two lines LOADCONFIGURATION and SAVEMESH. The output path is
// the data file's path with its extension (whatever it is) replaced: by ".vwer" for the bounded binary
// viewer file, by "_mesh.txt" for the full mesh in text, so that neither conversion replaces the other's
// file.
std::string conversionOutputPath(const std::string &dataPath, bool fullMesh);
std::string conversionScript(const std::string &dataPath, bool fullMesh);

struct ConversionPlaces {
    std::string dataFolder;    // where the scratch script "Temp.txt" is written
    std::string programFolder; // the engine's working folder; the engine is looked up beside the program
};
// The engine's command of a conversion, ready to start.
struct EngineCommand {
    std::string program;
    std::vector<std::string> args;
    std::string folder;
    std::string output; // the file the engine is to write
};
// Writes the script and finds the engine. Failures are logged under "Menu Convert" and followed by the
// progress text "<path> not converted".
std::optional<EngineCommand> prepareConversion(const std::string &dataPath, bool fullMesh,
                                               const ConversionPlaces &places, ErrorLog *log,
                                               const std::function<void(const std::string &)> &progress);
// prepareConversion, then the engine started on its own. True when the engine started.
bool runConversion(const std::string &dataPath, bool fullMesh, const ConversionPlaces &places,
                   ProgramStarter &starter, ErrorLog *log,
                   const std::function<void(const std::string &)> &progress);
// What the progress box says once the engine has ended a conversion: the file written, or why the data
// file was not converted (the engine's "ERR:" lines, else its failure, else the missing file).
// `finishedWell` is a normal end with exit code 0; `outputWritten` that the output file is new or newer.
std::string conversionReport(const std::string &dataPath, const std::string &outputPath, bool finishedWell,
                             const std::string &engineOutput, bool outputWritten);

// Hands an engine run to the batch manager: VRKmanager (beside the program) is started in the program's
// folder with the engine's name, the script's path and the mode's word ("INV", "FWM" or "SENS"). Refused
// with the reason logged under `source` when the script's path cannot go on a command line or the manager
// is missing.
bool startEngineRun(const std::string &scriptPath, handoff::RunMode mode, const std::string &programFolder,
                    ProgramStarter &starter, ErrorLog *log, const std::string &source);

// The folder search for a program: depth first from each root in order; a folder holding the file ends the
// search. Sub-folders are visited in name order, skipping hidden ones and names with an extension. A folder
// that cannot be listed is logged under "Loop through directories" and skipped. Returns the folder with a
// trailing '/', or nothing.
std::optional<std::string> searchProgram(const std::vector<std::string> &roots, const std::string &fileName,
                                         ErrorLog *log);

struct RunExeContext {
    quarvo::IniStore &paths;
    quarvo::Prompt &prompt;
    ProgramStarter &starter;
    ErrorLog *log = nullptr;
    std::vector<std::string> searchRoots;
    std::string dataFolder;    // where the handed-over viewer script is copied
    std::string programFolder; // the main program's folder, where the suite's programs are looked up first
};
// launchProgram: starts the program `key` names ("QuarvoViewer.exe" or "QuarvoSequencer.exe"): the
// one beside the main program, else the one in the folder stored under `key` in the section "Paths", offering
// the search when no usable folder is stored. With a script, the program is started in the script's own
// folder with the script's full path, so that the relative paths the script names (its data file, its
// pictures) are found where the script lies. True when the program started.
bool launchProgram(RunExeContext &context, const std::string &key, const std::string &scriptPath);

// The path dialog.
enum class PathMode { Viewer, Sequencer, Configuration };
std::string pathModeCaption(PathMode mode);
std::string pathModeKey(PathMode mode);
std::string pathModeDefault(PathMode mode);
// The new value after Browse chose `chosen`: the chosen file's folder with a trailing '/' in the program
// modes (the full path in the configuration mode), and a warning text when the chosen file is not the
// program the mode expects.
struct BrowseResult {
    std::string value;
    std::string warning;
};
BrowseResult browseResult(PathMode mode, const std::string &chosen);
// OK: stores the new value (a program folder gains a trailing '/'; an empty configuration value stores
// "Quarvo defaults"; an empty program folder stores nothing).
void pathDialogOk(PathMode mode, const std::string &newValue, quarvo::IniStore &paths);

} // namespace shell
