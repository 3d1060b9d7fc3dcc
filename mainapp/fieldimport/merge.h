// Merging the temporary schedule into the project: a new cable or an existing one (reused or appended to), a
// remote cable for remote poles, the quadrupoles with V/I, current and first-window IP, the electrode lookup,
// every geometric factor and apparent resistivity, the column formats of the settings grid and the default
// mesh settings. (The background resistivity follows from the quality-control arrays: see workspace.h.)
//
// The merge checks everything and builds the new project arrays aside before it changes anything: a refused
// or failed merge leaves the project as it was.
#pragma once

#include "mainapp/fieldimport/tempschedule.h"
#include "mainapp/fieldimport/tempview.h"
#include "mainapp/project/project.h"
#include "platform/prompt.h"

#include <cstdint>
#include <string>

namespace fieldimport {

// The per-datum arrays of the import workspace, indexed like the project's quadrupoles (1..nQuad), as the
// merge extends them: the quality-control form holds them between merges.
struct DatumArrays {
    Array1<double> quadFactors;       // geometric factor
    Array1<double> quadResistivities; // apparent resistivity K x V/I (ohm m)
    Array1<double> quadPotentials;    // V (mV)
    Array1<double> quadQualities;     // q
    Array1<std::int32_t> quadIds;
    void erase() {
        quadFactors.erase();
        quadResistivities.erase();
        quadPotentials.erase();
        quadQualities.erase();
        quadIds.erase();
    }
};

enum class MergeStatus {
    Merged,
    Refused, // a message box told the user why; the options frame stays open
    Failed,  // logged under "cmdOK" and shown
};

struct MergeResult {
    MergeStatus status = MergeStatus::Failed;
    std::string message;
    std::int32_t cable = 0; // the cable that received the data
};

inline constexpr const char *kMergeSource = "cmdOK";
inline constexpr const char *kExistingCableText = "Existing cable name!";
inline constexpr const char *kRemoteCableText = "Remote cable: can't add electrodes to this cable!";
inline constexpr const char *kCantUseCableText = "Can't use this cable!";
inline constexpr const char *kEmptyCableNameText = "Empty cable name!";
inline constexpr const char *kElectrodesNotLoadedText = "Error: electrodes not loaded.";

// A cable name as the project stores it: blanks at both ends removed, every other blank made "_".
std::string storedCableName(const std::string &typed);

// Merges the schedule with the options into the project and the workspace's arrays.
MergeResult mergeTempSchedule(Project &project, const TempSchedule &schedule, const ImportingOptions &options,
                              DatumArrays &arrays, quarvo::Prompt &prompt);

// The settings rows that describe the merged data's columns (items 2 to 19); the IP row only with IP data.
void writeColumnFormats(Project &project);

} // namespace fieldimport
