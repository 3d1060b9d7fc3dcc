/*
 * Loads small texts through a TestForm and compares the result, the log, the format records, the
 * block positions and the texts of the settings table. Each case builds its own form, because the
 * parser, the grid and the log keep state between loads. Many cases append lines to two shared
 * blocks of column tags, so the line numbers and free columns they expect follow from the length
 * and content of those blocks. The last test feeds generated texts through the filters, the reader
 * and the format check in sequence.
 */
#include "mainapp/project/formatcheck.h"
#include "mainapp/project/preprocess.h"
#include "mainapp/testsupport/testform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Lines = std::vector<std::string>;

const char *elecTags = "#elec_no_cable= 1\r\n#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n"
                       "#elec_y_col= 4\r\n#elec_z_col= 5\r\n";
const char *dataTags =
    "#data_id_col= 1\r\n#data_a_cable_col= 2\r\n#data_a_elec_col= 3\r\n#data_b_cable_col= 4\r\n"
    "#data_b_elec_col= 5\r\n#data_m_cable_col= 6\r\n#data_m_elec_col= 7\r\n"
    "#data_n_cable_col= 8\r\n#data_n_elec_col= 9\r\n#data_res_col= 10\r\n#data_appres= 1\r\n";

} // namespace

// Wholeness is tested before the sign: -0.5 is refused as not whole, not as negative. The value
// 1e7 for #data_appres is beyond 16 bits, yet it gets the warning about 1 and 2 and not an
// overflow, so that range is tested before any narrowing. For IP lists every element counts, as
// "11 12.5" shows.
TEST(ColumnFormatTags, RulesOfTheColumnTags) {
    struct Case {
        const char *line;
        const char *warning; // nullptr: accepted; a refusal is followed by a warning naming the line
    };
    // A column is a whole number, as the engine reads it: 3.9 is no column 3.
    for (const Case &c :
         {Case{"#elec_x_col= 3.9", "Only whole values allowed for #elec_x_col setting."},
          Case{"#elec_x_col= 0", "Only positive values allowed for #elec_x_col setting."},
          Case{"#elec_cable_col= -0.5", "Only whole values allowed for #elec_cable_col setting."},
          Case{"#elec_cable_col= -2",
               "Only positive (or -1 if not used) values allowed for #elec_cable_col setting."},
          Case{"#elec_no_cable= -1", nullptr},
          Case{"#elec_no_cable= 2", "Only +/-1 values allowed for #elec_no_cable setting."},
          Case{"#data_ip_wind_col= 0 5",
               "Only positive (or -1 if not used) values allowed for #data_ip_wind_col setting."},
          Case{"#data_appres= 1.5", "Only 1 and 2 values allowed for #data_appres setting."},
          Case{"#data_appres= 1e7", "Only 1 and 2 values allowed for #data_appres setting."},
          Case{"#topo_z_col= -1", "Only positive values allowed for #topo_z_col setting."},
          Case{"#DATA_APPRES= 2", nullptr},
          // Columns and the IP scale as the engine reads them.
          Case{"#data_res_col= &H10", "No numeric value specified for #data_res_col setting."},
          Case{"#data_i_curr_col= 16abc", "No numeric value specified for #data_i_curr_col setting."},
          Case{"#data_skip_col= 0.5", "Only whole values allowed for #data_skip_col setting."},
          Case{"#data_ip_wind_col= 11 1d1", "No numeric value specified for #data_ip_wind_col setting."},
          Case{"#data_ip_wind_col= 11 12.5", "Only whole values allowed for #data_ip_wind_col setting."},
          Case{"#data_ip_scale= -1000", "Only positive values allowed for #data_ip_scale setting."},
          Case{"#data_ip_scale= 1e3", nullptr}}) {
        TestForm f;
        // A refused tag does not fail the load; the result is Read in all these cases.
        ASSERT_EQ(f.load(std::string(c.line) + "\r\n"), ConfigReadResult::Read) << c.line;
        Lines warnings; // the reconciliation's findings for the incomplete formats aside
        for (const auto &d : f.log.descriptions())
            if (!d.ends_with("Configuration table settings used."))
                warnings.push_back(d);
        Lines expected;
        if (c.warning) {
            expected.push_back(c.warning);
            // The line is quoted as written, separators included, and its number is 1 because each
            // text holds a single line.
            expected.push_back(std::string("Line 1: ") + c.line);
        }
        // Comparing whole lists also proves that accepted lines, such as "#DATA_APPRES= 2", leave
        // no warning behind.
        EXPECT_EQ(warnings, expected) << c.line;
    }
}

