/*
 * Registers four engine commands, one per install function, each with its command word, two
 * numbers, a handler and a text. The path-taking handlers here are thin: they turn the words after
 * the command word into FilePath objects and hand them on.
 */
#include "engine/core/commands/commands.h"

#include "engine/core/exportelectrodes.h"
#include "engine/core/files.h"
#include "engine/core/interpreter.h"
#include "engine/core/monitor.h"

void installTestCommand() {
    registerCommand({"TESTCOMMAND", 1, 0, [](JobContext &, const WStringList &) { return true; }, WString()});
}

void installScriptCommand() {
    registerCommand({"RUNSCRIPT", 2, 2, runScript, "Script Finished"});
}

void installMessagePathCommand() {
    registerCommand({"SETMESSAGEPATH", 4, 4,
                     [](JobContext &, const WStringList &words) {
                         // words[0] is the command word. Nothing here checks the count, so four
                         // words must be present.
                         setMessagePath(FilePath(words[1]), FilePath(words[2]), FilePath(words[3]));
                         return true;
                     },
                     WString()});
}

void installExportElectrodesCommand() {
    registerCommand({"EXPORTELECTRODES", 3, 3,
                     [](JobContext &, const WStringList &words) {
                         return exportElectrodes(FilePath(words[1]), FilePath(words[2]));
                     },
                     WString()});
}
