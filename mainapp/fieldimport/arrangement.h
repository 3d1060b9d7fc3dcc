// The binary import chain: read the file, extract the schedule, give its electrodes their identifiers and
// order as the dialog's option asks (links to a sequence text or a conversion table, renumbering along a
// profile or a grid), and hand the schedule over. The arrangement steps are provided by the sequence-link
// code; an option whose step is not provided is refused with a message and no schedule.
#pragma once

#include "mainapp/fieldimport/renumber.h"
#include "mainapp/fieldimport/sequencelink.h"
#include "mainapp/fieldimport/syscalbin.h"
#include "mainapp/fieldimport/tempschedule.h"
#include "mainapp/project/errorlog.h"
#include "platform/prompt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fieldimport {

// The import option chosen in the dialog "IRIS Syscal Bin file import".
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
    bool snake = true;
    StartCorner start = StartCorner::Xmin;
};

// The arrangement steps, each writing its failures to the chain's log; a step that is not set is not
// provided. The conversion table and the renumbering answer true when the schedule was arranged.
struct ScheduleArrangement {
    std::function<SequenceLinkResult(const std::string &sequenceFile, TempSchedule &, ErrorLog &)>
        linkToSequence;
    std::function<bool(const std::string &conversionFile, TempSchedule &, ErrorLog &, quarvo::Prompt &)>
        linkToConversionTable;
    std::function<bool(TempSchedule &, ElectrodeLayout layout, StartCorner start, bool snake, ErrorLog &)>
        renumber;
};

// Every arrangement step of this program: the sequence and conversion-table links and the renumbering.
ScheduleArrangement programArrangement();

inline constexpr const char *kOptionNotAvailableText =
    "This importing option is not available in this version of the program.";
inline constexpr const char *kFewerSequenceElectrodesText = "Invalid number of electrodes in sequence file!";
inline constexpr const char *kOtherSequenceQuadrupolesText =
    "Invalid number of quadrupoles in sequence file!";

// How a binary import ended. Only Imported leaves a schedule; the two sequence counts and a refused option
// have had their message box, a failure was logged by the step that failed.
enum class BinImportResult {
    Imported,
    FewerSequenceElectrodes,
    OtherSequenceQuadrupoles,
    OptionNotAvailable, // the option's step is not provided
    Failed,
};

// The binary import chain without the display. When the reader left records out, a message box says how
// many and which before the arrangement step runs. Answers Imported with the arranged schedule in `schedule`
// (its file set) and the file's records in `records`; otherwise how the failing step ended, with `records`
// and the schedule empty.
BinImportResult importBinFile(const BinImportRequest &request, const ScheduleArrangement &steps,
                              TempSchedule &schedule, std::vector<SyscalRecord> &records, ErrorLog &log,
                              quarvo::Prompt &prompt);

// The chain as the dialog runs it: its result, and the description of the last error logged on the way (empty
// when none was), which the dialog's failure message shows. Every entry also goes to `log`.
struct BinImportOutcome {
    BinImportResult result = BinImportResult::Failed;
    std::string reason;
};

// The binary import that the dialog's "OK" runs with its request: the import chain on the workspace it was
// started on.
using BinRun = std::function<BinImportOutcome(const BinImportRequest &)>;

} // namespace fieldimport
