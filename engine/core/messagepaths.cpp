/*
 * Holds the paths and the run flag in one heap object made on first use. Single reads and writes
 * go through read() and write() with a member pointer; operations of several steps lock the mutex
 * themselves. The flag is atomic and is used without the mutex.
 */
#include "engine/core/messagepaths.h"

#include <mutex>

#include "engine/core/files.h"

namespace {

struct PathState {
    std::mutex mutex;
    WString logPath, progressPath, abortPath, outputBase;
    std::atomic<bool> monitorRunning{false};
};

PathState &state() {
    // Never destroyed: the monitor thread may still read it while the process ends.
    static PathState *s = new PathState();
    return *s;
}

// The return value is constructed before the guard releases the mutex, so no write() can change
// the member meanwhile.
WString read(WString PathState::*member) {
    std::lock_guard<std::mutex> guard(state().mutex);
    return state().*member;
}

void write(WString PathState::*member, const WString &value) {
    std::lock_guard<std::mutex> guard(state().mutex);
    state().*member = value;
}

} // namespace

WString MessagePaths::logPath() {
    return read(&PathState::logPath);
}
void MessagePaths::setLogPath(const WString &path) {
    write(&PathState::logPath, path);
}
WString MessagePaths::progressPath() {
    return read(&PathState::progressPath);
}
WString MessagePaths::abortPath() {
    return read(&PathState::abortPath);
}

void MessagePaths::setProgressAndAbortPaths(const WString &progress, const WString &abort) {
    std::lock_guard<std::mutex> guard(state().mutex);
    state().progressPath = progress;
    state().abortPath = abort;
}

WString MessagePaths::outputBase() {
    return read(&PathState::outputBase);
}
void MessagePaths::setOutputBase(const WString &path) {
    write(&PathState::outputBase, path);
}
std::atomic<bool> &MessagePaths::monitorRunning() {
    return state().monitorRunning;
}

// Locks directly because the mutex is not recursive: calling outputBase() here would lock it
// twice. Test and store share one lock, so callers racing on an empty base get the same default,
// which outputBase() then returns too.
WString defaultOutputBase() {
    std::lock_guard<std::mutex> guard(state().mutex);
    if (state().outputBase.isEmpty())
        state().outputBase = FilePath(WString("QuarvoVRK_DefaultFile.dat")).text();
    return state().outputBase;
}
