// Tools on the whole sequence: reciprocals and duplicates, the injection-order optimiser with its read
// statistics, and the analysis of the pseudo-plot levels.
#pragma once

#include "sequencer/model/errors.h"
#include "sequencer/model/model.h"

#include <string>

namespace quarvo::seq {

// Appends the reciprocal (N, M, B, A) of every quadrupole after the old lines; refuses a
// list of more than 16383 lines with "Too many quadrapoles." and leaves it unchanged.
void addReciprocalLines(SequencerModel &model, Reporter &reporter);
// Removes every quadrupole that is the reciprocal of one above it (pairs compared in either order).
void removeReciprocals(SequencerModel &model, Reporter &reporter);
// Removes every quadrupole that repeats one above it (pairs compared in either order).
void removeDuplicates(SequencerModel &model, Reporter &reporter);

// The list tools' buttons: nothing on an empty sequence; otherwise the tool, the rebuilt parsed copy, and the
// count text (returned; empty when nothing ran).
std::string addReciprocalsCommand(SequencerModel &model, Reporter &reporter);
std::string removeReciprocalsCommand(SequencerModel &model, Reporter &reporter);
std::string removeDuplicatesCommand(SequencerModel &model, Reporter &reporter);

// Sorts records lo..hi of the array ascending by pole field key (1 a, 2 b, 3 m, 4 n), with the
// partition that fixes the order of equal keys; pending ranges are kept in a list, not on the call stack.
void quickSortSequence(std::vector<QuadrupoleRecord> &array, int key, int lo, int hi);
// Reorders quadrupoleArray so that quadrupoles of one current dipole stand together in
// potential chains.
void sortSequence(SequencerModel &model, Reporter &reporter);
// Rewrites the list from quadrupoleArray and marks the array valid.
void fillSequenceList(SequencerModel &model, Reporter &reporter);
// Counts the reads of records first..last for a number of receiver channels; the statistics line, or "" after
// a report (a channel count of 0).
struct ReadStatistics {
    int32_t quadrupoles = 0;
    int32_t reads = 0;
};
ReadStatistics countReads(const std::vector<QuadrupoleRecord> &array, int first, int last, int channels);
// The statistics line of records first..last (quadrupoles, reads, share of the channels used); "" after a
// report.
std::string sequenceStatistics(const SequencerModel &model, int first, int last, int channels,
                               Reporter &reporter);
// "Optimize": returns the statistics line (empty when nothing ran or it failed).
std::string optimizeCommand(SequencerModel &model, const std::string &channelText, Reporter &reporter);

// Levels of |K| (0.001 apart), pseudo-depths and the pseudo-plot extents.
void analyseQuadrupoleTable(SequencerModel &model, Reporter &reporter);

} // namespace quarvo::seq
