// For tests that hand the main program's files to the built engine: runs QUARVO_ENGINE with RUNSCRIPT on a
// command script written into the folder, its console into engine.out there.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef QUARVO_ENGINE

// The engine's exit code, -1 when it did not end normally.
inline int runEngine(const std::filesystem::path &dir, const std::string &script) {
    std::ofstream(dir / "script.txt", std::ios::binary) << script;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || !freopen((dir / "engine.out").c_str(), "w", stdout))
            _exit(126);
        execl(QUARVO_ENGINE, QUARVO_ENGINE, "RUNSCRIPT", "script.txt", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif
