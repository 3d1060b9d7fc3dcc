// Passes over a whole quadrupole list (the caller empties the computed data that belonged to it):
// reciprocals, the transmit/receive rights of the electrodes and the removal of repeated quadrupoles.
#pragma once

#include "engine/core/jobs.h"
#include "engine/core/survey.h"

// Appends the reciprocal (M, N, A, B) of every quadrupole, in the order of their originals, with a
// fresh geometric factor and absent values. False when the job is cancelled or memory runs out (the
// job is then cancelled).
bool addReciprocals(JobContext &job, const ElectrodeSet &electrodes, Dataset &dataset);

// Drops every quadrupole whose A or B may not transmit or whose M or N may not receive. With
// tryReciprocal, a dropped quadrupole whose reciprocal passes is kept, turned into that reciprocal.
// An empty transmit or receive array places no restriction.
bool checkTxRxProperties(const ElectrodeSet &electrodes, Dataset &dataset, bool tryReciprocal);

// Drops every quadrupole that repeats an earlier one: the same current pair and the same potential
// pair, each in either order. The first occurrence survives with its values. Linear in the count.
bool removeDuplicateQuadrupoles(JobContext &job, Dataset &dataset);
