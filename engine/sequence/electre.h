// The Electre II sequence text: an electrode table with coordinates, then the quadrupoles as four
// numbers into that table. Lines end with CR LF.
#pragma once

#include "engine/core/files.h"
#include "engine/core/jobs.h"
#include "engine/core/survey.h"

// Both texts throw std::bad_alloc when memory runs out.
//
// The exported form: remote electrodes and skipped quadrupoles are left out, the rows numbered
// without gaps; a remote electrode or pole is written as 0; coordinates in general notation.
WString electreExportText(const ElectrodeSet &electrodes, const Dataset &dataset);

// The form SAVESEQUENCE writes: every electrode, numbered by its position + 1, and every quadrupole;
// a remote pole is written as 0; coordinates with one decimal.
WString electreSequenceText(const ElectrodeSet &electrodes, const Dataset &dataset);

// Writes `text` (electreExportText or electreSequenceText) to the path: ERR "Error: Memory" when the text
// cannot be built, "Error: Can not save the file " and the path when it cannot be written.
bool writeElectreText(const FilePath &path, WString (*text)(const ElectrodeSet &, const Dataset &),
                      const ElectrodeSet &electrodes, const Dataset &dataset);

// Writes electreExportText to the path; ERR "Error: Can not save the file " and the path on failure.
// The job and the parameter text are not used.
bool exportQuadrupolesElectre(JobContext &job, const FilePath &path, const WString &params,
                              const ElectrodeSet &electrodes, const Dataset &dataset);
