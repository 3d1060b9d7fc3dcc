/*
 * Runs a binary import as one pass over two buffers the caller owns, the records and the schedule,
 * with the arrangement steps passed in as callable objects. The order is fixed: check that the
 * chosen step is set, read the records, derive the schedule from them, then let the step rework
 * that schedule in place. A result other than success leaves through one helper that empties both
 * buffers, so the caller is not handed a half-arranged schedule.
 */
#include "mainapp/fieldimport/arrangement.h"

#include "mainapp/fieldimport/renumber.h"
#include "mainapp/fieldimport/sequencelink.h"
#include "mainapp/project/loading.h"

namespace fieldimport {

ScheduleArrangement programArrangement() {
    ScheduleArrangement steps;
    steps.linkToSequence = linkToSequence;
    steps.linkToConversionTable = linkToConversionTable;
    steps.renumber = renumberSchedule;
    return steps;
}

BinImportResult importBinFile(const BinImportRequest &request, const ScheduleArrangement &steps,
                              TempSchedule &schedule, std::vector<SyscalRecord> &records, ErrorLog &log,
                              quarvo::Prompt &prompt) {
    const std::string warning = std::string(kAppTitle) + " - Warning";
    schedule.clear();
    // Passes the result through unchanged, so an early exit can clear both buffers and return in
    // one statement. A new exit after this point should use it too.
    auto dropAll = [&](BinImportResult result) {
        records.clear();
        schedule.clear();
        return result;
    };
    // An option that cannot run is refused before the file is read.
    const bool available = [&] {
        // An empty std::function converts to false, and calling it would throw
        // std::bad_function_call. The calls further down rely on this test and do not repeat it.
        switch (request.option) {
        case BinOption::None:
            return true;
        case BinOption::SequenceLink:
            return bool(steps.linkToSequence);
        case BinOption::ConversionTable:
            return bool(steps.linkToConversionTable);
        case BinOption::Profile2D:
        case BinOption::Grid3D:
            return bool(steps.renumber);
        }
        // Reached when the option holds a value outside the enumerators, for example one cast from
        // the integer 7; it is refused like an unset step.
        return false;
    }();
    if (!available) {
        prompt.message(kOptionNotAvailableText, warning, quarvo::PromptIcon::Exclamation);
        return dropAll(BinImportResult::OptionNotAvailable);
    }
    LeftOutRecords leftOut;
    if (readSyscalBin(request.binFile, records, log, leftOut) != InstrumentRead::Read)
        return dropAll(BinImportResult::Failed);
    // Said before any link is tried: a count that differs from the sequence's is explained by it.
    if (!leftOut.empty())
        prompt.message(leftOutMessage(request.binFile, leftOut), warning, quarvo::PromptIcon::Exclamation);
    extractSchedule(records, schedule);
    schedule.file = request.binFile;
    BinImportResult result = BinImportResult::Imported;
    switch (request.option) {
    case BinOption::None:
        break;
    case BinOption::SequenceLink:
        // The inner breaks leave just this switch, so a mismatch is carried in result to the
        // common check at the end.
        switch (steps.linkToSequence(request.sequenceFile, schedule, log)) {
        case SequenceLinkResult::Linked:
            break;
        case SequenceLinkResult::FewerElectrodes:
            prompt.message(kFewerSequenceElectrodesText, warning, quarvo::PromptIcon::Exclamation);
            result = BinImportResult::FewerSequenceElectrodes;
            break;
        case SequenceLinkResult::OtherQuadrupoleCount:
            prompt.message(kOtherSequenceQuadrupolesText, warning, quarvo::PromptIcon::Exclamation);
            result = BinImportResult::OtherSequenceQuadrupoles;
            break;
        case SequenceLinkResult::Failed:
            result = BinImportResult::Failed;
            break;
        }
        break;
    case BinOption::ConversionTable:
        if (!steps.linkToConversionTable(request.conversionFile, schedule, log, prompt))
            result = BinImportResult::Failed;
        break;
    case BinOption::Profile2D:
    case BinOption::Grid3D:
        // The two options share one step and differ in the layout alone; start and snake go
        // through as the request holds them.
        if (!steps.renumber(schedule,
                            request.option == BinOption::Profile2D ? ElectrodeLayout::Profile2D
                                                                   : ElectrodeLayout::Grid3D,
                            request.start, request.snake, log))
            result = BinImportResult::Failed;
        break;
    }
    // The records were read successfully even when the step failed, so they have to be dropped
    // here along with the schedule.
    if (result != BinImportResult::Imported)
        return dropAll(result);
    return BinImportResult::Imported;
}

} // namespace fieldimport
