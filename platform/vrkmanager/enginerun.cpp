/*
 * Follows one engine run through the files in its script's folder and turns them, together with
 * the exit code, into a state and the texts shown for it. EngineProcess starts the engine and
 * polls for its exit code. EngineRun knows nothing of the process, so the caller has to hand the
 * code from poll() to engineEnded(), or a failed start to startFailed(). Until then follow() can
 * be repeated freely, as it rereads the whole files. The first end recorded is final: later calls
 * of engineEnded(), startFailed() or abort() change nothing.
 */
#include "platform/vrkmanager/enginerun.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>

extern char **environ;

namespace fs = std::filesystem;

namespace vrkmanager {
namespace {

bool endsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string twoDigits(long long value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// The engine's last error: its line, then the unstamped lines after it that name the cause, up to the
// script's own closing line. `prefix` is what the engine puts before each error line ("ERR: " on the
// console, nothing in the log).
struct EngineError {
    std::string line, text;
    std::vector<std::string> causes;
};
EngineError lastError(const std::vector<std::string> &lines, const std::string &prefix) {
    EngineError error;
    auto last = std::find_if(lines.rbegin(), lines.rend(),
                             [&prefix](const std::string &l) { return l.rfind(prefix + "Error", 0) == 0; });
    if (last == lines.rend())
        return error;
    error.line = last->substr(prefix.size());
    error.text = error.line;
    // base() of the reverse iterator is the line after the error in reading order, so the loop
    // starts on the first possible cause. With the error on the last line it is end() and there
    // are no causes.
    for (auto it = last.base(); it != lines.end(); ++it) {
        if (it->rfind(prefix, 0) != 0)
            break;
        const std::string cause = it->substr(prefix.size());
        // A '[' opens the next stamped message. empty() has to be tested before front(), which
        // needs at least one character.
        if (cause.empty() || cause.front() == '[' || cause.rfind("Script Finished", 0) == 0)
            break;
        error.text += ": " + cause;
        error.causes.push_back(cause);
    }
    return error;
}

} // namespace

std::string modeName(RunMode mode) {
    switch (mode) {
    case RunMode::Inversion:
        return "inversion";
    case RunMode::Forward:
        return "forward model";
    case RunMode::Sensitivity:
        break;
    }
    return "sensitivity";
}

std::vector<std::string> readLines(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

RunPaths runPaths(const std::string &script, RunMode mode) {
    RunPaths p;
    // Made absolute first, since a bare file name has no parent path to take the folder from. "."
    // and ".." are resolved on the text alone, so the script need not exist.
    p.script = fs::absolute(script).lexically_normal().string();
    p.folder = fs::path(p.script).parent_path().string();
    auto inFolder = [&p](std::string_view name) {
        return (fs::path(p.folder) / name).lexically_normal().string();
    };
    const handoff::ModeFiles &files = handoff::modeFiles(mode);
    p.log = inFolder(files.log);
    p.progress = inFolder(handoff::kProgressFile);
    p.abort = inFolder(handoff::kAbortFile);
    if (!files.modelOutput.empty())
        p.model = inFolder(files.modelOutput);
    p.console = inFolder(handoff::kConsoleFile);
    return p;
}

std::string stateText(RunState state) {
    switch (state) {
    case RunState::Running:
        return "Running";
    case RunState::Aborting:
        return "Aborting";
    case RunState::Succeeded:
        return "Finished";
    case RunState::Failed:
        return "Failed";
    case RunState::Aborted:
        break;
    }
    return "Aborted";
}

std::string withoutTimeStamp(const std::string &line) {
    // Each 'd' stands for one digit, any other character for itself. "[2026/12/18] x" is shorter
    // than these 22 characters and comes back whole, as does a longer line that differs at any
    // place.
    static const std::string kPattern = "[dddd/dd/dd dd:dd:dd] ";
    if (line.size() < kPattern.size())
        return line;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        const bool fits = kPattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                                             : line[i] == kPattern[i];
        if (!fits)
            return line;
    }
    return line.substr(kPattern.size());
}

bool isNoticeLine(const std::string &line) {
    // The engine stamps its LOG lines and writes its ERR lines as they are.
    const std::string message = withoutTimeStamp(line);
    return message.starts_with("Warning") || message.starts_with("Error");
}

bool changesTheResult(const std::string &message) {
    // Both texts are compared from the start of the message, so the time stamp has to be gone
    // already. What follows "the model of" is left open: "iteration 7" and "the start" both count.
    return message.starts_with("Error: The inversion stops with the model of ") ||
           (message.starts_with("Warning: Iteration ") &&
            message.find(", the inversion stops with the model of ") != std::string::npos);
}

LogNotices logNotices(const std::vector<std::string> &log) {
    LogNotices notices;
    std::unordered_map<std::string, std::size_t> seen; // a message's place in the list
    for (const std::string &line : log) {
        if (!isNoticeLine(line))
            continue;
        const std::string text = withoutTimeStamp(line);
        const bool error = text.starts_with("Error");
        ++(error ? notices.errors : notices.warnings);
        // The list's size is the place a new message is about to take; for a known text the
        // earlier place is kept. Lines A, B, A give A with count 2 and B with count 1, while the
        // totals count three lines.
        const auto [known, added] = seen.try_emplace(text, notices.messages.size());
        if (added)
            notices.messages.push_back({text, 1, error, changesTheResult(text)});
        else
            ++notices.messages[known->second].count;
    }
    return notices;
}

EngineRun::EngineRun(RunMode mode, const std::string &script, Clock::time_point started)
    : mode_(mode), paths_(runPaths(script, mode)), started_(started) {}

std::string EngineRun::elapsed(Clock::time_point now) const {
    const auto end = endedAt_ ? *endedAt_ : now;
    // The system clock can be set back during a run, which would make the difference negative;
    // 00:00:00 is shown then.
    const long long seconds =
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(end - started_).count());
    return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

void EngineRun::follow() {
    // A missing or empty progress file leaves the last known line in place.
    if (const auto progress = readLines(paths_.progress); !progress.empty())
        progress_ = progress.front();
    const auto log = readLines(paths_.log);
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (!it->empty()) {
            lastLogLine_ = *it;
            break;
        }
    notices_ = logNotices(log);
}

void EngineRun::engineEnded(int exitCode, Clock::time_point now) {
    if (ended())
        return;
    // One last read, for what the engine wrote between the caller's last follow() and its end.
    follow();
    exitCode_ = exitCode;
    endedAt_ = now;
    const auto log = readLines(paths_.log);
    // Matched at the end of the line because the engine's stamp stands before the message.
    auto logHas = [&log](const std::string &tail) {
        return std::any_of(log.begin(), log.end(),
                           [&tail](const std::string &l) { return endsWith(l, tail); });
    };
    // Tested before the abort: a run that was asked to stop but still went through counts as
    // succeeded. The exit code and the success line are both needed here.
    if (exitCode == 0 && logHas(successLine(mode_))) {
        state_ = RunState::Succeeded;
        endText_ = successLine(mode_);
        return;
    }
    // The engine's own error line: the log's, or its console's when it failed before naming a log.
    EngineError engineError = lastError(log, "");
    if (engineError.line.empty())
        engineError = lastError(readLines(paths_.console), "ERR: ");
    const std::string &error = engineError.line;
    // The engine cancels its jobs on a failure too, and its log then also ends with "Aborted": a run counts
    // as aborted when it was asked to stop, or when it stopped without an error line.
    if (state_ == RunState::Aborting || (error.empty() && logHas("] Aborted"))) {
        state_ = RunState::Aborted;
        endText_ = "Aborted";
        return;
    }
    state_ = exitCode == 0 ? RunState::Succeeded : RunState::Failed;
    endText_ = (error.empty() ? std::string() : error + " ") + "(exit code " + std::to_string(exitCode) + ")";
    if (state_ == RunState::Failed) {
        errorText_ = engineError.text;
        errorCauses_ = engineError.causes;
    }
}

void EngineRun::startFailed(const std::string &reason, Clock::time_point now) {
    if (ended())
        return;
    state_ = RunState::Failed;
    endedAt_ = now;
    endText_ = reason;
    errorText_ = reason;
}

bool EngineRun::abort() {
    if (ended())
        return false;
    std::ofstream file(paths_.abort, std::ios::binary);
    if (!file)
        return false;
    file << "Abort\r\n";
    // Closed by hand so that a write error that shows only on flushing is seen by the check below,
    // before the state changes to Aborting.
    file.close();
    if (!file)
        return false;
    state_ = RunState::Aborting;
    return true;
}

quarvo::SpawnResult EngineProcess::start(const std::string &engine, const std::string &script,
                                         const std::string &consoleFile) {
    std::string program = engine, command = "RUNSCRIPT", path = script;
    char *argv[] = {program.data(), command.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string folder = fs::path(script).parent_path().string();
    // The actions run in the child in the order they are added, so a relative consoleFile would be
    // opened from the script's folder.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    const int rc = posix_spawnp(&pid_, program.c_str(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // poll() takes 0 as no process, and the value a failed spawn leaves in pid_ is not defined.
    if (rc != 0)
        pid_ = 0;
    return {rc};
}

std::optional<int> EngineProcess::poll() {
    // An ended process can be waited for only once, so a known code is returned without asking
    // again. With 0, waitpid() would wait for any child in the caller's process group.
    if (exitCode_ || pid_ == 0)
        return exitCode_;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    // A return of 0 means the engine still runs and leaves the code empty. An engine ended by
    // signal 9 gives 128 + 9 = 137.
    if (done == pid_)
        exitCode_ =
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    else if (done < 0 && errno == ECHILD)
        exitCode_ = 128; // no longer ours to wait for
    return exitCode_;
}

std::string enginePath(const std::string &named, const std::string &programFolder) {
    std::string engine = named;
    if (endsWith(engine, ".exe"))
        engine.resize(engine.size() - 4);
    // A name with a slash is a path and is used as given. A bare name with no executable in
    // programFolder stays bare, which leaves posix_spawnp() to search PATH.
    if (engine.find('/') == std::string::npos && !programFolder.empty()) {
        const fs::path beside = fs::path(programFolder) / engine;
        if (::access(beside.c_str(), X_OK) == 0)
            return beside.string();
    }
    return engine;
}

} // namespace vrkmanager
