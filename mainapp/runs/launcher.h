// Starting an engine run: the run folder (a new folder named by the user with ".ERTprj" appended), the
// engine's input file DataInput.data, the command script of the run (and the sensitivity parameter file),
// then the batch manager VRKmanager beside the main program, which has the engine run the script. The main
// program does not wait for the run; the user opens its outputs from the folder afterwards.
#pragma once

#include "mainapp/project/project.h"
#include "mainapp/project/writers.h"
#include "mainapp/runs/scripts.h"
#include "platform/process.h"

#include <functional>
#include <optional>
#include <string>

namespace runs {

// How a workspace command ended.
enum class CommandOutcome {
    Done,      // the command did its work
    Cancelled, // the user cancelled a dialog or declined a question: nothing changed
    Refused,   // a message box said why nothing was done
    Failed,    // the failure was logged in the progress box
};

// The folder of a new run: the chosen name with ".ERTprj" appended. Refused with the text the user sees when
// the name is empty, holds a quote or a line break, or the folder exists already ("<path> already exists.
// Please create a new project directory").
struct RunFolder {
    std::string path;
    std::string refusal; // empty when the folder may be created
};
RunFolder runFolderFor(const std::string &chosenName);
// Creates the folder of runFolderFor; false (with the reason in `refusal`) when it cannot be created.
bool createRunFolder(RunFolder &folder);

struct LaunchPlaces {
    std::string
        programFolder; // where VRKmanager and the engine are looked up, and the batch manager's folder
    quarvo::ProcessStarter *starter = nullptr;
};

// The position of a project quadrupole among those written to DataInput.data (skipped quadrupoles are left
// out): 1-based, or nothing when the quadrupole does not exist or was removed.
std::optional<std::int32_t> writtenPosition(const ProjectData &project, std::int32_t identifier);

// Writes DataInput.data, the script (and SensInfo.json) into the empty run folder and starts
// the batch manager. The first step that fails stops the run: its reason is logged under "funRunEngine" and
// nothing is started. For a sensitivity run the request's quadrupole is the project's identifier, which is
// translated to its position among the quadrupoles written to the data file. meshPresent becomes false once
// the data file is written. The layout says how DataInput.data lays out the IP columns of this run. Done: the
// batch manager was started on the run; Failed: a step failed and its reason was logged, nothing was started.
CommandOutcome runEngine(Project &project, const std::string &folder, RunMode mode,
                         const LaunchPlaces &places, const SensitivityRequest &sensitivity = {},
                         const IpColumnLayout &layout = {});

} // namespace runs
