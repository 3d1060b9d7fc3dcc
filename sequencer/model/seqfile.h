// The sequence file (.schd): a solver data file with the layout and the sequence, in the plain form (absent
// poles written as a remote group after the cables) or the multiplexer form (absent poles as cable 0,
// electrode 0, with the PIN translation block).
#pragma once

#include "platform/prompt.h"
#include "sequencer/model/errors.h"
#include "sequencer/model/model.h"

#include <string>
#include <vector>

namespace quarvo::seq {

enum SequenceFormat { PlainSequence = 0, MultiplexerSequence = 1 };

// Rebuilds quadrupoleArray from the list when it is not current; raises the save's user error (code) when the
// list holds no quadrupole. The save handlers call it before asking for a file.
void ensureQuadrupoleArray(SequencerModel &model, Reporter &reporter, int32_t code, const char *description);

// Writes the file. In the plain form the points of absent poles are asked first (A, B, receiving pole; an
// empty or cancelled answer keeps the default point). A date of "" writes today's date.
void saveQuarvoSequence(const SequencerModel &model, const std::string &path, int format, Prompt &prompt,
                        Reporter &reporter, const std::string &date = {});
// The text the writer would save (for callers that want the bytes).
std::string sequenceFileText(const SequencerModel &model, int format, Prompt &prompt,
                             const std::string &date);

// Opens a sequence file: reads it whole first and replaces the layout, pinTable and quadrupoleArray only when
// it was read; then appends its quadrupoles to the list and rebuilds the parsed sequence. A failed read keeps
// everything as it was. Returns true when the layout was replaced.
bool openQuarvoSequence(SequencerModel &model, const std::string &path, Reporter &reporter);

// The PIN translation block.
void buildDefaultPinTable(SequencerModel &model, Reporter &reporter);
std::vector<PinRow> readPinBlock(const std::vector<std::string> &lines);
// The "BRQ QOB" save's preparation: false when there is nothing to save (no electrode) or no sequence.
bool prepareMultiplexerSave(SequencerModel &model, Reporter &reporter);

} // namespace quarvo::seq
