// Failures of the sequence designer: coded user errors, run-time failures, and the reporter that shows them.
#pragma once

#include "platform/prompt.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::seq {

// User errors are numbered from this base plus a code: 10000..19999 are warnings, 20000 and up errors.
inline constexpr int32_t kUserErrorBase = -2147221504;
inline constexpr int32_t kWarningBoundary = kUserErrorBase + 20000;

// Run-time failure numbers (small positive numbers, always shown as errors).
enum RuntimeFailure : int32_t {
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    FileNotFound = 53,
    InputPastEnd = 62,
    PathAccessError = 75,
    BadFileFormat = 321,
};

// Codes raised by the designer itself.
enum UserCode : int32_t {
    CodeDuplicateElectrodes = 10001,
    CodeCableTooShort = 10003,
    CodeNoElecKeywords = 10004,
    CodeNoDataKeywords = 10005,
    CodeDuplicateElectrode = 10006,
    CodeNoArrayType = 10008,
    CodeQuadrupolesLeftOut = 10009,
    CodeSpacingRefused = 10010,
    CodeGridNumberMissing = 10011,
    CodeTooManyQuadrupoles = 20000,
    CodeNoQuadrupoles = 20009,
    CodeSaveProblem = 20010,
    CodeSeqSaveProblem = 20011,
    CodeBrqSaveProblem = 20012,
    CodeSurfaceCreateProblem = 20013,
    CodeBoreholeCreateProblem = 20014,
    CodeElectreOpenProblem = 20015,
    CodeSeqOpenProblem = 20016,
    CodeOptimizeProblem = 20017,
    CodeBadRow = 20020,
    CodeTooManyRemotes = 20021,
};

inline constexpr char kProblemCreating[] = "Problem encountered creating quadrapoles.";

// An error on its way to a trap: number and description; the trap adds its source.
class SeqError : public std::exception {
public:
    SeqError(int32_t number, std::string description)
        : number_(number), description_(std::move(description)) {}
    int32_t number() const { return number_; }
    const std::string &description() const { return description_; }
    const char *what() const noexcept override { return description_.c_str(); }

private:
    int32_t number_;
    std::string description_;
};

[[noreturn]] void raiseUser(int32_t code, std::string description);
[[noreturn]] void raiseRuntime(RuntimeFailure number);
std::string runtimeDescription(int32_t number);
// A malformed row of a file: "Line n: " and what is wrong (n counted from 1).
[[noreturn]] void raiseBadLine(size_t index, const std::string &what);

// One reported failure as the user sees it.
struct Failure {
    int32_t number = 0;
    std::string source;
    std::string description;

    bool isWarning() const { return number < kWarningBoundary; }
    // "Warning: " or "Error: ", the source, ": " and the description.
    std::string text() const;
};

// Shows failures to the user (a message box in the window, a record in tests).
class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void show(const Failure &failure) = 0;
};

// A reporter that only remembers what it was given.
class RecordingReporter : public Reporter {
public:
    void show(const Failure &failure) override { failures.push_back(failure); }
    std::vector<Failure> failures;
};

// Shows each failure in a message box titled with the application's title, OK button only, no icon.
class PromptReporter : public Reporter {
public:
    explicit PromptReporter(Prompt &prompt) : prompt_(prompt) {}
    void show(const Failure &failure) override;

private:
    Prompt &prompt_;
};

inline constexpr char kApplicationTitle[] = "Quarvo Sequencer";

// Runs body under the trap of the procedure named source: a failure inside is shown and ends the body.
// Returns false after a report.
template <class Body> bool trapped(Reporter &reporter, std::string_view source, Body &&body) {
    try {
        body();
        return true;
    } catch (const SeqError &e) {
        reporter.show({e.number(), std::string(source), e.description()});
    } catch (const std::bad_alloc &) {
        reporter.show({OutOfMemory, std::string(source), runtimeDescription(OutOfMemory)});
    }
    return false;
}

} // namespace quarvo::seq
