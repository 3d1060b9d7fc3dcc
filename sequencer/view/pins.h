// The PIN table editor's logic: the default table, single edits, renumbering a range, and the check when the
// editor closes.
#pragma once

#include "platform/prompt.h"
#include "sequencer/model/errors.h"
#include "sequencer/model/model.h"

#include <optional>
#include <string>

namespace quarvo::seq {

// True when the table has one row per electrode of the layout, each naming that electrode's cable and number.
bool pinTableMatches(const SequencerModel &model);

// "Edit Pin/Electrode Table": false (nothing to edit) without electrodes. Builds the default table when it
// has no row; a table made for an earlier layout is rebuilt with a message, so the editor always shows the
// present electrodes.
bool openPinEditor(SequencerModel &model, Prompt &prompt, Reporter &reporter);

// Enter in the edit box of a PIN cell: stores the rounded value unless the text reads as 0 without being "0".
// Returns true when stored.
bool commitPinEdit(SequencerModel &model, int row, const std::string &text);

// The renumbering question's title and default answer for rows first..last, and its answer applied
// ("start; step", or one number for both). Returns false (nothing changed) for an empty answer.
std::string renumberTitle(int first, int last);
std::string renumberDefault(const SequencerModel &model, int row);
bool renumberPins(SequencerModel &model, int first, int last, const std::string &answer);

// The check when the editor closes: a PIN of 0 or less, or a repeated PIN, is reported and every PIN goes
// back to its electrode's number.
void closePinEditor(SequencerModel &model, Prompt &prompt);

} // namespace quarvo::seq
