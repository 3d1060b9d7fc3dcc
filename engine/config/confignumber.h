// The text a configuration file gives a real number, shared by every writer of the engine's text files (the
// configuration writer, its blocks and the mesh text file), which all write reals alike.
#pragma once

#include <string>

// Appends the number with 15 significant digits in general notation and exponents of at least three digits
// (as numberToText).
void appendConfigNumber(std::u16string &out, double value);
