// The input column-format check: rebuilds the column formats of a loaded text from the settings grid and
// refuses a layout in which two fields of one record share a column, a column lies outside the columns a line
// can have, or the cable columns are missing although the electrode lines carry cables.
#pragma once

#include "mainapp/project/formats.h"
#include "mainapp/project/project.h"

// Highest column of each record's lines.
constexpr int MaxElecColumn = 20, MaxDataColumn = 50, MaxTopoColumn = 20;

// funCheckFormatCfgForInput: 0 when every rule holds (each record's nCols set), 1 after a logged failure.
// Stops at the first failure; fields stored before it keep their new values.
std::int32_t funCheckFormatCfgForInput(Project &project, ElecFormat &elecFormat, DataFormat &dataFormat,
                                       TopoFormat &topoFormat);
