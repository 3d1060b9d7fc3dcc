/*
 * Registers the GENERATEMESH command; its handler fetches the global topography, electrodes and
 * mesh when it runs, not at registration, and returns the result of generateMesh.
 */
#include "engine/core/interpreter.h"
#include "engine/core/survey.h"
#include "engine/mesh/commands.h"
#include "engine/mesh/generate.h"

void installGenerateMeshCommand() {
    registerCommand({"GENERATEMESH", 1, 1,
                     [](JobContext &job, const WStringList &) {
                         return generateMesh(job, globalTopography(), globalElectrodes(), globalMesh());
                     },
                     "Mesh Correctly Generated"});
}
