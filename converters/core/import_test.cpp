/*
 * Runs whole imports from files on disk into the data set and, in some tests, on to the saved
 * file. Survey helpers give poles and readings, the instrument-file helpers turn them into ABEM or
 * STG text, and a scratch folder holds the result; files with far-off positions come from the test
 * data folder. A test then calls importAbem or importStg and compares the returned result with the
 * report's description, the message boxes caught by the sink, the data set and the list of rows.
 * After a refused file, the data set and the rows must be as they were before it.
 */
#include "converters/core/import.h"
#include "converters/core/instrument_files_test.h"
#include "converters/core/test_files_test.h"
#include "converters/core/writer.h"

#include <gtest/gtest.h>
#include <sstream>

namespace conv {
namespace {

using testing::Measurement;
using testing::ScratchDir;

// Two lines of three electrodes at y = 0 and y = 1, measured in an order that does not follow them.
std::vector<Measurement> gridSurvey() {
    // The poles stand in the order A, B, M, N. The last two values of a measurement come back from
    // the import as vi and ip, here 2.5 and 4 for the first one.
    return {{{{{2, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}, 100, 2.5, 4},
            {{{{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, 50, 1.5, 6}};
}

// Follows one survey through the default option, FileCoordinates, and then a second file into the
// same data set, to show that cable numbers and quadrupole ids run on across files.
TEST(ImportAbem, FileCoordinatesAreNumberedAndAppended) {
    ScratchDir dir;
    ConverterDataset data;
    std::vector<FileRow> rows;
    Report report;
    RecordingSink sink;
    AbemImportOptions options;
    options.start = NumberingStart::XMin;
    const std::string path = dir.write("Grid A.Amp", testing::ampFile(gridSurvey()));
    ASSERT_EQ(importAbem(data, path, options, rows, report, sink), ImportResult::Appended)
        << report.description;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, "Grid A.Amp");
    // The cable is named after the file without its extension, with the cable's number added and
    // the blank turned into an underscore.
    EXPECT_EQ(rows[0].cable, "Grid_A_1");
    ASSERT_EQ(data.electrodes.size(), 6u);
    // Grid numbering from XMin goes along x first, then to the next y. The integer division picks
    // the line: j = 4 is electrode 5 at x = 4 % 3 = 1, y = 4 / 3 = 1.
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(data.electrodes[j].number, j + 1);
        EXPECT_EQ(data.electrodes[j].xyz, (Point{double(j % 3), double(j / 3), 0}));
    }
    // By that numbering A at (2, 1) is 6, B at (0, 1) is 4, M at (1, 1) is 5 and N at (1, 0) is 2,
    // so the quadrupole follows the renumbered electrodes and not their first appearance.
    EXPECT_EQ(data.quads[0].electrode, (std::array<std::int32_t, 4>{6, 4, 5, 2}));
    EXPECT_DOUBLE_EQ(data.quads[0].vi, 2.5);
    EXPECT_DOUBLE_EQ(data.quads[0].ip, 4);

    // A second file adds its rows after the first file's.
    rows.clear();
    ASSERT_EQ(
        importAbem(data, dir.write("B.amp", testing::ampFile(gridSurvey())), options, rows, report, sink),
        ImportResult::Appended);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cable, "B_2");
    // Two quadrupoles came from the first file, so the second file's last one is the fourth and
    // has id 4.
    EXPECT_EQ(data.quads[3].id, 4);
}

// A good file is imported first, so that the failures are checked against a data set that already
// holds something. One sink serves all the imports, which also shows that the good file raised no
// message box.
TEST(ImportAbem, CoordinatesFileWithoutElectrodesAndReadFailuresChangeNothing) {
    ScratchDir dir;
    ConverterDataset data;
    std::vector<FileRow> rows;
    Report report;
    RecordingSink sink;
    AbemImportOptions options;
    ASSERT_EQ(
        importAbem(data, dir.write("first.amp", testing::ampFile(gridSurvey())), options, rows, report, sink),
        ImportResult::Appended);
    rows.clear();

    options.option = AbemImport::CoordinatesFile;
    // The single row writes its numbers with decimal commas, and no electrode comes out of it.
    options.coordinatesFile = dir.write("coords.txt", "ID x y z\r\n1 0,5 1,5 0,0\r\n");
    EXPECT_EQ(importAbem(data, dir.write("second.amp", testing::ampFile(gridSurvey())), options, rows, report,
                         sink),
              ImportResult::NoElectrode);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].text,
              "No electrode found: please check importing options and txt file format.");
    EXPECT_EQ(sink.notices[0].title, "Quarvo");
    EXPECT_EQ(sink.notices[0].icon, Icon::None);

    // The option is set back so that the next two imports end in the reading step, before any
    // placing.
    options.option = AbemImport::FileCoordinates;
    EXPECT_EQ(importAbem(data, dir.write("bad.amp", "too short\r\n"), options, rows, report, sink),
              ImportResult::Failed);
    EXPECT_EQ(importAbem(data, dir.write("bad.txt", "no header\r\n"), options, rows, report, sink),
              ImportResult::Failed);
    EXPECT_TRUE(rows.empty());
    // Entry 0 of the names belongs to no cable, the first cable's name being at index 1; size 2
    // therefore means one cable.
    EXPECT_EQ(data.cableNames.size(), 2u);
    EXPECT_EQ(data.quads.size(), 2u);
}

TEST(ImportAbem, CoordinatesFileLinksPolesByIdentifier) {
    ScratchDir dir;
    ConverterDataset data;
    std::vector<FileRow> rows;
    Report report;
    RecordingSink sink;
    AbemImportOptions options;
    options.option = AbemImport::CoordinatesFile;
    options.coordinatesFile =
        dir.write("coords.txt", "ID x y z\r\n1 0 0 0\r\n2 10 0 0\r\n3 20 0 0\r\n4 30 0 0\r\n");
    // Pole x values are the electrode identifiers of the coordinates file.
    const std::vector<Measurement> survey = {{{{{1, 0, 0}, {4, 0, 0}, {2, 0, 0}, {3, 0, 0}}}, 100, 2}};
    ASSERT_EQ(importAbem(data, dir.write("link.amp", testing::ampFile(survey)), options, rows, report, sink),
              ImportResult::Appended);
    EXPECT_EQ(data.electrodes.size(), 4u);
    EXPECT_EQ(data.quads[0].electrode, (std::array<std::int32_t, 4>{1, 4, 2, 3}));
    // The identifiers place A, B, M and N at x = 0, 30, 10 and 20. Then 1/AM - 1/BM - 1/AN + 1/BN
    // = 0.1 - 0.05 - 0.05 + 0.1 = 0.1, and k is 2 pi / 0.1. The expected value needs pi taken as
    // 3.1416: the exact pi gives a result about 1.5e-4 smaller, far outside the tolerance of 1e-9.
    EXPECT_NEAR(data.quads[0].k, 2 * 3.1416 * 10, 1e-9);
}

// Instrument files kept as tests: a header or a pole that places an electrode far beyond any survey.
std::string testFile(const char *name) {
    // The build must define this macro as a string that names the test data folder, without a
    // slash at its end being needed.
    std::string path = QUARVO_CONVERTERS_TESTDATA;
    path += '/';
    path += name;
    return path;
}

TEST(ImportAbem, AnElectrodePlacedBeyondTheBoundRefusesTheFileByItsLine) {
    // The spacing case names electrode 2 because electrode 1 sits on the base point itself,
    // whatever the spacing; number 2 is the first that the spacing moves.
    const struct {
        const char *file;
        AbemImport option;
        const char *description;
    } cases[] = {
        {"profile-huge-spacing.amp", AbemImport::HeaderSpacing,
         "Line 10 of the ABEM file: the electrode spacing 1e+308 puts electrode 2 beyond 10000000 m."},
        {"profile-huge-base.amp", AbemImport::HeaderSpacing,
         "Line 4 of the ABEM file: the base point (1e+308, 0, 0) lies beyond 10000000 m."},
        {"coordinates-far-pole.amp", AbemImport::FileCoordinates,
         "Line 13 of the ABEM file: pole A at (1e+308, 0, 0) lies beyond 10000000 m."},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        ConverterDataset data;
        std::vector<FileRow> rows;
        Report report;
        RecordingSink sink;
        AbemImportOptions options;
        options.option = AbemImport::FileCoordinates;
        ASSERT_EQ(importAbem(data, dir.write("first.amp", testing::ampFile(gridSurvey())), options, rows,
                             report, sink),
                  ImportResult::Appended);
        // A full copy, taken after the good import, against which the data set is compared once
        // the second file has been refused.
        const ConverterDataset before = data;
        options.option = c.option;
        EXPECT_EQ(importAbem(data, testFile(c.file), options, rows, report, sink), ImportResult::Failed)
            << c.file;
        EXPECT_EQ(report.description, c.description);
        // The one row is the first file's: the list is not cleared between the two imports, so a
        // row added for the refused file would make it 2.
        EXPECT_EQ(rows.size(), 1u) << c.file;
        EXPECT_EQ(data.electrodes.size(), before.electrodes.size()) << c.file;
        EXPECT_EQ(data.cableNames, before.cableNames) << c.file;
        // What the data set holds still saves, and holds no far electrode.
        EXPECT_EQ(saveSchedule(data, dir.path("out.data"), {}, report), StepStatus::Done) << c.file;
        EXPECT_EQ(testing::readAll(dir.path("out.data")).find("inf"), std::string::npos);
    }
}

// A coordinates file that places an electrode far beyond any survey, that gives a number naming no
// electrode, or that lacks an electrode the records name, and a record whose pole names no electrode, refuse
// the file by the line that holds it and append nothing.
TEST(ImportAbem, ACoordinatesLinkRefusesANumberOrPlaceThatNamesNoElectrodeByItsLine) {
    const struct {
        const char *coordinates;
        bool takeOut;
        const char *description; // after "Line n of the coordinates file <path>: " when coordinatesLine
        int coordinatesLine;
        // Used by the cases that name no ABEM file of their own. The last two cases replace it
        // with a file whose poles carry fractional electrode numbers.
        const char *amp = "coordinates-link.amp";
    } cases[] = {
        {"coordinates-far.txt", false, "electrode 3 at (20000000, 0, 0) lies beyond 10000000 m.", 4},
        {"coordinates-far-takeout.txt", true,
         "electrode 2 of cable 1 at (1e+308, 0, 0) lies beyond 10000000 m.", 3},
        {"coordinates-fraction.txt", false, "the electrode ID 3.4 is not a whole number.", 4},
        {"coordinates-huge-id.txt", false, "the electrode ID 2147483648 is larger than 2147483647.", 5},
        {"coordinates-missing-ids.txt", false,
         "Line 12 of the ABEM file: pole B names electrode 7, which the coordinates file does not list.", 0},
        {"coordinates-missing-takeouts.txt", true,
         "Line 12 of the ABEM file: pole B names electrode 9 of cable 2, which the coordinates file does "
         "not list.",
         0},
        {"coordinates-missing-ids.txt", false,
         "Line 11 of the ABEM file: pole A names electrode 1.4, which is not a whole number.", 0,
         "coordinates-link-fraction.amp"},
        {"coordinates-missing-takeouts.txt", true,
         "Line 12 of the ABEM file: pole B names electrode 2.5 of cable 1, which is not a whole number.", 0,
         "coordinates-link-fraction.amp"},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        ConverterDataset data;
        std::vector<FileRow> rows;
        Report report;
        RecordingSink sink;
        AbemImportOptions options;
        // Imported with the default option; the coordinates link is switched on only afterwards,
        // for the file that must be refused.
        ASSERT_EQ(importAbem(data, dir.write("first.amp", testing::ampFile(gridSurvey())), options, rows,
                             report, sink),
                  ImportResult::Appended);
        const ConverterDataset before = data;
        options.option = AbemImport::CoordinatesFile;
        options.takeOut = c.takeOut;
        options.coordinatesFile = testFile(c.coordinates);
        EXPECT_EQ(importAbem(data, testFile(c.amp), options, rows, report, sink), ImportResult::Failed)
            << c.coordinates << " " << c.amp;
        // A refusal caused by the coordinates file starts with that file's line and path, which is
        // known only at run time. With coordinatesLine 0 the fault lies in an ABEM record, and the
        // description already begins with the ABEM line.
        const std::string place = c.coordinatesLine == 0
                                      ? std::string()
                                      : "Line " + std::to_string(c.coordinatesLine) +
                                            " of the coordinates file " + options.coordinatesFile + ": ";
        EXPECT_EQ(report.description, place + c.description);
        EXPECT_TRUE(sink.notices.empty()) << c.coordinates; // the append shows it in its own box
        EXPECT_EQ(rows.size(), 1u) << c.coordinates;
        EXPECT_EQ(data.electrodes.size(), before.electrodes.size()) << c.coordinates;
        EXPECT_EQ(data.quads.size(), before.quads.size()) << c.coordinates;
        EXPECT_EQ(data.cableNames, before.cableNames) << c.coordinates;
    }
}

// Two quadrupoles along x, the second shifted by one: x = 0 to 3 and 1 to 4. Together they use
// five electrodes, three of them shared.
std::vector<Measurement> stgSurvey() {
    return {{{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}}, 10, 1},
            {{{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}}, 10, 2}};
}

// The STG file has five electrodes and two quadrupoles. The first sequence lists one electrode but
// two quadrupoles, so the electrode count alone is wrong; the second lists all five electrodes but
// one quadrupole. This keeps the two outcomes apart.
TEST(ImportStg, SequenceLinkCountsAreReportedWithTheirMessages) {
    ScratchDir dir;
    // Written once and used by all cases, since the import just reads it; the sequence file is
    // rewritten for each case.
    const std::string stg = dir.write("a.stg", testing::stgFile(stgSurvey()));
    const struct {
        const char *what;
        std::string sequence;
        ImportResult status;
        // Null means that no message box may appear: the failure is told through the result and
        // the report.
        const char *message;
    } cases[] = {
        {"fewer electrodes", "# X Y Z\r\n1 0 0 0\r\n# A B M N\r\n1 1 1 1 1\r\n2 1 1 1 1\r\n",
         ImportResult::SequenceElectrodes, "Invalid number of electrodes in sequence file!"},
        {"other quadrupole count",
         "# X Y Z\r\n1 0 0 0\r\n2 1 0 0\r\n3 2 0 0\r\n4 3 0 0\r\n5 4 0 0\r\n# A B M N\r\n1 1 2 3 4\r\n",
         ImportResult::SequenceQuadrupoles, "Invalid number of quadrupoles in sequence file!"},
        {"unreadable", "no tables\r\n", ImportResult::Failed, nullptr},
    };
    for (const auto &c : cases) {
        ConverterDataset data;
        std::vector<FileRow> rows;
        Report report;
        RecordingSink sink;
        StgImportOptions options;
        options.option = StgImport::SequenceFile;
        options.sequenceFile = dir.write("seq.txt", c.sequence);
        EXPECT_EQ(importStg(data, stg, options, rows, report, sink), c.status) << c.what;
        if (c.message) {
            ASSERT_EQ(sink.notices.size(), 1u) << c.what;
            EXPECT_EQ(sink.notices[0].text, c.message);
            EXPECT_EQ(sink.notices[0].title, "Quarvo - Warning");
            EXPECT_EQ(sink.notices[0].icon, Icon::Exclamation);
        } else {
            EXPECT_TRUE(sink.notices.empty()) << c.what;
        }
        EXPECT_TRUE(data.electrodes.empty());
        EXPECT_TRUE(rows.empty());
    }
}

TEST(ImportStg, OptionsFromNoneToProfileNumbering) {
    ScratchDir dir;
    std::vector<Measurement> survey = stgSurvey();
    // After the swap record 1 has its poles at x = 3, 1, 2, 0, so numbering by first appearance
    // and numbering along the profile give different first electrodes. Without it, x = 0 would
    // come first in the file's order.
    std::swap(survey[0].poles[0], survey[0].poles[3]); // first appearance: x = 3, 1, 2, 0, 4
    const std::string stg = dir.write("b.stg", testing::stgFile(survey, "North"));
    for (StgImport option : {StgImport::None, StgImport::Profile2D}) {
        ConverterDataset data;
        std::vector<FileRow> rows;
        Report report;
        RecordingSink sink;
        StgImportOptions options;
        options.option = option;
        // Set for both options, but without effect for None, which does no renumbering.
        options.start = NumberingStart::XMax;
        ASSERT_EQ(importStg(data, stg, options, rows, report, sink), ImportResult::Appended)
            << report.description;
        ASSERT_EQ(rows.size(), 1u);
        // The cable takes the name written in the STG file, not the name of the file on disk as
        // for ABEM.
        EXPECT_EQ(rows[0].cable, "North");
        ASSERT_EQ(data.electrodes.size(), 5u);
        const double first = option == StgImport::None ? 3 : 4; // profile: from the largest x down
        EXPECT_EQ(data.electrodes[0].xyz[0], first);
        EXPECT_EQ(data.electrodes[0].number, 1);
        EXPECT_DOUBLE_EQ(data.quads[1].vi, 2);
        // The survey gives no ip value, and it comes back as 0.
        EXPECT_DOUBLE_EQ(data.quads[1].ip, 0);
    }
}

TEST(ImportStg, ConversionTableAndRemotePoles) {
    ScratchDir dir;
    std::vector<Measurement> survey = stgSurvey();
    // This pole becomes an electrode on a cable of its own, apart from the survey's cable, and it
    // needs no row in the conversion table.
    survey[1].poles[1] = {99999, 0, 0}; // remote B
    const std::string stg = dir.write("c.stg", testing::stgFile(survey));
    ConverterDataset data;
    std::vector<FileRow> rows;
    Report report;
    RecordingSink sink;
    StgImportOptions options;
    options.option = StgImport::ConversionTable;
    std::string table = "elec_ID, X_Stg, Y_Stg, Z_Stg, X_New, Y_New, Z_New\r\n";
    // Electrode e at old x = e gets the ID e + 11 and the new x = 2e. ID and position both differ
    // from the file's own, so a link that changed just one of them would be noticed.
    for (int e = 0; e <= 4; ++e)
        table +=
            std::to_string(e + 11) + " " + std::to_string(e) + " 0 0 " + std::to_string(2 * e) + " 0 0\r\n";
    options.conversionFile = dir.write("table.csv", table);
    ASSERT_EQ(importStg(data, stg, options, rows, report, sink), ImportResult::Appended)
        << report.description;
    // One file adds two rows here, one for the survey's cable and one for the cable of remote
    // electrodes.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].cable, "seq01_REM");
    // A at x = 1 is ID 12, M at x = 3 is 14 and N at x = 4 is 15. The remote B is electrode 1 of
    // cable 2, so a pole is identified by cable and number together.
    EXPECT_EQ(data.quads[1].electrode, (std::array<std::int32_t, 4>{12, 1, 14, 15}));
    EXPECT_EQ(data.quads[1].cable, (std::array<std::int32_t, 4>{1, 2, 1, 1}));
    // The lookup takes cable and number and gives an index into the electrodes. ID 15 is e = 4,
    // whose new x is 2 * 4 = 8.
    EXPECT_EQ(data.electrodes[data.find(1, 15)].xyz, (Point{8, 0, 0}));

    // A table that misses an electrode fails with its message and appends nothing.
    options.conversionFile = dir.write("short.csv", "11 0 0 0 0 0 0\r\n");
    EXPECT_EQ(importStg(data, stg, options, rows, report, sink), ImportResult::Failed);
    EXPECT_TRUE(sink.notices.empty()); // the append shows the description in its own box
    EXPECT_EQ(report.description, "Electrode [1, 0, 0] is missing in table of conversion file.");
    // These are the two quadrupoles of the import before; the failed one added none.
    EXPECT_EQ(data.quads.size(), 2u);
}

// Every road of the STG converter refuses a position beyond the bound by the line of the file that holds
// it: the STG file's own poles (remote ones too) whatever the numbering, a sequence file's electrode table
// and a conversion table's new positions. Nothing is appended.
TEST(ImportStg, AFarPositionOnAnyRoadRefusesTheFileByItsLine) {
    ScratchDir dir;
    const std::string stg = dir.write("a.stg", testing::stgFile(stgSurvey()));
    const std::string sequence = testFile("sequence-far-electrode.txt");
    const std::string table = testFile("conversion-far.csv");
    // Shared by three cases: the far pole must be refused with the same words whether the
    // electrodes are left as they are, numbered along a profile or numbered as a grid.
    const std::string farPole = "Line 5 of the STG file: pole M at (20000000, 0, 0) lies beyond 10000000 m.";
    const struct {
        StgImport option;
        std::string file, description;
    } cases[] = {
        {StgImport::None, testFile("stg-far-pole.stg"), farPole},
        {StgImport::Profile2D, testFile("stg-far-pole.stg"), farPole},
        {StgImport::Grid3D, testFile("stg-far-pole.stg"), farPole},
        {StgImport::SequenceFile, stg,
         "Line 5 of the sequence file " + sequence +
             ": electrode 3 at (20000000, 0, 0) lies beyond 10000000 m."},
        {StgImport::ConversionTable, stg,
         "Line 4 of the conversion file " + table +
             ": the new position (1e+308, 0, 0) of electrode 13 lies beyond 10000000 m."},
    };
    for (const auto &c : cases) {
        ConverterDataset data;
        std::vector<FileRow> rows;
        Report report;
        RecordingSink sink;
        StgImportOptions options;
        options.option = c.option;
        // Both paths are set in all cases, and the option decides which file is opened. The
        // far-off sequence and table therefore do not disturb the cases that test the STG file's
        // own pole.
        options.sequenceFile = sequence;
        options.conversionFile = table;
        EXPECT_EQ(importStg(data, c.file, options, rows, report, sink), ImportResult::Failed)
            << c.description;
        EXPECT_EQ(report.description, c.description);
        EXPECT_TRUE(data.electrodes.empty()) << c.description;
        EXPECT_TRUE(rows.empty()) << c.description;
    }
}

// Line `number` (from 1) of the text replaced.
std::string withLine(const std::string &text, std::size_t number, const std::string &line) {
    std::size_t start = 0;
    for (std::size_t l = 1; l < number; ++l)
        start = text.find("\r\n", start) + 2;
    return text.substr(0, start) + line + text.substr(text.find("\r\n", start));
}

// Finds the line by the same walk as withLine and returns it without its line end, so that a
// changed copy can be passed straight back to withLine. The text must have at least `number`
// lines.
std::string lineOf(const std::string &text, std::size_t number) {
    std::size_t start = 0;
    for (std::size_t l = 1; l < number; ++l)
        start = text.find("\r\n", start) + 2;
    return text.substr(start, text.find("\r\n", start) - start);
}

// Field `field` (from 1) of the line replaced; `separator` between fields.
std::string withField(const std::string &line, int field, const std::string &text, char separator = ' ') {
    std::size_t start = 0;
    for (int f = 1; f < field; ++f)
        start = line.find(separator, start) + 1;
    // After the last field no separator follows and find gives npos; the minimum turns that into
    // the end of the line.
    const std::size_t end = std::min(line.find(separator, start), line.size());
    return line.substr(0, start) + text + line.substr(end);
}

// Both measurements use the electrodes at x = 1 to 4, the second with A and B exchanged and M and
// N exchanged. The x values are whole numbers from 1, so they also serve as profile numbers and as
// identifiers in a coordinates file.
std::vector<Measurement> fourElectrodeSurvey() {
    return {{{{{1, 0, 0}, {4, 0, 0}, {2, 0, 0}, {3, 0, 0}}}, 100, 2.5},
            {{{{4, 0, 0}, {1, 0, 0}, {3, 0, 0}, {2, 0, 0}}}, 100, 1.5}};
}

// A number beyond what its field holds, on every road of both converters: the refusal names the file's
// line, the field and the range, and nothing is appended. (Each once failed with "Overflow" alone.)
TEST(Import, ANumberBeyondItsFieldIsRefusedByItsLineFieldAndRange) {
    ScratchDir dir;
    const std::string amp = testing::ampFile(fourElectrodeSurvey());
    const std::string ampData = lineOf(amp, 12); // the second measurement
    const std::string stg = testing::stgFile(fourElectrodeSurvey());
    const std::string stgData = lineOf(stg, 5);
    // Starts from the good line each time, so a case differs from a valid file in the fields it
    // names and nowhere else.
    auto stgWith = [&](int field, const std::string &text) { return withField(stgData, field, text, ','); };
    // The paths are needed now because the expected descriptions quote them; the files themselves
    // are written in the loop, under the same names.
    const std::string sequence = dir.path("seq.txt"), table = dir.path("table.csv");
    const std::string int32 = " overflows the 32-bit whole numbers (-2147483648 to 2147483647).";
    const std::string real = " overflows the range of a number (magnitudes up to 1.79769313486232e+308).";
    const std::string txtHead = "N Time A(x) B(x) M(x) N(x) I(mA) Voltage(V)\r\n";
    // Some values fit their own field and fail only in a later step. A voltage of 1e306 is a valid
    // double, but times 1000 it is 1e309, above the largest one; 1e300 times 1e10 fails likewise.
    // A pole x of 1e308 is refused as an electrode number because that road turns x into a 32-bit
    // number.
    const struct {
        const char *what;
        const char *file;
        std::string text;
        int option; // AbemImport or StgImport by the file's name
        // `second` is the content of the sequence file or conversion table, and is empty for roads
        // that read neither.
        std::string second, description;
    } cases[] = {
        {"AMP header rows", "a.amp", withLine(amp, 5, "Header rows: 1e10 2 0"), 2, "",
         "Line 5 of the ABEM file: field 3 \"1e10\"" + int32},
        {"AMP line 9 value", "a.amp", withLine(amp, 9, "Protocol name: GRID 40000"), 2, "",
         "Line 9 of the ABEM file: field 4 \"40000\" overflows the 16-bit whole numbers (-32768 to 32767)."},
        {"AMP measurement number", "a.amp", withLine(amp, 12, withField(ampData, 1, "2147483648")), 2, "",
         "Line 12 of the ABEM file: field 1 \"2147483648\"" + int32},
        {"AMP pole beyond a double", "a.amp", withLine(amp, 12, withField(ampData, 3, "1e400")), 2, "",
         "Line 12 of the ABEM file: field 3 \"1e400\"" + real},
        {"AMP voltage in mV", "a.amp", withLine(amp, 12, withField(ampData, 16, "1e306")), 2, "",
         "Line 12 of the ABEM file: the voltage in mV, field 16 times 1000," + real},
        {"AMP header-spacing pole", "a.amp", withLine(amp, 12, withField(ampData, 3, "1e308")), 1, "",
         "Line 12 of the ABEM file: the electrode number of pole A, its x 1e+308," + int32},
        {"exported text's N column", "a.txt", txtHead + "3e9 1 x 1 4 2 3 100 0.25\r\n", 2, "",
         "Line 2 of the ABEM file: field 1 (N) \"3e9\"" + int32},
        {"STG record number", "a.stg", withLine(stg, 5, stgWith(1, "3000000000")), 0, "",
         "Line 5 of the STG file: field 1 \"3000000000\"" + int32},
        {"STG field beyond a double", "a.stg", withLine(stg, 5, stgWith(8, "1e400")), 0, "",
         "Line 5 of the STG file: field 8 \"1e400\"" + real},
        {"STG voltage", "a.stg", withLine(stg, 5, withField(stgWith(5, "1e300"), 7, "1e10", ',')), 0, "",
         "Line 5 of the STG file: the voltage, field 5 times field 7," + real},
        {"sequence electrode", "a.stg", stg, 1,
         "# X Y Z\r\n1 1 0 0\r\n-9.3e18 2 0 0\r\n# A B M N\r\n1 1 4 2 3\r\n",
         "Line 3 of the sequence file " + sequence + ": field 1 \"-9.3e18\"" + int32},
        {"conversion-table ID", "a.stg", stg, 2, "11 1 0 0 1 0 0\r\n2147483648 2 0 0 2 0 0\r\n",
         "Line 2 of the conversion file " + table + ": field 1 (elec_ID) \"2147483648\"" + int32},
    };
    for (const auto &c : cases) {
        ConverterDataset data;
        std::vector<FileRow> rows;
        Report report;
        RecordingSink sink;
        const std::string path = dir.write(c.file, c.text);
        ImportResult result;
        // The extension picks the importer, and with it the enumeration that the case's option
        // number is cast to.
        if (std::string(c.file).ends_with(".stg")) {
            StgImportOptions options;
            options.option = static_cast<StgImport>(c.option);
            options.sequenceFile = dir.write("seq.txt", c.second);
            // Both files get the same content; the option decides which of them is read, so the
            // other does no harm.
            options.conversionFile = dir.write("table.csv", c.second);
            result = importStg(data, path, options, rows, report, sink);
        } else {
            AbemImportOptions options;
            options.option = static_cast<AbemImport>(c.option);
            result = importAbem(data, path, options, rows, report, sink);
        }
        EXPECT_EQ(result, ImportResult::Failed) << c.what;
        EXPECT_EQ(report.description, c.description) << c.what;
        EXPECT_TRUE(data.quads.empty()) << c.what;
        EXPECT_TRUE(rows.empty()) << c.what;
    }
}

// A record whose poles name one electrode twice is left out of the data set with a warning that names it
// and its line, on every road that decides the poles' electrodes; the records around it are kept and
// numbered on. (Such records were written, and the engine skipped them while the main program kept them.)
TEST(Import, ARecordWhosePolesAreNotAllDifferentIsSkippedByItsLine) {
    ScratchDir dir;
    // The x values 1, 4, 2 and 3 work on all the ABEM roads: as coordinates, as rounded profile
    // numbers and as identifiers in the coordinates file. The point `far` stands for a remote
    // electrode.
    const Point a{1, 0, 0}, b{4, 0, 0}, m{2, 0, 0}, n{3, 0, 0}, far{99999, 0, 0};
    // The record under test sits between two good ones, so a skip shows both in what is kept
    // before it and in the numbering after it. The three vi values differ, which tells the records
    // apart.
    auto survey = [&](const std::array<Point, 4> &second) {
        return std::vector<Measurement>{
            {{{a, b, m, n}}, 100, 2.5}, {second, 100, 1.5}, {{{b, a, n, m}}, 100, 3}};
    };
    const std::string coordinates =
        dir.write("coords.txt", "ID x y z\r\n1 0 0 0\r\n2 10 0 0\r\n3 20 0 0\r\n4 30 0 0\r\n");
    // Three quadrupoles as in the STG files, so the count fits and the link succeeds. The second
    // names electrode 3 for both M and N, which makes the repeat come from the sequence while the
    // STG file's own poles differ.
    const std::string sequence =
        dir.write("seq.txt", "# X Y Z\r\n1 1 0 0\r\n2 2 0 0\r\n3 3 0 0\r\n4 4 0 0\r\n# A B M N\r\n"
                             "1 1 4 2 3\r\n2 1 4 3 3\r\n3 4 1 3 2\r\n");
    const std::string amp = "Skipped record 2 (line 12 of the ABEM file): ";
    const std::string stg = "Skipped record 2 (line 5 of the STG file): ";
    const char *const why = "its electrodes A, B, M and N are not all different.";
    // For ABEM files option 0 is the coordinates file, 1 the header spacing and 2 the file's own
    // coordinates; for STG files 0 is no option and 1 the sequence file.
    const struct {
        const char *what;
        std::string file;
        int option; // AbemImport or StgImport by the file's name
    } cases[] = {
        // M and N at one place, or with the same number where poles carry numbers.
        {"AMP, file coordinates", dir.write("a.amp", testing::ampFile(survey({a, b, n, n}))), 2},
        {"AMP, header spacing", dir.write("b.amp", testing::ampFile(survey({a, b, n, n}))), 1},
        {"AMP, coordinates file", dir.write("c.amp", testing::ampFile(survey({a, b, n, n}))), 0},
        // A at M's place, B and N at one remote place, and a sequence whose quadrupole repeats a pole.
        {"STG, its own positions", dir.write("a.stg", testing::stgFile(survey({m, b, m, n}))), 0},
        {"STG, one remote electrode twice", dir.write("b.stg", testing::stgFile(survey({a, far, m, far}))),
         0},
        {"STG, sequence link", dir.write("c.stg", testing::stgFile(survey({a, b, m, n}))), 1},
    };
    for (const auto &c : cases) {
        ConverterDataset data;
        std::vector<FileRow> rows;
        Report report;
        RecordingSink sink;
        const bool isStg = c.file.ends_with(".stg");
        ImportResult result;
        if (isStg) {
            StgImportOptions options;
            options.option = static_cast<StgImport>(c.option);
            options.sequenceFile = sequence;
            result = importStg(data, c.file, options, rows, report, sink);
        } else {
            AbemImportOptions options;
            options.option = static_cast<AbemImport>(c.option);
            options.coordinatesFile = coordinates;
            result = importAbem(data, c.file, options, rows, report, sink);
        }
        // Skipping a record does not fail the import: the file is still appended, and the warning
        // goes to the user and into the report.
        ASSERT_EQ(result, ImportResult::Appended) << c.what << ": " << report.description;
        const std::string warning = (isStg ? stg : amp) + why;
        ASSERT_EQ(sink.notices.size(), 1u) << c.what;
        EXPECT_EQ(sink.notices[0].text, warning) << c.what;
        EXPECT_EQ(sink.notices[0].icon, Icon::Exclamation) << c.what;
        EXPECT_EQ(report.warnings, std::vector<std::string>{warning}) << c.what;
        ASSERT_EQ(data.quads.size(), 2u) << c.what;
        // The ids have no gap: the third record follows the first as number 2, and its vi of 3
        // shows that it is the one kept.
        EXPECT_EQ(data.quads[1].id, 2) << c.what;
        EXPECT_DOUBLE_EQ(data.quads[1].vi, 3) << c.what; // the third record
    }
}

// The fields of a data file's block row as the main program splits it (at blanks, tabs, commas and "="),
// or nothing for a row that a "#" or "!" would make a tag or a comment.
std::vector<std::string> mainProgramFields(const std::string &row) {
    if (row.find_first_of("#!") != std::string::npos)
        return {};
    std::vector<std::string> fields;
    std::size_t i = 0;
    // Each round skips separators, then takes the text up to the next one. The carriage return is
    // among them because getline leaves it at the end of a line that closes with "\r\n". At the
    // row's last field the minimum sets i to the row's size, and the next search ends the loop.
    while ((i = row.find_first_not_of(" \t,=\r", i)) != std::string::npos) {
        const std::size_t end = std::min(row.find_first_of(" \t,=\r", i), row.size());
        fields.push_back(row.substr(i, end - i));
        i = end;
    }
    return fields;
}

// A cable name that the data file's readers would read as something else (a "#" starts a tag in the main
// program, "!" a comment, "=" and "," end a field) is written with "_" in their place, and the import says
// so; every block row of the saved file then splits into its own fields. (The STG sequence "seq#4" once
// gave one "unrecognized configuration tag" per electrode and data row.)
TEST(Import, ACableNameIsWrittenAsNoReaderReadsItOtherwise) {
    const struct {
        // `cableWord` is the name put into an STG file. It is empty for the ABEM case, where the
        // cable is named after the file.
        const char *file, *cableWord;
        const char *written;
    } cases[] = {
        {"a.stg", "seq#4", "seq_4"},
        {"a.stg", "a=b!c", "a_b_c"},
        {"Line#4 a,b.amp", "", "Line_4_a_b_1"},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        ConverterDataset data;
        std::vector<FileRow> rows;
        Report report;
        RecordingSink sink;
        const bool isStg = std::string(c.file).ends_with(".stg");
        const std::string path =
            dir.write(c.file, isStg ? testing::stgFile(fourElectrodeSurvey(), c.cableWord)
                                    : testing::ampFile(fourElectrodeSurvey()));
        // The empty braces stand for default options: no linking or renumbering for STG, the
        // file's own coordinates for ABEM.
        const ImportResult result = isStg ? importStg(data, path, {}, rows, report, sink)
                                          : importAbem(data, path, {}, rows, report, sink);
        ASSERT_EQ(result, ImportResult::Appended) << c.file << ": " << report.description;
        EXPECT_EQ(data.cableNames[1], c.written);
        // The name before any replacement. For ABEM this already includes the cable's number, so
        // "Line#4 a,b" and cable 1 give "Line#4 a,b_1", in which three characters are then
        // replaced.
        const std::string given = isStg ? std::string(c.cableWord) : "Line#4 a,b_1";
        ASSERT_EQ(sink.notices.size(), 1u) << c.written;
        EXPECT_EQ(sink.notices[0].text, "The cable name \"" + given + "\" is written as \"" + c.written +
                                            "\": in a data file \"#\" starts a tag, \"!\" a comment, and "
                                            "blanks, tabs, line breaks, \",\" and \"=\" end a field.");

        ASSERT_EQ(saveSchedule(data, dir.path("out.data"), {}, report), StepStatus::Done);
        std::istringstream in(testing::readAll(dir.path("out.data")));
        // `block` holds the start tag while the loop is inside an electrode or data block and is
        // empty outside, so it tells both whether a row counts and which kind it is.
        std::string line, block;
        std::size_t electrodeRows = 0, dataRows = 0;
        while (std::getline(in, line)) {
            if (line.starts_with("#elec_start") || line.starts_with("#data_start")) {
                block = line;
                continue;
            }
            // Clearing the block before the test below makes the end tag itself be passed over as
            // a line outside any block.
            if (line.starts_with("#elec_end") || line.starts_with("#data_end"))
                block.clear();
            if (block.empty() || line.starts_with("!"))
                continue;
            const std::vector<std::string> fields = mainProgramFields(line);
            const bool electrodes = block.starts_with("#elec");
            // An electrode row has 7 fields and a data row 13. The cable's name is the first field
            // of the one and the second of the other, so a name that split would change the count
            // or the compared field.
            ASSERT_EQ(fields.size(), electrodes ? 7u : 13u) << line;
            EXPECT_EQ(fields[electrodes ? 0 : 1], c.written) << line;
            ++(electrodes ? electrodeRows : dataRows);
        }
        // Four electrodes and two measurements must have been seen; without these counts a file
        // with no blocks would pass the loop unchecked.
        EXPECT_EQ(electrodeRows, 4u) << c.written;
        EXPECT_EQ(dataRows, 2u) << c.written;
    }
}

} // namespace
} // namespace conv
