// The electrode conversion table: one row per electrode with its identifier, the coordinates under
// which an instrument file stores it and the coordinates it is to have.
#pragma once

#include "engine/core/files.h"
#include "engine/core/matrix.h"

// Reads a table file into one column per non-empty line, one matrix row per value position (row 0
// the first value of every line). The file is 8-bit text, or UTF-16LE after FF FE (when it holds more
// than 2 bytes and an even number of them; only the low byte of each unit counts); lines end at CR
// and at LF. False, without a message, when the file cannot be opened, a line holds a word that is
// no number, or a line holds another number of values than the first.
bool readConversionTable(DoubleMatrix &table, const FilePath &path);

// What converting a list of electrodes through a table can end with.
enum class ConversionResult {
    Converted,
    IdsNotUnique,      // two rows carry the same identifier (truncated to a whole number)
    ElectrodeNotFound, // an electrode matches no row
    RowNotUsed,        // a row matches no electrode
    OutOfMemory,
};

// Replaces each electrode's x, y and z by the new coordinates of the first row (in file order) whose
// stored coordinates each lie within 0.0001 (strictly) of the electrode's. The table must hold 7 rows
// (identifier, stored x, y, z, new x, y, z). On failure nothing is changed.
ConversionResult convertElectrodes(const DoubleMatrix &table, DoubleVector &x, DoubleVector &y,
                                   DoubleVector &z);