// The tags leave columns 12 and 13 unused and give the topography columns out of order, to show
// that the column count is the highest column and not the number of fields.
TEST(ColumnFormatTags, CompleteFormatsAreTakenAndWrittenBack) {
    TestForm f;
    ASSERT_EQ(f.load(std::string(elecTags) + "#elec_elev_col= 6\r\n" + dataTags +
                     "#data_ip_wind_col= 14, 15 16\r\n#data_ip_scale= 1\r\n#data_skip_col= 11\r\n"
                     "#topo_x_col= 2\r\n#topo_y_col= 3\r\n#topo_z_col= 1\r\n"),
              ConfigReadResult::Read);
    // The message after << is evaluated only when the check fails, so the first log text is not
    // taken from an empty log.
    EXPECT_TRUE(f.log.entries().empty()) << f.log.texts()[0];
    EXPECT_EQ(f.elec.elevCol, 6);
    EXPECT_EQ(f.elec.typeCol, -1); // an optional column no tag set
    EXPECT_EQ(f.elec.nCols, 6);
    // Comma and blank both separate list entries: "14, 15 16" gives three columns.
    EXPECT_EQ(columns(f.data.ipCols), (std::vector<int>{14, 15, 16}));
    EXPECT_EQ(columns(f.data.stdIpCols), (std::vector<int>{-1}));
    // The highest column named is 16, the last of the IP list; the skip column 11 and the result
    // column 10 lie below it.
    EXPECT_EQ(f.data.nCols, 16);
    EXPECT_EQ(f.data.iCol, -1);
    EXPECT_EQ(f.topo.nCols, 3);
    // k is the row of the settings table whose text is compared.
    struct Item {
        int k;
        const char *text;
    };
    // The comparison is by exact text. Cable and electrode columns share a row, as in "2,3",
    // whereas the IP lists are written with a blank before each entry, hence " 14 15 16" and "
    // -1".
    for (const Item &i :
         {Item{8, "6"}, Item{9, "-1"}, Item{12, "2,3"}, Item{15, "8,9"}, Item{17, " 14 15 16"},
          Item{19, "11"}, Item{21, " -1"}, Item{26, "1"}, Item{27, "1"}, Item{29, "2"}, Item{31, "1"}})
        EXPECT_EQ(f.value(i.k), i.text) << i.k;
    // The grid's column is shared state; after a load that wrote many rows it has to stand at 1
    // again.
    EXPECT_EQ(f.grid.col(), 1);
}

// Without any data tags, just the eight pole columns are reported, in the order A, B, M, N. The
// result column comes from the table as well, but without a finding of its own.
TEST(ColumnFormatReconciliation, MissingDataFormatTagsFallBackToTheTable) {
    TestForm f;
    // Set before the load, which reads the row during reconciliation. The stray blanks check that
    // the text is parsed into 4 and 5 and written back as "4,5".
    setSettingValue(f.project, 13, " 4 , 5 ");
    ASSERT_EQ(f.load(elecTags), ConfigReadResult::Read);
    EXPECT_EQ(f.log.descriptions(),
              (Lines{"#data_a_cable_col tag not found. Configuration table settings used.",
                     "#data_a_elec_col tag not found. Configuration table settings used.",
                     "#data_b_cable_col tag not found. Configuration table settings used.",
                     "#data_b_elec_col tag not found. Configuration table settings used.",
                     "#data_m_cable_col tag not found. Configuration table settings used.",
                     "#data_m_elec_col tag not found. Configuration table settings used.",
                     "#data_n_cable_col tag not found. Configuration table settings used.",
                     "#data_n_elec_col tag not found. Configuration table settings used."}));
    EXPECT_EQ(f.data.bCableCol, 4);
    EXPECT_EQ(f.data.bElecCol, 5);
    EXPECT_EQ(f.data.resCol, 10);
    // The result column, 10, is the highest one in use.
    EXPECT_EQ(f.data.nCols, 10);
    EXPECT_EQ(f.value(13), "4,5");
    EXPECT_EQ(f.value(27), "1000"); // never left at 0
}

