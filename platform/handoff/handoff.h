// What the main program and the batch manager agree on when one hands an engine run to the other: the run
// modes and the mode words of the manager's command line, the names of the files in a run's folder, and
// the line the engine's log ends a run of each mode with when it went through. Both programs read these
// from here only, so that a run written by one is followed by the other. The success lines are the
// engine's own, which its commands write.
#pragma once

#include "engine/core/successlines.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace handoff {

enum class RunMode { Inversion, Forward, Sensitivity };

// The files of a run's folder that depend on its mode; an empty name is a file that mode does not write.
struct ModeFiles {
    RunMode mode;
    std::string_view word;        // the batch manager's mode word: "INV", "FWM", "SENS"
    std::string_view script;      // the command script
    std::string_view log;         // the engine's log, named by the script's SETMESSAGEPATH line
    std::string_view modelOutput; // the model the viewer shows, the script's first SAVEMESH output
    std::string_view fullMesh;    // the whole mesh with its model, as text
    std::string_view dataOutput;  // the data set the run saves
    std::string_view parameters;  // the sensitivity parameter file
    std::string_view command;     // the engine command the script runs the mode with
    std::string_view successLine; // the engine's log line of a run that went through
};

inline constexpr std::array<ModeFiles, 3> kModes{{
    {RunMode::Inversion, "INV", "InvScript.txt", "InvLog.prg", "InvModelOutput.vwer",
     "InvFullMeshOutput.vwer", "InvDataOutput.data", "", "RUNINVERSION", msg::kInversionCorrectlyRun},
    {RunMode::Forward, "FWM", "FWScript.txt", "FWMLog.prg", "", "", "FWDataOutput.data", "",
     "RUNFORWARDMODEL", msg::kForwardModelCorrectlyRun},
    {RunMode::Sensitivity, "SENS", "SensScript.txt", "SensLog.prg", "SensModelOutput.vwer", "",
     "SensDataOutput.data", "SensInfo.json", "GENERATESENSITIVITY", msg::kSensitivityCorrectlyGenerated},
}};

// The files every run's folder holds, whatever its mode.
inline constexpr std::string_view kDataInputFile = "DataInput.data"; // the engine's input, written first
inline constexpr std::string_view kProgressFile = "Progress.txt";    // the engine's progress line
inline constexpr std::string_view kAbortFile = "Abort.txt";          // written to ask the engine to stop
// The engine's console output, which the batch manager writes beside the script.
inline constexpr std::string_view kConsoleFile = "EngineConsole.txt";

// The row of the mode.
const ModeFiles &modeFiles(RunMode mode);

// "INV", "FWM" or "SENS".
std::string modeWord(RunMode mode);
// The mode of a mode word, which is matched exactly; nothing for any other word.
std::optional<RunMode> modeFromWord(std::string_view word);
// "Inversion Correctly Run", "Forward Model Correctly Run" or "Sensitivity Correctly Generated".
std::string successLine(RunMode mode);

} // namespace handoff
