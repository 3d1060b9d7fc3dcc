/*
 * Calling this installer has no effect: it registers no command.
 */
#include "engine/mesh/commands.h"

void installMeshFileCommands() {}
