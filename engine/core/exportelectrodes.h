// EXPORTELECTRODES: the electrode table of a configuration/data file as a parameter file with one
// array per column. Works on its two files alone; the loaded survey is not touched.
#pragma once

#include "engine/core/files.h"

bool exportElectrodes(const FilePath &input, const FilePath &output);
