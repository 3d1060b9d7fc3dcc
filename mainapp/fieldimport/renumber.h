// Renumbering the electrodes of a binary import: along one axis for a 2D profile, or row by row (optionally
// back and forth) for a 3D grid. Each electrode keeps its place; only its number and its position in the list
// change, and every pole follows its electrode. The order of equal keys is the one the program's heap sort
// (mainapp/project/heapsort.h) gives: it is not stable, and files numbered by earlier versions of the program
// depend on it.
#pragma once

#include "mainapp/fieldimport/tempschedule.h"
#include "mainapp/project/errorlog.h"

#include <cstdint>
#include <vector>

namespace fieldimport {

// The electrode a renumbering starts from: the one with the smallest or largest x, or the smallest or largest
// y; the numbers then run along that axis.
enum class StartCorner { Xmin, Xmax, Ymin, Ymax };

// How a renumbering lays the electrodes out: along one axis (a 2D profile) or row by row (a 3D grid).
enum class ElectrodeLayout { Profile2D, Grid3D };

// Ascending heap sort of values[1..n] (element 0 unused). index[j] becomes the
// starting position of the j-th smallest value and inverse[p] the new place of starting position p.
void sortDoubleWithIndex(std::vector<double> &values, std::vector<std::int32_t> &index,
                         std::vector<std::int32_t> &inverse);

// Renumbers the electrodes of a schedule whose electrode k (from 1) has identifier k and whose poles are
// those identifiers (0 remote). The numbers run from `start` along its axis (Xmin: x increasing, Xmax: x
// decreasing, Ymin: y increasing, Ymax: y decreasing); a 3D grid's rows follow the other horizontal
// coordinate increasing. True, or false after a failure logged under "funRenumberElecAndQuad" (the schedule
// then unchanged).
bool renumberSchedule(TempSchedule &schedule, ElectrodeLayout layout, StartCorner start, bool snake,
                      ErrorLog &log);

} // namespace fieldimport
