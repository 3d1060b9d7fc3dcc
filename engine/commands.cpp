#include "engine/commands.h"

#include "engine/core/interpreter.h"

void installCommandTable() {
    installCoreCommands();
}
