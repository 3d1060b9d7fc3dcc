#include "engine/core/messages.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <unistd.h>

#include "engine/core/files.h"
#include "engine/core/messagepaths.h"

namespace {

// The whole line in one write, so that lines of several threads never mix.
void writeConsoleLine(const WString &line) {
    std::string bytes = line.toNarrow();
    bytes += "\r\n";
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

RecursiveLock &consoleLock() {
    static RecursiveLock *lock = new RecursiveLock();
    return *lock;
}

WString timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%04d/%02d/%02d %02d:%02d:%02d] ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return WString(buf);
}

WString placeOfLine(std::uint64_t line, const WString &file) {
    return WString(msg::kAtLine) + formatUnsigned(line) + WString(msg::kOfTheFile) + file;
}

void printConsole(const WString &text) {
    writeConsoleLine(text);
}

void logMessage(const WString &text) {
    LockGuard guard(consoleLock());
    WString stamped = timeStamp() + text;
    writeConsoleLine(WString("LOG: ") + stamped);
    appendLogFile(stamped);
}

void logError(const WString &text) {
    LockGuard guard(consoleLock());
    writeConsoleLine(WString("ERR: ") + text);
    appendLogFile(text);
}

void logCoded(const WString &code, const WString &text) {
    LockGuard guard(consoleLock());
    writeConsoleLine(code + WString(": ") + text);
}

void appendLogFile(const WString &text) {
    LockGuard guard(consoleLock());
    // The log file whose lost lines the console has been told of, so that a log that cannot be opened
    // (a folder, a folder that cannot be created) or written (a full disk) says so once.
    static WString *reportedLog = new WString();
    WString path = MessagePaths::logPath();
    if (path.isEmpty())
        return;
    TextOutFile log;
    if (log.openAppend(FilePath(path))) {
        bool written = log.write(text + WString("\r\n"));
        if (log.close() && written)
            return;
    }
    if (*reportedLog == path)
        return;
    *reportedLog = path;
    writeConsoleLine(WString("ERR: ") + WString(msg::kCannotWriteLog) + FilePath(path).text());
}

bool failJob(JobContext &job, const WString &text) {
    if (!text.isEmpty())
        logError(text);
    job.cancel();
    return false;
}
