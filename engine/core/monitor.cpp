/*
 * Reports the root job's progress from a background thread and lets a file on disk cancel that
 * job. setMessagePath() stores the paths and starts the thread, which sleeps one period, checks
 * the run flag and calls monitorTick(); stopMonitorAtExit() clears the flag and joins it. The
 * paths and the flag are shared through MessagePaths, while threadMutex guards the thread pointer.
 */
#include "engine/core/monitor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/core/messagepaths.h"
#include "engine/core/messages.h"

namespace {

// Loaded anew before each sleep, so a change takes effect from the next sleep on.
std::atomic<unsigned> periodMs{1000};
std::mutex threadMutex;
std::thread *monitorThread = nullptr;

void progressMonitor() {
    MonitorState state;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(periodMs.load()));
        // Tested after the sleep, so a stop request waits for the rest of the current period, and
        // no tick follows it.
        if (!MessagePaths::monitorRunning().load())
            break;
        monitorTick(state, rootJob());
    }
    if (rootJob().isCancelled()) {
        logMessage("Aborted");
        logCoded("PRG", "Aborted");
    } else {
        logMessage("Complete");
        logCoded("PRG", "Complete");
    }
}

// The existence of a readable file is the signal; its content is not looked at. It is removed once
// seen, so that one request does not also cancel a later run.
void probeAbortFile(JobContext &root) {
    std::string path = FilePath(MessagePaths::abortPath()).native();
    if (path.empty())
        return;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    std::fclose(f);
    root.cancel();
    std::remove(path.c_str());
}

} // namespace

void setMonitorPeriod(unsigned milliseconds) {
    periodMs.store(milliseconds);
}

namespace {

// QUARVO_MONITOR_PERIOD (milliseconds, 1 to 1000) shortens the wake-up period, so that a test of the abort
// file sees the 31st wake-up within a fraction of a second, whatever the speed of the command it stops.
void periodFromEnvironment() {
    const char *text = std::getenv("QUARVO_MONITOR_PERIOD");
    if (text == nullptr)
        return;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Refuses text without digits and trailing characters, as in "50ms"; an overflowing number
    // becomes a limit of long and fails the range. A refused value leaves the period as it was.
    if (end != text && *end == '\0' && value >= 1 && value <= 1000)
        setMonitorPeriod(static_cast<unsigned>(value));
}

} // namespace

void setMessagePath(const FilePath &log, const FilePath &progress, const FilePath &abort) {
    periodFromEnvironment();
    MessagePaths::setLogPath(log.text());
    if (createParentFolders(log)) {
        TextOutFile file;
        if (file.open(log))
            file.close();
    }
    logMessage("Start Logging...");
    MessagePaths::setProgressAndAbortPaths(progress.text(), abort.text());
    {
        // One monitor for the process: a further SETMESSAGEPATH only replaces the paths it reads.
        std::lock_guard<std::mutex> guard(threadMutex);
        if (!MessagePaths::monitorRunning().load()) {
            // A false flag can go with a thread that is still finishing; it must be joined first,
            // since deleting a joinable std::thread ends the process.
            if (monitorThread && monitorThread->joinable())
                monitorThread->join();
            delete monitorThread;
            // Set before the thread starts, which would otherwise be able to find the flag false
            // at its first wake-up and end.
            MessagePaths::monitorRunning().store(true);
            monitorThread = new std::thread(progressMonitor);
        }
    }
    MessagePaths::setOutputBase(progress.text());
}

// Gives the text to publish, or an empty one when nothing new is to be said. Cancellation is
// tested first and so wins over completion.
WString progressText(MonitorState &state, JobContext &root) {
    using Text = MonitorState::Text;
    if (root.isCancelled()) {
        if (state.last == Text::Aborting)
            return WString();
        state.last = Text::Aborting;
        return "0% Aborting...";
    }
    if (root.isComplete()) {
        if (state.last == Text::Ending)
            return WString();
        state.last = Text::Ending;
        return "100% Ending...";
    }
    if (root.notStarted()) {
        if (state.last == Text::Starting)
            return WString();
        state.last = Text::Starting;
        return "0% Starting...";
    }
    double percent = root.percent();
    std::uint64_t h, m, s;
    root.remainingTime(h, m, s);
    std::uint64_t estimate = h * 3600 + m * 60 + s;
    // A running job is reported again only when its estimate has moved clearly. After a report at
    // 100 s, 80 s or 140 s stays silent, while 60 s or 160 s gives a new text. After a report at 0
    // s the strict comparisons cannot hold, so each tick reports.
    if (state.last == Text::Running &&
        static_cast<double>(estimate) > 0.7 * static_cast<double>(state.lastEstimate) &&
        static_cast<double>(estimate) < 1.5 * static_cast<double>(state.lastEstimate))
        return WString();
    state.last = Text::Running;
    state.lastEstimate = estimate;
    return formatDouble(percent, "3.1", "f") + WString("% ") + formatInteger(h, "02", "I64u") + WString(":") +
           formatInteger(m, "02", "I64u") + WString(":") + formatInteger(s, "02", "I64u");
}

void monitorTick(MonitorState &state, JobContext &root) {
    if (state.last != MonitorState::Text::Aborting) {
        // Counts 30 calls and probes on the next, which at 1000 ms is about every 31 s. The probe
        // precedes progressText(), so a cancellation shows in the same tick.
        if (state.tick == 30) {
            state.tick = 0;
            probeAbortFile(root);
        } else {
            ++state.tick;
        }
    }
    WString text = progressText(state, root);
    FilePath progress(MessagePaths::progressPath());
    if (text.isEmpty() || progress.isEmpty())
        return;
    TextOutFile file;
    if (!file.open(progress))
        return;
    file.write(text);
    logCoded("PRG", text);
    file.close();
}

void stopMonitorAtExit() {
    // Holding the mutex during the join keeps setMessagePath() from starting another thread
    // meanwhile; the monitor loop itself does not take this mutex.
    std::lock_guard<std::mutex> guard(threadMutex);
    MessagePaths::monitorRunning().store(false);
    if (monitorThread && monitorThread->joinable())
        monitorThread->join();
    delete monitorThread;
    monitorThread = nullptr;
}
