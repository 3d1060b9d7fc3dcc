// The input column-format check: rebuilds the column formats of a loaded text from the settings grid and
// refuses a layout in which two fields of one record share a column, a column lies outside the columns a line
// can have, or the cable columns are missing although the electrode lines carry cables.
#pragma once

#include "mainapp/project/formats.h"
#include "mainapp/project/project.h"

// Highest column of each record's lines.
constexpr int kMaxElecColumn = 20, kMaxDataColumn = 50, kMaxTopoColumn = 20;

// The measured and calculated quantities of the data columns.
enum class DataQuantity { VI, Current, Skip, IP, StdVI, StdIP, CalcVI, CalcIP, CalcStdVI, CalcStdIP };
// Whether the project holds the quantity of a data column: the one rule by which the output check keeps a
// column and the project data writer fills it.
bool quantityHeld(const ProjectData &project, DataQuantity quantity);

// Highest column of the lines that the project data writer writes.
constexpr int kMaxOutputDataColumn = 100, kMaxOutputTopoColumn = 10;

// What a column-format check found: the records hold a valid layout, or it was refused (logged).
enum class FormatCheck { Valid, Refused };

// checkOutputFormats: builds the three records for writing from the settings
// grid; a data column whose quantity the project holds neither measured nor calculated is dropped (-1) with a
// warning.
FormatCheck checkOutputFormats(Project &project, ElecFormat &elecFormat, DataFormat &dataFormat,
                               TopoFormat &topoFormat);

// checkInputFormats: Valid when every rule holds (each record's nCols set), Refused after a
// failure logged to the log given. Stops at the first failure; fields stored before it keep their new values.
FormatCheck checkInputFormats(Project &project, ElecFormat &elecFormat, DataFormat &dataFormat,
                              TopoFormat &topoFormat, ErrorLog *log);
