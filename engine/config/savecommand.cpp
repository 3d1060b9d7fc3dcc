/*
 * Defines an installer whose empty body makes calling it a no-op.
 */
#include "engine/config/commands.h"

void installSaveCommand() {}
