// EXPORT: one of the survey objects written to a file in an outside form.
#pragma once

#include "engine/core/files.h"
#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/sequence/transferoptions.h"

// Picks the writer by entity and method (compared in capitals): ELECTRODES/XYZ, QUADRUPOLES/ELECTRE,
// TOPOGRAPHY/XYZ, MODEL/XYZ, MODEL/GSLIB, MODEL/VWER. Any other pair gives ERR "Error: Unknown export type",
// cancels the job and answers false.
bool exportData(JobContext &job, const ExportOptions &options, const ElectrodeSet &electrodes,
                const Dataset &dataset, const Topography &topography, const Mesh &mesh);

// x, y and z of every electrode, one line each.
bool exportElectrodesXyz(JobContext &job, const FilePath &path, const ElectrodeSet &electrodes);
// x, y and z of every point of the first ground surface, one line each.
bool exportTopographyXyz(JobContext &job, const FilePath &path, const Topography &topography);
// One line per model cell: its centre and the value columns the words ask for (RES, IP, SENSITIVITY,
// ENTITY name), of the whole mesh or (FORE) its foreground, cut to the plot bounds with BOUNDS; with
// the GSLIB header when gslib is set. Words of no meaning draw a LOG warning.
bool exportModelPoints(JobContext &job, const FilePath &path, const WString &params, bool gslib,
                       const Mesh &mesh);
// The mesh writer with FULL or FORE read from the words and every other word passed on as written.
bool exportModelViewer(JobContext &job, const FilePath &path, const WString &params, const Mesh &mesh,
                       const ElectrodeSet &electrodes, const Dataset &dataset);
