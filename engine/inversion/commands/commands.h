// The inversion's command, put in the engine's command table by the engine's entry.
#pragma once

#include "engine/config/settings.h"
#include "engine/core/jobs.h"
#include "engine/inversion/driver.h"

// The inversion options of the given settings: the forward options of RUNFORWARDMODEL, the phases'
// keys, the noise model and the per-iteration files (iterationfiles.h).
InversionOptions inversionOptions(const EngineSettings &settings);

// RUNINVERSION on the global survey objects, with the current settings.
bool runInversionCommand(JobContext &job);

// RUNINVERSION.
void installInversionCommand();
