// The configuration reader: reads the tag lines of a configuration or data text (solver configurations,
// project data, sequences, topography, default configurations, instrument export texts) into the settings
// grid, the column-format records, the instrument record and the block positions, with a warning for every
// doubtful line. It reads no block content.
#pragma once

#include "mainapp/project/formats.h"
#include "mainapp/project/project.h"

#include <string>

// What the configuration reader did with a text.
enum class ConfigReadResult {
    Read,   // possibly with warnings
    Failed, // a failure stopped the reading (logged)
    NoTags, // the text holds no "#": nothing touched, nothing logged
};

// readProjectConfiguration: Warnings and the failure
// go to the log given. Lines end with CR LF or LF alone. The records and positions are the caller's and are
// passed cleared; "=" is added to the shared tokenizer's separators and stays there. After the last line the
// column formats are reconciled with the settings table.
ConfigReadResult readProjectConfiguration(Project &project, const std::string &text, BlockPos &elecBlockPos,
                                          BlockPos &dataBlockPos, BlockPos &topoBlockPos,
                                          ElecFormat &elecFormat, DataFormat &dataFormat,
                                          TopoFormat &topoFormat, InstrumentInfo &info, ErrorLog *log);

// isInstrumentTag: one of the instrument header tags, or any tag starting "#tw"
// (compared as given).
bool isInstrumentTag(const std::string &tag);
