/*
 * Turns the choices made in an import window into plain values: enabled states, option structs,
 * verdicts on files and names, message texts and a proposed save path. Nothing is remembered
 * between calls; the two apply functions edit the control struct the caller passes in, so their
 * result can depend on the option applied before. The other functions answer from their arguments,
 * and checkChosenFile also asks the file system about the path. Refusals come back as optional
 * text, where an empty optional means that nothing was refused.
 */
#include "converters/review/importform.h"

#include "converters/core/text.h"
#include "converters/core/writer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace conv::review {

void applyAbemOption(AbemImport selected, AbemControls &controls) {
    switch (selected) {
    case AbemImport::HeaderSpacing:
        // The values fill AbemControls by position: coordinatesButton, cableTakeOut, numbering,
        // snake. Reordering the fields of the struct would silently change what both lists enable.
        controls = {false, false, true, false};
        break;
    case AbemImport::CoordinatesFile:
        controls = {true, true, false, false};
        break;
    case AbemImport::FileCoordinates:
        controls.numbering = true;
        controls.snake = true;
        break;
    }
}

void applyStgOption(StgImport selected, StgControls &controls) {
    // Without this return the comparisons below would all be false for None and would disable
    // every control.
    if (selected == StgImport::None)
        return;
    controls.sequenceButton = selected == StgImport::SequenceFile;
    controls.conversionButton = selected == StgImport::ConversionTable;
    controls.numbering = selected == StgImport::Profile2D || selected == StgImport::Grid3D;
    controls.snake = selected == StgImport::Grid3D;
    // A Snake box unchecked under Grid3D stays unchecked only while Grid3D is applied again; going
    // through Profile2D and back leaves it checked.
    if (selected != StgImport::Grid3D)
        controls.snakeChecked = true;
}

NumberingStart numberingStart(NumberingOption selected) {
    switch (selected) {
    case NumberingOption::Xmin:
        return NumberingStart::XMin;
    case NumberingOption::Xmax:
        return NumberingStart::XMax;
    case NumberingOption::Ymin:
        return NumberingStart::YMin;
    case NumberingOption::Ymax:
    case NumberingOption::None:
        break;
    }
    // The start is read as an axis and then an end: x only when "Xmin" or "Xmax" is checked, else y; the
    // smallest end only when "Xmin" or "Ymin" is. With no option checked the numbering therefore starts at
    // the largest y, as with "Ymax".
    return NumberingStart::YMax;
}

AbemImportOptions abemOptions(AbemImport option, NumberingStart start, bool snakeChecked, bool takeOutChecked,
                              const std::string &coordinatesFile) {
    AbemImportOptions options;
    options.option = option;
    options.takeOut = takeOutChecked;
    options.start = start;
    // The box may still be checked from an earlier option, so its state counts only for
    // FileCoordinates; the other options import with snake off.
    options.snake = option == AbemImport::FileCoordinates && snakeChecked;
    options.coordinatesFile = coordinatesFile;
    return options;
}

StgImportOptions stgOptions(StgImport option, NumberingStart start, bool snakeChecked,
                            const std::string &sequenceFile, const std::string &conversionFile) {
    StgImportOptions options;
    options.option = option;
    // applyStgOption checks Snake for Profile2D too, so the box state cannot be taken over there
    // and is forced to false. For the other options, None included, the box state passes through
    // unchanged.
    options.snake = options.option != StgImport::Profile2D && snakeChecked;
    options.start = start;
    options.sequenceFile = sequenceFile;
    options.conversionFile = conversionFile;
    return options;
}

