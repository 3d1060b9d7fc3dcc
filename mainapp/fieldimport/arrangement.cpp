#include "mainapp/fieldimport/arrangement.h"

#include "mainapp/project/loading.h"

namespace fieldimport {

std::int32_t importBinFile(const BinImportRequest &request, const ScheduleArrangement &steps,
                           TempSchedule &schedule, std::vector<SyscalRecord> &records, ErrorLog &log,
                           quarvo::Prompt &prompt) {
    const std::string warning = std::string(kAppTitle) + " - Warning";
    schedule.clear();
    auto dropAll = [&](std::int32_t code) {
        records.clear();
        schedule.clear();
        return code;
    };
    // An option that cannot run is refused before the file is read.
    const bool available = [&] {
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
        return false;
    }();
    if (!available) {
        prompt.message(kOptionNotAvailableText, warning, quarvo::PromptIcon::Exclamation);
        return dropAll(kOptionNotAvailable);
    }
    LeftOutRecords leftOut;
    if (const std::int32_t code = readSyscalBin(request.binFile, records, log, leftOut); code != 0)
        return dropAll(code);
    // Said before any link is tried: a count that differs from the sequence's is explained by it.
    if (!leftOut.empty())
        prompt.message(leftOutMessage(request.binFile, leftOut), warning, quarvo::PromptIcon::Exclamation);
    extractSchedule(records, schedule);
    schedule.file = request.binFile;
    std::int32_t code = 0;
    switch (request.option) {
    case BinOption::None:
        break;
    case BinOption::SequenceLink:
        code = steps.linkToSequence(request.sequenceFile, schedule);
        if (code == 1)
            prompt.message(kFewerSequenceElectrodesText, warning, quarvo::PromptIcon::Exclamation);
        else if (code == 2)
            prompt.message(kOtherSequenceQuadrupolesText, warning, quarvo::PromptIcon::Exclamation);
        break;
    case BinOption::ConversionTable:
        code = steps.linkToConversionTable(request.conversionFile, schedule);
        break;
    case BinOption::Profile2D:
    case BinOption::Grid3D:
        code = steps.renumber(schedule, request.profile2D, request.start, request.snake);
        break;
    }
    if (code != 0)
        return dropAll(code);
    return 0;
}

} // namespace fieldimport
