// The block readers of a configuration/data text: electrodes (with the electrode index tables and the
// derived terrain elevations and types), quadrupoles with their values, and topography points. Each reads the
// lines between its markers, column by column as its format record says, replaces the project's arrays and
// reports its warnings and errors under its own name to the log it is given (none when null).
#pragma once

#include "mainapp/project/formats.h"
#include "mainapp/project/project.h"
#include "platform/prompt.h"

#include <cstdint>
#include <string>
#include <vector>

// Short lines reported before a further short line ends the reading.
constexpr int kMaxShortLineWarnings = 20;

// What a block reader or an electrode-table step did: Done, or Failed after logging why (to the log given).
enum class BlockResult { Done, Failed };

// Where an electrode row stood in the text read: its line number (from 1) and its text.
struct RowPlace {
    int line = 0;
    std::string text;
};
// The places of the electrode rows read, one per row held (ProjectData::electrodes), in their order.
using ElectrodePlaces = std::vector<RowPlace>;

// loadElectrodeBlock: lines end with LF, with or without CR before it. `places`, when given, receives the
// place of every row held.
BlockResult loadElectrodeBlock(Project &project, const std::string &text, const BlockPos &elecBlockPos,
                               const ElecFormat &format, ErrorLog *log, ElectrodePlaces *places = nullptr);
// buildElectrodeTable: builds cableIndex, elecNumberIndex and elecLookup and drops rows
// that repeat a (cable, electrode number) pair (the first wins, the others are listed in a warning). With the
// places of the rows held (as loadElectrodeBlock gives them), the warning names the lines of both rows of
// each pair, the first one's line first.
BlockResult buildElectrodeTable(Project &project, ErrorLog *log, const ElectrodePlaces *places = nullptr);
// deriveElevationsAndArrangement: derives the terrain elevations when
// format.elevCol is -1 and the electrode types when format.typeCol is -1.
BlockResult deriveElevationsAndArrangement(Project &project, const ElecFormat &format, ErrorLog *log);

// loadDataBlock: in a "Data Inversion" project calculated columns
// bring a question (Yes/No) whether the synthetic data are to be inverted.
BlockResult loadDataBlock(Project &project, const std::string &text, const BlockPos &dataBlockPos,
                          const DataFormat &format, const InstrumentInfo &info, quarvo::Prompt &prompt,
                          ErrorLog *log);
// checkScheduleData: Done when every pole of every quadrupole names a loaded electrode, Failed
// at the first that does not (logged).
BlockResult checkScheduleData(Project &project, ErrorLog *log);

BlockResult loadTopographyBlock(Project &project, const std::string &text, const BlockPos &topoBlockPos,
                                const TopoFormat &format, ErrorLog *log);
