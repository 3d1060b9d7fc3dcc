// IMPORT: the binary data file of the resistivity meter brought into an electrode set and a data set.
#pragma once

#include <cstddef>

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/sequence/transferoptions.h"

// Reads the file named by the options and, by what the electrode set already holds:
//  - electrodes loaded: the file's measured values by position over the loaded quadrupoles (level 2
//    and more; the record count must equal the quadrupole count);
//  - none loaded, a conversion table named: the file's electrodes moved through the table, merged and
//    added (level 1 and more), with their quadrupoles (level 2, values -1; level 3 and more, values);
//  - none loaded, no table: as above without conversion, the electrodes ordered along their line.
// Every failure writes its ERR line, cancels the job and leaves both sets as they were.
bool importSyscalBin(JobContext &job, const ImportOptions &options, ElectrodeSet &electrodes,
                     Dataset &dataset);

namespace import_detail {
// The most records one import holds; a file with more ends the import as memory that runs out would.
// Tests lower it.
extern std::size_t recordLimit;
} // namespace import_detail
