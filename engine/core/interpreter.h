// The engine's entry and command interpreter: one command per process, given on the command line,
// usually RUNSCRIPT with a command script whose lines are commands again.
#pragma once

#include <cstddef>
#include <functional>

#include "engine/core/jobs.h"
#include "engine/core/wstring.h"

// A handler receives the command's job and all of its words (the command word first).
using CommandHandler = std::function<bool(JobContext &, const WStringList &)>;

struct CommandEntry {
    WString word;
    std::size_t minWords = 1; // the command word included
    std::size_t maxWords = 0; // 0: no upper limit
    CommandHandler handler;
    WString successLog; // the LOG line after a successful run; empty for none
    // Writes what the survey holds to a file: still runs after a command that failed but kept its result.
    bool savesResults = false;
};

// Adds a command to the table, or replaces the entry of the same word.
void registerCommand(CommandEntry entry);
// The entry of the command of this word (as a script line gives it); none for a word not in the table.
const CommandEntry *findCommand(const WString &commandWord);

// A command's option words from position `first` on, upper-cased; "Error: Memory" and a cancelled job
// when they cannot be held.
bool readOptionWords(JobContext &job, const WStringList &words, std::size_t first, WStringList &options);
// The two LOG lines of an option word that the command does not know; the word is ignored.
void logIgnoredOption(const WString &word);

// Runs one command under the job; true when it succeeded.
bool executeCommand(WStringList &words, JobContext &job);
// Runs a command script line by line under one child job per line, stopping at the first failure. When
// the failed command kept a result (keepResultOfFailedCommand), the later lines of commands that save
// results still run, the others are skipped; the script fails all the same and cancels its job then.
bool runScript(JobContext &job, const WStringList &words);
// Called by a command just before it fails when what it leaves in the survey is still a result worth
// saving (an inversion stopped with the model of its last good iteration), with its job tree not
// cancelled.
void keepResultOfFailedCommand();
// Whether the last failed command kept its result; clears the mark.
bool takeKeptResultOfFailedCommand();
// Whether the command of this word (as a script line gives it) saves results.
bool savesResults(const WString &commandWord);
// Splits a script line at blanks and tabs, with words quoted by ' or ".
bool tokenizeCommandLine(const WString &line, WStringList &words);

// The process entry: banner, the command of the arguments, exit code 0 or 1.
int engineMain(int argc, char **argv);

extern const char *const kProgramVersion;
