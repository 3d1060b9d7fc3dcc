/*
 * Carries one ABEM or STG file from disk into the data set. Both imports read the file, show what
 * the reader left out, build a local schedule of electrodes by the chosen option, and only then
 * append it with the records and list the new cables. A step runs only if the one before it
 * succeeded, so a failure in reading or placing returns before the append is reached. Such a
 * failure is described in the report for the caller, while the link outcomes that have a result of
 * their own show a message box here.
 */
#include "converters/core/import.h"

#include "converters/core/extract.h"
#include "converters/core/links.h"
#include "converters/core/numbering.h"
#include "converters/core/stg.h"
#include "converters/core/text.h"

namespace conv {

namespace {

// Cables are numbered from 1 and a name stands at its cable's number, so the new cables are before
// + 1 to cableCount(): with 1 before and 3 now, names 2 and 3 are listed. A file that added no
// cable adds no row.
void addRows(const ConverterDataset &data, std::int32_t before, const std::string &instrumentFile,
             std::vector<FileRow> &rows) {
    const std::string name = fileNameOf(instrumentFile);
    for (std::int32_t c = before + 1; c <= data.cableCount(); ++c)
        rows.push_back({name, data.cableNames[static_cast<std::size_t>(c)]});
}

// What the reader left out of the file, in one message: the first lines named, the rest counted.
void showReaderWarnings(const Report &report, const std::string &instrumentFile, MessageSink &sink) {
    showWarnings(sink, fileNameOf(instrumentFile) + ": not everything in the file was read.",
                 report.warnings);
}

} // namespace

ImportResult importAbem(ConverterDataset &data, const std::string &instrumentFile,
                        const AbemImportOptions &options, std::vector<FileRow> &rows, Report &report,
                        MessageSink &sink) {
    AbemAmpHeader header;
    AbemRecords records;
    Schedule schedule;
    if (readAbem(instrumentFile, header, records, report) != StepStatus::Done)
        return ImportResult::Failed;
    // Shown before the electrodes are placed, so the user hears of skipped lines even when a later
    // step fails.
    showReaderWarnings(report, instrumentFile, sink);
    switch (options.option) {
    case AbemImport::CoordinatesFile:
        switch (linkCoordinatesFile(options.coordinatesFile, options.takeOut, data.cableCount(), schedule,
                                    report)) {
        case CoordinatesLink::Linked:
            break;
        case CoordinatesLink::NoElectrode:
            sink.show({"No electrode found: please check importing options and txt file format.",
                       kProgramTitle, Icon::None});
            return ImportResult::NoElectrode;
        case CoordinatesLink::Failed:
            return ImportResult::Failed;
        }
        break;
    case AbemImport::HeaderSpacing:
        // The profile leaves the schedule without quadrupoles; appendAbem also gets the records
        // and the option.
        if (extractScheduleProfile(header, records, options.start, data.nextAbemCable(), schedule, report) !=
            StepStatus::Done)
            return ImportResult::Failed;
        break;
    case AbemImport::FileCoordinates:
        // Extraction numbers the electrodes by first appearance; renumberGrid then works on that
        // schedule, so it must come second and is not reached when the extraction fails.
        if (extractScheduleAmp(records, data.nextAbemCable(), schedule, report) != StepStatus::Done ||
            renumberGrid(schedule, options.start, options.snake, report) != StepStatus::Done)
            return ImportResult::Failed;
        break;
    }
    // Taken before the append, because addRows finds the new cables by this old count.
    const std::int32_t before = data.cableCount();
    if (data.appendAbem(schedule, header, records, options.option, options.takeOut, report, sink) !=
        StepStatus::Done)
        return ImportResult::Failed;
    addRows(data, before, instrumentFile, rows);
    return ImportResult::Appended;
}

ImportResult importStg(ConverterDataset &data, const std::string &instrumentFile,
                       const StgImportOptions &options, std::vector<FileRow> &rows, Report &report,
                       MessageSink &sink) {
    StgRecords records;
    Schedule schedule;
    if (readStg(instrumentFile, records, report) != StepStatus::Done)
        return ImportResult::Failed;
    showReaderWarnings(report, instrumentFile, sink);
    // All options start from the schedule of the file's own poles; the chosen one then links or
    // renumbers it in place.
    if (extractStgSchedule(records, schedule, report) != StepStatus::Done)
        return ImportResult::Failed;
    switch (options.option) {
    case StgImport::SequenceFile:
        switch (linkToSequence(options.sequenceFile, schedule, report)) {
        case SequenceLink::Linked:
            break;
        case SequenceLink::FewerElectrodes:
            sink.show({"Invalid number of electrodes in sequence file!", kWarningTitle, Icon::Exclamation});
            return ImportResult::SequenceElectrodes;
        case SequenceLink::OtherQuadrupoleCount:
            sink.show({"Invalid number of quadrupoles in sequence file!", kWarningTitle, Icon::Exclamation});
            return ImportResult::SequenceQuadrupoles;
        case SequenceLink::Failed:
            return ImportResult::Failed;
        }
        break;
    case StgImport::ConversionTable:
        if (linkToConversionTable(options.conversionFile, schedule, report) != StepStatus::Done)
            return ImportResult::Failed;
        break;
    case StgImport::Profile2D:
        if (renumberProfile(schedule, options.start, report) != StepStatus::Done)
            return ImportResult::Failed;
        break;
    case StgImport::Grid3D:
        if (renumberGrid(schedule, options.start, options.snake, report) != StepStatus::Done)
            return ImportResult::Failed;
        break;
    // The electrodes keep the numbers that extractStgSchedule gave them.
    case StgImport::None:
        break;
    }
    const std::int32_t before = data.cableCount();
    if (data.appendStg(schedule, records, report, sink) != StepStatus::Done)
        return ImportResult::Failed;
    addRows(data, before, instrumentFile, rows);
    return ImportResult::Appended;
}

} // namespace conv
