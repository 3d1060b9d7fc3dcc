#include "engine/mesh/commands.h"

void installGenerateMeshCommand() {}
