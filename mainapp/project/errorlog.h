// The main program's error writer: every procedure names itself as the source of its errors and hands them
// here. The progress box of the open work form implements it; tests record the entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Errors raised by the program itself carry the user-error base plus a code: 10000 and up are warnings,
// 20000 and up errors. Run-time failures carry small positive numbers and are errors.
constexpr std::int32_t kUserErrorBase = -2147221504;
constexpr std::int32_t kWarningNumber = kUserErrorBase + 10000;
constexpr std::int32_t kErrorNumber = kUserErrorBase + 20000;
constexpr std::int32_t kRuntimeErrorNumber = 5; // an invalid call or argument
constexpr bool isWarningNumber(std::int32_t number) {
    return number < kUserErrorBase + 20000;
}

class ErrorLog {
public:
    virtual ~ErrorLog() = default;
    // logError: appends the time, "Warning: " or "Error: ", the source, ": " and the
    // description (errors in red). Never fails.
    virtual void logError(std::int32_t number, const std::string &source, const std::string &description) = 0;

    void warning(const std::string &source, const std::string &description) {
        logError(kWarningNumber, source, description);
    }
    void error(const std::string &source, const std::string &description) {
        logError(kErrorNumber, source, description);
    }
};

// Hands the entry to the log when there is one: a routine given no log reports nowhere.
inline void logTo(ErrorLog *log, std::int32_t number, const std::string &source,
                  const std::string &description) {
    if (log)
        log->logError(number, source, description);
}

// The text that logError appends for one entry, without the time stamp line: "Warning: source:
// description".
std::string logEntryText(std::int32_t number, const std::string &source, const std::string &description);

// An error log that keeps its entries, for tests and for callers that show them later.
class MemoryErrorLog : public ErrorLog {
public:
    struct Entry {
        std::int32_t number;
        std::string source;
        std::string description;
        bool warning() const { return isWarningNumber(number); }
        std::string text() const { return logEntryText(number, source, description); }
    };
    void logError(std::int32_t number, const std::string &source, const std::string &description) override {
        entries_.push_back({number, source, description});
    }
    const std::vector<Entry> &entries() const { return entries_; }
    // Every entry's description, in order.
    std::vector<std::string> descriptions() const;
    std::vector<std::string> texts() const;
    void clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};
