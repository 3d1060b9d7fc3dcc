/*
 * Checks both ABEM readers and the choice between them on small files written to a scratch folder.
 * Helpers build the text: ampHead and type2Line make lines of an AMP file, fileText makes an
 * exported text file, and join adds the line ends. The tests then compare header fields, records,
 * warnings and status with values worked out by hand. Several reuse a filled record list on
 * purpose, to show that a reader clears it.
 */
#include "converters/core/abem.h"
#include "converters/core/test_files_test.h"

#include <gtest/gtest.h>

namespace conv {
namespace {

using testing::ScratchDir;

// Lines 1 to 10 of an AMP file: base point on line 4, counts on line 5, type on line 6, the spacing on
// line 10; the captions are what an instrument might write, the reader ignores them.
std::vector<std::string> ampHead(const std::string &type, int headerLines, int dataLines) {
    return {"Filename: LINE1.AMP",
            "Instrument: resistivity meter",
            "Date: 2024-05-01",
            "Base station: 10.5 -2 5",
            "Header rows: " + std::to_string(headerLines) + " " + std::to_string(dataLines) + " 7",
            "Data type: " + type,
            "Unit: m",
            "Array: 4",
            "Protocol name: WEN32 3",
            "Smallest electrode spacing: 2.5"};
}

// The last line gets a line end too. A test can therefore append another raw line to the result.
std::string join(const std::vector<std::string> &lines, const std::string &end = "\r\n") {
    std::string text;
    for (const auto &l : lines)
        text += l + end;
    return text;
}

// 18 tokens: number, time, A, B, M, N (x y z each), I(mA), V(V), app. res., var(%).
std::string type2Line(const std::string &number, double ax, double current, double volts) {
    // The electrodes stand at ax, ax + 3, ax + 1 and ax + 2 for A, B, M and N, with y and z at 0.
    // The number is a string so that tests can pass fractions such as "2.5".
    return number + " 100 " + std::to_string(ax) + " 0 0 " + std::to_string(ax + 3) + " 0 0 " +
           std::to_string(ax + 1) + " 0 0 " + std::to_string(ax + 2) + " 0 0 " + std::to_string(current) +
           " " + std::to_string(volts) + " 55.5 0.3";
}

TEST(ReadAmp, ReadsHeaderFieldsAndType2RecordsByPosition) {
    ScratchDir dir;
    auto lines = ampHead("2", 10, 5);
    lines.push_back(type2Line("1", 0, 50, 1.25));
    lines.push_back("2 100 1 0 0 4 0 0 2 0 0 3 0 0 50 1.25 55.5");     // 17 tokens: dropped
    lines.push_back("0 100 1 0 0 4 0 0 2 0 0 3 0 0 50 1.25 55.5 0.3"); // number 0: dropped
    lines.push_back(type2Line("2.5", 1, 0, 0.5));                      // current 0
    lines.push_back(type2Line("3.5", 2, 20, -0.1));
    lines.push_back(type2Line("9", 3, 20, 1)); // beyond the promised lines: not read
    const std::string path = dir.write("LINE1.AMP", join(lines));

    AbemAmpHeader h;
    AbemRecords r;
    Report report;
    ASSERT_EQ(readAmp(path, h, r, report), StepStatus::Done) << report.description;
    EXPECT_EQ(h.fileBase, "LINE1");
    EXPECT_EQ(h.base[1], 10.5);
    EXPECT_EQ(h.base[2], -2);
    EXPECT_EQ(h.base[3], 5);
    EXPECT_EQ(h.headerLines, 10);
    EXPECT_EQ(h.dataLines, 5);
    EXPECT_EQ(h.line5Value3, 7);
    EXPECT_EQ(h.dataType, "2");
    EXPECT_EQ(h.line9Text, "WEN32");
    EXPECT_EQ(h.line9Value, 3);
    EXPECT_EQ(h.spacing, 2.5);

    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].number, 1);
    EXPECT_EQ(r[0].time, 100);
    EXPECT_EQ(r[0].bx, 3);
    EXPECT_EQ(r[0].nx, 2);
    EXPECT_DOUBLE_EQ(r[0].voltage, 1250);
    // 1.25 V is 1250 mV, and 1250 / 50 mA = 25 ohm.
    EXPECT_DOUBLE_EQ(r[0].resistance, 25);
    EXPECT_DOUBLE_EQ(r[0].apparentResistivity, 55.5);
    EXPECT_DOUBLE_EQ(r[0].var, 0.3);
    EXPECT_EQ(r[0].ipWeight[1], 0);
    EXPECT_EQ(r[1].number, 2); // 2.5 rounds to the even neighbour
    EXPECT_DOUBLE_EQ(r[1].voltage, 500);
    EXPECT_EQ(r[1].resistance, 0);
    // 3.5 goes up to 4 while 2.5 above goes down to 2, which tells rounding to even from cutting
    // off or rounding halves up.
    EXPECT_EQ(r[2].number, 4);
    // The sign is kept: -0.1 V is -100 mV, and -100 / 20 = -5.
    EXPECT_DOUBLE_EQ(r[2].resistance, -5);
    EXPECT_EQ(report.warnings,
              (std::vector<std::string>{
                  "Line 12 refused: it has 17 fields, a record of data type \"2\" has at least 18.",
                  "Line 13 refused: its measurement number is 0."}));
}

