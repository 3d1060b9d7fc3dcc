// Column formats of the electrode, data and topography blocks of a configuration/data text, the header of an
// instrument export text, and the positions of the blocks in the text.
//
// Column numbers are 1-based token positions of a block line; -1 means that the file has no such column and 0
// that no tag gave it. The loading or writing command owns the records for one load or one write.
#pragma once

#include "mainapp/project/arrays.h"

#include <array>
#include <cstdint>
#include <string>

struct ElecFormat {
    std::int16_t nCols = 0;
    std::int16_t cableSpecified = 0; // 1: the lines carry a cable column; -1: they do not
    std::int16_t cableCol = 0, idCol = 0, xCol = 0, yCol = 0, zCol = 0, elevCol = 0, typeCol = 0;
};

struct DataFormat {
    std::int16_t nCols = 0;
    std::int16_t idCol = 0;
    std::int16_t aCableCol = 0, aElecCol = 0, bCableCol = 0, bElecCol = 0;
    std::int16_t mCableCol = 0, mElecCol = 0, nCableCol = 0, nElecCol = 0;
    std::int16_t resCol = 0;
    Array1<std::int16_t> ipCols; // elements 1..n, one per IP window; the single element -1 means none
    std::int16_t stdResCol = 0;
    Array1<std::int16_t> stdIpCols;
    std::int16_t calcResCol = 0, calcIpCol = 0, calcStdResCol = 0, calcStdIpCol = 0;
    std::int16_t appRes = 0;  // 1 resistances V/I, 2 apparent resistivities, 0 not given
    double ipScaleFactor = 0; // 0 not given
    std::int16_t iCol = 0, skipCol = 0;
};

struct TopoFormat {
    std::int16_t nCols = 0, xCol = 0, yCol = 0, zCol = 0;
};

struct InstrumentInfo {
    std::string measurementType;
    double frequency = 0;
    std::int16_t stacks = 0;
    double rDelay = 0, trLength = 0, ipDelay = 0;
    std::int16_t chargeabilityFlag = 0; // -1 true, 0 false
    std::int16_t windowCount = 0;
};

// Start and end of a block as 1-based character positions of the text, 0 when the marker was not seen. The
// block is the characters start..end; its last line keeps its line end; an empty block has end = start - 1.
using BlockPos = std::array<std::int32_t, 2>;

// Sets a list to the single element -1 (no columns).
void setNoColumns(Array1<std::int16_t> &list);

// The highest column number a record uses (0 when none): every column field and list element; the cable
// switch, appRes and ipScaleFactor are no columns.
std::int16_t highestColumn(const ElecFormat &format);
std::int16_t highestColumn(const DataFormat &format);
std::int16_t highestColumn(const TopoFormat &format);
