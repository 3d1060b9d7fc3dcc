// The sequence subsystem's commands, put in the engine's command table by the engine's entry.
#pragma once

#include <cstdint>

#include "engine/config/settings.h"
#include "engine/core/files.h"
#include "engine/core/jobs.h"
#include "engine/core/survey.h"

// GENERATESEQUENCE and SAVESEQUENCE.
void installSequenceCommands();
// IMPORT parameter-file.
void installImportCommand();
// EXPORT parameter-file.
void installExportCommand();

// Writes the electrodes and quadrupoles: format 0 as a solver data file with the mesh settings,
// format 1 as Electre II text; any other format is refused with "Error Saving: unknown format".
bool saveSequence(JobContext &job, const FilePath &path, const ElectrodeSet &electrodes,
                  const Dataset &dataset, const EngineSettings &settings, std::uint64_t format);
