#include "platform/vrkmanager/runcolumns.h"

#include <cctype>
#include <filesystem>

namespace vrkmanager {

namespace {

std::string tabsAsBlanks(std::string text) {
    std::string out;
    for (const char c : text)
        out += c == '\t' ? std::string("  ") : std::string(1, c);
    return out;
}

bool failedWithError(const EngineRun &run) {
    return run.state() == RunState::Failed && !run.errorText().empty();
}

} // namespace

std::string runName(const EngineRun &run) {
    return std::filesystem::path(run.paths().folder).filename().string();
}

std::string withoutTimeStamp(const std::string &line) {
    static const std::string kPattern = "[dddd/dd/dd dd:dd:dd] ";
    if (line.size() < kPattern.size())
        return line;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        const bool fits = kPattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                                             : line[i] == kPattern[i];
        if (!fits)
            return line;
    }
    return line.substr(kPattern.size());
}

std::string lastLineText(const EngineRun &run) {
    if (failedWithError(run))
        return tabsAsBlanks(run.errorText());
    return tabsAsBlanks(withoutTimeStamp(run.lastLogLine()));
}

bool lastLineKeepsStart(const EngineRun &run) {
    return failedWithError(run);
}

std::string endColumnText(const EngineRun &run) {
    const std::string &end = run.endText();
    if (!run.exitCode())
        return end;
    const std::string code = "exit code " + std::to_string(*run.exitCode());
    const std::string suffix = " (" + code + ")";
    if (end.size() <= suffix.size() || !end.ends_with(suffix))
        return end;
    return "Exit code " + std::to_string(*run.exitCode()) + ": " + end.substr(0, end.size() - suffix.size());
}

std::string lastLineTip(const EngineRun &run) {
    return tabsAsBlanks(failedWithError(run) ? run.errorText() : run.lastLogLine());
}

} // namespace vrkmanager
