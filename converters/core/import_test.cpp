#include "converters/core/import.h"
#include "converters/core/instrument_files_test.h"
#include "converters/core/test_files_test.h"
#include "converters/core/writer.h"

#include <gtest/gtest.h>

namespace conv {
namespace {

using testing::Measurement;
using testing::ScratchDir;

// Two lines of three electrodes at y = 0 and y = 1, measured in an order that does not follow them.
std::vector<Measurement> gridSurvey() {
    return {{{{{2, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}, 100, 2.5, 4},
            {{{{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, 50, 1.5, 6}};
}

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
    EXPECT_EQ(rows[0].cable, "Grid_A_1");
    ASSERT_EQ(data.electrodes.size(), 6u);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(data.electrodes[j].number, j + 1);
        EXPECT_EQ(data.electrodes[j].xyz, (Point{double(j % 3), double(j / 3), 0}));
    }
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
    EXPECT_EQ(data.quads[3].id, 4);
}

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
    options.coordinatesFile = dir.write("coords.txt", "ID x y z\r\n1 0,5 1,5 0,0\r\n");
    EXPECT_EQ(importAbem(data, dir.write("second.amp", testing::ampFile(gridSurvey())), options, rows, report,
                         sink),
              ImportResult::NoElectrode);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].text,
              "No electrode found: please check importing options and txt file format.");
    EXPECT_EQ(sink.notices[0].title, "Quarvo");
    EXPECT_EQ(sink.notices[0].icon, Icon::None);

    options.option = AbemImport::FileCoordinates;
    EXPECT_EQ(importAbem(data, dir.write("bad.amp", "too short\r\n"), options, rows, report, sink),
              ImportResult::Failed);
    EXPECT_EQ(importAbem(data, dir.write("bad.txt", "no header\r\n"), options, rows, report, sink),
              ImportResult::Failed);
    EXPECT_TRUE(rows.empty());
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
    EXPECT_NEAR(data.quads[0].k, 2 * 3.1416 * 10, 1e-9);
}

// Instrument files kept as tests: a header or a pole that places an electrode far beyond any survey.
std::string testFile(const char *name) {
    std::string path = QUARVO_CONVERTERS_TESTDATA;
    path += '/';
    path += name;
    return path;
}

TEST(ImportAbem, AnElectrodePlacedBeyondTheBoundRefusesTheFileByItsLine) {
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
        const ConverterDataset before = data;
        options.option = c.option;
        EXPECT_EQ(importAbem(data, testFile(c.file), options, rows, report, sink), ImportResult::Failed)
            << c.file;
        EXPECT_EQ(report.description, c.description);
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
        ASSERT_EQ(importAbem(data, dir.write("first.amp", testing::ampFile(gridSurvey())), options, rows,
                             report, sink),
                  ImportResult::Appended);
        const ConverterDataset before = data;
        options.option = AbemImport::CoordinatesFile;
        options.takeOut = c.takeOut;
        options.coordinatesFile = testFile(c.coordinates);
        EXPECT_EQ(importAbem(data, testFile(c.amp), options, rows, report, sink), ImportResult::Failed)
            << c.coordinates << " " << c.amp;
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

std::vector<Measurement> stgSurvey() {
    return {{{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}}, 10, 1},
            {{{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}}, 10, 2}};
}

TEST(ImportStg, SequenceLinkCountsAreReportedWithTheirMessages) {
    ScratchDir dir;
    const std::string stg = dir.write("a.stg", testing::stgFile(stgSurvey()));
    const struct {
        const char *what;
        std::string sequence;
        ImportResult status;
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
    std::swap(survey[0].poles[0], survey[0].poles[3]); // first appearance: x = 3, 1, 2, 0, 4
    const std::string stg = dir.write("b.stg", testing::stgFile(survey, "North"));
    for (StgImport option : {StgImport::None, StgImport::Profile2D}) {
        ConverterDataset data;
        std::vector<FileRow> rows;
        Report report;
        RecordingSink sink;
        StgImportOptions options;
        options.option = option;
        options.start = NumberingStart::XMax;
        ASSERT_EQ(importStg(data, stg, options, rows, report, sink), ImportResult::Appended)
            << report.description;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].cable, "North");
        ASSERT_EQ(data.electrodes.size(), 5u);
        const double first = option == StgImport::None ? 3 : 4; // profile: from the largest x down
        EXPECT_EQ(data.electrodes[0].xyz[0], first);
        EXPECT_EQ(data.electrodes[0].number, 1);
        EXPECT_DOUBLE_EQ(data.quads[1].vi, 2);
        EXPECT_DOUBLE_EQ(data.quads[1].ip, 0);
    }
}

TEST(ImportStg, ConversionTableAndRemotePoles) {
    ScratchDir dir;
    std::vector<Measurement> survey = stgSurvey();
    survey[1].poles[1] = {99999, 0, 0}; // remote B
    const std::string stg = dir.write("c.stg", testing::stgFile(survey));
    ConverterDataset data;
    std::vector<FileRow> rows;
    Report report;
    RecordingSink sink;
    StgImportOptions options;
    options.option = StgImport::ConversionTable;
    std::string table = "elec_ID, X_Stg, Y_Stg, Z_Stg, X_New, Y_New, Z_New\r\n";
    for (int e = 0; e <= 4; ++e)
        table +=
            std::to_string(e + 11) + " " + std::to_string(e) + " 0 0 " + std::to_string(2 * e) + " 0 0\r\n";
    options.conversionFile = dir.write("table.csv", table);
    ASSERT_EQ(importStg(data, stg, options, rows, report, sink), ImportResult::Appended)
        << report.description;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].cable, "seq01_REM");
    EXPECT_EQ(data.quads[1].electrode, (std::array<std::int32_t, 4>{12, 1, 14, 15}));
    EXPECT_EQ(data.quads[1].cable, (std::array<std::int32_t, 4>{1, 2, 1, 1}));
    EXPECT_EQ(data.electrodes[data.find(1, 15)].xyz, (Point{8, 0, 0}));

    // A table that misses an electrode fails with its message and appends nothing.
    options.conversionFile = dir.write("short.csv", "11 0 0 0 0 0 0\r\n");
    EXPECT_EQ(importStg(data, stg, options, rows, report, sink), ImportResult::Failed);
    EXPECT_TRUE(sink.notices.empty()); // the append shows the description in its own box
    EXPECT_EQ(report.description, "Electrode [1, 0, 0] is missing in table of conversion file.");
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
        options.sequenceFile = sequence;
        options.conversionFile = table;
        EXPECT_EQ(importStg(data, c.file, options, rows, report, sink), ImportResult::Failed)
            << c.description;
        EXPECT_EQ(report.description, c.description);
        EXPECT_TRUE(data.electrodes.empty()) << c.description;
        EXPECT_TRUE(rows.empty()) << c.description;
    }
}

} // namespace
} // namespace conv
