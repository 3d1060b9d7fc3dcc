// The mesh subsystem's commands, put in the engine's command table by the engine's entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/jobs.h"
#include "engine/core/wstring.h"

// GENERATEMESH.
void installGenerateMeshCommand();
// SAVEMESH and LOADMESH.
void installMeshFileCommands();

// The option words of SAVEMESH.
struct SaveMeshOptions {
    bool foregroundOnly = false;
    std::int32_t meshFileFormat = 0; // 0 VWER, 1 EVS, 2 PLY
    WStringList meshContentWords;    // BIN, TXT, TXT2, RES, IP and BOUNDS in the order given
};
// SAVEMESH's option words from position `first` on: FULL, FORE, VWER, EVS, PLY and the content words.
// Other words draw two LOG lines and are ignored.
bool readSaveMeshWords(JobContext &job, const WStringList &words, std::size_t first,
                       SaveMeshOptions &options);
