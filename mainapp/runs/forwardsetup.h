// The forward solver set-up dialog's values: the SSOR relaxation factor, the tolerance and the iteration
// limit of the forward solver, whether transmitters without receivers are skipped, and the boundary condition
// of each outer face of the mesh (0 Dirichlet, 1 Mixed, 2 Neumann; X min, X max, Y min, Y max, Z min).
#pragma once

#include "mainapp/project/project.h"

#include <array>
#include <optional>
#include <string>

namespace runs {

struct ForwardSetupValues {
    std::string omega, tolerance, maxIterations; // the boxes' texts
    bool skipUnusedTransmitters = true;
    std::array<int, 5> boundaries{}; // the option chosen for each face, or -1 when the settings name none
};

// What the dialog shows on activation.
ForwardSetupValues forwardSetupValues(Project &project);

// OK: omega (above 0 and below 2), tolerance and iteration limit (above 0) are checked and written in that
// order; the first out of range stops with its message, leaving the earlier values written. Then item 69
// ("1" or "2") and item 65 (the five codes joined by blanks).
std::optional<std::string> applyForwardSetup(Project &project, const ForwardSetupValues &values);

// The virtual-source panel is offered while at least one face is Mixed.
bool virtualSourceOffered(const std::array<int, 5> &boundaries);

} // namespace runs
