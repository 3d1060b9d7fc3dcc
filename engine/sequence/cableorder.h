// Cable ordering before cable-mode generation: each cable's electrodes are put in order along a short
// path through their positions and numbered along it, and whole cables are turned so that their first
// ends lie together. The work is done on a copy of the electrodes; a position map leads back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/matrix.h"
#include "engine/core/survey.h"

// The closed tour through the electrodes in `order` (with the entries at positions i and j exchanged;
// i = j: none), less its longest leg. first and second receive the positions of the longest leg's ends
// (the first such leg; 0 and 0 when every leg is 0). distances is X x X.
double openTourLength(const DoubleMatrix &distances, const IndexVector &order, std::size_t i, std::size_t j,
                      std::size_t &first, std::size_t &second);

// Reorders the electrodes of `electrodes` (the working copy) cable by cable, renumbered along their
// paths, and turns whole cables; globalIndex receives, per new position, the position the electrode
// had before. Electrodes of no listed cable follow the cables unchanged. False when memory runs out.
bool orderCableElectrodes(ElectrodeSet &electrodes, IndexVector &globalIndex);

// Every index other than -1 in the quadrupoles becomes globalIndex of it.
void mapQuadrupolesBack(Dataset &dataset, const IndexVector &globalIndex);
