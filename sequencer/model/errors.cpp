/*
 * Raises failures as SeqError, which trapped() catches and passes to a Reporter, and builds the
 * wording the user sees.
 */
#include "sequencer/model/errors.h"

namespace quarvo::seq {

void raiseUser(int32_t code, std::string description) {
    // The sum stays negative (code 20020 gives -2147201484), so it cannot collide with the
    // positive run-time numbers.
    throw SeqError(kUserErrorBase + code, std::move(description));
}

void raiseBadLine(size_t index, const std::string &what) {
    raiseUser(CodeBadRow, "Line " + std::to_string(index + 1) + ": " + what);
}

void raiseRuntime(RuntimeFailure number) {
    throw SeqError(number, runtimeDescription(number));
}

std::string runtimeDescription(int32_t number) {
    switch (number) {
    case Overflow:
        return "Overflow";
    case OutOfMemory:
        return "Out of memory";
    case SubscriptOutOfRange:
        return "Subscript out of range";
    case DivisionByZero:
        return "Division by zero";
    case TypeMismatch:
        return "Type mismatch";
    case FileNotFound:
        return "File not found";
    case InputPastEnd:
        return "Input past end of file";
    case PathAccessError:
        return "Path/File access error";
    case BadFileFormat:
        return "Invalid file format";
    // Every RuntimeFailure value has its case above; this serves other numbers passed in.
    default:
        return "Unexpected failure";
    }
}

void PromptReporter::show(const Failure &failure) {
    prompt_.message(failure.text(), kApplicationTitle, PromptStyle{PromptButtons::Ok, PromptIcon::None});
}

std::string Failure::text() const {
    // Code 20000 lies exactly on the boundary and is already an error.
    return (isWarning() ? "Warning: " : "Error: ") + source + ": " + description;
}

} // namespace quarvo::seq
