// The solver subsystem's commands, put in the engine's command table by the engine's entry.
#pragma once

#include "engine/config/settings.h"
#include "engine/core/jobs.h"
#include "engine/solver/forward.h"
#include "engine/solver/sensitivityoptions.h"

// The forward options of the given settings; a mesh without cells is built as GENERATEMESH does.
ForwardOptions forwardOptions(const EngineSettings &settings);

// RUNFORWARDMODEL on the global survey objects, with the current settings.
bool runForwardCommand(JobContext &job);

// RUNFORWARDMODEL.
void installForwardCommand();

// GENERATESENSITIVITY on the given survey: the sensitivity of the chosen quadrupoles (numbers counted
// from 1, 0 for all) to every cell of the model, from a forward model of the reduced survey (the chosen
// quadrupoles and their electrodes) with a workspace of its own: the survey's workspace is left alone.
// One quadrupole without Sensitivity_Abs gives -100 K sigma J[q][c] (signed); otherwise each cell gets
// the sum over the chosen quadrupoles of |100 K_q sigma J[q][c]|. The result replaces the mesh's
// sensitivity; on failure the mesh keeps what it held.
bool generateSensitivity(JobContext &job, const ForwardOptions &forward, const SensitivityOptions &options,
                         const SurveyProblem &survey);

// GENERATESENSITIVITY parameter-file.
void installSensitivityCommand();
