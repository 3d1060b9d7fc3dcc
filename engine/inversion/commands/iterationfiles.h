// The files of one accepted inversion iteration, so that a user can follow the inversion or pick an
// intermediate model: a configuration file in the layout V2 with the mesh and model blocks (when
// save_full_mesh is set) and a viewer data file of the foreground cells (when save_iterations is set,
// the default). Both are named after the engine's output base; each written path is reported on a
// coded ISP line.
#pragma once

#include <cstdint>

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

// The folder and stem of defaultOutputBase() followed by "_Rho" (resistivity phase) or "_IP", then
// "_Iter_" and the iteration counted from 1: iteration 2 of the resistivity phase with the base
// run/DataInput.data gives run/DataInput_Rho_Iter_3.
WString iterationFileName(std::uint64_t iteration, bool resistivityPhase);

// Writes the files of iteration `iteration` (counted from 0) of a phase for the given models, the
// global mesh, survey, workspace and inversion state, and `phaseData` (the phase's usable quadrupoles)
// in the viewer data file. The .data file is written (and reported) before the .vwer file; the
// configuration file carries the calculated columns spread over every quadrupole of the global data
// set. The global mesh's models and the workspace are as before whatever the outcome. False when a
// writer failed (it has written its ERR line and cancelled the job) or memory ran out.
bool saveIterationFiles(std::uint64_t iteration, bool resistivityPhase, const DoubleVector &conductivity,
                        const DoubleVector &chargeability, const Dataset &phaseData, JobContext &job);
