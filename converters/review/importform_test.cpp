/*
 * Checks the import window's decisions by calling them directly with plain values, without opening
 * a window. The option tests pass one control struct through several calls, because some options
 * leave fields as the previous option set them. The form tests cover chosen files, append
 * refusals, cable names and proposed paths, comparing exact message texts in many places. Only the
 * test of chosen files touches the disk, in a temporary folder that it creates and removes itself.
 */
#include "converters/review/importform.h"

#include "converters/core/dataset.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace conv;
using namespace conv::review;

TEST(ImportOptions, AbemOptionEnablesItsControls) {
    AbemControls c; // as the window opens: everything enabled
    applyAbemOption(AbemImport::HeaderSpacing, c);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments. Comparing whole arrays checks the four states together.
    EXPECT_EQ((std::array{c.coordinatesButton, c.cableTakeOut, c.numbering, c.snake}),
              (std::array{false, false, true, false}));
    // File coordinates leaves the two link controls as they were.
    applyAbemOption(AbemImport::FileCoordinates, c);
    // The two leading false values are left over from HeaderSpacing, so this result depends on the
    // order of the calls.
    EXPECT_EQ((std::array{c.coordinatesButton, c.cableTakeOut, c.numbering, c.snake}),
              (std::array{false, false, true, true}));
    // Starting from false for the first two controls shows that CoordinatesFile enables them
    // itself and does not just keep them.
    applyAbemOption(AbemImport::CoordinatesFile, c);
    EXPECT_EQ((std::array{c.coordinatesButton, c.cableTakeOut, c.numbering, c.snake}),
              (std::array{true, true, false, false}));
}

TEST(ImportOptions, StgOptionEnablesItsControlsAndChecksSnakeOutside3D) {
    StgControls c;
    applyStgOption(StgImport::Grid3D, c);
    EXPECT_TRUE(c.snake);
    // Applying Grid3D a second time must not overwrite an unchecked box. The false value also
    // prepares the loop below, whose first option has to turn it back to true.
    c.snakeChecked = false;
    applyStgOption(StgImport::Grid3D, c);
    EXPECT_FALSE(c.snakeChecked);
    struct Case {
        StgImport option;
        bool seq, conversion, numbering;
    };
    // All the cases run on the same struct, so each option must also clear what the one before it
    // enabled, for instance the sequence button when ConversionTable follows SequenceFile.
    for (const Case &k : {Case{StgImport::SequenceFile, true, false, false},
                          Case{StgImport::ConversionTable, false, true, false},
                          Case{StgImport::Profile2D, false, false, true}}) {
        applyStgOption(k.option, c);
        // The fixed false and true are the snake control's enabled state and its check mark:
        // outside Grid3D the box is disabled but checked.
        EXPECT_EQ((std::array{c.sequenceButton, c.conversionButton, c.numbering, c.snake, c.snakeChecked}),
                  (std::array{k.seq, k.conversion, k.numbering, false, true}))
            << static_cast<int>(k.option);
    }
}

TEST(ImportOptions, AppendHandsTheSelectedValues) {
    // Five options map to four starts, since None shares YMax with Ymax.
    EXPECT_EQ((std::array{numberingStart(NumberingOption::Xmin), numberingStart(NumberingOption::Xmax),
                          numberingStart(NumberingOption::Ymin), numberingStart(NumberingOption::Ymax),
                          numberingStart(NumberingOption::None)}),
              (std::array{NumberingStart::XMin, NumberingStart::XMax, NumberingStart::YMin,
                          NumberingStart::YMax, NumberingStart::YMax}));
    // Snake is passed as checked here and still comes out false, because HeaderSpacing does not
    // use it. The same flag survives with FileCoordinates below.
    AbemImportOptions a = abemOptions(AbemImport::HeaderSpacing, NumberingStart::XMax, true, true, "c.txt");
    EXPECT_EQ(a.option, AbemImport::HeaderSpacing);
    EXPECT_FALSE(a.snake);
    EXPECT_TRUE(a.takeOut);
    EXPECT_EQ(a.start, NumberingStart::XMax);
    EXPECT_TRUE(abemOptions(AbemImport::FileCoordinates, NumberingStart::XMin, true, false, "").snake);
    StgImportOptions s = stgOptions(StgImport::Profile2D, NumberingStart::YMin, true, "", "");
    EXPECT_EQ(s.option, StgImport::Profile2D);
    EXPECT_EQ(s.option, StgImport::Profile2D); // numbered along one profile
    EXPECT_FALSE(s.snake);
    // None keeps the checked Snake, whereas Profile2D dropped it just above.
    s = stgOptions(StgImport::None, NumberingStart::YMax, true, "", "");
    EXPECT_EQ(s.option, StgImport::None);
    EXPECT_TRUE(s.snake);
    EXPECT_EQ(s.start, NumberingStart::YMax);
}