// When two fields share a column, the finding names one of them. Column 3 belongs to the A
// electrode, so #data_id_col and #data_i_curr_col are named there; with both topography tags on 1,
// it is the y column.
TEST(ColumnFormatReconciliation, FindingsOfDuplicatesAndMissingScales) {
    struct Case {
        std::string extra;
        Lines findings;
    };
    for (const Case &c :
         {Case{"#data_id_col= 3\r\n",
               {"Duplicated input column for #data_id_col tag. Configuration table settings used."}},
          // The engine divides by the scale: one of 0 is refused, and the table's is used.
          Case{"#data_ip_wind_col= 11\r\n#data_ip_scale= 0\r\n",
               {"Only positive values allowed for #data_ip_scale setting.", "Line 19: #data_ip_scale= 0",
                "#data_ip_scale tag not found. Configuration table settings used."}},
          Case{"#data_i_curr_col= 3\r\n#topo_x_col= 1\r\n#topo_y_col= 1\r\n#topo_z_col= 4\r\n",
               {"Duplicated input column for #data_i_curr_col tag. Configuration table settings used.",
                "Duplicated input column for #topo_y_col tag. Configuration table settings used."}}}) {
        TestForm f;
        ASSERT_EQ(f.load(std::string(elecTags) + dataTags + c.extra), ConfigReadResult::Read);
        EXPECT_EQ(f.log.descriptions(), c.findings) << c.extra;
    }
    // Without electrode tags the data format comes from the table without findings, and the text's IP lists
    // are kept.
    TestForm f;
    // The list stated in the text outlives the fallback, and its last entry raises the column
    // count to 16.
    ASSERT_EQ(f.load(std::string(dataTags) + "#data_ip_wind_col= 14 15 16\r\n"), ConfigReadResult::Read);
    EXPECT_TRUE(f.log.entries().empty());
    EXPECT_EQ(f.value(17), " 14 15 16");
    EXPECT_EQ(f.data.nCols, 16);
}

// A record taken from the table keeps the optional columns and the value kind that the text states itself;
// one whose column the table gives to another field keeps the table's value, with a finding.
TEST(ColumnFormatReconciliation, ARecordFromTheTableKeepsTheColumnsTheTextStates) {
    // typeCol to appRes are the values expected after the load, where -1 stands for a column that
    // is not used.
    struct Case {
        std::string text;
        int typeCol, skipCol, iCol, appRes;
        Lines findings; // besides the "tag not found" ones
    };
    // The same as elecTags without #elec_no_cable. That one gap makes the electrode format
    // incomplete, so the table is used although all the columns are stated.
    const std::string elecNoFlag = "#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n"
                                   "#elec_y_col= 4\r\n#elec_z_col= 5\r\n";
    const std::string dup = "Duplicated input column for ";
    const std::string used = " tag. Configuration table settings used.";
    // In the fourth case both stated columns are already taken in the table, so both fields end at
    // -1, the electrode finding first. In the last case the current column is tested before the
    // skip column, so it keeps 11 and the skip column falls back to -1.
    for (const Case &c : {
             Case{elecNoFlag + "#elec_type_col= 6\r\n#data_skip_col= 11\r\n#data_appres= 2\r\n",
                  6,
                  11,
                  -1,
                  2,
                  {}},
             Case{"#data_skip_col= 11\r\n#data_i_curr_col= 12\r\n", -1, 11, 12, 1, {}},
             // Complete electrode tags, pole columns missing: the data record alone comes from the table.
             Case{std::string(elecTags) + "#data_skip_col= 12\r\n", -1, 12, -1, 1, {}},
             Case{"#data_skip_col= 3\r\n#elec_type_col= 2\r\n",
                  -1,
                  -1,
                  -1,
                  1,
                  {dup + "#elec_type_col" + used, dup + "#data_skip_col" + used}},
             // Two stated columns on one: the later one in the test order gives way.
             Case{"#data_i_curr_col= 11\r\n#data_skip_col= 11\r\n",
                  -1,
                  -1,
                  11,
                  1,
                  {dup + "#data_skip_col" + used}},
         }) {
        TestForm f;
        ASSERT_EQ(f.load(c.text), ConfigReadResult::Read) << c.text;
        Lines findings;
        // The filter drops the missing-tag findings, whose number depends on how much of the
        // format each text leaves out. The duplicate findings end differently and remain.
        for (const auto &d : f.log.descriptions())
            if (!d.ends_with(" tag not found. Configuration table settings used."))
                findings.push_back(d);
        EXPECT_EQ(findings, c.findings) << c.text;
        EXPECT_EQ(f.elec.typeCol, c.typeCol) << c.text;
        EXPECT_EQ(f.data.skipCol, c.skipCol) << c.text;
        EXPECT_EQ(f.data.iCol, c.iCol) << c.text;
        EXPECT_EQ(f.data.appRes, c.appRes) << c.text;
        // The table must agree with the record after the load, including "-1" where a stated
        // column gave way.
        EXPECT_EQ(f.value(19), std::to_string(c.skipCol)) << c.text;
        EXPECT_EQ(f.value(9), std::to_string(c.typeCol)) << c.text;
        // Ten is the table's result column, and a skip or current column counts only when it is
        // higher: 11 and 12 give 12, and -1 never wins.
        EXPECT_EQ(f.data.nCols, std::max({10, c.skipCol, c.iCol})) << c.text;
    }
}

