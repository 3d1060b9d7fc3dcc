// The solver data file that the converters write from their data set, and its number texts.
#pragma once

#include "converters/core/dataset.h"
#include "converters/core/report.h"

#include <cstdint>
#include <string>

namespace conv {

enum class ConverterKind { Abem, Stg };

struct SaveOptions {
    ConverterKind kind = ConverterKind::Abem;
    bool feetToMeters = false; // scales x, y, z and terrain elevations by 0.3048
    std::string date;          // the "#date= " value; today's date when empty
};

// Writes the data set as a solver data file. The file is written beside its target and renamed over
// it at the end, so a failure never leaves a partial file. It fails (source
// "funSaveSchedule") for, among others, a position or measured value that is not a finite number and a
// position (after feetToMeters) beyond kMaxCoordinate.
StepStatus saveSchedule(const ConverterDataset &data, const std::string &path, const SaveOptions &options,
                        Report &report);

// The value rounded to `decimals` decimals, '.' as the point, padded with blanks on the right to
// `length` characters (never cut).
std::string formDouble(double value, int length, int decimals);
// As formDouble, unless those decimals would not read back as the value: then the shortest text that
// does (-6.03e-07 rather than -0.000001).
std::string formExactDouble(double value, int length, int decimals);
// The whole number's digits ("0" for zero), padded with blanks on the right to `length` characters.
std::string formLong(std::int64_t value, int length);
// The first piece of the name split at points, trimmed of blanks.
std::string stripFileType(const std::string &fileName);

} // namespace conv
