// Rotating and shifting the project's layout: every electrode and topography point turns about the vertical
// axis through the origin (counter-clockwise from +x towards +y for a positive angle), then moves by the
// shift; heights move by the shift's z. Cables, numbers, quadrupoles and data stay as they are.
#pragma once

#include "mainapp/project/projectdata.h"

namespace fieldimport {

// Degrees are turned into radians with pi as 3.1415926535, as layouts rotated before were.
constexpr double kRotationPi = 3.1415926535;

void rototranslate(ProjectData &project, double dx, double dy, double dz, double angle, bool degrees);

} // namespace fieldimport
