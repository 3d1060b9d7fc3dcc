// Import of one instrument file: read, place the electrodes, number them and append the file to the
// data set. The chain stops at the first step that fails; the data set is then left as it was.
#pragma once

#include "converters/core/dataset.h"
#include "converters/core/numbering.h"
#include "converters/core/report.h"

#include <string>
#include <utility>
#include <vector>

namespace conv {

// One row of the import form's file list per cable that a file added: the file's name and the cable's.
struct FileRow {
    std::string file;
    std::string cable;
};

struct AbemImportOptions {
    AbemImport option = AbemImport::FileCoordinates;
    bool takeOut = false; // "Use Cable/TakeOut numbering" (coordinates file of 5 columns)
    NumberingStart start = NumberingStart::XMin;
    bool snake = false;
    std::string coordinatesFile; // for AbemImport::CoordinatesFile
};

enum class StgImport { None = 0, SequenceFile = 1, ConversionTable = 2, Profile2D = 3, Grid3D = 4 };

struct StgImportOptions {
    StgImport option = StgImport::None;
    NumberingStart start = NumberingStart::XMin; // Profile2D and Grid3D
    bool snake = false;
    std::string sequenceFile;
    std::string conversionFile;
};

// How an import ended. Failed: a step failed, the report says which and why; the others are told in a
// message box of their own.
enum class ImportResult { Appended, NoElectrode, SequenceElectrodes, SequenceQuadrupoles, Failed };

// Appended, NoElectrode (in the coordinates file) or Failed.
ImportResult importAbem(ConverterDataset &data, const std::string &instrumentFile,
                        const AbemImportOptions &options, std::vector<FileRow> &rows, Report &report,
                        MessageSink &sink);

// Appended; SequenceElectrodes or SequenceQuadrupoles: the sequence file's electrode or quadrupole count
// does not fit; Failed. Profile2D numbers the electrodes along one profile, Grid3D as a grid.
ImportResult importStg(ConverterDataset &data, const std::string &instrumentFile,
                       const StgImportOptions &options, std::vector<FileRow> &rows, Report &report,
                       MessageSink &sink);

} // namespace conv
