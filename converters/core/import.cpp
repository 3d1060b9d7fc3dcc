#include "converters/core/import.h"

#include "converters/core/extract.h"
#include "converters/core/links.h"
#include "converters/core/numbering.h"
#include "converters/core/stg.h"
#include "converters/core/text.h"

namespace conv {

namespace {

void addRows(const ConverterDataset &data, std::int32_t before, const std::string &instrumentFile,
             std::vector<FileRow> &rows) {
    const std::string name = fileNameOf(instrumentFile);
    for (std::int32_t c = before + 1; c <= data.cableCount(); ++c)
        rows.push_back({name, data.cableNames[static_cast<std::size_t>(c)]});
}

// What the reader left out of the file, in one message: the first lines named, the rest counted.
void showReaderWarnings(const Report &report, const std::string &instrumentFile, MessageSink &sink) {
    if (report.warnings.empty())
        return;
    constexpr std::size_t kShown = 20;
    std::string text = fileNameOf(instrumentFile) + ": not everything in the file was read.";
    for (std::size_t i = 0; i < report.warnings.size() && i < kShown; ++i)
        text += "\n" + report.warnings[i];
    if (report.warnings.size() > kShown)
        text += "\n... and " + std::to_string(report.warnings.size() - kShown) + " more.";
    sink.show({text, kWarningTitle, Icon::Exclamation});
}

} // namespace

int importAbem(ConverterDataset &data, const std::string &instrumentFile, const AbemImportOptions &options,
               std::vector<FileRow> &rows, Report &report, MessageSink &sink) {
    AbemAmpHeader header;
    AbemRecords records;
    Schedule schedule;
    if (int status = readAbem(instrumentFile, header, records, report); status != 0)
        return status;
    int status = 0;
    switch (options.option) {
    case AbemImport::CoordinatesFile:
        status = linkCoordinatesFile(options.coordinatesFile, options.takeOut, data.cableCount(), schedule,
                                     report);
        if (status == 1)
            sink.show({"No electrode found: please check importing options and txt file format.",
                       kProgramTitle, Icon::None});
        break;
    case AbemImport::HeaderSpacing:
        status = extractScheduleProfile(header, records, options.ix, data.nextAbemCable(), schedule, report);
        break;
    case AbemImport::FileCoordinates:
        status = extractScheduleAmp(records, data.nextAbemCable(), schedule, report);
        if (status == 0)
            status = renumberGrid(schedule, options.ix, options.snake, report);
        break;
    }
    if (status != 0)
        return status;
    const std::int32_t before = data.cableCount();
    status = data.appendAbem(schedule, header, records, options.option, options.takeOut, report, sink);
    if (status != 0)
        return status;
    addRows(data, before, instrumentFile, rows);
    return 0;
}

int importStg(ConverterDataset &data, const std::string &instrumentFile, const StgImportOptions &options,
              std::vector<FileRow> &rows, Report &report, MessageSink &sink) {
    StgRecords records;
    Schedule schedule;
    if (int status = readStg(instrumentFile, records, report); status != 0)
        return status;
    showReaderWarnings(report, instrumentFile, sink);
    if (int status = extractStgSchedule(records, schedule, report); status != 0)
        return status;
    int status = 0;
    switch (options.option) {
    case StgImport::SequenceFile:
        status = linkToSequence(options.sequenceFile, schedule, report);
        if (status == 1)
            sink.show({"Invalid number of electrodes in sequence file!", kWarningTitle, Icon::Exclamation});
        else if (status == 2)
            sink.show({"Invalid number of quadrupoles in sequence file!", kWarningTitle, Icon::Exclamation});
        break;
    case StgImport::ConversionTable:
        status = linkToConversionTable(options.conversionFile, schedule, report);
        break;
    case StgImport::Profile2D:
    case StgImport::Grid3D:
        status = options.profile ? renumberProfile(schedule, options.ix, report)
                                 : renumberGrid(schedule, options.ix, options.snake, report);
        break;
    case StgImport::None:
        break;
    }
    if (status != 0)
        return status;
    const std::int32_t before = data.cableCount();
    status = data.appendStg(schedule, records, report, sink);
    if (status != 0)
        return status;
    addRows(data, before, instrumentFile, rows);
    return 0;
}

} // namespace conv
