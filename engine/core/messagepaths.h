// The process-wide message paths: the log file, the progress file, the abort file, the base name of
// the engine's default outputs and the run flag of the progress monitor. Every path is read and
// replaced under one lock, so a later SETMESSAGEPATH never frees a path that another thread reads.
#pragma once

#include <atomic>

#include "engine/core/wstring.h"

class MessagePaths {
public:
    static WString logPath();
    static void setLogPath(const WString &path);
    static WString progressPath();
    static WString abortPath();
    static void setProgressAndAbortPaths(const WString &progress, const WString &abort);
    // The base of the default outputs: the progress path of SETMESSAGEPATH or the file of
    // LOADCONFIGURATION, whichever came last.
    static WString outputBase();
    static void setOutputBase(const WString &path);
    // Set while the progress monitor thread runs.
    static std::atomic<bool> &monitorRunning();
};

// The default output base; when nothing has set one, "QuarvoVRK_DefaultFile.dat" in the current folder.
WString defaultOutputBase();
