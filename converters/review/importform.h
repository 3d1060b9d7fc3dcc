// What the import window decides: which controls an importing option enables, the options an append
// hands to the import of one file, the checks on chosen files, on an append's inputs, on typed cable
// names and on cable names before a save, and the name a save proposes.
#pragma once

#include "converters/core/import.h"
#include "converters/core/report.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace conv::review {

enum class Program { Abem, Stg };

// Enabled states that the ABEM importing options set (the numbering frame covers its label and options).
struct AbemControls {
    bool coordinatesButton = true;
    bool cableTakeOut = true;
    bool numbering = true;
    bool snake = true;
};
// The file-coordinates option leaves the two controls of the coordinates file as they were.
void applyAbemOption(AbemImport selected, AbemControls &controls);

struct StgControls {
    bool sequenceButton = false;
    bool conversionButton = false;
    bool numbering = true;
    bool snake = false; // enabled
    bool snakeChecked = true;
};
// None (no option selected) leaves every control as it was; an option other than Grid3D checks Snake.
void applyStgOption(StgImport selected, StgControls &controls);

// The window's numbering options ("Xmin", "Xmax", "Ymin ", "Ymax"), in the order the window shows them
// (kNumberingOptions); None when none of them is checked, which the window's group, starting at "Xmin",
// never leaves.
enum class NumberingOption { Xmin, Xmax, Ymin, Ymax, None };
inline constexpr std::array<NumberingOption, 4> kNumberingOptions{
    NumberingOption::Xmin, NumberingOption::Xmax, NumberingOption::Ymin, NumberingOption::Ymax};

// The start an append hands on for the checked numbering option; None starts from Ymax, as "Ymax" does.
NumberingStart numberingStart(NumberingOption selected);

AbemImportOptions abemOptions(AbemImport option, NumberingStart start, bool snakeChecked, bool takeOutChecked,
                              const std::string &coordinatesFile);
// option None when no option is selected.
StgImportOptions stgOptions(StgImport option, NumberingStart start, bool snakeChecked,
                            const std::string &sequenceFile, const std::string &conversionFile);

// A file chosen in one of the import window's dialogs. A refused file is not kept: the window keeps the
// file it had before.
enum class FileKind { Instrument, Coordinates, Sequence, ConversionTable };
struct FileChoice {
    bool accepted = false;
    std::optional<Notice> notice; // why it was refused
    std::string shownName;        // the file's name without its folder
    bool abemText = false;        // an ABEM file not ending in "txt": hides the take-out box
};
FileChoice checkChosenFile(Program program, FileKind kind, const std::string &path);

// Where the dialog for a second file opens: at the file of that kind chosen last, else in the instrument
// file's folder (with its closing '/'), else where the dialog itself starts (empty).
std::string secondFileStart(const std::string &lastOfKind, const std::string &instrumentFile);

// The message that refuses an append before anything is read, or nothing. secondFile: the file the
// option links the instrument file to (the coordinates file, the sequence file or the conversion table).
std::optional<std::string> appendRefusal(AbemImport option, const std::string &instrumentFile,
                                         const std::string &secondFile);
std::optional<std::string> appendRefusal(StgImport option, const std::string &instrumentFile,
                                         const std::string &secondFile);

// The message refusing a typed cable name (empty, or holding a separator of the data file's lines, or a
// character that starts a tag or a comment there).
std::optional<std::string> cableNameRefusal(const std::string &typed);

// The message for the first pair of cable names (names 1..n) that are equal but for letter case, or nothing.
std::optional<std::string> duplicateCableMessage(const std::vector<std::string> &cableNames);

// The name a save proposes: the instrument file's folder and its name up to the first point, then ".data".
// A name with no stem proposes its folder alone (with its closing '/'), never ".data": Enter would write a
// hidden file. The data set is named after its instrument file, not after the window's last choice (a
// sequence or conversion table, or nothing after a cancel).
std::string proposedSaveName(const std::string &instrumentFile);

// The line that says where the save wrote the data file.
std::string savedMessage(const std::string &path);

// Texts that differ between the two programs.
struct ProgramTexts {
    const char *caption;
    const char *frameCaption;
    const char *fileColumn;
    const char *helpFile;
};
const ProgramTexts &textsOf(Program program);

} // namespace conv::review
