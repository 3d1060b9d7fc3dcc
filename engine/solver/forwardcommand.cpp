#include "engine/solver/commands.h"

void installForwardCommand() {}
