/*
 * Connects the text commands for designing, saving, importing and exporting a survey to the
 * functions that do the work. The handlers take their arguments from the command's words, turn a
 * parameter file into an options struct where the command has one, and pass on the engine's global
 * electrodes and data set. When an argument or parameter file can't be read, a handler returns
 * false before it touches that shared state.
 */
#include "engine/sequence/commands/commands.h"

#include "engine/core/interpreter.h"
#include "engine/core/params.h"
#include "engine/sequence/commands/generate.h"
#include "engine/sequence/export/export.h"
#include "engine/sequence/import.h"
#include "engine/sequence/sequenceoptions.h"

namespace {

// GENERATESEQUENCE parameter-file
bool generateSequenceCommand(JobContext &job, const WStringList &words) {
    JsonObject object;
    SequenceOptions options;
    if (!readParameterFile(words[1], object) || !readSequenceOptions(object, options))
        return false;
    return generateSequence(job, options, globalElectrodes(), globalDataset(), globalWorkspace());
}

// SAVESEQUENCE path format: 1 the solver data file, 2 the Electre II text.
bool saveSequenceCommand(JobContext &job, const WStringList &words) {
    std::uint64_t format = 0;
    if (!readSequenceFormat(words[2], format))
        return false;
    // Comes after the format check, so a format word that can't be read leaves the electrodes as
    // they were.
    globalElectrodes().placeFarPoints();
    // Users count formats from 1 and saveSequence from 0, so 1 becomes 0 and 2 becomes 1. A format
    // of 0 would wrap round to the largest unsigned value, which saveSequence refuses as unknown.
    return saveSequence(job, FilePath(words[1]), globalElectrodes(), globalDataset(), engineSettings(),
                        format - 1);
}

// IMPORT parameter-file
bool importCommand(JobContext &job, const WStringList &words) {
    JsonObject object;
    ImportOptions options;
    if (!readParameterFile(words[1], object) || !readImportOptions(object, options))
        return false;
    return importSyscalBin(job, options, globalElectrodes(), globalDataset());
}

// EXPORT parameter-file
bool exportCommand(JobContext &job, const WStringList &words) {
    JsonObject object;
    ExportOptions options;
    if (!readParameterFile(words[1], object) || !readExportOptions(object, options))
        return false;
    return exportData(job, options, globalElectrodes(), globalDataset(), globalTopography(), globalMesh());
}

} // namespace

void installSequenceCommands() {
    // The word counts must stay in step with the handlers, which index words[1] here and up to
    // words[2] for SAVESEQUENCE.
    registerCommand({"GENERATESEQUENCE", 2, 2, generateSequenceCommand, "Sequence Correctly Generated"});
    registerCommand({"SAVESEQUENCE", 3, 3, saveSequenceCommand, "Quadrupoles Correctly Saved"});
}

void installImportCommand() {
    registerCommand({"IMPORT", 2, 2, importCommand, "File Correctly Imported"});
}

void installExportCommand() {
    registerCommand({"EXPORT", 2, 2, exportCommand, "File Correctly Exported"});
}
