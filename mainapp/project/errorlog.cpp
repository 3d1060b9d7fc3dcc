/*
 * Builds the display text of a log entry and copies a memory log's entries out as strings, in the
 * order they were logged.
 */
#include "mainapp/project/errorlog.h"

std::string logEntryText(std::int32_t number, const std::string &source, const std::string &description) {
    // Run-time numbers such as 5 lie above the warning limit, so they read "Error: ".
    return (isWarningNumber(number) ? "Warning: " : "Error: ") + source + ": " + description;
}

std::vector<std::string> MemoryErrorLog::descriptions() const {
    std::vector<std::string> out;
    for (const auto &e : entries_)
        out.push_back(e.description);
    return out;
}

std::vector<std::string> MemoryErrorLog::texts() const {
    std::vector<std::string> out;
    for (const auto &e : entries_)
        out.push_back(e.text());
    return out;
}
