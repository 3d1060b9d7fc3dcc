// Running the engine as a whole process and measuring it.
#pragma once

#include <string>
#include <vector>

struct RunFigures {
    double seconds = 0;
    long peakKiB = 0;
    int exitCode = -1;
};

// Runs the program with the arguments in the folder; standard output goes to log.
RunFigures runMeasured(const std::string &program, const std::vector<std::string> &args,
                       const std::string &folder, const std::string &log);
