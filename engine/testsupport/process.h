// Runs a program as a child process and measures it: the end-to-end tests and the benchmarks start
// the engine through it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ProcessOptions {
    // The child's current folder; empty for ours.
    std::string folder;
    // Standard output goes to this file (created from empty); empty to keep ours.
    std::string outputPath;
    // Standard error goes to the same file.
    bool errorsToOutput = true;
    // The child is killed when it runs longer; zero for no limit.
    std::chrono::milliseconds timeLimit{0};
};

struct ProcessRun {
    bool started = false;
    // Killed at the time limit.
    bool timedOut = false;
    // -1 unless the program ended by itself.
    int exitCode = -1;
    // Wall time from start to end.
    double seconds = 0;
    // The child's peak resident size.
    long peakKiB = 0;
};

ProcessRun runProcess(const std::string &program, const std::vector<std::string> &args,
                      const ProcessOptions &options = {});

// The whole file as bytes; empty when it cannot be read.
std::string readWholeFile(const std::string &path);
