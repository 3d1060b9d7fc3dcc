// The STG data file reader and the STG converter's extraction of its electrodes and quadrupoles.
#pragma once

#include "converters/core/report.h"
#include "converters/core/schedule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace conv {

struct StgRecord : PoleValues {
    std::size_t line = 0; // the file's line it was read from, from 1
    std::int32_t number = 0;
    std::string token2, token3, token4;
    double resistance = 0; // V/I in ohm
    double quality = 0;
    double current = 0; // mA
    double apparentResistivity = 0;
    std::string token9; // the first record's value names the file's cable
    std::string token22, token23, token24, token25, token26, token27;
    double voltage = 0; // mV: resistance times current
    double ip = 0;      // mV/V
};

using StgRecords = std::vector<StgRecord>;

// A pole whose x lies beyond this is a remote pole without an electrode of the layout.
constexpr double kStgRemoteX = 9999.0;

// Done when read, Failed on any failure.
StepStatus readStg(const std::string &path, StgRecords &records, Report &report);

// Electrodes numbered 1..n in order of first appearance (records in order, poles A, B, M, N); a pole
// beyond kStgRemoteX gets 0. Failed among others for a pole (remote ones too) beyond kMaxCoordinate, by its
// line: every placement keeps the file's positions or, for remote poles, writes them as they are.
StepStatus extractStgSchedule(const StgRecords &records, Schedule &schedule, Report &report);

} // namespace conv
