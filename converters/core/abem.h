// The two ABEM readers: the instrument's .AMP data file and the exported text file. Both fill one
// header and a list of records and answer Done when the file was read, Failed on any failure.
#pragma once

#include "converters/core/report.h"
#include "converters/core/schedule.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace conv {

struct AbemAmpHeader {
    std::string fileBase;         // the file's name without folder and without its last 4 characters
    std::array<double, 4> base{}; // base point x, y, z in elements 1..3
    std::int32_t headerLines = 0;
    std::int32_t dataLines = 0;
    std::int32_t line5Value3 = 0;
    std::string dataType; // "2", "2R", "3" or "4"
    std::string line9Text;
    std::int16_t line9Value = 0;
    double spacing = 0;
    // The file's lines (from 1) that gave the base point and the spacing; 0 when no line gave them.
    std::size_t baseLine = 0, spacingLine = 0;
};

// The pole values: positions, electrode numbers or cable and take-out numbers, by the import option.
struct AbemAmpRecord : PoleValues {
    std::size_t line = 0; // the file's line it was read from, from 1
    std::int32_t number = 0;
    std::int32_t time = 0;
    double current = 0;    // mA
    double voltage = 0;    // mV
    double resistance = 0; // ohm: voltage / current, 0 for a current of 0
    double apparentResistivity = 0;
    double var = 0;
    double token19 = 0, token20 = 0;
    std::array<double, 11> ipWeight{}; // windows 1..10
    std::array<double, 11> ipValue{};
    std::array<double, 11> ipThird{};
};

// Records are kept in file order; records[0] is the first kept data line.
using AbemRecords = std::vector<AbemAmpRecord>;

// path: the file; fileName: the name shown in the import form (the path's last component when empty).
StepStatus readAmp(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
                   const std::string &fileName = {});
StepStatus readAbemTxt(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
                       const std::string &fileName = {});

// readAmp for a name ending in "amp" (any case), readAbemTxt otherwise.
StepStatus readAbem(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
                    const std::string &fileName = {});

} // namespace conv
