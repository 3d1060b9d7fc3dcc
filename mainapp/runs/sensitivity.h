// The sensitivity request of the import workspace: the sensitivity of one quadrupole (signed or absolute)
// or of all quadrupoles together, computed by the engine in a new run folder.
#pragma once

#include "mainapp/runs/forwardwork.h"

#include <string>

namespace runs {

struct SensitivityChoice {
    std::string identifier; // the text of the quadrupole box
    bool all = false;       // "All quad. (diag. JtJ)"
    bool absolute = false;  // "Absolute values"
};

// The quadrupole box's check: true when the text names a quadrupole of the project (a whole number from 1 to
// nQuad); otherwise the box must show "1" after the message "Not existing quadrupole!", which this shows.
bool acceptQuadrupoleText(shell::ProjectSession &session, const std::string &text);

// Asks for the run folder and starts the sensitivity run. A removed quadrupole is
// refused by the launcher before anything is written.
CommandOutcome requestSensitivity(shell::ProjectSession &session, const SensitivityChoice &choice);

} // namespace runs
