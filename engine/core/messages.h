// The engine's message channel: console lines on standard output and, for LOG and ERR lines, the
// log file named by SETMESSAGEPATH. Every line ends with CR LF and is written unchanged.
#pragma once

#include <cstdint>

#include "engine/core/jobs.h"
#include "engine/core/wstring.h"

// Serialises LOG, ERR and coded lines across threads.
RecursiveLock &consoleLock();

// A plain console line; never reaches the log file.
void printConsole(const WString &text);
// "LOG: [yyyy/mm/dd hh:mm:ss] text" on the console; the stamp and the text in the log file.
void logMessage(const WString &text);
// "ERR: text" on the console; the text in the log file.
void logError(const WString &text);
// "CODE: text" on the console only.
void logCoded(const WString &code, const WString &text);
// Appends one line to the log file when one is named. The first line that cannot reach a log file (it
// cannot be opened, or its disk is full) gives one ERR line on the console; later lost lines of that
// file give none.
void appendLogFile(const WString &text);

// Ends a failed step of a job: the ERR line of the text (none when it is empty, for a failure that has
// written its own lines), the job cancelled, and false for the step to return.
bool failJob(JobContext &job, const WString &text = WString());

// The local time stamp of a LOG line: "[2021/03/07 09:04:05] ".
WString timeStamp();

// "At line 12 of the file survey.data": the place of a refused line, written after the lines of its error.
// It starts with no "Error", so the error's own line stays the last line that does.
WString placeOfLine(std::uint64_t line, const WString &file);

// Texts shared by every subsystem.
namespace msg {
inline const char *const kMemory = "Error: Memory";
inline const char *const kOnlyPositive = "Error: Only positive values allowed for ";
inline const char *const kSoftwareBug = "Error: Software Bug";
inline const char *const kCannotLoad = "Error: Can not load the file ";
inline const char *const kCannotSave = "Error: Can not save the file ";
inline const char *const kCannotWriteLog = "Error: Can not write the log file ";
inline const char *const kInvalidFile = "Error: Invalid file ";
inline const char *const kAtLine = "At line ";
inline const char *const kOfTheFile = " of the file ";
inline const char *const kBadParameter = "Error: Bad Parameter";
inline const char *const kFatalError = "Error: Fatal Error";
inline const char *const kMeshCreation = "Error: Mesh creation";
inline const char *const kCableBase = "Cable_";
inline const char *const kRemoteCableBase = "Rem_";
} // namespace msg
