/*
 * Starts a program with posix_spawn, handing over each argument as a separate string, and returns
 * the spawn's result code.
 */
#include "platform/process.h"

#include <cerrno>
#include <spawn.h>

extern char **environ;

namespace quarvo {

SpawnResult spawnProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &workingFolder) {
    std::vector<char *> argv;
    std::string name = program;
    argv.push_back(name.data());
    // The spawn takes writable pointers, so the arguments are copied first; the copies stay put
    // until it returns.
    std::vector<std::string> copies(args);
    for (auto &a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // The error number is the return value, not errno. PATH is not searched.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return {rc};
}

} // namespace quarvo
