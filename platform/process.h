// Starting other programs: always with an argument list and a working folder, never through a shell; the
// started program runs on its own and nobody waits for it.
#pragma once

#include <string>
#include <vector>

namespace quarvo {

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // Starts the program detached; false when it cannot be started.
    virtual bool start(const std::string &program, const std::vector<std::string> &args,
                       const std::string &workingFolder) = 0;
};

// How the start of a program went: started, or the errno the start failed with (the reason the caller
// words with std::strerror).
struct SpawnResult {
    int error = 0;
    bool started() const { return error == 0; }
};

// posix_spawn of the program with the arguments in the working folder (empty: the current one), in a session
// of its own. For short-lived starters (the batch manager) that end right after: the child is never waited
// for.
SpawnResult spawnProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &workingFolder);

} // namespace quarvo