// A data line left out is named by its line with the reason; the good lines around it are read, a blank
// line is no line of data.
TEST(ReadAmp, EveryDataLineLeftOutIsNamedWithItsReason) {
    // Its first character is the measurement number, so the cases below swap that number with
    // substr(1). The first 30 characters end after the seventh token, which gives the count in the
    // first warning.
    const std::string good = type2Line("1", 0, 50, 1.25);
    const struct {
        const char *what, *type;
        std::string line;
        std::vector<std::string> warnings;
        std::size_t records;
    } cases[] = {
        {"cut short",
         "2",
         good.substr(0, 30),
         {"Line 12 refused: it has 7 fields, a record of data type \"2\" has at least 18."},
         2},
        {"a word for a number",
         "2",
         "x" + good.substr(1),
         {"Line 12 refused: field 1 \"x\" is not a number."},
         2},
        {"garbled voltage",
         "2",
         "2 100 1 0 0 4 0 0 2 0 0 3 0 0 50 1.2#5 55.5 0.3",
         {"Line 12 refused: field 16 \"1.2#5\" is not a number."},
         2},
        {"garbled IP window",
         "3",
         "2 100 1 0 0 4 0 0 2 0 0 3 0 0 50 1.25 55.5 0.3 0 0 1 0.0x1 0",
         {"Line 12 refused: field 22 \"0.0x1\" is not a number."},
         2},
        {"measurement number 0",
         "2",
         "0" + good.substr(1),
         {"Line 12 refused: its measurement number is 0."},
         2},
        {"blank", "2", "", {}, 2},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        auto lines = ampHead(c.type, 10, 3);
        // Type 3 needs 23 tokens, so the good line of 18 gets five more: tokens 19 and 20 and one
        // window of three.
        const std::string first = std::string(c.type) == "3" ? good + " 0 0 1 2 3" : good;
        lines.insert(lines.end(), {first, c.line, first});
        AbemAmpHeader h;
        AbemRecords r;
        Report report;
        ASSERT_EQ(readAmp(dir.write("f.amp", join(lines)), h, r, report), StepStatus::Done) << c.what;
        EXPECT_EQ(r.size(), c.records) << c.what;
        EXPECT_EQ(report.warnings, c.warnings) << c.what;
    }
}

TEST(ReadAmp, AnyLineEndGivesTheSameRecords) {
    // A lone carriage return must end a line as well, or the whole file would be a single line and
    // the ten header lines would be missing.
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        ScratchDir dir;
        auto lines = ampHead("2R", 10, 2);
        lines.push_back(type2Line("1", 0, 50, 1.25));
        // Commas, tabs and spaces all separate tokens, and a comma followed by a tab or space
        // counts as one separator. Otherwise ax would not be token 3. The resistance is 1000 mV /
        // 10 mA = 100.
        lines.push_back("2,100,\t1,0,0, 4,0,0,2,0,0,3,0,0,10,1,55,1");
        const std::string path = dir.write("a.amp", join(lines, end));
        AbemAmpHeader h;
        AbemRecords r;
        Report report;
        ASSERT_EQ(readAmp(path, h, r, report), StepStatus::Done) << report.description;
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[1].ax, 1);
        EXPECT_EQ(r[1].nx, 3);
        EXPECT_DOUBLE_EQ(r[1].resistance, 100);
        EXPECT_EQ(h.spacing, 2.5);
    }
}

