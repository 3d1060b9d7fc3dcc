// The maps between a phase's model (conductivity or chargeability per cell) and the parameters the
// inversion works on. Each sizes its output to the input's length and maps every entry on its own;
// false, with ERR "Error: Memory" and the output empty, when the output cannot be sized.
#pragma once

#include "engine/core/vector.h"

// output = ln(input clamped to [1e-10, 1e10]); the input is not changed.
bool logModelTransform(const DoubleVector &input, DoubleVector &output);

// The input is clamped to [-30, 30] in place, then output = exp(input).
bool expModelTransform(DoubleVector &input, DoubleVector &output);

// output = input clamped to [-1e8, 1e10]; the input is not changed.
bool ipModelTransform(const DoubleVector &input, DoubleVector &output);
