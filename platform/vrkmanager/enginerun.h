// One engine run of the batch manager: the files it is followed through (named by its command script), the
// engine process, and what the window shows of it: the progress line, the last line of the log, the time
// it has taken and how it ended.
#pragma once

#include "platform/handoff/handoff.h"
#include "platform/process.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vrkmanager {

// The run modes, their words on the command line and the log line of a run that went through are those
// the main program hands the run over with.
using handoff::modeFromWord;
using handoff::RunMode;
using handoff::successLine;

// "inversion", "forward model", "sensitivity".
std::string modeName(RunMode mode);

// The files of a run: the names the main program gives them (platform/handoff/handoff.h) in the script's
// folder, which its script names on its SETMESSAGEPATH line and in its first SAVEMESH output (the model
// the viewer shows).
struct RunPaths {
    std::string folder, script, log, progress, abort, model;
    std::string console; // the engine's console output, written beside the script
};
RunPaths runPaths(const std::string &script, RunMode mode);

enum class RunState { Running, Aborting, Succeeded, Failed, Aborted };
// "Running", "Aborting", "Finished", "Failed", "Aborted".
std::string stateText(RunState state);

using Clock = std::chrono::system_clock;

// A log line without the time stamp "[yyyy/mm/dd hh:mm:ss] " that the engine opens its messages with;
// any other line as it is.
std::string withoutTimeStamp(const std::string &line);

// The warnings and errors in a run's log: the lines whose message (after the time stamp of a LOG line)
// opens with "Warning" or "Error". A run that went through may still have written some (a solve that
// ended on its iteration limit, an inversion that kept the model of an earlier iteration): the window
// marks such a run. Each distinct message is kept once with its count, in the order of its first line.
struct LogNotices {
    struct Message {
        std::string text;
        int count = 0;
        bool error = false;
        bool changedResult = false; // see changesTheResult
    };
    int warnings = 0, errors = 0;
    std::vector<Message> messages;
    bool empty() const { return warnings == 0 && errors == 0; }
};
// Whether a log line is one of those: its message opens with "Warning" or "Error".
bool isNoticeLine(const std::string &line);
// Whether a notice says that the run's result is not what a clean run gives: the inversion stopped early
// and kept the model of an earlier iteration (the engine's warning "Warning: Iteration N found no model
// with a smaller data misfit (...), the inversion stops with the model of iteration M" and its error
// "Error: The inversion stops with the model of iteration M"). Such a notice tells more than any number of
// solver warnings.
bool changesTheResult(const std::string &message);
LogNotices logNotices(const std::vector<std::string> &log);

class EngineRun {
public:
    EngineRun(RunMode mode, const std::string &script, Clock::time_point started);

    RunMode mode() const { return mode_; }
    const RunPaths &paths() const { return paths_; }
    RunState state() const { return state_; }
    bool ended() const {
        return state_ == RunState::Succeeded || state_ == RunState::Failed || state_ == RunState::Aborted;
    }
    Clock::time_point started() const { return started_; }
    // The engine's last progress line ("45.2% 00:01:10", "100% Ending..."), empty before the first.
    const std::string &progress() const { return progress_; }
    // The last line of the run's log.
    const std::string &lastLogLine() const { return lastLogLine_; }
    // The mode's success line, "Aborted", or the engine's error line with the exit code.
    const std::string &endText() const { return endText_; }
    // A failed run's error line followed by the lines that name its cause ("Error: Bad Parameter: A layer
    // is above the ground surface in ..."); empty for any other run and when the engine named none.
    const std::string &errorText() const { return errorText_; }
    // The lines after a failed run's error line that name its cause, each as the engine wrote it (the
    // refused line, "At line 12 of the file survey.data"); empty as errorText is.
    const std::vector<std::string> &errorCauses() const { return errorCauses_; }
    std::optional<int> exitCode() const { return exitCode_; }
    // The warnings and errors of the log as last read.
    const LogNotices &notices() const { return notices_; }
    // The time from the start to now, or to the end once the run ended; "hh:mm:ss".
    std::string elapsed(Clock::time_point now) const;

    // Reads the progress file and the log again.
    void follow();
    // The engine ended with the exit code (a signal counts as 128 plus its number); the log says how.
    void engineEnded(int exitCode, Clock::time_point now);
    // The engine could not be started: the run fails with the reason.
    void startFailed(const std::string &reason, Clock::time_point now);
    // Asks the engine to stop by writing its abort file, which the engine looks for about every half
    // minute. False, and nothing written, when the run has ended or the file cannot be written.
    bool abort();

private:
    RunMode mode_;
    RunPaths paths_;
    Clock::time_point started_;
    std::optional<Clock::time_point> endedAt_;
    RunState state_ = RunState::Running;
    std::string progress_, lastLogLine_, endText_, errorText_;
    std::vector<std::string> errorCauses_;
    std::optional<int> exitCode_;
    LogNotices notices_;
};

// The lines of a text file of the engine (8-bit, CR LF or LF), empty when it cannot be read.
std::vector<std::string> readLines(const std::string &path);

// The engine process, started in a session of its own so that it outlives the batch manager; its console
// output goes to a file.
class EngineProcess {
public:
    quarvo::SpawnResult start(const std::string &engine, const std::string &script,
                              const std::string &consoleFile);
    // The exit code once the process has ended (128 plus the signal's number after a signal), without
    // waiting.
    std::optional<int> poll();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    std::optional<int> exitCode_;
};

// The engine named on the command line: ".exe" dropped, and a bare name looked up in `programFolder` first.
std::string enginePath(const std::string &named, const std::string &programFolder);

} // namespace vrkmanager
