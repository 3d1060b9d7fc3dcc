// The cable configuration file: one row per remote electrode and per electrode (cable, global number or 0 for
// a remote, x, y, z), in 14-column print zones.
#pragma once

#include "sequencer/model/errors.h"
#include "sequencer/model/model.h"

#include <string>

namespace quarvo::seq {

// The rows of the layout: the remote rows of every cable first, then the electrodes cable by cable. A cable
// with only Remote 2 writes its row with -2, so that it reads back as Remote 2. Rebuilds electrodeArray from
// the cables when it is not the reference.
std::string cableFileText(SequencerModel &model, Reporter &reporter);
void saveCableConfiguration(SequencerModel &model, const std::string &path, Reporter &reporter);

// Reads a cable file. Blank lines are skipped; a malformed row (fewer than five
// fields, a cable or electrode out of order) is reported with its line and nothing changes. Each remote row
// goes to the cable it names. Returns true when the layout was replaced.
bool loadCableConfiguration(SequencerModel &model, const std::string &path, Reporter &reporter);

} // namespace quarvo::seq
