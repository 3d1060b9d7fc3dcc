// The data blocks of a configuration file: the rows the reader collects while it walks the lines,
// and their conversion into the survey objects once the last line has been read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/files.h"
#include "engine/core/jobs.h"
#include "engine/core/matrix.h"
#include "engine/core/survey.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/problem.h"
#include "engine/solver/workspace.h"

// Rows of numbers (surfaces, mesh nodes, model cells): one column of `values` per row read, one
// matrix row per number. Every row holds the number count of the first row.
struct NumberTable {
    DoubleMatrix values;
    std::size_t fieldCount = 0; // numbers per row; 0 until the first row
    std::size_t rowCount = 0;
    IndexVector rowLines; // the file line (counted from 1) of every row

    bool hasRows() const { return rowCount != 0; }
    // Number `field` of row `row`.
    double value(std::size_t field, std::size_t row) const { return values(field, row); }
    // Appends one row of fieldCount numbers (the first row sets fieldCount). False when memory runs
    // out; the length is the caller's to check.
    bool appendRow(const DoubleVector &numbers);
};

// What the line pass of one file collected. Text tables keep one column per row read and one table
// row per word, so a table's rows() is its field count.
struct ConfigBlocks {
    StringTable electrodeTable;    // rows of every #elec block
    IndexVector electrodeRowLines; // the file line (counted from 1) of every electrode row
    // Rows of every #data block, made at the first data row with one column per line of the file
    // and filled from column 0 on.
    StringTable dataTable;
    std::size_t dataRows = 0;                 // data rows stored
    IndexVector dataRowLines;                 // the file line (counted from 1) of every data row
    ContainerList<NumberTable> surfaces;      // one per surface tag up to the last with rows
    std::int64_t firstTopographySurface = -1; // the first surface opened by topo_start; -1 for none
    NumberTable meshNodeTable;
    NumberTable modelTable;
    std::size_t lineCount = 0;
};

// True when both texts are equal once A to Z are taken as a to z.
bool equalsIgnoreCase(WString a, WString b);

// True when the column index is below the field count (both compared as unsigned); otherwise
// ERR "Error: Bad column index for " + key. Not to be called for an absent column (-1).
bool checkColumnIndex(std::uint64_t index, const WString &key, std::uint64_t fieldCount);

// True when the grid sizes of one axis are not empty and its foreground zone ends, like the
// depth_of_investigation setting, are not empty and rise strictly; otherwise
// ERR "Error: Bad mesh setting for axe " + axis.
bool checkMeshAxisSettings(const DoubleVector &gridSizes, const DoubleVector &foregroundMax,
                           const WString &axis);

// A LOG warning for each row whose cable and electrode number an earlier row, or an electrode of `held`
// (when given), already has. Both electrodes stay; the warning names the rows' file lines (`lines`) and
// says which one a data row naming them finds: the first in the set. False after ERR "Error: Memory".
bool warnRepeatedElectrodes(const IndexVector &cableIndex, const IndexVector &electrodeNumber,
                            const WStringList &cableNames, const IndexVector &lines,
                            const ElectrodeSet *held);

// Validates the column settings against the collected tables and the mesh axis settings, then
// rebuilds each survey object whose blocks hold rows: electrodes, quadrupoles with the calculated
// values of the workspace, surfaces, mesh with its model. Apparent resistivities become
// resistances, and the geometric factor of every quadrupole of the data set is computed again.
//
// A data row whose electrodes are not all different is left out with a LOG warning. A file whose
// electrodes replace the loaded ones while the loaded quadrupoles (kept because the file has no
// data rows) name electrodes beyond the new set is refused before anything changes.
//
// On failure: the ERR lines of the error, the job cancelled, false. An error of one electrode, data or
// surface row is followed by a line with the row's place in the file (path and line).
bool applyConfigurationBlocks(JobContext &job, const FilePath &path, const ConfigBlocks &blocks,
                              const SurveyProblem &survey);
