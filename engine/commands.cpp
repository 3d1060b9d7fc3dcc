/*
 * Fills the engine's command table by calling, one after the other, the installers of the config,
 * core, inversion, mesh, sequence and solver subsystems. It has to run before findCommand is asked
 * for a command by name.
 */
#include "engine/commands.h"

#include "engine/config/commands/commands.h"
#include "engine/core/commands/commands.h"
#include "engine/inversion/commands/commands.h"
#include "engine/mesh/commands/commands.h"
#include "engine/sequence/commands/commands.h"
#include "engine/solver/commands/commands.h"

void installCommandTable() {
    installTestCommand();
    installScriptCommand();
    installMessagePathCommand();
    installExportElectrodesCommand();
    installLoadCommands();
    installSaveCommand();
    installSettingsCommands();
    installGenerateMeshCommand();
    installMeshFileCommands();
    installForwardCommand();
    installSensitivityCommand();
    installInversionCommand();
    installSequenceCommands();
    installImportCommand();
    installExportCommand();
}
