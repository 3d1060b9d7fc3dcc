// For tests that tell linear from quadratic work by time: the CPU time this process has used. Unlike
// the wall clock it hardly grows when other programs load the machine.
#pragma once

#include <ctime>

inline double processCpuSeconds() {
    std::timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}
