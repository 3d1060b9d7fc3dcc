#include "engine/commands.h"

#include "engine/config/commands.h"
#include "engine/core/interpreter.h"
#include "engine/mesh/commands/commands.h"
#include "engine/solver/commands.h"

void installCommandTable() {
    installCoreCommands();
    installLoadCommands();
    installSaveCommand();
    installSettingsCommands();
    installGenerateMeshCommand();
    installMeshFileCommands();
    installForwardCommand();
}
