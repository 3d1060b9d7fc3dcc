// The solver subsystem's commands, put in the engine's command table by the engine's entry.
#pragma once

// RUNFORWARDMODEL.
void installForwardCommand();
