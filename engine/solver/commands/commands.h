// The solver subsystem's commands, put in the engine's command table by the engine's entry.
#pragma once

#include "engine/config/settings.h"
#include "engine/core/jobs.h"
#include "engine/solver/forward.h"

// The forward options of the given settings; a mesh without cells is built as GENERATEMESH does.
ForwardOptions forwardOptions(const EngineSettings &settings);

// RUNFORWARDMODEL on the global survey objects, with the current settings.
bool runForwardCommand(JobContext &job);

// RUNFORWARDMODEL.
void installForwardCommand();
