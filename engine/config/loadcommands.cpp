/*
 * Defines installLoadCommands with an empty body, so calling it has no effect.
 */
#include "engine/config/commands.h"

void installLoadCommands() {}
