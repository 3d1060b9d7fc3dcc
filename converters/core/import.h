// Import of one instrument file: read, place the electrodes, number them and append the file to the
// data set. The chain stops at the first step that fails; the data set is then left as it was.
#pragma once

#include "converters/core/dataset.h"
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
    int ix = 1;           // numbering start: 1 Xmin, -1 Xmax, 2 Ymin, -2 Ymax
    bool snake = false;
    std::string coordinatesFile; // for AbemImport::CoordinatesFile
};

enum class StgImport { None = 0, SequenceFile = 1, ConversionTable = 2, Profile2D = 3, Grid3D = 4 };

struct StgImportOptions {
    StgImport option = StgImport::None;
    bool profile = false; // numbering along one profile instead of a grid
    int ix = 1;
    bool snake = false;
    std::string sequenceFile;
    std::string conversionFile;
};

// 0 success; 1 no electrode in the coordinates file; 99 a step failed (report says which and why).
int importAbem(ConverterDataset &data, const std::string &instrumentFile, const AbemImportOptions &options,
               std::vector<FileRow> &rows, Report &report, MessageSink &sink);

// 0 success; 1 or 2 the sequence file's electrode or quadrupole count does not fit; 99 a step failed.
int importStg(ConverterDataset &data, const std::string &instrumentFile, const StgImportOptions &options,
              std::vector<FileRow> &rows, Report &report, MessageSink &sink);

} // namespace conv
