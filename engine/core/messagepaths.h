// The process-wide message paths: the log file, the progress file, the abort file, the base name of
// the engine's default outputs and the run flag of the progress monitor.
#pragma once

#include <atomic>

#include "engine/core/wstring.h"

class MessagePaths {
public:
    // Copies taken under the paths' lock, so that a later SETMESSAGEPATH never frees a path in use.
    static WString logPath();
    static void setLogPath(const WString &path);
    static WString defaultOutputBase();
    static void setDefaultOutputBase(const WString &path);
    // Set while the progress monitor thread runs.
    static std::atomic<bool> &monitorRunning();
};
