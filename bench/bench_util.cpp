/*
 * Starts a program as a child process in a chosen folder, waits for it to end, and returns its
 * wall time, peak resident memory and exit code; when the spawn fails, the returned figures keep
 * their defaults.
 */
#include "bench_util.h"

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

RunFigures runMeasured(const std::string &program, const std::vector<std::string> &args,
                       const std::string &folder, const std::string &log) {
    RunFigures figures;
    // Opened by the parent, so a relative log path is resolved against the caller's folder, before
    // the child changes to its own.
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> copies = args;
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (auto &a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures.peakKiB = usage.ru_maxrss;
        // A child ended by a signal has no exit status and is reported as -1.
        figures.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    return figures;
}
