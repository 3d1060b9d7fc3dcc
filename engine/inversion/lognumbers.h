// How the inversion writes the real numbers of its LOG and coded lines, so that every line of it that
// shows a residual, a roughness factor or a norm shows it alike.
#pragma once

#include "engine/core/wstring.h"

// Fixed notation, six decimals, right-aligned in at least 15 characters.
WString fixed15(double value);