TEST(ImportForm, ChosenFilesAreCheckedBeforeTheyAreKept) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("quarvo_form_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Each temporary stream closes at the end of its statement, so the files exist before the
    // first check. Their content does not matter, as the check looks at the path and the kind of
    // file.
    for (const char *name : {"LINE.STG", "line.stg", "Line.Amp", "export.TXT", "seq.txt"})
        std::ofstream(folder / name) << "x";
    const auto at = [&](const char *name) { return (folder / name).string(); };

    // The file exists, so the refusal can only come from the upper-case ending.
    FileChoice c = checkChosenFile(Program::Stg, FileKind::Instrument, at("LINE.STG"));
    EXPECT_FALSE(c.accepted);
    EXPECT_EQ(c.notice->text, "Invalid file format!");
    EXPECT_EQ(c.notice->title, "Quarvo - Warning");
    c = checkChosenFile(Program::Stg, FileKind::Instrument, at("line.stg"));
    EXPECT_TRUE(c.accepted);
    EXPECT_EQ(c.shownName, "line.stg");
    // The ending asked for depends on the kind of file: a sequence needs "txt", and a conversion
    // table is taken even as "Line.Amp".
    EXPECT_FALSE(checkChosenFile(Program::Stg, FileKind::Sequence, at("LINE.STG")).accepted);
    EXPECT_TRUE(checkChosenFile(Program::Stg, FileKind::Sequence, at("seq.txt")).accepted);
    EXPECT_TRUE(checkChosenFile(Program::Stg, FileKind::ConversionTable, at("Line.Amp")).accepted);
    c = checkChosenFile(Program::Abem, FileKind::Instrument, at("Line.Amp"));
    EXPECT_TRUE(c.accepted);
    EXPECT_FALSE(c.abemText);
    // Upper-case "TXT" must count as text here, although the STG ending check is case-sensitive.
    EXPECT_TRUE(checkChosenFile(Program::Abem, FileKind::Instrument, at("export.TXT")).abemText);
    // A coordinates file has no ending rule, so the missing path gets as far as the existence
    // check and its critical notice.
    c = checkChosenFile(Program::Abem, FileKind::Coordinates, at("missing.txt"));
    EXPECT_FALSE(c.accepted);
    EXPECT_EQ(c.notice->text, at("missing.txt") + " not found!");
    EXPECT_EQ(c.notice->title, "Quarvo");
    EXPECT_EQ(c.notice->icon, Icon::Critical);
    // An empty path, as after a cancelled dialog, is refused without any notice.
    c = checkChosenFile(Program::Abem, FileKind::Instrument, "");
    EXPECT_FALSE(c.accepted);
    EXPECT_FALSE(c.notice);
    // EXPECT macros record a failure and carry on, so the folder is removed after a failed
    // expectation too.
    std::filesystem::remove_all(folder);
}

