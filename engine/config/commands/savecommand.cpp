/*
 * Saves the configuration from the engine's global objects in one of two layouts. The words after
 * the path are read first, and nothing is written when they cannot be read.
 */
#include "engine/config/commands/commands.h"
#include "engine/config/writer.h"
#include "engine/core/files.h"
#include "engine/core/interpreter.h"
#include "engine/core/survey.h"

namespace {

// SAVECONFIGURATION path [V1|V2 ...]: the V2 layout unless the last layout word says V1.
bool saveConfigurationCommand(JobContext &job, const WStringList &words) {
    bool saveAsV1 = false;
    if (!readSaveConfigurationWords(job, words, 2, saveAsV1))
        return false;
    return writeConfiguration(job, FilePath(words[1]), saveAsV1, globalElectrodes(), globalDataset(),
                              globalTopography(), globalMesh(), globalWorkspace(), globalInversion());
}

} // namespace

// Changes saveAsV1 for the words V1 and V2 alone, so the caller must set the default beforehand.
// The last such word wins: "V1 V2" ends with false. Another word is logged and does not fail the
// command.
bool readSaveConfigurationWords(JobContext &job, const WStringList &words, std::size_t first,
                                bool &saveAsV1) {
    WStringList options;
    if (!readOptionWords(job, words, first, options))
        return false;
    for (const WString &word : options) {
        if (word == WString("V1"))
            saveAsV1 = true;
        else if (word == WString("V2"))
            saveAsV1 = false;
        else
            logIgnoredOption(word);
    }
    return true;
}

void installSaveCommand() {
    registerCommand({"SAVECONFIGURATION", 2, 3, saveConfigurationCommand, "Configuration Correctly Saved",
                     /*savesResults=*/true});
}
