/*
 * Looks up commands by word in one table and runs them under a job. engineMain turns the process
 * arguments into a word list and hands it to executeCommand, which normalises the first word,
 * checks the word count and calls the registered handler; the result becomes the exit code. A
 * command must be registered before it is looked up. A separate flag tells that a failed command
 * left a usable result, and each new command clears it.
 */
#include "engine/core/interpreter.h"

#include <atomic>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/messagepaths.h"
#include "engine/core/messages.h"
#include "engine/core/monitor.h"

const char *const kProgramVersion = "2.0.22";

namespace {

// Built on first use, so a command can be registered during static initialisation, whatever the
// order of the source files.
std::vector<CommandEntry> &commandTable() {
    static std::vector<CommandEntry> table;
    return table;
}

// Commands run on the main thread only; the flag lives from a failing command to its script's check.
std::atomic<bool> resultKeptByFailedCommand{false};

} // namespace

void keepResultOfFailedCommand() {
    resultKeptByFailedCommand.store(true);
}

bool takeKeptResultOfFailedCommand() {
    return resultKeptByFailedCommand.exchange(false);
}

// Words in the table are compared as they stand, so they must be registered in upper case. The
// pointer goes into the vector: registering a new command may move the entries and end its
// validity.
const CommandEntry *findCommand(const WString &commandWord) {
    WString word = commandWord;
    word.toUpper();
    word.trim(blankSet());
    for (const CommandEntry &candidate : commandTable())
        if (candidate.word == word)
            return &candidate;
    return nullptr;
}

bool savesResults(const WString &commandWord) {
    const CommandEntry *entry = findCommand(commandWord);
    return entry && entry->savesResults;
}

void registerCommand(CommandEntry entry) {
    for (CommandEntry &existing : commandTable()) {
        if (existing.word == entry.word) {
            existing = std::move(entry);
            return;
        }
    }
    commandTable().push_back(std::move(entry));
}

bool readOptionWords(JobContext &job, const WStringList &words, std::size_t first, WStringList &options) {
    options.clear();
    for (std::size_t i = first; i < words.count(); ++i) {
        WString word = words[i];
        word.toUpper();
        if (!options.append(std::move(word))) {
            return failJob(job, msg::kMemory);
        }
    }
    return true;
}

void logIgnoredOption(const WString &word) {
    logMessage("Warning: Bad command parameter, ignored");
    logMessage(word);
}

// An empty list or a word starting with '#' succeeds without running anything. words[0] is changed
// in place, so the handler gets the command word upper-cased and trimmed, while the log shows it
// as given.
bool executeCommand(WStringList &words, JobContext &job) {
    resultKeptByFailedCommand.store(false);
    if (words.isEmpty()) {
        logError("Please provide a command");
        return true;
    }
    WString echo;
    for (const WString &word : words)
        echo += word + WString(" ");
    logMessage(echo);

    WString &command = words[0];
    command.toUpper();
    command.trim(blankSet());
    if (command.startsWith(u'#'))
        return true;

    const CommandEntry *entry = nullptr;
    if (!command.isEmpty())
        for (const CommandEntry &candidate : commandTable())
            if (candidate.word == command)
                entry = &candidate;
    if (!entry) {
        printConsole(command);
        printConsole("Unknown command");
        return false;
    }
    if (words.count() < entry->minWords) {
        printConsole("Error: Not Enough Parameter");
        return false;
    }
    if (entry->maxWords != 0 && words.count() > entry->maxWords)
        printConsole("Warning: Too Many Parameters");

    // A copy: a handler may replace the table entry it runs from.
    CommandHandler handler = entry->handler;
    // Read before the call as well: once the handler has added a command, entry may point to freed
    // memory.
    WString successLog = entry->successLog;
    if (!handler(job, words))
        return false;
    if (!successLog.isEmpty())
        logMessage(successLog);
    printConsole("Done");
    return true;
}

int engineMain(int argc, char **argv) {
    JobContext &root = rootJob();
    logMessage(WString("QuarvoVRK version ") + WString(kProgramVersion) + WString(" (64bit)"));
    logMessage(WString());
    WStringList words = WStringList::fromArgv(argc, argv);
    if (!words.isEmpty())
        words.removeAt(0);
    bool ok = executeCommand(words, root);
    // The monitor writes its last lines ("Complete" or "Aborted") before the process ends.
    stopMonitorAtExit();
    return ok ? 0 : 1;
}