namespace {

bool endsWith(const std::string &text, const std::string &tail) {
    // The size test must come first: with a text shorter than the tail the unsigned subtraction
    // would wrap and compare would throw. The comparison is case-sensitive.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// The checks run in the order empty path, ending, existence, and the first that fails decides the
// result. A missing file with a wrong ending therefore gets the format notice, not the "not found"
// one.
FileChoice checkChosenFile(Program program, FileKind kind, const std::string &path) {
    FileChoice choice;
    // An empty path is neither accepted nor given a notice, so the caller has no message to show.
    if (path.empty())
        return choice;
    // ABEM files, and the conversion table of the STG program, are taken with any ending.
    const bool stgEnding =
        program == Program::Stg && (kind == FileKind::Instrument || kind == FileKind::Sequence);
    if (stgEnding && !endsWith(path, kind == FileKind::Instrument ? "stg" : "txt")) {
        choice.notice = Notice{"Invalid file format!", kWarningTitle, Icon::Exclamation};
        return choice;
    }
    // With an error code the query reports failure as false instead of throwing. A directory is
    // not a regular file either, so it also ends in the "not found" notice.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        choice.notice = Notice{path + " not found!", kProgramTitle, Icon::Critical};
        return choice;
    }
    choice.accepted = true;
    choice.shownName = fileNameOf(path);
    // The path is lowered first, so "export.TXT" counts as text as well, unlike in the
    // case-sensitive ending check above.
    choice.abemText =
        program == Program::Abem && kind == FileKind::Instrument && lower(path).ends_with("txt");
    return choice;
}

std::string secondFileStart(const std::string &lastOfKind, const std::string &instrumentFile) {
    if (!lastOfKind.empty())
        return lastOfKind;
    const std::string name = fileNameOf(instrumentFile);
    // Cuts the name off by length, which relies on fileNameOf returning the tail of the path:
    // "/data/run.1/line.stg" has 20 characters and its name 8, so the first 12, "/data/run.1/",
    // remain.
    return instrumentFile.substr(0, instrumentFile.size() - name.size());
}

std::optional<std::string> appendRefusal(AbemImport option, const std::string &instrumentFile,
                                         const std::string &secondFile) {
    // The instrument file is tested before the second file, so when both are empty the message
    // names the instrument file.
    if (instrumentFile.empty())
        return "Invalid ABEM file name.";
    if (option == AbemImport::CoordinatesFile && secondFile.empty())
        return "Invalid Electrode coordinates file name.";
    return std::nullopt;
}

std::optional<std::string> appendRefusal(StgImport option, const std::string &instrumentFile,
                                         const std::string &secondFile) {
    if (instrumentFile.empty())
        return "Invalid STG file name.";
    if (option == StgImport::SequenceFile && secondFile.empty())
        return "Invalid TXT sequence file name.";
    if (option == StgImport::ConversionTable && secondFile.empty())
        return "Invalid Conversion Table file name.";
    return std::nullopt;
}

std::optional<std::string> cableNameRefusal(const std::string &typed) {
    // Finds no character other than a space both in "" and in "   ", so one test covers the two.
    // Spaces inside a name pass.
    if (typed.find_first_not_of(' ') == std::string::npos)
        return "Invalid cable name: the name is empty.";
    if (typed.find_first_of(",\t\r\n") != std::string::npos)
        return "Invalid cable name: commas, tabs and line breaks are not allowed.";
    // The main program reads a tag from a "#" on and drops a comment from a "!" on, and splits at "=".
    if (typed.find_first_of("#!=") != std::string::npos)
        return "Invalid cable name: \"#\", \"!\" and \"=\" are not allowed.";
    return std::nullopt;
}

namespace {

bool sameIgnoringCase(const std::string &a, const std::string &b) {
    // The form with both end iterators also compares the lengths, so "A" and "AB" differ and the
    // shorter name is not read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

// The engine takes two cable names that differ only in letter case for one cable, and would put the
// second cable's data on the first one's electrodes; such names are duplicates too.
std::optional<std::string> duplicateCableMessage(const std::vector<std::string> &cableNames) {
    // Cable numbers start at 1 and entry 0 belongs to no cable, so it is not compared. The message
    // uses the spelling of the earlier name of the pair.
    for (std::size_t i = 1; i < cableNames.size(); ++i)
        for (std::size_t j = i + 1; j < cableNames.size(); ++j)
            if (sameIgnoringCase(cableNames[i], cableNames[j]))
                return "Duplicated cable name found for cable " + cableNames[i] +
                       ". Please change cable id in the 'Cable Name' cell of the File/Cable Name Table.";
    return std::nullopt;
}

std::string proposedSaveName(const std::string &instrumentFile) {
    const std::string name = fileNameOf(instrumentFile);
    const std::string folder = instrumentFile.substr(0, instrumentFile.size() - name.size());
    // Only the bare name is stripped, so a point in a folder such as "run.1" does not cut the path
    // short.
    const std::string stem = stripFileType(name);
    return stem.empty() ? folder : folder + stem + ".data";
}

std::string savedMessage(const std::string &path) {
    return "Data file saved: " + path;
}

const ProgramTexts &textsOf(Program program) {
    // Static objects keep the returned reference valid after the call.
    static const ProgramTexts kAbem{"Quarvo - ABEM to Data File Converter", "ABEM FILE IMPORT",
                                    "AMP File Name", "QuarvoAbemHelp.html"};
    static const ProgramTexts kStg{"Quarvo - STG to Data File Converter", "STG FILE IMPORT", "STG File Name",
                                   "QuarvoStgHelp.html"};
    return program == Program::Abem ? kAbem : kStg;
}

} // namespace conv::review
