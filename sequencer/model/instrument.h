// Instrument sequence files: the Electre II sequence text (written and read), and the MAE, ARES and BRQ
// sequence files (written only).
#pragma once

#include "sequencer/model/errors.h"
#include "sequencer/model/model.h"

#include <string>

namespace quarvo::seq {

// Each writer writes QuadrupoleArray as it stands (the save handlers rebuild it first when it is not
// current). The MAE and ARES formats cannot hold a remote pole beside electrode 1: such quadrupoles are left
// out and the writer says how many.
std::string electreText(const SequencerModel &model);
std::string maeText(const SequencerModel &model, int &leftOut);
std::string aresText(const SequencerModel &model, int &leftOut);
std::string brqText(const SequencerModel &model);

// SalvaSequenzaElectre.
void saveElectreSequence(const SequencerModel &model, const std::string &path, Reporter &reporter);
// SalvaSequenzaMAE.
void saveMaeSequence(const SequencerModel &model, const std::string &path, Reporter &reporter);
// SalvaSequenzaARES.
void saveAresSequence(const SequencerModel &model, const std::string &path, Reporter &reporter);
// SalvaSequenzaSch.
void saveSchSequence(const SequencerModel &model, const std::string &path, Reporter &reporter);

// Opens an Electre II sequence text: electrodes split into cables where the spacing changes, quadrupoles
// appended to the list with Kgeom (common cable) or KgeomImmagine. The layout is replaced only when the whole
// file was read; every electrode and pole number is checked first. Returns true when the layout was replaced.
bool openElectreSequence(SequencerModel &model, const std::string &path, bool commonCable,
                         Reporter &reporter);

} // namespace quarvo::seq
