// The mesh subsystem's commands, put in the engine's command table by the engine's entry.
#pragma once

// GENERATEMESH.
void installGenerateMeshCommand();
// SAVEMESH and LOADMESH.
void installMeshFileCommands();