TEST(ReadAmp, IpWindowsOfTypes3And4AndFurtherHeaderLines) {
    ScratchDir dir;
    // Exactly 20 tokens, the part that types 3 and 4 share. The windows are appended from token 21
    // on.
    std::string base = "1 100 0 0 0 3 0 0 1 0 0 2 0 0 50 1 55 0.3 19 20";
    std::string type4 = base;
    // The values k, 10k and 100k differ for each window and slot, so a shift by one token would
    // show up in the checks.
    for (int k = 1; k <= 10; ++k)
        type4 += " " + std::to_string(k) + " " + std::to_string(10 * k) + " " + std::to_string(100 * k);

    // The count of 12 makes the reader skip two lines after the fixed ten. Without that skip the
    // first extra line would be taken as the one promised data line.
    auto lines3 = ampHead("3", 12, 1);
    lines3.push_back("extra header 11");
    lines3.push_back("extra header 12");
    // The two 99s are tokens 24 and 25, past the one window of type 3. They must not reach window
    // 2, which is checked below to be 0.
    lines3.push_back(base + " 0.5 7 8 99 99");
    AbemAmpHeader h;
    AbemRecords r;
    Report report;
    ASSERT_EQ(readAmp(dir.write("t3.amp", join(lines3)), h, r, report), StepStatus::Done);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].token19, 19);
    EXPECT_EQ(r[0].token20, 20);
    EXPECT_EQ(r[0].ipWeight[1], 0.5);
    EXPECT_EQ(r[0].ipValue[1], 7);
    EXPECT_EQ(r[0].ipThird[1], 8);
    EXPECT_EQ(r[0].ipValue[2], 0);

    auto lines4 = ampHead("4", 10, 2);
    // These 23 tokens would be enough for type 3, so the minimum has to follow the type in the
    // header.
    lines4.push_back(base + " 1 2 3"); // fewer than 50 tokens: dropped
    lines4.push_back(type4);
    // The header is reset by hand, since the reader does not do it. The records and the report are
    // reused, and the single record below shows that the first file's record is gone.
    h = {};
    ASSERT_EQ(readAmp(dir.write("t4.amp", join(lines4)), h, r, report), StepStatus::Done);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ipWeight[10], 10);
    EXPECT_EQ(r[0].ipValue[10], 100);
    EXPECT_EQ(r[0].ipThird[10], 1000);
    EXPECT_EQ(r[0].ipValue[4], 40);
}

// Failure here means StepStatus::Failed together with an empty record list and a description that
// is not empty.
TEST(ReadAmp, FailuresReturn99AndKeepNoRecords) {
    ScratchDir dir;
    // Writes n data lines whatever number the header promises, so that the two can disagree.
    auto withData = [](std::vector<std::string> lines, int n) {
        for (int i = 1; i <= n; ++i)
            lines.push_back(type2Line(std::to_string(i), i, 10, 1));
        return join(lines);
    };
    // The huge counts fit in 32 bits, so they pass the conversion and must fail by running out of
    // lines, without memory being set aside for them. In the last case the voltage itself is
    // finite, and its value in mV is not.
    const struct {
        const char *what;
        std::string name;
        std::string text;
    } cases[] = {
        {"fewer data lines than promised", "short.amp", withData(ampHead("2", 10, 3), 2)},
        {"fewer than ten header lines", "head.amp", "1\r\n2\r\n3\r\n"},
        {"a huge promised line count", "huge.amp", withData(ampHead("2", 10, 2000000000), 1)},
        {"a huge header line count", "hhead.amp", withData(ampHead("2", 2000000000, 1), 1)},
        {"a negative line count", "neg.amp", withData(ampHead("2", 10, -1), 1)},
        {"an unknown type code", "type.amp", withData(ampHead("2r", 10, 1), 1)},
        {"a name shorter than four characters", "a", withData(ampHead("2", 10, 1), 1)},
        {"a voltage that overflows", "ovf.amp",
         join(ampHead("2", 10, 1)) + "1 1 0 0 0 3 0 0 1 0 0 2 0 0 1 1e308 5 5\r\n"},
    };
    for (const auto &c : cases) {
        const std::string path = dir.write(c.name, c.text);
        AbemAmpHeader h;
        // Starts with one record, so that an empty list afterwards proves that the reader cleared
        // it.
        AbemRecords r(1);
        Report report;
        EXPECT_EQ(readAmp(path, h, r, report), StepStatus::Failed) << c.what;
        EXPECT_TRUE(r.empty()) << c.what;
        EXPECT_FALSE(report.description.empty()) << c.what;
    }
    AbemAmpHeader h;
    AbemRecords r;
    Report report;
    EXPECT_EQ(readAmp(dir.path("missing.amp"), h, r, report), StepStatus::Failed);
    auto wide = ampHead("2", 10, 1);
    wide[4] = "Header rows: 10 3000000000 7";
    EXPECT_EQ(readAmp(dir.write("wide.amp", withData(wide, 1)), h, r, report), StepStatus::Failed);
}

