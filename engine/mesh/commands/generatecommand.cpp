/*
 * Registers the GENERATEMESH command, whose lambda runs generateMesh on the global topography,
 * electrodes and mesh; the command's parameter list is received but ignored.
 */
#include "engine/core/interpreter.h"
#include "engine/core/survey.h"
#include "engine/mesh/commands/commands.h"
#include "engine/mesh/commands/generate.h"
#include "engine/mesh/mesh.h"

void installGenerateMeshCommand() {
    registerCommand({"GENERATEMESH", 1, 1,
                     [](JobContext &job, const WStringList &) {
                         return generateMesh(job, globalTopography(), globalElectrodes(), globalMesh());
                     },
                     "Mesh Correctly Generated"});
}
