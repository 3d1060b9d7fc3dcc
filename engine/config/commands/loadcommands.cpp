/*
 * Registers two commands that take a file path as their second word and hand it to a reader. The
 * reader's result is returned unchanged, so a failed load fails the command.
 */
#include "engine/config/commands/commands.h"
#include "engine/config/reader.h"
#include "engine/core/interpreter.h"
#include "engine/core/messagepaths.h"
#include "engine/core/survey.h"

bool loadConfigurationCommand(JobContext &job, const FilePath &path) {
    // Set before the read, so the base already names this path when the read reports an error.
    MessagePaths::setOutputBase(path.text());
    return readConfiguration(job, path);
}

void installLoadCommands() {
    registerCommand({"LOADELECTRODES", 2, 2,
                     [](JobContext &job, const WStringList &words) {
                         return loadElectrodeList(job, FilePath(words[1]), globalElectrodes());
                     },
                     "Electrodoes Correctly Loaded"});
    registerCommand({"LOADCONFIGURATION", 2, 2,
                     [](JobContext &job, const WStringList &words) {
                         return loadConfigurationCommand(job, FilePath(words[1]));
                     },
                     "Configuration Correctly Loaded"});
}
