// The options of GENERATESENSITIVITY, read from its parameter file.
#pragma once

#include "engine/core/json.h"
#include "engine/core/vector.h"

// The parameter file of GENERATESENSITIVITY.
struct SensitivityOptions {
    IndexVector quadrupoleIds; // Sensitivity_Quad_ID: numbers counted from 1, 0 for all
    bool absolute = false;     // Sensitivity_Abs
};

// Fills the record from the parameter file's object; both keys are required (false, without a line,
// when one is missing or of a kind its getter does not take).
bool readSensitivityOptions(const JsonObject &object, SensitivityOptions &options);
