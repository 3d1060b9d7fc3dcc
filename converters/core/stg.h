// The STG data file reader and the STG converter's extraction of its electrodes and quadrupoles.
#pragma once

#include "converters/core/report.h"
#include "converters/core/schedule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace conv {

struct StgRecord : PoleValues {
    std::int32_t lNumber = 0;
    std::string sToken2, sToken3, sToken4;
    double dResistance = 0; // V/I in ohm
    double dQuality = 0;
    double dCurrent = 0; // mA
    double dAppRes = 0;
    std::string sToken9; // the first record's value names the file's cable
    std::string sToken22, sToken23, sToken24, sToken25, sToken26, sToken27;
    double dVoltage = 0; // mV: resistance times current
    double dIP = 0;      // mV/V
};

using StgRecords = std::vector<StgRecord>;

// A pole whose x lies beyond this is a remote pole without an electrode of the layout.
constexpr double stgRemoteX = 9999.0;

// 0 when read, 99 on failure.
int readStg(const std::string &path, StgRecords &records, Report &report);

// Electrodes numbered 1..n in order of first appearance (records in order, poles A, B, M, N); a pole
// beyond stgRemoteX gets 0. 0 when done, 99 on failure.
int extractStgSchedule(const StgRecords &records, Schedule &schedule, Report &report);

} // namespace conv
