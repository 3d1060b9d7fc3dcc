// The binary import chain: read the file, extract the schedule, give its electrodes their identifiers and
// order as the dialog's option asks (links to a sequence text or a conversion table, renumbering along a
// profile or a grid), and hand the schedule over. The arrangement steps are provided by the sequence-link
// code; an option whose step is not provided is refused with a message and no schedule.
#pragma once

#include "mainapp/fieldimport/syscalbin.h"
#include "mainapp/fieldimport/tempschedule.h"
#include "mainapp/project/errorlog.h"
#include "platform/prompt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fieldimport {

// iImportOption of the dialog "IRIS Syscal Bin file import".
enum class BinOption : int {
    None = 0, // no link and no renumbering (not offered by the dialog)
    SequenceLink = 1,
    ConversionTable = 2,
    Profile2D = 3,
    Grid3D = 4,
};

struct BinImportRequest {
    BinOption option = BinOption::SequenceLink;
    std::string binFile, sequenceFile, conversionFile;
    bool profile2D = false;
    bool snake = true;
    std::int16_t start = 1; // 1 Xmin, -1 Xmax, 2 Ymin, -2 Ymax
};

// Results of the arrangement steps: 0 done; the sequence link also returns 1 (the sequence lists fewer
// electrodes than the file) and 2 (its quadrupole count differs); other codes are failures they logged.
struct ScheduleArrangement {
    std::function<std::int32_t(const std::string &sequenceFile, TempSchedule &)> linkToSequence;
    std::function<std::int32_t(const std::string &conversionFile, TempSchedule &)> linkToConversionTable;
    std::function<std::int32_t(TempSchedule &, bool profile2D, std::int16_t start, bool snake)> renumber;
};

inline constexpr const char *kOptionNotAvailableText =
    "This importing option is not available in this version of the program.";
inline constexpr const char *kFewerSequenceElectrodesText = "Invalid number of electrodes in sequence file!";
inline constexpr const char *kOtherSequenceQuadrupolesText =
    "Invalid number of quadrupoles in sequence file!";
// The result of a chain refused because its option's step is not provided.
constexpr std::int32_t kOptionNotAvailable = 98;

// The binary import chain without the display. When the reader left records out, a message box says how
// many and which before the arrangement step runs. Answers 0 with the arranged schedule in `schedule` (its
// file set) and the file's records in `records`; otherwise the code of the failing step, with `records` and
// the schedule empty.
std::int32_t importBinFile(const BinImportRequest &request, const ScheduleArrangement &steps,
                           TempSchedule &schedule, std::vector<SyscalRecord> &records, ErrorLog &log,
                           quarvo::Prompt &prompt);

} // namespace fieldimport