// A -3 inside an IP list is an error that ends the load, unlike the -2 for #elec_cable_col, which
// is refused with a warning. Unlike an overflow, it leaves a single log entry, without a second
// one that names the line.
TEST(ColumnFormatReconciliation, AColumnBelowMinusOneStopsTheReading) {
    TestForm f;
    ASSERT_EQ(f.load(std::string(elecTags) + dataTags + "#data_ip_wind_col= 12 -3\r\n"),
              ConfigReadResult::Failed);
    // ASSERT stops the test here on a wrong count, so the accesses to entry 0 below cannot run on
    // an empty log.
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_FALSE(f.log.entries()[0].warning());
    EXPECT_EQ(f.log.texts()[0],
              "Error: funLoadConfiguration: Invalid column number -3 for #data_ip_wind_col tag.");
}

// The unallocated list shows that nothing was prepared for the load. The separator is the
// exception: it is appended even for a text without tags, so it is the last one.
TEST(ConfigurationReader, TextWithoutTagsTouchesNothing) {
    TestForm f;
    EXPECT_EQ(f.load("no tags here\r\n1 2 3\r\n"), ConfigReadResult::NoTags);
    EXPECT_TRUE(f.log.entries().empty());
    EXPECT_FALSE(f.data.ipCols.allocated());
    EXPECT_EQ(f.project.sharedParser.separators().back(), '=');
}

TEST(ConfigurationReader, BlockPositionsWithCrLfAndLfOnly) {
    // With LF alone the head has 9 + 12 = 21 characters and the block 20, so the positions are 22
    // and 41. With CR LF they are 24 and 45.
    for (const std::string eol : {"\r\n", "\n"}) {
        TestForm f;
        const std::string head = "#Quarvo+" + eol + "#elec_start" + eol;
        const std::string block = "1 1 0 0 0" + eol + "1 2 1 0 0" + eol;
        const std::string text = head + block + "#elec_end" + eol + "#data_start" + eol + "#data_end" + eol +
                                 "#dim_grid_x= 2" + eol;
        ASSERT_EQ(f.load(text), ConfigReadResult::Read);
        EXPECT_EQ(f.elecPos[0], static_cast<int>(head.size()) + 1);
        EXPECT_EQ(f.elecPos[1], static_cast<int>(head.size() + block.size()));
        // Positions count from 1 and include both ends, hence the - 1 for substr and the + 1 for
        // the length.
        EXPECT_EQ(text.substr(f.elecPos[0] - 1, f.elecPos[1] - f.elecPos[0] + 1), block);
        // With no line between the markers, the LF that ends the start marker's line is also the
        // one before the end marker, so the end lies one below the start.
        EXPECT_EQ(f.dataPos[1], f.dataPos[0] - 1); // an empty block
        // Positions of a block without markers are not written, so they stay as they were passed.
        EXPECT_EQ(f.topoPos, (BlockPos{0, 0}));
        EXPECT_EQ(f.value(34), "2"); // the line after the blocks is read as well
        EXPECT_TRUE(f.log.entries().empty());
    }
}

