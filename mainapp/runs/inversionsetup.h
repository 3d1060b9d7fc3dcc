// The inversion set-up dialog's values: iterations, inner PCG solver, roughness, noise and robust
// reweighting, each a settings item. The dialog fills its boxes from the settings grid and confirms them back
// in a fixed order; the first value out of range stops the confirmation with its message, and what was
// written before it stays written.
#pragma once

#include "mainapp/project/project.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace runs {

enum class SetupRule { NotNegative, Positive, PositiveBelowOne };

struct SetupField {
    const char *control; // object name of the box
    int index;           // box index in its pair (0 resistivity, 1 IP), -1 for a single box
    int item;            // settings item
    SetupRule rule;
    const char *message; // shown when the value read is out of range
};

// The boxes in the order they are confirmed. The robust-reweighting check box (item 95) is confirmed between
// the constant error terms and the reweight iterations.
const std::vector<SetupField> &inversionSetupFields();
constexpr int kReweightItem = 95;

struct SetupValues {
    std::map<int, std::string> texts; // by item
    bool reweight = false;
};

// What the dialog shows on activation: each box's item text unchanged; the check box ticked when item 95
// reads 1.
SetupValues inversionSetupValues(Project &project);

// Confirms the values in order. Returns the message of the first value out of range (the items before it are
// written, the rest keep their values), or nothing when every value was written. The texts are written as
// typed; item 95 becomes "1" or "2".
std::optional<std::string> applyInversionSetup(Project &project, const SetupValues &values);

} // namespace runs
