/*
 * Supplies an installer that does nothing and leaves all state unchanged.
 */
#include "engine/config/commands.h"

void installSettingsCommands() {}
