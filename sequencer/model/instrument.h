// Instrument sequence files: the Electre II sequence text (written and read), and the MAE, ARES and BRQ
// sequence files (written only).
#pragma once

#include "sequencer/model/errors.h"
#include "sequencer/model/model.h"

#include <string>

namespace quarvo::seq {

// Each writer writes quadrupoleArray as it stands (the save handlers rebuild it first when it is not
// current). The MAE and ARES formats cannot hold a remote pole beside electrode 1: such quadrupoles are left
// out and the writer says how many.
std::string electreText(const SequencerModel &model);
std::string maeText(const SequencerModel &model, int &leftOut);
std::string aresText(const SequencerModel &model, int &leftOut);
std::string brqText(const SequencerModel &model);

// Each save writes its writer's text to the file (saveSchSequence the BRQ text) and reports a failure; the
// MAE and ARES saves also report how many quadrupoles they left out.
void saveElectreSequence(const SequencerModel &model, const std::string &path, Reporter &reporter);
void saveMaeSequence(const SequencerModel &model, const std::string &path, Reporter &reporter);
void saveAresSequence(const SequencerModel &model, const std::string &path, Reporter &reporter);
void saveSchSequence(const SequencerModel &model, const std::string &path, Reporter &reporter);

// Opens an Electre II sequence text: electrodes split into cables where the spacing changes, quadrupoles
// appended to the list with geometricFactor (common cable) or imageGeometricFactor. The layout is replaced
// only when the whole file was read; every electrode and pole number is checked first. Returns true when
// the layout was replaced.
bool openElectreSequence(SequencerModel &model, const std::string &path, bool commonCable,
                         Reporter &reporter);

} // namespace quarvo::seq
