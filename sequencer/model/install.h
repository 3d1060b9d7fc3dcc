// What the file readers share once a file was read in full: installing its layout in place of the current one
// and appending its sequence to the quadrupole list.
#pragma once

#include "sequencer/model/errors.h"
#include "sequencer/model/model.h"

#include <vector>

namespace quarvo::seq {

// A layout and sequence read from a file, element 0 of each table all zero.
struct ReadLayout {
    std::vector<CableRecord> cables{CableRecord{}};
    std::vector<ElectrodeRecord> electrodes{ElectrodeRecord{}};
    std::vector<QuadrupoleRecord> quads{QuadrupoleRecord{}};
};

// True when the read quadrupoles still fit the list; otherwise reports "Too many quadrapoles." under source.
bool fitsTheList(const SequencerModel &model, const ReadLayout &read, const char *source, Reporter &reporter);
// Replaces cables and electrodes (the electrodes become the reference) and recomputes the extents.
void installLayout(SequencerModel &model, ReadLayout &read, Reporter &reporter);
// Appends the read quadrupoles with their factor (with images when asked) under the reader's source, then
// rebuilds the parsed sequence, raising the open command's user error under its source when that fails.
void appendReadSequence(SequencerModel &model, ReadLayout &read, bool imageFactor, const char *readerSource,
                        const char *openSource, int32_t openCode, Reporter &reporter);

} // namespace quarvo::seq
