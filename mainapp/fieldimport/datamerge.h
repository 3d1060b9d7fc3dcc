// The data merge: several of the suite's data files (or one with an instrument header) loaded each into a
// record of its own, inspected and corrected file by file (electrode table, shift, rotation in the XY plane,
// an offset of the electrode numbers), then the ticked files merged in list order into the project as the
// one data set "MERGED_DATA". The window only collects answers; this model does the work.
//
// Each file keeps its cables under names prefixed with its list position ("2_L1"); its remote poles become
// electrodes of a cable "<k>_Rem" of its own, each at a place of its own outside the file's electrodes. The
// merge moves any such electrode that falls among another file's electrodes, or on another remote
// electrode, to a free place outside all of them.
//
// The merge builds the new data set aside: a refused merge, or one whose data check fails, leaves the project
// as it was.
#pragma once

#include "mainapp/fieldimport/duplicates.h"
#include "mainapp/project/formats.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/project.h"
#include "platform/prompt.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fieldimport {

inline constexpr const char *kMergedDataSet = "MERGED_DATA";
inline constexpr const char *kDataMergeCaption = "Multiple data import";
inline constexpr const char *kMultipleFilesTitle = "Load multiple data files";
inline constexpr const char *kMultipleFilesFilter =
    "Data file (*.data)|*.data|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|Dat File(*.dat)|*.dat|All Files "
    "(*.*)|*.*";

// One loaded file: the project arrays of its data set (copies), its remote poles and its instrument
// description. A file whose load failed keeps an empty record.
struct LoadedFileRecord {
    bool loaded = false;
    ProjectData data;                          // electrodes, cables, quadrupoles, values, presence flags
    std::array<std::int16_t, 5> remotePoles{}; // 1..4: A, B, M, N occur as remote poles
    std::vector<char> addedRemote;             // per electrode (1..nElec): added for a remote pole
    InstrumentInfo info;
    double ipScale = 1000; // the file's IP scale factor
    // -1: the file's V/I were measured; 0 (3D) or 1 (flat): they were worked out from the file's apparent
    // resistivities with those geometric factors, so they follow an electrode that the merge moves.
    std::int16_t appResFactors = -1;
    int ipWindows() const { return data.hasDataIp && data.dataIp.allocated() ? data.dataIp.ub1() : 0; }
    int stdIPWindows() const {
        return data.hasDataStdIp && data.dataStdIp.allocated() ? data.dataStdIp.ub1() : 0;
    }
};

// A file of the list: its text and tick.
struct MergeEntry {
    std::string text;
    bool ticked = false;
};

// The inspector's texts for the selected file.
struct FileInspector {
    std::string caption;    // "File <k> - <entry>"
    std::string remoteNote; // empty when the file has no remote pole
    std::string electrodes, quadrupoles, measurementType, baseFrequency, ipWindows;
    bool measurementTypeEnabled = false, baseFrequencyEnabled = false;
};

// The transform of "Manage electrodes".
struct ElectrodeTransform {
    std::string x = "0", y = "0", z = "0", angle = "0", offset = "0";
    bool radians = false;
};

enum class MergeOutcome {
    Merged,  // the project holds the merged data set; the window closes
    Refused, // a box said why (nothing ticked, IP scales that cannot be brought together); nothing changed
    CheckFailed, // the data check (logged) or the duplicate removal failed; nothing changed, the window stays
};

// The paths of a file dialog's result: element 0 the folder, then one full path per file. A multiple
// selection is the folder and the names separated by the character 0.
std::vector<std::string> getFilePaths(const std::string &result);
// Whether the dialog's result goes to the merge window: several files, or one whose text holds "#ITitle"
// (any case).
bool opensDataMerge(const std::string &result);

// Brings the remote electrodes of a set (marked in `added`, per electrode 1..nElec) that lie inside the box
// of some file's electrodes (`fileOf` gives each electrode's file; empty: one file), or on another remote
// electrode, to free places outside the box of all of them, at least the box's spread away. With `placeAll`
// every remote electrode is placed (a file's load, whose remote electrodes hold placeholders).
void placeRemoteElectrodes(ProjectData &data, const std::vector<char> &added, const std::vector<int> &fileOf,
                           bool placeAll);

class DataMergeModel {
public:
    DataMergeModel(Project &project, quarvo::Prompt &prompt) : project_(project), prompt_(prompt) {}

    std::vector<std::string> filePaths{std::string()};
    std::vector<LoadedFileRecord> loadedFiles{LoadedFileRecord()};
    std::vector<MergeEntry> entries;
    bool filesLoaded = false;
    bool removeDuplicates = false;      // "chkDupl"
    std::string tolerance = "0.000001"; // "txtdTol"
    // Told before each file is read, with the progress (0..100).
    std::function<void(double)> progress;
    // The work form's default settings, which a completed merge applies before it writes its column rows.
    std::function<void()> setDefaults;
    // The removal of duplicated electrodes within a tolerance over the project's merged electrodes; a
    // Failed outcome ends the merge. Without it the merge offers no removal.
    std::function<DuplicateOutcome(double tolerance)> duplicates;

    void setFilePaths(const std::string &result) { filePaths = getFilePaths(result); }
    // Loads the file at `path` into record k; Ended when the load failed (the readers logged why) or k is
    // below 1.
    LoadResult loadBlockFile(const std::string &path, int k);
    // Loads every file of filePaths once.
    void activate();
    // With a file dialog's result: further files loaded and listed.
    void addFiles(const std::string &result);
    // The inspector's texts for entry `index` (0-based).
    FileInspector inspect(int index) const;
    // Applies the transform to the record of entry `index`; false when nothing could change.
    bool modify(int index, const ElectrodeTransform &transform);
    // Merges the ticked files into the project, duplicated electrodes removed when asked, then the
    // default settings, the column rows and the default mesh settings.
    MergeOutcome merge();
    // The progress lines of a merge that completed ("Files merged: ", the paths, the counts).
    std::vector<std::string> mergedLines() const { return mergedLines_; }
    // Forgets the files and their records (the window closes).
    void unload();

private:
    void loadInto(int first);
    Project &project_;
    quarvo::Prompt &prompt_;
    std::vector<std::string> mergedLines_;
};

// The settings rows of a merged data set's columns (identifier, poles, V/I, current, IP windows, deviations,
// skip flags, V/I data and IP scale).
void writeMergedColumnFormats(Project &project, int ipWindows);

} // namespace fieldimport
