// GENERATESEQUENCE: designs quadrupoles for the loaded electrodes and merges them into the data set.
#pragma once

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/sequence/sequenceoptions.h"
#include "engine/solver/workspace.h"

// Direction mode and cable mode, then reciprocals, the transmit/receive check, the K window and the
// removal of repeats; the new quadrupoles are appended to the data set (repeats of quadrupoles already
// there dropped) and remote poles get remote electrodes of their own on a "Rem_" cable. Writes the
// coded GSN line with the new and the total count. False, with the job cancelled, on bad options,
// exhausted memory or cancellation.
bool generateSequence(JobContext &job, const SequenceOptions &options, ElectrodeSet &electrodes,
                      Dataset &dataset, SolverWorkspace &workspace);
