/*
 * Starts a child with posix_spawn, its output and folder set through file actions, then collects
 * it with wait4, which gives exit status and resource usage in one call. A time limit turns the
 * blocking wait into a poll that can end in SIGKILL. Whatever an early return leaves unset in the
 * ProcessRun keeps its default.
 */
#include "engine/testsupport/process.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

ProcessRun runProcess(const std::string &program, const std::vector<std::string> &args,
                      const ProcessOptions &options) {
    ProcessRun run;
    int fd = -1;
    if (!options.outputPath.empty()) {
        fd = ::open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
        // Both descriptors share one file offset, so errors and output land in the order written
        // instead of overwriting each other.
        if (options.errorsToOutput)
            posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
    }
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    // Pointers are taken only once words is complete, since a growing vector could move its
    // strings.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    run.started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (fd >= 0)
        ::close(fd);
    if (!run.started)
        return run;

    int status = 0;
    struct rusage usage {};
    for (;;) {
        // Without a limit this blocks and never yields 0, so the timeout and sleep below apply
        // only to WNOHANG.
        pid_t done = ::wait4(pid, &status, options.timeLimit.count() > 0 ? WNOHANG : 0, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return run;
        // The second wait4 reaps the killed child and fills its usage.
        if (done == 0 && std::chrono::steady_clock::now() - start > options.timeLimit) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            run.timedOut = true;
            break;
        }
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    // Death by a signal leaves -1.
    if (!run.timedOut && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

std::string readWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
