#include "converters/core/instrument_files_test.h"
#include "converters/core/stg.h"
#include "converters/core/test_files_test.h"

#include <gtest/gtest.h>

namespace conv {
namespace {

using testing::ScratchDir;

// Three lines and no "Records:", so files that start with this head get no warning about the
// count.
const std::string kStgHead = "Advanced Geosciences Inc. STG file\r\nUnit: meters\r\nline 3\r\n";

// One data line: number, three words, V/I, quality, I(mA), app. res., cable word, A B M N (x y z), then
// the given tail tokens.
std::string stgLine(int number, double vi, double current, const std::array<double, 4> &x,
                    const std::string &tail = "", double y = 0) {
    // std::to_string writes six decimals, so 2.5 becomes "2.500000"; the tests that cut or extend
    // a line rely on this fixed width.
    auto f = [](double v) { return std::to_string(v); };
    std::string line =
        std::to_string(number) + ",USER,20240501,12:00:00," + f(vi) + ",0.5," + f(current) + ",123.4,seq01";
    for (double xv : x)
        line += "," + f(xv) + "," + f(y) + ",0";
    // Without a tail the line has exactly 21 fields: 9 up to the cable word and 12 coordinates,
    // the fewest that readStg accepts.
    return line + tail;
}

TEST(ReadStg, ReadsRecordsByTokenPosition) {
    ScratchDir dir;
    std::string text = kStgHead;
    text += "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\r\n";       // 20 tokens: ignored
    text += stgLine(1, 2.5, 100, {0, 3, 1, 2}) + "\r\n";                    // 21 tokens
    // Exactly 21 fields, so the line passes the count check and is refused for field 1 alone.
    text += "abc,x,x,x,1,1,1,1,c,0,0,0,1,0,0,2,0,0,3,0,0\r\n";              // word in token 1: ignored
    text += stgLine(2, 1, 10, {1, 4, 2, 3}, ",0.012,b,c,d,e,f,g") + "\r\n"; // 28 tokens: IP from token 22
    text += stgLine(3, 1, 10, {1, 4, 2, 3}, ",a,b,c,0.004,e,f,g,h,i,j") + "\r\n"; // 31 tokens: token 25
    StgRecords r;
    Report report;
    ASSERT_EQ(readStg(dir.write("a.stg", text), r, report), StepStatus::Done) << report.description;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].number, 1);
    EXPECT_EQ(r[0].token2, "USER");
    EXPECT_EQ(r[0].resistance, 2.5);
    EXPECT_EQ(r[0].quality, 0.5);
    EXPECT_EQ(r[0].current, 100);
    // 2.5 ohm times 100 mA gives 250 mV.
    EXPECT_DOUBLE_EQ(r[0].voltage, 250);
    EXPECT_DOUBLE_EQ(r[0].apparentResistivity, 123.4);
    EXPECT_EQ(r[0].token9, "seq01");
    // B's x is field 13 and N's x is field 19, which pins the order of the twelve coordinates.
    EXPECT_EQ(r[0].bx, 3);
    EXPECT_EQ(r[0].nx, 2);
    EXPECT_EQ(r[0].ip, 0);
    EXPECT_EQ(r[0].token22, r[0].token27); // both read the last token
    // 28 fields put the value in field 22, and 0.012 times 1000 is 12.
    EXPECT_DOUBLE_EQ(r[1].ip, 12);
    EXPECT_EQ(r[1].token22, "0.012");
    EXPECT_EQ(r[1].token27, "f");
    EXPECT_DOUBLE_EQ(r[2].ip, 4);
    EXPECT_EQ(report.warnings,
              (std::vector<std::string>{"Line 4 refused: it has 20 fields, a record has at least 21.",
                                        "Line 6 refused: field 1 \"abc\" is not a number."}));
}

// Field faults that once read as other values or vanished without a word: each such line is refused by
// its number, the good lines around it are read, and a count short of the header's is told.
TEST(ReadStg, EveryNumberFieldParsesWholeOrItsLineIsRefused) {
    // The nine tail tokens make 30 fields, so the IP is read from field 24, here 0.012. The
    // garbled IP case below spoils that same field.
    const std::string good = stgLine(1, 2.5, 100, {0, 3, 1, 2}, ",a,b,0.012,d,e,f,g,h,i");
    const struct {
        const char *what;
        std::string line;
        std::string warning;
    } cases[] = {
        {"garbage", "%%%% garbage %%%%", "Line 5 refused: it has 3 fields, a record has at least 21."},
        {"cut short", good.substr(0, 60), "Line 5 refused: it has 9 fields, a record has at least 21."},
        {"decimal comma",
         "2,USER,20240501,12:00:00,2.5,0.5,100,123.4,seq01,0,00000E+00,0,0,3,0,0,1,0,0,2,0,0",
         "Line 5 refused: field 11 \"00000E+00\" is not a number."},
        {"letter O in an exponent",
         "2,USER,20240501,12:00:00,2.5,0.5,100,123.4,seq01,2.10000E+O1,0,0,3,0,0,1,0,0,2,0,0",
         "Line 5 refused: field 10 \"2.10000E+O1\" is not a number."},
        {"garbled V/I", "2,USER,20240501,12:00:00,1.2#4X9E-01,0.5,100,123.4,seq01,0,0,0,3,0,0,1,0,0,2,0,0",
         "Line 5 refused: field 5 \"1.2#4X9E-01\" is not a number."},
        {"garbled IP",
         "2,USER,20240501,12:00:00,2.5,0.5,100,123.4,seq01,0,0,0,3,0,0,1,0,0,2,0,0,a,b,0.0x1,d,e,f,g,h,i",
         "Line 5 refused: field 24 \"0.0x1\" is not a number."},
        {"record number 0", "0" + good.substr(1), "Line 5 refused: its record number is 0."},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        const std::string text = kStgHead + good + "\r\n" + c.line + "\r\n\r\n" + good + "\n";
        StgRecords r;
        Report report;
        ASSERT_EQ(readStg(dir.write("f.stg", text), r, report), StepStatus::Done) << c.what;
        EXPECT_EQ(r.size(), 2u) << c.what;
        EXPECT_EQ(report.warnings, std::vector<std::string>{c.warning}) << c.what;
    }

    ScratchDir dir;
    const std::string head = "Advanced Geosciences Inc. STG file\r\nType: resistivity\r\nRecords: 712\r\n";
    StgRecords r;
    Report report;
    ASSERT_EQ(readStg(dir.write("cut.stg", head + good + "\r\n" + good + "\r\n"), r, report),
              StepStatus::Done);
    EXPECT_EQ(report.warnings, std::vector<std::string>{"The file's header gives 712 records, 2 were read."});
    // The count stands in the second header line here and in the third above, so its place among
    // the three does not matter.
    const std::string whole = "Advanced Geosciences Inc. STG file\r\nRecords: 2\r\nUnit: meters\r\n";
    ASSERT_EQ(readStg(dir.write("whole.stg", whole + good + "\r\n" + good + "\r\n"), r, report),
              StepStatus::Done);
    // The report still held the warning of the previous read, so this also shows that readStg
    // clears old warnings.
    EXPECT_TRUE(report.warnings.empty());
}

