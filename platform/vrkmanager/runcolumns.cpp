#include "platform/vrkmanager/runcolumns.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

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

// The last notice that changed the result, if any.
const LogNotices::Message *resultNotice(const LogNotices &notices) {
    const LogNotices::Message *found = nullptr;
    for (const auto &m : notices.messages)
        if (m.changedResult)
            found = &m;
    return found;
}

// The last error, else the warning of the most lines (the first of them on a tie).
const std::string &tellingNotice(const LogNotices &notices) {
    const LogNotices::Message *telling = nullptr;
    for (const auto &m : notices.messages)
        if (m.error)
            telling = &m;
    if (!telling)
        for (const auto &m : notices.messages)
            if (!telling || m.count > telling->count)
                telling = &m;
    static const std::string kNone;
    return telling ? telling->text : kNone;
}

// The engine's warning of a stopped inversion says why before what it kept ("Warning: Iteration 8 found no
// model with a smaller data misfit (...), the inversion stops with the model of iteration 7"): its stop and
// the model kept, else empty.
constexpr std::string_view kStopClause = ", the inversion stops with the model of ";
constexpr std::string_view kWarningOpening = "Warning: ";

std::string_view keptModel(const std::string &warning) {
    const std::size_t stop = warning.rfind(kStopClause);
    if (!warning.starts_with(kWarningOpening) || stop == std::string::npos)
        return {};
    return std::string_view(warning).substr(stop + kStopClause.size());
}

// "The inversion stops with the model of iteration 7 (and 53 other warnings): Iteration 8 found no model with
// a smaller data misfit (...)": the notice that changed the result, led by the stop and the model kept, which
// a narrow cell must not cut off (the cell's colour marks it a notice), then the count of the lines besides
// its own, then why.
std::string resultNoticeText(const LogNotices &notices, const LogNotices::Message &shown) {
    LogNotices others;
    others.warnings = notices.warnings - (shown.error ? 0 : 1);
    others.errors = notices.errors - (shown.error ? 1 : 0);
    std::string count;
    if (!others.empty()) {
        count = noticeCountText(others);
        count.insert(count.find(' ') + 1, "other ");
        count = " (and " + count + ")";
    }
    const std::string_view kept = keptModel(shown.text);
    if (kept.empty())
        return shown.text + count;
    const std::size_t why = kWarningOpening.size();
    std::string text("The inversion stops with the model of ");
    text.append(kept).append(count).append(": ");
    text.append(shown.text, why, shown.text.rfind(kStopClause) - why);
    return text;
}

} // namespace

std::string runName(const EngineRun &run) {
    return std::filesystem::path(run.paths().folder).filename().string();
}

std::string noticeCountText(const LogNotices &notices) {
    auto counted = [](int n, const char *word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    std::string text;
    if (notices.warnings > 0)
        text = counted(notices.warnings, "warning");
    if (notices.errors > 0)
        text += (text.empty() ? "" : ", ") + counted(notices.errors, "error");
    return text;
}

bool endedWithNotices(const EngineRun &run) {
    return run.state() == RunState::Succeeded && !run.notices().empty();
}

std::string lastLineText(const EngineRun &run) {
    if (failedWithError(run))
        return tabsAsBlanks(run.errorText());
    if (endedWithNotices(run)) {
        if (const LogNotices::Message *changed = resultNotice(run.notices()))
            return tabsAsBlanks(resultNoticeText(run.notices(), *changed));
        return tabsAsBlanks(noticeCountText(run.notices()) + ": " + tellingNotice(run.notices()));
    }
    return tabsAsBlanks(withoutTimeStamp(run.lastLogLine()));
}

bool lastLineKeepsStart(const EngineRun &run) {
    return failedWithError(run) || endedWithNotices(run);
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

std::string endColumnTip(const EngineRun &run) {
    std::string tip = run.endText();
    for (const std::string &cause : run.errorCauses())
        tip += "\n" + cause;
    return tabsAsBlanks(tip);
}

std::string lastLineTip(const EngineRun &run) {
    if (failedWithError(run))
        return tabsAsBlanks(run.errorText());
    if (!endedWithNotices(run))
        return tabsAsBlanks(run.lastLogLine());
    constexpr std::size_t kListed = 10;
    // Those that changed the result first, so that the list never leaves them out.
    std::vector<LogNotices::Message> messages = run.notices().messages;
    std::stable_partition(messages.begin(), messages.end(),
                          [](const LogNotices::Message &m) { return m.changedResult; });
    std::string tip = noticeCountText(run.notices()) + " in the log:";
    for (std::size_t i = 0; i < messages.size() && i < kListed; ++i)
        tip += "\n" + messages[i].text +
               (messages[i].count > 1 ? " (" + std::to_string(messages[i].count) + " lines)" : "");
    if (messages.size() > kListed)
        tip += "\nand " + std::to_string(messages.size() - kListed) + " other messages";
    return tabsAsBlanks(tip + "\nLast line: " + run.lastLogLine());
}

} // namespace vrkmanager
