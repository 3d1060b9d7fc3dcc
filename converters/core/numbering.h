// Electrode numbering from coordinates: along lines of equal coordinate from a chosen side (grid), or
// along one profile; the quadrupoles are renumbered to match.
#pragma once

#include "converters/core/report.h"
#include "converters/core/schedule.h"

namespace conv {

// The side the numbering starts from. The values are the start's number in the message that refuses an
// unknown one; a start that names none of these is refused.
enum class NumberingStart : int { XMin = 1, XMax = -1, YMin = 2, YMax = -2 };

// side: XMin from the smallest x, XMax from the largest x, YMin from the smallest y, YMax from the
// largest y.
// Lines are the electrodes of exactly equal y (for x) or x (for y), taken in ascending order; with
// snake the direction reverses after every line. Where the schedule carries cables (ABEM), every
// electrode ends on the cable of the first electrode, numbered 1..n; otherwise numbers are 1..n.
// A failed step may leave the schedule partly rewritten.
StepStatus renumberGrid(Schedule &schedule, NumberingStart side, bool snake, Report &report);

// All electrodes on one line ordered by the coordinate that side names; electrode numbers stay.
StepStatus renumberProfile(Schedule &schedule, NumberingStart side, Report &report);

} // namespace conv
