// How the import workspace shows a temporary schedule: the electrode and field-data grids with their
// provisional geometric factors and apparent resistivities, and the importing options (cable choice and the
// places of remote poles) that the user settles before the merge.
#pragma once

#include "mainapp/fieldimport/tempschedule.h"
#include "mainapp/project/projectdata.h"
#include "platform/grid.h"

#include <array>
#include <string>
#include <vector>

namespace fieldimport {

// Columns of the field-data grid.
namespace tempcol {
constexpr int kId = 0, kA = 1, kB = 2, kM = 3, kN = 4;
constexpr int kPotential = 5, kCurrent = 6, kResistance = 7, kFactor = 8, kResistivity = 9, kQuality = 10;
constexpr int kChargeability = 11;
constexpr int kCount = 12;
} // namespace tempcol

// The header rows of the two temporary grids ("Temp Schedule" frame) and their column widths (twips).
void setTempGridHeaders(quarvo::Grid &electrodes, quarvo::Grid &data);
// One row per electrode (identifier, x, y, z with 3 decimals) and per quadrupole (running number, A, B, M, N,
// V and I with 3 decimals, V/I with 6, K and Rho with 1, q and m with 2).
void fillTempGrids(const TempSchedule &schedule, quarvo::Grid &electrodes, quarvo::Grid &data);

// A set of remote-pole boxes of "Importing Options".
struct RemoteBox {
    bool visible = false;
    std::string caption;
    std::array<std::string, 3> xyz; // the texts of the X, Y and Z boxes, which the user may edit
};

// The "Importing Options" frame as the merge reads it.
struct ImportingOptions {
    std::string cableName;           // "Cable name:"
    bool newCable = true;            // "New Cable" selected; otherwise "Use cable:"
    bool useCableEnabled = false;    // "Use cable:", the cable list and "Append electrodes" enabled
    std::vector<std::string> cables; // the cable list: cable number = position + 1
    int cableIndex = -1;             // the position chosen in the cable list, -1 when none
    bool append = false;             // "Append electrodes"
    RemoteBox current;               // "Current pole": a remote A (or B of a pole-pole layout)
    RemoteBox second;                // "Current Pole 2" or "Potential Pole"
};

inline constexpr const char *kCurrentPoleCaption = "Current pole";
inline constexpr const char *kCurrentPole2Caption = "Current Pole 2";
inline constexpr const char *kPotentialPoleCaption = "Potential Pole";
inline constexpr const char *kSelectCableText = "Select Cable";

// What showing a schedule sets in the importing frame: the remote-pole boxes the schedule needs, with the
// proposed places, and the cable choice of the project (a project with quadrupoles offers its cables and
// proposes the next cable number as the name; an empty one proposes "1" and offers only a new cable).
void setImportingOptions(const TempSchedule &schedule, const ProjectData &project, ImportingOptions &options);

} // namespace fieldimport