TEST(ReadAmp, ZeroDataLinesIsAnEmptySuccess) {
    ScratchDir dir;
    AbemAmpHeader h;
    AbemRecords r;
    Report report;
    // The file ends right after its ten header lines. Success shows that no eleventh line is asked
    // for when none is promised.
    EXPECT_EQ(readAmp(dir.write("none.amp", join(ampHead("4", 10, 0))), h, r, report), StepStatus::Done);
    EXPECT_TRUE(r.empty());
}

// An exported text file: header lines found by their first word, columns by their names.
std::string fileText(const std::string &columns, std::initializer_list<std::string> data) {
    std::string text = "Exported data\r\nBase point: 1 2 3\r\nSmallest spacing 5 4\r\n" + columns + "\r\n";
    for (const auto &d : data)
        text += d + "\r\n";
    return text;
}

// R(Ohm) is a title the reader does not know. It stands here to show that such a column is passed
// over while the ones after it keep their places.
const char *const kFullColumns = "N Time A(x) A(y) A(z) B(x) B(y) B(z) M(x) M(y) M(z) N(x) N(y) N(z) I(mA) "
                                 "Voltage(V) R(Ohm) App.R(Ohmm) Var(%) IP#1(mV/V) IP#2(mV/V)";

TEST(ReadAbemTxt, FindsColumnsByNameWithTheirOffsets) {
    ScratchDir dir;
    // Coordinates and measured values are read one token right of their header position, IP values one
    // token left: here IP#1 and IP#2 read the tokens under App.R and Var.
    const std::string path =
        dir.write("line 4.txt",
                  fileText(kFullColumns,
                           {"1 12:30:05 x 0 0.5 -1 3 0 0 1 0 0 2 0 0 50 1.25 9 55 0.2 4 8 -",
                            "2 12:31:00 x 1 0 0 4 0 0 2 0 0 3 0 0 0 2 9 56 0.1 6 10 -", "", "3 ignored"}));
    AbemAmpHeader h;
    AbemRecords r;
    Report report;
    ASSERT_EQ(readAbemTxt(path, h, r, report), StepStatus::Done) << report.description;
    EXPECT_EQ(h.fileBase, "line 4");
    EXPECT_EQ(h.base[1], 1);
    EXPECT_EQ(h.base[3], 3);
    EXPECT_EQ(h.spacing, 4);
    EXPECT_EQ(h.dataType, "4");
    // The blank third line ends the data, so "3 ignored" is not reached and causes no error.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].number, 1);
    // The time 12:30:05 is a single token, of which the leading 12 is kept.
    EXPECT_EQ(r[0].time, 12);
    EXPECT_EQ(r[0].ax, 0);
    EXPECT_EQ(r[0].ay, 0.5);
    EXPECT_EQ(r[0].az, -1);
    EXPECT_EQ(r[0].bx, 3);
    EXPECT_EQ(r[0].nx, 2);
    EXPECT_DOUBLE_EQ(r[0].voltage, 1250);
    EXPECT_DOUBLE_EQ(r[0].resistance, 25);
    EXPECT_EQ(r[0].apparentResistivity, 55);
    EXPECT_EQ(r[0].var, 0.2);
    EXPECT_EQ(r[0].ipWeight[1], 1);
    EXPECT_EQ(r[0].ipWeight[2], 1);
    EXPECT_EQ(r[0].ipWeight[3], 0);
    EXPECT_EQ(r[0].ipValue[1], 55);
    // IP#2 is token 21 of the titles and so reads token 20, the same one that Var, title 19, reads
    // from its other side.
    EXPECT_EQ(r[0].ipValue[2], 0.2);
    EXPECT_EQ(r[1].resistance, 0); // current 0
}

