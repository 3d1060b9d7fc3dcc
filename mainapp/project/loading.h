// The loading order of configuration, data and topography files: every loader of the main program reads the
// file, filters it, reads its tags, checks its column formats and reads its blocks in this one order, with
// the same conditions and texts. Ending texts are logged as errors under the loader's name; they and the
// lines of every reader the load calls go to the channel's log (the project's when the channel names none),
// and progress lines to the loader's progress channel.
#pragma once

#include "mainapp/project/formats.h"
#include "mainapp/project/project.h"
#include "platform/prompt.h"
#include "platform/settings/inistore.h"

#include <cstdint>
#include <functional>
#include <string>

inline constexpr const char *kAppTitle = "Quarvo64";

enum class LoadKind {
    Configuration, // the configuration command of a work form: steps 1, 2, 4, 5
    DataFile,      // the data-file command of a work form: steps 1 to 10
    DataMerge,     // one file of the data merge: steps 1, 2, 4, 5, 6, 7, 9, ending at any warning
    Topography,    // the topography commands: steps 1, 2, 4, 5, 8
};

// What one load holds: the block positions and the records passed to every step.
struct LoadRecords {
    BlockPos elecPos{}, dataPos{}, topoPos{};
    ElecFormat elec;
    DataFormat data;
    TopoFormat topo;
    InstrumentInfo info;
};

struct LoadChannel {
    quarvo::Prompt *prompt = nullptr;                  // the questions (required for data files)
    std::function<void(const std::string &)> progress; // progress lines of the work forms
    std::string source = "Load file";                  // source of the loader's own log lines
    ErrorLog *log = nullptr;                           // every line of the load; the project's log when null
    bool batchWorkspace = false;                       // the inversion form's batch workspace: no step 10
    // The data merge's remote-electrode handling; its lines go to the log it is given, which the merge
    // counts.
    std::function<void(LoadRecords &, ErrorLog *)> beforePoleCheck;
    // A work form's data file: after the mesh defaults, before the file's settings are read again (what it
    // derives from the data, such as the background resistivity, gives way to the file's own values).
    std::function<void()> beforeSettingsPass;
};

// How a load ended: Loaded, or Ended early (its text logged, or the failing step logged its own).
enum class LoadResult { Loaded, Ended };

// Runs the loading order on a text already read; the text is filtered in place.
LoadResult loadText(Project &project, LoadKind kind, std::string &text, LoadRecords &records,
                    const LoadChannel &channel);
// Step 1 and the rest: reads the whole file as 8-bit text. A file that cannot be read ends the load.
LoadResult loadFile(Project &project, LoadKind kind, const std::string &path, LoadRecords &records,
                    const LoadChannel &channel);

// Divides every quadrupole's V/I (and its deviation, calculated V/I and calculated deviation when held) by
// its geometric factor, so that apparent resistivities become resistances. A quadrupole whose factor cannot
// be formed is divided by the stand-in factor 1e9 as well (the writers multiply by it again, so its values
// survive a save), skipped (skip flag 1 when it was 0) and listed in a warning. `useZ` picks the
// three-dimensional factor. The warning goes to the log given, under the source given.
void convertAppResToResistance(Project &project, bool useZ, const std::string &source, ErrorLog *log);

// Loads the user's default configuration file (registry value "Configuration" of the section
// "Paths", "Quarvo defaults" for the built-in defaults) into the settings grid; no block is read.
void setDefaults(Project &project, quarvo::IniStore &registry, quarvo::Prompt &prompt);
