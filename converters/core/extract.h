// The ABEM converter's schedule extraction: electrodes from the poles' coordinates, or a 2D profile
// of electrode numbers laid out from the header's base point and spacing.
#pragma once

#include "converters/core/abem.h"
#include "converters/core/bound.h"
#include "converters/core/numbering.h"
#include "converters/core/report.h"
#include "converters/core/schedule.h"

namespace conv {

// Electrodes by exact coordinates, numbered in order of first appearance on cable `cable`; quadrupole
// q is record q. Failed among others for a pole beyond kMaxCoordinate, by its line.
StepStatus extractScheduleAmp(const AbemRecords &records, std::int32_t cable, Schedule &schedule,
                              Report &report);

// Electrode numbers are the poles' x rounded; electrode u lies at base + (u - 1) spacing along the axis
// and from the side that start names (towards larger x from XMin, smaller x from XMax, likewise for y); a
// start that names no side leaves every electrode at the origin. Leaves no quadrupoles. An electrode placed
// beyond kMaxCoordinate fails the step, naming the line of the base point or of the spacing that put it
// there.
// The electrode number of a pole in a 2D profile: its x rounded. Throws StepError naming the record's line,
// the pole and the 32-bit range when x lies beyond that range.
std::int32_t profileNumber(const AbemAmpRecord &record, int role);

StepStatus extractScheduleProfile(const AbemAmpHeader &header, const AbemRecords &records,
                                  NumberingStart start, std::int32_t cable, Schedule &schedule,
                                  Report &report);

} // namespace conv