TEST(ImportForm, AppendNeedsTheFilesItsOptionUses) {
    struct Case {
        Program program;
        AbemImport abem; // the option of the program's own kind counts
        StgImport stg;
        const char *instrument, *second;
        // A null pointer marks a case that must not be refused.
        const char *refusal;
    };
    // These fill the option of the other program in each case; the value is not looked at, because
    // the program picks the overload.
    const AbemImport anyAbem = AbemImport::FileCoordinates;
    const StgImport anyStg = StgImport::None;
    for (const Case &c :
         {Case{Program::Abem, AbemImport::FileCoordinates, anyStg, "", "", "Invalid ABEM file name."},
          Case{Program::Abem, AbemImport::CoordinatesFile, anyStg, "a.amp", "",
               "Invalid Electrode coordinates file name."},
          Case{Program::Abem, AbemImport::HeaderSpacing, anyStg, "a.amp", "", nullptr},
          Case{Program::Stg, anyAbem, StgImport::Grid3D, "", "", "Invalid STG file name."},
          Case{Program::Stg, anyAbem, StgImport::SequenceFile, "a.stg", "",
               "Invalid TXT sequence file name."},
          Case{Program::Stg, anyAbem, StgImport::ConversionTable, "a.stg", "",
               "Invalid Conversion Table file name."},
          Case{Program::Stg, anyAbem, StgImport::None, "a.stg", "", nullptr}}) {
        const auto r = c.program == Program::Abem ? appendRefusal(c.abem, c.instrument, c.second)
                                                  : appendRefusal(c.stg, c.instrument, c.second);
        // No refusal and a null expectation both become "", which lets one comparison serve all
        // cases. The printed option numbers tell which case failed.
        EXPECT_EQ(r.value_or(""), c.refusal ? c.refusal : "")
            << static_cast<int>(c.abem) << " " << static_cast<int>(c.stg);
    }
}

TEST(ImportForm, CableNamesAreCheckedAndComparedAsStored) {
    // The first two names fail as empty and the other three for their separator; this loop asks
    // only that some message comes back.
    for (const char *bad : {"", "   ", "a,b", "a\tb", "a\nb"})
        EXPECT_TRUE(cableNameRefusal(bad)) << bad;
    // A tag, a comment or a field's end to the main program, which reads the saved file.
    for (const char *bad : {"seq#4", "north!", "a=b"})
        EXPECT_EQ(cableNameRefusal(bad).value_or(""),
                  "Invalid cable name: \"#\", \"!\" and \"=\" are not allowed.")
            << bad;
    EXPECT_FALSE(cableNameRefusal("North line"));
    // A typed space is allowed but stored as an underscore, which is why the duplicate test has to
    // work on stored names.
    EXPECT_EQ(cableNameOf("North line"), "North_line");
    EXPECT_FALSE(duplicateCableMessage({"", "A", "B"}));
    // "A B" is stored as "A_B" and so collides with the next name, although the typed texts
    // differ. The leading "" fills entry 0, which is not compared.
    EXPECT_EQ(
        duplicateCableMessage({"", "X", cableNameOf("A B"), "A_B"}).value_or(""),
        "Duplicated cable name found for cable A_B. Please change cable id in the 'Cable Name' cell of the "
        "File/Cable Name Table.");
    // The engine reads names that differ only in letter case as one cable.
    EXPECT_EQ(duplicateCableMessage({"", "Line_1", "LINE_1"}).value_or(""),
              "Duplicated cable name found for cable Line_1. Please change cable id in the 'Cable Name' cell "
              "of the File/Cable Name Table.");
}

TEST(ImportForm, SaveProposesTheInstrumentFilesStemAndNeverAHiddenFile) {
    // The folder contains a point too, so this fails if the stem is cut from the whole path
    // instead of the name.
    EXPECT_EQ(proposedSaveName("/data/run.1/LINE1.AMP"), "/data/run.1/LINE1.data");
    // A name made of points has no stem, which leaves the folder alone.
    EXPECT_EQ(proposedSaveName("/data/..."), "/data/");
    EXPECT_EQ(proposedSaveName(""), "");
}

TEST(ImportForm, ASecondFilesDialogStartsAtTheLastOfItsKindElseBesideTheInstrumentFile) {
    // The remembered file wins even though it lies in another folder than the instrument file.
    EXPECT_EQ(secondFileStart("/t/table.csv", "/data/line.stg"), "/t/table.csv");
    EXPECT_EQ(secondFileStart("", "/data/run.1/line.stg"), "/data/run.1/");
    EXPECT_EQ(secondFileStart("", ""), "");
}