// Four identical data lines give one record, since the first three are taken as header even though
// they would parse. The lone CR case would fail if only LF ended a line.
TEST(ReadStg, SkipsThreeHeaderLinesWhateverTheyHoldAndAnyLineEnd) {
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        ScratchDir dir;
        std::string data = stgLine(7, 1, 1, {0, 1, 2, 3});
        std::string text = data + end + data + end + data + end + data + end;
        StgRecords r;
        Report report;
        ASSERT_EQ(readStg(dir.write("h.stg", text), r, report), StepStatus::Done);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].number, 7);
    }
}

TEST(ReadStg, Failures) {
    ScratchDir dir;
    StgRecords r;
    Report report;
    EXPECT_EQ(readStg(dir.write("two.stg", "a\r\nb\r\n"), r, report), StepStatus::Failed);
    // The file is first opened while its lines are counted, and that exception must come back as a
    // status too.
    EXPECT_EQ(readStg(dir.path("missing.stg"), r, report), StepStatus::Failed);
    // Puts 3000000000 in place of the record number 1. It is a proper number, so the field check
    // passes it, but it exceeds 2147483647 and fails the whole file instead of one line.
    std::string wide = kStgHead + "3000000000" + stgLine(1, 1, 1, {0, 1, 2, 3}).substr(1) + "\r\n";
    EXPECT_EQ(readStg(dir.write("wide.stg", wide), r, report), StepStatus::Failed);
    // Exactly three lines: no record, but no failure either.
    EXPECT_EQ(readStg(dir.write("three.stg", kStgHead), r, report), StepStatus::Done);
    EXPECT_TRUE(r.empty());
}

// The points are listed in the order A, B, M, N.
StgRecord poles(const std::array<Point, 4> &p) {
    return testing::withPoles<StgRecord>(p);
}

// Positions are matched exactly: z = 1e-9 and x = 2.0000001 each make a new electrode beside (2,
// 0, 0). In the first record A and B share a point yet get 1 and 2, while M of the second record
// finds that point again as 1. N at 9999 is electrode 4 in both the first and third records, and
// remote poles get 0.
TEST(ExtractStgSchedule, NumbersPositionsByFirstAppearanceAndLeavesRemotePolesOut) {
    StgRecords records = {
        poles({{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {9999, 0, 0}}}),  // A and B at one point: two electrodes
        poles({{{1, 0, 0}, {99999, 0, 0}, {0, 0, 0}, {2, 0, 0}}}), // remote B
        poles({{{9999.5, 0, 0}, {2, 0, 1e-9}, {2.0000001, 0, 0}, {9999, 0, 0}}}),
    };
    Schedule s;
    Report report;
    ASSERT_EQ(extractStgSchedule(records, s, report), StepStatus::Done);
    ASSERT_EQ(s.electrodeCount(), 7u);
    EXPECT_EQ(s.quads[0], (std::array<std::int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(s.quads[1], (std::array<std::int32_t, 4>{3, 0, 1, 5}));
    EXPECT_EQ(s.quads[2], (std::array<std::int32_t, 4>{0, 6, 7, 4}));
    EXPECT_EQ(s.xyz[4], (Point{2, 0, 0}));
    EXPECT_EQ(s.number, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(s.cable.empty());
}

TEST(ExtractStgSchedule, FailsWithoutRecordsOrWithoutAnElectrodeInTheFirstRecord) {
    Schedule s;
    Report report;
    EXPECT_EQ(extractStgSchedule({}, s, report), StepStatus::Failed);
    EXPECT_EQ(report.source, "funExtractSchedule");
    // The second record has four ordinary positions, so the failure must come from the first one,
    // whose poles all lie beyond 9999.
    StgRecords remoteFirst = {poles({{{1e5, 0, 0}, {1e5, 1, 0}, {1e5, 2, 0}, {1e5, 3, 0}}}),
                              poles({{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}})};
    EXPECT_EQ(extractStgSchedule(remoteFirst, s, report), StepStatus::Failed);
}

} // namespace
} // namespace conv
