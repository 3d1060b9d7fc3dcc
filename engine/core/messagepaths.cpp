#include "engine/core/messagepaths.h"

#include <mutex>

namespace {

struct PathState {
    std::mutex mutex;
    WString logPath;
    WString defaultOutputBase{"QuarvoVRK_DefaultFile.dat"};
    std::atomic<bool> monitorRunning{false};
};

PathState &state() {
    // Never destroyed: the monitor thread may still read it while the process ends.
    static PathState *s = new PathState();
    return *s;
}

} // namespace

WString MessagePaths::logPath() {
    std::lock_guard<std::mutex> guard(state().mutex);
    return state().logPath;
}

void MessagePaths::setLogPath(const WString &path) {
    std::lock_guard<std::mutex> guard(state().mutex);
    state().logPath = path;
}

WString MessagePaths::defaultOutputBase() {
    std::lock_guard<std::mutex> guard(state().mutex);
    return state().defaultOutputBase;
}

void MessagePaths::setDefaultOutputBase(const WString &path) {
    std::lock_guard<std::mutex> guard(state().mutex);
    state().defaultOutputBase = path;
}

std::atomic<bool> &MessagePaths::monitorRunning() {
    return state().monitorRunning;
}
