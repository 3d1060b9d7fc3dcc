// The settings table: 103 numbered items with their descriptions, built-in defaults and configuration keys,
// shown as text rows in the settings grid of the open work form (description in column 0, value in column 1).
// Anomalies are extra rows below their count items; rows are therefore always found by description.
#pragma once

#include "mainapp/project/project.h"
#include "platform/prompt.h"

#include <string>

namespace item {
// Item numbers used by the logic.
constexpr int kColumnTitles = 0;
constexpr int kCableSpecified = 2, kElecCableCol = 3, kElecTypeCol = 9;
constexpr int kDataIdCol = 11, kACols = 12, kBCols = 13, kMCols = 14, kNCols = 15, kResCol = 16, kIpCols = 17;
constexpr int kICol = 18, kSkipCol = 19, kStdResCol = 20, kStdIpCols = 21, kCalcResCol = 22,
              kCalcStdIpCol = 25;
constexpr int kAppRes = 26, kIpScale = 27, kTopoXCol = 29, kTopoZCol = 31;
constexpr int kMeshType = 33, kResAnomalyCount = 57, kResAnomaly = 58, kIpAnomalyCount = 61, kIpAnomaly = 62;
constexpr int kCellX = 34, kCellY = 35, kCellZ = 36;
constexpr int kXMin = 37, kXMax = 38, kYMin = 39, kYMax = 40, kZMin = 41, kZMax = 42;
constexpr int kPadsXMax = 43, kPadsXMin = 44, kPadsYMin = 45, kPadsYMax = 46, kPadsZMin = 47;
constexpr int kFlatGrid = 48, kElecInTopography = 49, kUpdateZSurface = 50, kFlatBottom = 51;
constexpr int kDepthOfInvestigation = 52, kAdaptGrid = 53, kResModelType = 55, kIpModelType = 59;
constexpr int kAnomaliesOnFlatGrid = 63, kSkipTxWithoutRx = 69, kConstrainToStarting = 73;
constexpr int kConstrainToRef = 74, kRobustInversion = 95, kSaveIterations = 100, kSaveFullMesh = 101;
constexpr int kBoundaryConds = 65, kModelIp = 70, kRoughTrials = 72, kPlotBounds = 99, kCpuThreads = 102;
// The group rows.
constexpr int kElectrodeFormatGroup = 1, kDataFormatGroup = 10, kTopographyFormatGroup = 28, kMeshGroup = 32;
constexpr int kStartingModelGroup = 54, kForwardSolverGroup = 64, kInversionGroup = 71, kNoiseGroup = 90;
constexpr int kGlobalGroup = 98;
} // namespace item

struct SettingsItem {
    const char *description;
    const char *defaultText;
    const char *key;       // configuration key, empty for headers and anomaly counts
    const char *secondKey; // the electrode key of the A, B, M and N items
};

// The rule of a setting's value that the configuration reader's tag, the settings editor and the engine's
// check of the same key share: false when the engine would refuse the value (an SSOR omega of 0 or 2, a
// background IP of 0, a count that is no whole number above 0, a noise constant of 0 or
// below, ...). An item without such a rule accepts every value.
bool settingValueAccepted(int k, double value);
// True for the items that hold a count (iterations, passes, threads): the engine takes their value only as
// a whole number within the 64-bit range, and settingValueAccepted refuses any other.
bool settingIsCount(int k);

// The interior cell size item (kCellX, kCellY, kCellZ) that a pad list (kPadsXMax .. kPadsZMin) counts in.
int padCellItem(int padItem);
// True when the z axis of the run's mesh rises from the minimum Z value (item 41): with a flat terrain or a
// flat bottom. Otherwise it goes down from the maximum Z value by the depth of investigation.
bool zAxisFromMinimum(Project &project);
// The lowest node of the z fill: item 41 when zAxisFromMinimum, otherwise item 42 less item 52.
double zFillBottom(Project &project);
// The node a pad list reaches out from: the foreground edge on its side (items 37 to 40), or zFillBottom
// for the bottom pads. The current cell of the settings grid moves.
double padEdge(Project &project, int padItem);
// True when the outermost node of the pads (multiples of `cell` out from `edge`, beyond it for kPadsXMax
// and kPadsYMax, below it for the others) lies within kMaxCoordinate of 0.
bool padNodesWithin(int padItem, const Array1<double> &pads, double cell, double edge);
// padNodesWithin for the pad list, cell size and edge the settings hold now (current cell moves).
bool heldPadsWithin(Project &project, int padItem);

constexpr int kSettingItemCount = 103;
// The built-in table, item k at index k.
const SettingsItem &settingsItem(int k);
// The nine group names.
bool isGroupHeader(int k);

// initSettingsTables: clears the loaded flags, fills the item tables, the mesh-file
// comment blocks, kCrLf and the panel colour; modelIp follows the default of item 70.
void initSettingsTables(Project &project);

// The settings grid as a work form builds it: 2 columns and numSettingItems - 2 = 101 rows with the
// description and default of each item (the two anomaly lists left out); group rows merged and bold.
void buildSettingsGrid(Project &project, quarvo::Grid &grid);

// What a work form does when it loads: the grid becomes the settings grid, the shared tokenizer starts afresh
// (its beep sounds through the prompt when one is given), the log becomes the error log, the tables are
// filled and the grid is built from the built-in defaults.
void loadWorkForm(Project &project, quarvo::Grid &grid, ErrorLog *log, quarvo::Prompt *prompt = nullptr);

// findSettingRow: the grid row whose column 0 equals the description exactly (case and
// blanks count), or 0 when none does. The current row is left on the row found (on the last row when none
// matched) and the current column becomes restoreCol.
int findSettingRow(Project &project, const std::string &description, int restoreCol);

// The value text of item k (column 1 of its row; row 0 when the description is in no row).
std::string settingValue(Project &project, int k);
// Writes the value text of item k: column 1 and the item's row become the current cell.
void setSettingValue(Project &project, int k, const std::string &text);