TEST(ConfigurationReader, MarkerEdgeCases) {
    TestForm a;
    ASSERT_EQ(a.load("#dim_grid_x= 3\r\n#topo_start"), ConfigReadResult::Read);
    // The text has 16 + 11 = 27 characters and no final line end. The next line is assumed at
    // offset 29, which is position 30 counted from 1.
    EXPECT_EQ(a.topoPos[0], 16 + 11 + 3); // past the end of the text: no line follows
    TestForm b;
    // The marker is at offset 0, where there is no earlier line end to take as the end of the
    // block.
    EXPECT_EQ(b.load("#elec_end\r\n#dim_grid_x= 3\r\n"), ConfigReadResult::Failed);
    EXPECT_EQ(b.log.descriptions(), Lines{"No line before the block marker #elec_end."});
    EXPECT_EQ(b.value(34), " 0.5 "); // the reading stopped there
}

TEST(ConfigurationReader, InstrumentHeaderTags) {
    TestForm f;
    // Tags are matched in any case, and both "=" and a blank separate the value. "#tipdly" has no
    // value and "test" is no number, yet neither may draw a warning.
    ASSERT_EQ(f.load("#ITitle test\r\n#ST\r\n#TFrequ= 4.5\r\n#TStcks 2.5\r\n#TChrg 0\r\n#TW1 1\r\n#Tw2\r\n"
                     "#tipdly\r\n#sgdflt= 7\r\n"),
              ConfigReadResult::Read);
    EXPECT_EQ(f.info.measurementType, "Time Domain Data");
    EXPECT_EQ(f.info.frequency, 4.5);
    EXPECT_EQ(f.info.stacks, 2);
    // The tag's presence sets the flag, although its value in the text is 0.
    EXPECT_EQ(f.info.chargeabilityFlag, -1);
    // #TW1 and #Tw2 count one each; the 1 after the first is not added.
    EXPECT_EQ(f.info.windowCount, 2);
    EXPECT_EQ(f.info.ipDelay, 0);
    EXPECT_TRUE(f.log.entries().empty());
    EXPECT_TRUE(isInstrumentTag("#twanything"));
    // The function does not lower-case its argument; the reader does so before calling it.
    EXPECT_FALSE(isInstrumentTag("#ITitle"));

    // A count beyond its 16-bit field ends the reading, by the tag, the field's bound and the line.
    TestForm g;
    EXPECT_EQ(g.load("#ITitle test\r\n#tstcks= 40000\r\n"), ConfigReadResult::Failed);
    EXPECT_EQ(
        loggedErrors(g.log),
        (Lines{"Overflow: the value does not fit a 16-bit number for #tstcks setting (-32768 to 32767).",
               "Line 2: #tstcks= 40000"}));
}

// A column beyond the 16-bit range of the column fields ends the reading as the count does: its error names
// the tag, the bound and the line, in the data-file load as in the configuration's.
TEST(ColumnFormatTags, AColumnBeyondItsFieldEndsTheReadingByItsLine) {
    // The first value is also beyond 32 bits, the second is the smallest one beyond 16 bits. Both
    // must give the same message, with the 16-bit bound.
    for (const char *column : {"2147483648", "32768"}) {
        TestForm f;
        const std::string line = std::string("#data_n_cable_col= ") + column;
        EXPECT_EQ(f.load(std::string(dataTags) + line + "\r\n"), ConfigReadResult::Failed);
        EXPECT_EQ(loggedErrors(f.log),
                  (Lines{"Overflow: the value does not fit a 16-bit number for #data_n_cable_col setting "
                         "(-32768 to 32767).",
                         "Line 12: " + line}))
            << column;
    }
}

