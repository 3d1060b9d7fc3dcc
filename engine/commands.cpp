#include "engine/commands.h"

#include "engine/config/commands.h"
#include "engine/core/interpreter.h"

void installCommandTable() {
    installCoreCommands();
    installLoadCommands();
    installSaveCommand();
    installSettingsCommands();
}
