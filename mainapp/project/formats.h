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
    std::int16_t CableSpecified = 0; // 1: the lines carry a cable column; -1: they do not
    std::int16_t CableCol = 0, IdCol = 0, XCol = 0, YCol = 0, ZCol = 0, ElevCol = 0, TypeCol = 0;
};

struct DataFormat {
    std::int16_t nCols = 0;
    std::int16_t IdCol = 0;
    std::int16_t ACableCol = 0, AElecCol = 0, BCableCol = 0, BElecCol = 0;
    std::int16_t MCableCol = 0, MElecCol = 0, NCableCol = 0, NElecCol = 0;
    std::int16_t ResCol = 0;
    Array1<std::int16_t> IPCols; // elements 1..n, one per IP window; the single element -1 means none
    std::int16_t StdResCol = 0;
    Array1<std::int16_t> StdIPCols;
    std::int16_t CalcResCol = 0, CalcIPCol = 0, CalcStdResCol = 0, CalcStdIPCol = 0;
    std::int16_t AppRes = 0;  // 1 resistances V/I, 2 apparent resistivities, 0 not given
    double IPScaleFactor = 0; // 0 not given
    std::int16_t ICol = 0, SkipCol = 0;
};

struct TopoFormat {
    std::int16_t nCols = 0, XCol = 0, YCol = 0, ZCol = 0;
};

struct InstrumentInfo {
    std::string MeasurementType;
    double Frequency = 0;
    std::int16_t Stacks = 0;
    double RDelay = 0, TrLength = 0, IPDelay = 0;
    std::int16_t ChargeabilityFlag = 0; // -1 true, 0 false
    std::int16_t WindowCount = 0;
};

// Start and end of a block as 1-based character positions of the text, 0 when the marker was not seen. The
// block is the characters start..end; its last line keeps its line end; an empty block has end = start - 1.
using BlockPos = std::array<std::int32_t, 2>;

// Sets a list to the single element -1 (no columns).
void setNoColumns(Array1<std::int16_t> &list);

// The highest column number a record uses (0 when none): every column field and list element; the cable
// switch, AppRes and IPScaleFactor are no columns.
std::int16_t highestColumn(const ElecFormat &format);
std::int16_t highestColumn(const DataFormat &format);
std::int16_t highestColumn(const TopoFormat &format);