TEST(ReadAbemTxt, OptionalColumnsReadZeroAndRequiredOnesAreChecked) {
    ScratchDir dir;
    // These are exactly the seven required columns. The x in the data line is the extra token that
    // shifts the values: A(x) is title 2 and reads token 3, which is 1.
    const std::string minimal = "N A(x) B(x) M(x) N(x) I(mA) Voltage(V)";
    AbemAmpHeader h;
    AbemRecords r;
    Report report;
    ASSERT_EQ(readAbemTxt(dir.write("min.txt", fileText(minimal, {"7 x 1 4 2 3 10 1"})), h, r, report),
              StepStatus::Done);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].number, 7);
    EXPECT_EQ(r[0].ay, 0); // not the measurement number
    EXPECT_EQ(r[0].time, 0);
    EXPECT_EQ(r[0].nx, 3);
    // Without an IP column the reader leaves the data type alone, so it is still empty from the
    // fresh header.
    EXPECT_EQ(h.dataType, "");

    const struct {
        const char *columns;
        const char *missing;
    } cases[] = {
        {"N A(x) B(x) M(x) N(x) Voltage(V)", "I(mA)"},
        {"N a(x) B(x) M(x) N(x) I(mA) Voltage(V)", "A(x)"},
        {"N A(x) B(x) M(x) N(x) I(mA) Voltage(V) IP#2(mV/V)", "IP#1(mV/V)"},
    };
    for (const auto &c : cases) {
        // Two leftover records are put in before each case, so the check for an empty list cannot
        // pass by chance.
        r.assign(2, {});
        EXPECT_EQ(
            readAbemTxt(dir.write("bad.txt", fileText(c.columns, {"1 x 1 4 2 3 10 1 5"})), h, r, report),
            StepStatus::Failed)
            << c.columns;
        // The message has to name the column that is missing. For the title a(x) that is A(x),
        // since the case of letters counts.
        EXPECT_NE(report.description.find(c.missing), std::string::npos) << report.description;
        EXPECT_TRUE(r.empty());
    }
    // No line begins with N, so the search for titles runs to the end of the file and fails there.
    EXPECT_EQ(readAbemTxt(dir.write("nohead.txt", "Base 1 2 3\r\n1 2 3\r\n"), h, r, report),
              StepStatus::Failed);
}

TEST(ReadAbemTxt, AnyLineEndGivesTheSameRecords) {
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        ScratchDir dir;
        // The first data line uses commas and the second tabs, below titles separated by spaces.
        // For the second, 1 V at 20 mA gives 1000 / 20 = 50 ohm.
        const std::string text = "Base point: 1 2 3" + end + "N A(x) B(x) M(x) N(x) I(mA) Voltage(V)" + end +
                                 "1,x,0,3,1,2,10,1" + end + "2\tx\t1\t4\t2\t3\t20\t1" + end;
        AbemAmpHeader h;
        AbemRecords r;
        Report report;
        ASSERT_EQ(readAbemTxt(dir.write("ends.txt", text), h, r, report), StepStatus::Done)
            << report.description;
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(h.base[2], 2);
        EXPECT_EQ(r[1].nx, 3);
        EXPECT_DOUBLE_EQ(r[1].resistance, 50);
    }
}

TEST(ReadAbem, ChoosesTheReaderByTheNameEnding) {
    ScratchDir dir;
    auto lines = ampHead("2", 10, 1);
    lines.push_back(type2Line("1", 0, 50, 1.25));
    AbemAmpHeader h;
    AbemRecords r;
    Report report;
    // The mixed case of "Amp" shows that the ending is compared without regard to case.
    EXPECT_EQ(readAbem(dir.write("LINE1.Amp", join(lines)), h, r, report), StepStatus::Done);
    EXPECT_EQ(r.size(), 1u);
    // The same content under another ending goes to the text reader, which finds no column header.
    EXPECT_EQ(readAbem(dir.write("LINE1.dat", join(lines)), h, r, report), StepStatus::Failed);
}

} // namespace
} // namespace conv
