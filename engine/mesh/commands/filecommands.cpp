/*
 * Registers the commands that save and load the global mesh, and turns the option words of a save
 * into a SaveMeshOptions. The save handler reads its options before it calls saveMesh, so a failed
 * read ends the command without starting a save. The load handler passes its path straight on.
 */
#include "engine/core/files.h"
#include "engine/core/interpreter.h"
#include "engine/core/messages.h"
#include "engine/core/survey.h"
#include "engine/mesh/commands/commands.h"
#include "engine/mesh/commands/meshtext.h"
#include "engine/mesh/mesh.h"

namespace {

// SAVEMESH path [FULL|FORE] [VWER|EVS|PLY] [BIN|TXT|TXT2] [RES|IP] [BOUNDS], words in any order and case.
bool saveMeshCommand(JobContext &job, const WStringList &words) {
    SaveMeshOptions options;
    // Word 0 is the command and word 1 the path, so the options begin at 2. Both handlers index
    // word 1 themselves and need at least two words.
    if (!readSaveMeshWords(job, words, 2, options))
        return false;
    return saveMesh(job, FilePath(words[1]), globalMesh(), globalElectrodes(), globalDataset(),
                    options.foregroundOnly, options.meshFileFormat, options.meshContentWords);
}

// LOADMESH path: a mesh text file of the whole mesh, version 2.0.0 or 1.0.0, as SAVEMESH and the main
// program's mesh export write it.
bool loadMeshCommand(JobContext &job, const WStringList &words) {
    return loadMesh(job, FilePath(words[1]), globalMesh());
}

} // namespace

bool readSaveMeshWords(JobContext &job, const WStringList &words, std::size_t first,
                       SaveMeshOptions &options) {
    WStringList list;
    if (!readOptionWords(job, words, first, list))
        return false;
    static const char *const kFormats[] = {"VWER", "EVS", "PLY"};
    static const char *const kContents[] = {"BIN", "TXT", "TXT2", "RES", "IP", "BOUNDS"};
    for (const WString &word : list) {
        bool known = true;
        if (word == WString("FULL")) {
            options.foregroundOnly = false;
        } else if (word == WString("FORE")) {
            options.foregroundOnly = true;
        } else {
            known = false;
            // The position in kFormats is the stored format number, so PLY gives 2; reordering the
            // table would change what meshFileFormat means. A later format word replaces an
            // earlier one.
            for (std::int32_t f = 0; f < 3 && !known; ++f)
                if (word == WString(kFormats[f])) {
                    options.meshFileFormat = f;
                    known = true;
                }
            for (const char *content : kContents)
                if (!known && word == WString(content)) {
                    // Content words accumulate, repeats included, unlike the part and format
                    // words.
                    if (!options.meshContentWords.append(word)) {
                        return failJob(job, msg::kMemory);
                    }
                    known = true;
                }
        }
        if (!known)
            logIgnoredOption(word);
    }
    return true;
}

void installMeshFileCommands() {
    registerCommand({"SAVEMESH", 2, 0, saveMeshCommand, "Mesh Correctly Saved", /*savesResults=*/true});
    registerCommand({"LOADMESH", 2, 2, loadMeshCommand, "Mesh Correctly Loaded"});
}
