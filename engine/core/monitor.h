// SETMESSAGEPATH and the progress monitor: a thread that wakes once a second, rewrites the one-line
// progress file when the state of the job tree changes, and looks for the abort file on every 31st
// wake-up; when that file exists the whole job tree is cancelled and the file deleted.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/files.h"
#include "engine/core/jobs.h"
#include "engine/core/wstring.h"

// What the monitor produced last, and when it probes next.
struct MonitorState {
    enum class Text { None, Starting, Running, Ending, Aborting };
    Text last = Text::None;
    int tick = 0;
    std::uint64_t lastEstimate = std::numeric_limits<std::uint64_t>::max();
};

// Names the log, progress and abort files, empties the log and starts the monitor thread.
void setMessagePath(const FilePath &log, const FilePath &progress, const FilePath &abort);
// One wake-up of the monitor on the given tree: the abort probe, then the progress text.
void monitorTick(MonitorState &state, JobContext &root);
// The progress text for the tree, or empty when nothing is to be written this tick.
WString progressText(MonitorState &state, JobContext &root);
// Clears the run flag and waits until the monitor has written its last lines.
void stopMonitorAtExit();
// The monitor's wake-up period; tests shorten it.
void setMonitorPeriod(unsigned milliseconds);
