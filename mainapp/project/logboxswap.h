// A log put in front of a project's log for the length of one command: the project logs through it while the
// swap lives, and the earlier log is back on every way out, an early return or an exception.
#pragma once

#include "mainapp/project/project.h"

class LogBoxSwap {
public:
    LogBoxSwap(Project &project, ErrorLog &front) : project_(project), earlier_(project.logBox) {
        project.logBox = &front;
    }
    ~LogBoxSwap() { project_.logBox = earlier_; }
    LogBoxSwap(const LogBoxSwap &) = delete;
    LogBoxSwap &operator=(const LogBoxSwap &) = delete;

private:
    Project &project_;
    ErrorLog *earlier_;
};
