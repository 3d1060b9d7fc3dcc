// Builds the engine's command table from the handlers of every subsystem.
#pragma once

void installCommandTable();
