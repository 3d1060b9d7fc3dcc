// Electrode numbering from coordinates: along lines of equal coordinate from a chosen side (grid), or
// along one profile; the quadrupoles are renumbered to match.
#pragma once

#include "converters/core/report.h"
#include "converters/core/schedule.h"

namespace conv {

// ix: 1 from the smallest x, -1 from the largest x, 2 from the smallest y, -2 from the largest y.
// Lines are the electrodes of exactly equal y (for x) or x (for y), taken in ascending order; with
// snake the direction reverses after every line. Where the schedule carries cables (ABEM), every
// electrode ends on the cable of the first electrode, numbered 1..n; otherwise numbers are 1..n.
// 0 when done, 99 on failure (the schedule may then be partly rewritten).
int renumberGrid(Schedule &schedule, int ix, bool snake, Report &report);

// All electrodes on one line ordered by the coordinate that ix names; electrode numbers stay.
int renumberProfile(Schedule &schedule, int ix, Report &report);

} // namespace conv
