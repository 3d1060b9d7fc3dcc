// The two ABEM readers: the instrument's .AMP data file and the exported text file. Both fill one
// header and a list of records; the status is 0 when the file was read and 99 on any failure.
#pragma once

#include "converters/core/report.h"
#include "converters/core/schedule.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace conv {

struct AbemAmpHeader {
    std::string sFileBase;         // the file's name without folder and without its last 4 characters
    std::array<double, 4> dBase{}; // base point x, y, z in elements 1..3
    std::int32_t lHeaderLines = 0;
    std::int32_t lDataLines = 0;
    std::int32_t lLine5Value3 = 0;
    std::string sDataType; // "2", "2R", "3" or "4"
    std::string sLine9Text;
    std::int16_t iLine9Value = 0;
    double dSpacing = 0;
};

// The pole values: positions, electrode numbers or cable and take-out numbers, by the import option.
struct AbemAmpRecord : PoleValues {
    std::int32_t lNumber = 0;
    std::int32_t lTime = 0;
    double dCurrent = 0;    // mA
    double dVoltage = 0;    // mV
    double dResistance = 0; // ohm: voltage / current, 0 for a current of 0
    double dAppRes = 0;
    double dVar = 0;
    double dToken19 = 0, dToken20 = 0;
    std::array<double, 11> dIPWeight{}; // windows 1..10
    std::array<double, 11> dIPValue{};
    std::array<double, 11> dIPThird{};
};

// Records are kept in file order; records[0] is the first kept data line.
using AbemRecords = std::vector<AbemAmpRecord>;

// path: the file; fileName: the name shown in the import form (the path's last component when empty).
int readAmp(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
            const std::string &fileName = {});
int readAbemTxt(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
                const std::string &fileName = {});

// readAmp for a name ending in "amp" (any case), readAbemTxt otherwise.
int readAbem(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
             const std::string &fileName = {});

} // namespace conv
