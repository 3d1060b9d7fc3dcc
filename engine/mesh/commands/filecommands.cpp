#include "engine/core/commandparams.h"
#include "engine/core/files.h"
#include "engine/core/interpreter.h"
#include "engine/core/survey.h"
#include "engine/mesh/commands/commands.h"
#include "engine/mesh/commands/meshtext.h"
#include "engine/mesh/mesh.h"

namespace {

// SAVEMESH path [FULL|FORE] [VWER|EVS|PLY] [BIN|TXT|TXT2] [RES|IP] [BOUNDS], words in any order and case.
bool saveMeshCommand(JobContext &job, const WStringList &words) {
    SaveMeshOptions options;
    if (!readSaveMeshWords(job, words, 2, options))
        return false;
    return saveMesh(job, FilePath(words[1]), globalMesh(), globalElectrodes(), globalDataset(),
                    options.foregroundOnly, options.meshFileFormat, options.meshContentWords);
}

// LOADMESH path: a mesh text file of version 2.0.0 as SAVEMESH writes it for the whole mesh.
bool loadMeshCommand(JobContext &job, const WStringList &words) {
    return loadMesh(job, FilePath(words[1]), globalMesh());
}

} // namespace

void installMeshFileCommands() {
    registerCommand({"SAVEMESH", 2, 0, saveMeshCommand, "Mesh Correctly Saved"});
    registerCommand({"LOADMESH", 2, 2, loadMeshCommand, "Mesh Correctly Loaded"});
}