// A value beyond the double range, "inf" or "nan" is no number for any tag: the tag is refused with a
// warning and what was held stays.
TEST(ConfigurationReader, NonFiniteValuesRefuseTheirTag) {
    TestForm f;
    // The four tags cover the instrument header, the IP scale and a column, since each of these
    // has its own handling.
    ASSERT_EQ(f.load("#tfrequ= 1e400\r\n#trdely= nan\r\n#data_ip_scale= -inf\r\n#elec_x_col= 1e999\r\n"),
              ConfigReadResult::Read);
    EXPECT_EQ(f.info.frequency, 0);
    EXPECT_EQ(f.info.rDelay, 0);
    EXPECT_TRUE(std::isfinite(f.data.ipScaleFactor));
    std::vector<std::string> warnings;
    // Keeps the refusals alone: the lines that name their place and the findings for the
    // incomplete formats begin differently. Testing warning() also shows that a refusal is not
    // logged as an error.
    for (const auto &e : f.log.entries())
        if (e.warning() && e.description.starts_with("No numeric value specified for "))
            warnings.push_back(e.description);
    EXPECT_EQ(warnings, (std::vector<std::string>{"No numeric value specified for #tfrequ setting.",
                                                  "No numeric value specified for #trdely setting.",
                                                  "No numeric value specified for #data_ip_scale setting.",
                                                  "No numeric value specified for #elec_x_col setting."}));
}

TEST(ConfigurationReader, OnlyTheFirstTagOfALineAndTextBeforeTheHashAreSkipped) {
    TestForm f;
    // Reading starts at the first '#', so "junk" is not a token and 4 is the second one. The other
    // tag lies on the same line and is passed over.
    ASSERT_EQ(f.load("junk #dim_grid_x= 4 #dim_grid_y= 5\r\n"), ConfigReadResult::Read);
    EXPECT_EQ(f.value(34), "4");
    // The row still holds the text a new form starts with.
    EXPECT_EQ(f.value(35), " 0.5 ");
}

TEST(ConfigurationReader, ArbitraryTextsEndInAResultNeverACrash) {
    // Random lines built from tags, separators, numbers and line ends, through the filters, the reader and
    // the input check.
    const std::vector<std::string> pieces = {"#",
                                             "#elec_start",
                                             "#elec_end",
                                             "#data_start",
                                             "#data_end",
                                             "#res_anomaly",
                                             "#ip_anomaly",
                                             "#plot_bounds",
                                             "#data_ip_wind_col",
                                             "#data_std_ip_col",
                                             "#elec_x_col",
                                             "#mesh_type",
                                             "#model_ip",
                                             "#tstcks",
                                             "#tw",
                                             "#ititle",
                                             "#pads_x_min",
                                             "#boundary_conds",
                                             "=",
                                             " ",
                                             ",",
                                             "\t",
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             "!",
                                             "-1",
                                             "0",
                                             "3",
                                             "99999",
                                             "-40000",
                                             "1e308",
                                             "&HFFFF",
                                             "000,00",
                                             "abc",
                                             "2.5",
                                             "#simple_inversion",
                                             "#rough_trials_iter"};
    // A fixed seed gives the same texts on every run, so a failure can be repeated. The
    // multiplication wraps, which is defined for unsigned numbers.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped.
        return seed >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        TestForm f;
        std::string text;
        // Between 0 and 199 pieces; an empty text is a valid case and gives NoTags.
        const int n = static_cast<int>(next() % 200);
        for (int i = 0; i < n; ++i)
            text += pieces[next() % pieces.size()];
        removeComments(f.project, text);
        convertRemoteElectrodes(text, &f.log);
        const ConfigReadResult result = f.load(text);
        // These are all the values of the enumeration, so the real test is that no exception
        // escapes and nothing crashes on the way here.
        EXPECT_TRUE(result == ConfigReadResult::Read || result == ConfigReadResult::Failed ||
                    result == ConfigReadResult::NoTags)
            << text;
        // The format check needs reconciled formats, which only a completed reading provides.
        if (result == ConfigReadResult::Read) {
            f.grid.setCol(1);
            const FormatCheck check = checkInputFormats(f.project, f.elec, f.data, f.topo, &f.log);
            EXPECT_TRUE(check == FormatCheck::Valid || check == FormatCheck::Refused);
        }
    }
}
