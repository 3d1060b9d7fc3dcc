/*
 * Runs the three link functions on small text files written to a scratch directory and compares
 * the status, the schedule and the report. The coordinates tests expect an empty schedule after a
 * refused line. The sequence and conversion tests start from a filled schedule and expect it
 * unchanged after a failure. sequenceText and extracted build matching pairs of file and schedule,
 * with counts chosen so that one condition at a time decides the result.
 */
#include "converters/core/links.h"
#include "converters/core/test_files_test.h"

#include <gtest/gtest.h>

namespace conv {
namespace {

using testing::lines;
using testing::ScratchDir;
using Quad = std::array<std::int32_t, 4>;

// Three of the eight lines are usable. The heading and the line with ID 0 are skipped for their
// first value, and "3 2 0" and "3 2 0 0 7" for their token count. A comma separates tokens, so "4
// 3,5 0 0" has five of them and is skipped too. Offset 2 puts the electrodes on cable 3.
TEST(LinkCoordinatesFile, FourColumnsPutEveryElectrodeOnTheNextCable) {
    ScratchDir dir;
    const std::string path =
        dir.write("coords.txt", lines({"ID x y z", "1 0 0 0", "2, 1.5, 0, -0.5", "0 9 9 9", "3 2 0",
                                       "3 2 0 0 7", "4 3,5 0 0", "2 8 8 8"}));
    Schedule s;
    Report report;
    ASSERT_EQ(linkCoordinatesFile(path, false, 2, s, report), CoordinatesLink::Linked);
    EXPECT_EQ(s.cable, (std::vector<std::int32_t>{3, 3, 3}));
    EXPECT_EQ(s.number, (std::vector<std::int32_t>{1, 2, 2})); // a repeated electrode stays twice
    EXPECT_EQ(s.xyz[1], (Point{1.5, 0, -0.5}));
}

// With offset 2 the file's cables 1 and 2 become 3 and 4. The take-out number 2e0 is accepted as
// 2, because the value has to be whole, not its spelling.
TEST(LinkCoordinatesFile, FiveColumnsCarryCableAndTakeOut) {
    ScratchDir dir;
    const std::string path = dir.write("ct.txt", lines({"Cable TakeOut x y z", "1 1 0 0 0", "1 2 1 0 0",
                                                        "2 1 0 5 0", "0 3 0 0 0", "2 2e0 1 5 0"}));
    Schedule s;
    Report report;
    ASSERT_EQ(linkCoordinatesFile(path, true, 2, s, report), CoordinatesLink::Linked);
    EXPECT_EQ(s.cable, (std::vector<std::int32_t>{3, 3, 4, 4}));
    EXPECT_EQ(s.number, (std::vector<std::int32_t>{1, 2, 1, 2}));
    EXPECT_EQ(s.xyz[2], (Point{0, 5, 0}));
}

// An identifier, cable or take-out number names one electrode only when it is a whole number from 1 on that
// the data set can hold: rounded, 3.4 would become electrode 3 and meet the electrode of another line.
TEST(LinkCoordinatesFile, NumbersThatNameNoElectrodeRefuseTheFileByTheirLine) {
    // Each reason is the exact end of the message, so the cases also fix which check speaks first:
    // 0.4 is called not whole, not below 1. In the last case 2147483646 would fit by itself, but 2
    // cables are already taken and 2147483647 - 2 = 2147483645 is the most that remains.
    const struct {
        const char *line;
        bool takeOut;
        std::int32_t cableOffset;
        const char *reason;
    } cases[] = {
        {"3.4 2 0 0", false, 0, "the electrode ID 3.4 is not a whole number."},
        {"0.4 2 0 0", false, 0, "the electrode ID 0.4 is not a whole number."},
        {"-2 2 0 0", false, 0, "the electrode ID -2 is below 1: numbers start from 1."},
        {"2147483648 2 0 0", false, 0, "the electrode ID 2147483648 is larger than 2147483647."},
        {"1e400 2 0 0", false, 0, "the electrode ID 1e400 is too large a number."},
        {"1 1e400 0 0", false, 0, "the coordinate 1e400 is too large a number."},
        {"1.5 3 2 0 0", true, 0, "the cable 1.5 is not a whole number."},
        {"1 2.5 2 0 0", true, 0, "the take-out number 2.5 is not a whole number."},
        {"1 0 2 0 0", true, 0, "the take-out number 0 is below 1: numbers start from 1."},
        {"1 2147483648 2 0 0", true, 0, "the take-out number 2147483648 is larger than 2147483647."},
        {"2147483646 1 2 0 0", true, 2,
         "the cable 2147483646 is larger than 2147483645, the most that the 2 cables already in the data "
         "set leave."},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        // A good line and an empty one come first. The empty line yields no electrode but still
        // counts, which makes the refused line number 3.
        const std::string path =
            dir.write("coords.txt", lines({c.takeOut ? "1 1 0 0 0" : "1 0 0 0", "", c.line}));
        Schedule s;
        Report report;
        EXPECT_EQ(linkCoordinatesFile(path, c.takeOut, c.cableOffset, s, report), CoordinatesLink::Failed)
            << c.line;
        EXPECT_EQ(report.description, "Line 3 of the coordinates file " + path + ": " + c.reason);
        EXPECT_EQ(report.source, "funLinkToConversionTable");
        EXPECT_TRUE(s.xyz.empty()) << c.line;
    }
}

// Decimal commas split "1 0,5 1,5 0,0" into seven tokens. The line is then skipped like any other
// of a wrong length, which gives NoElectrode and no failure. A file that cannot be opened is a
// failure.
TEST(LinkCoordinatesFile, NoUsableLineIsStatus1AndAFailureReportsItsDescription) {
    ScratchDir dir;
    Schedule s;
    Report report;
    EXPECT_EQ(linkCoordinatesFile(dir.write("comma.txt", lines({"1 0,5 1,5 0,0"})), false, 0, s, report),
              CoordinatesLink::NoElectrode);
    EXPECT_EQ(linkCoordinatesFile(dir.path("missing.txt"), false, 0, s, report), CoordinatesLink::Failed);
    EXPECT_FALSE(report.description.empty());
    EXPECT_EQ(report.source, "funLinkToConversionTable");
}

// A sequence text: something before the first table, an electrode table and a quadrupole table.
std::string sequenceText(int electrodes, int quadrupoles) {
    // Electrode e stands at x = e - 1, and quadrupole q is {q, q + 3, q + 1, q + 2}. A text whose
    // poles are all listed therefore needs at least three electrodes more than quadrupoles.
    std::string text = "Sequence for a survey\r\n# X Y Z\r\n";
    for (int e = 1; e <= electrodes; ++e)
        text += std::to_string(e) + " " + std::to_string(e - 1) + " 0 0\r\n";
    // The note has three tokens and must be passed over inside the electrode table; the blanks
    // before the # must not hide the second table.
    text += "end of table\r\n  # A B M N\r\n";
    for (int q = 1; q <= quadrupoles; ++q)
        text += std::to_string(q) + " " + std::to_string(q) + " " + std::to_string(q + 3) + " " +
                std::to_string(q + 1) + " " + std::to_string(q + 2) + "\r\n";
    return text;
}

// The positions start at x = 101 and the quadrupoles are all {1, 0, 2, 3}, unlike anything
// sequenceText writes for the sizes used here, so a replaced schedule cannot be mistaken for the
// old one.
Schedule extracted(int electrodes, int quadrupoles) {
    Schedule s;
    for (int e = 1; e <= electrodes; ++e) {
        s.number.push_back(e);
        s.xyz.push_back({100.0 + e, 0, 0});
    }
    s.quads.assign(static_cast<std::size_t>(quadrupoles), {1, 0, 2, 3});
    return s;
}

// Eight electrodes against five extracted are allowed, while the quadrupole counts have to agree.
// Electrode 8 stands at x = 7, and the third quadrupole is {3, 3 + 3, 3 + 1, 3 + 2}.
TEST(LinkToSequence, ReplacesElectrodesAndQuadrupolesByOrder) {
    ScratchDir dir;
    Schedule s = extracted(5, 3);
    Report report;
    ASSERT_EQ(linkToSequence(dir.write("seq.txt", sequenceText(8, 3)), s, report), SequenceLink::Linked);
    EXPECT_EQ(s.electrodeCount(), 8u);
    EXPECT_EQ(s.xyz[7], (Point{7, 0, 0}));
    EXPECT_EQ(s.number[7], 8);
    ASSERT_EQ(s.quads.size(), 3u);
    EXPECT_EQ(s.quads[2], (Quad{3, 6, 4, 5}));
}

// The first two cases also name electrodes their tables do not list: with 4 electrodes the third
// quadrupole uses 6, and with 4 quadrupoles the last uses 7. They still expect the count statuses,
// which fixes that the counts are compared before the poles.
TEST(LinkToSequence, CountChecksAndFailuresLeaveTheScheduleAlone) {
    ScratchDir dir;
    const struct {
        const char *what;
        std::string text;
        SequenceLink status;
    } cases[] = {
        {"fewer electrodes", sequenceText(4, 3), SequenceLink::FewerElectrodes},
        {"one quadrupole more", sequenceText(5, 4), SequenceLink::OtherQuadrupoleCount},
        {"one quadrupole less", sequenceText(5, 2), SequenceLink::OtherQuadrupoleCount},
        {"no quadrupole table", "# X Y Z\r\n1 0 0 0\r\n", SequenceLink::Failed},
        {"no 4-token electrode line", "# X Y Z\r\n1 0 0\r\n# A B M N\r\n1 1 2 3 4\r\n", SequenceLink::Failed},
        {"no 5-token quadrupole line", sequenceText(5, 0), SequenceLink::Failed},
        {"no table at all", "nothing here\r\n", SequenceLink::Failed},
    };
    for (const auto &c : cases) {
        Schedule s = extracted(5, 3);
        const Schedule before = s;
        Report report;
        EXPECT_EQ(linkToSequence(dir.write("seq.txt", c.text), s, report), c.status) << c.what;
        EXPECT_EQ(s.xyz, before.xyz) << c.what;
        EXPECT_EQ(s.quads, before.quads) << c.what;
    }
    // This schedule serves both calls below: the missing file must leave its three quadrupoles in
    // place for the second call to link. There, substr(32) cuts the first line (23 characters with
    // its line end) and the heading "# X Y Z" (9), and "#, X Y Z" takes their place.
    Schedule s = extracted(5, 3);
    Report report;
    EXPECT_EQ(linkToSequence(dir.path("missing.txt"), s, report), SequenceLink::Failed);
    // The first line counts up to its first comma only (the third quadrupole names electrode 6).
    EXPECT_EQ(
        linkToSequence(dir.write("comma.txt", "#, X Y Z\r\n" + sequenceText(6, 3).substr(32)), s, report),
        SequenceLink::Linked);
}

TEST(LinkToSequence, AQuadrupoleNamingAnElectrodeTheTableDoesNotListIsRefusedByItsLine) {
    ScratchDir dir;
    // Lines 3-7 list electrodes 1-5; the quadrupoles stand on lines 10-12, 0 is a remote pole.
    const std::string head = "Sequence for a survey\r\n# X Y Z\r\n1 0 0 0\r\n2 1 0 0\r\n3 2 0 0\r\n"
                             "4 3 0 0\r\n5 4 0 0\r\n\r\n# A B M N\r\n1 1 2 3 4\r\n";
    const struct {
        const char *what;
        std::string quadrupoles;
        std::string refusal; // empty: linked
    } cases[] = {
        {"a remote pole", "2 0 2 3 4\r\n3 1 0 4 5\r\n", ""},
        {"pole 99", "2 1 2 3 4\r\n3 1 2 99 5\r\n", "Line 12 of the sequence file {} names electrode 99"},
        {"pole 6", "2 6 2 3 4\r\n3 1 2 3 4\r\n", "Line 11 of the sequence file {} names electrode 6"},
        {"a negative pole", "2 1 2 3 -1\r\n3 1 2 3 4\r\n",
         "Line 11 of the sequence file {} names electrode -1"},
    };
    for (const auto &c : cases) {
        // Made anew for each case, since the linked case replaces the schedule.
        Schedule s = extracted(5, 3);
        const Schedule before = s;
        Report report;
        const std::string path = dir.write("seq.txt", head + c.quadrupoles);
        if (c.refusal.empty()) {
            EXPECT_EQ(linkToSequence(path, s, report), SequenceLink::Linked) << c.what;
            // The remote pole has to come through as 0 in its own place.
            EXPECT_EQ(s.quads[1], (Quad{0, 2, 3, 4})) << c.what;
            continue;
        }
        EXPECT_EQ(linkToSequence(path, s, report), SequenceLink::Failed) << c.what;
        std::string expected = c.refusal;
        // The scratch path is known only at run time, so it is put in for the {} of the table
        // here.
        expected.replace(expected.find("{}"), 2, path);
        EXPECT_EQ(report.description, expected + ", which its electrode table does not list.") << c.what;
        EXPECT_EQ(report.source, "funLinkToSequence") << c.what;
        EXPECT_EQ(s.quads, before.quads) << c.what;
        EXPECT_EQ(s.xyz, before.xyz) << c.what;
    }
}

// The row for 11 has an eighth token, which is ignored. The row starting with 0 and the row of
// five tokens are skipped, and 14 stays although no electrode lies at its old position.
TEST(LinkToConversionTable, RenamesAndMovesElectrodesThroughTheTable) {
    ScratchDir dir;
    const std::string path =
        dir.write("table.txt", lines({"elec_ID, X_Stg, Y_Stg, Z_Stg, X_New, Y_New, Z_New",
                                      "11 10.50 0 0 1 1 1 extra", "12 20 0 0 2 2 2", "13 10.5 0 0 3 3 3",
                                      "0 30 0 0 4 4 4", "14 40 0 0 5 5 5", "15 30 0 0 6"}));
    Schedule s;
    s.number = {1, 2};
    // Electrode 1 lies at x = 20 and gets 12. Electrode 2 lies at 10.5, which rows 11 and 13 both
    // give, and 10.50 in the file equals 10.5 once read as a number.
    s.xyz = {{20, 0, 0}, {10.5, 0, 0}};
    s.quads = {{1, 2, 0, 1}};
    Report report;
    ASSERT_EQ(linkToConversionTable(path, s, report), StepStatus::Done);
    EXPECT_EQ(s.number, (std::vector<std::int32_t>{11, 12, 13, 14})); // every row, matched or not
    EXPECT_EQ(s.xyz[0], (Point{1, 1, 1}));
    EXPECT_EQ(s.quads[0], (Quad{12, 11, 0, 12})); // the first matching row wins
}

TEST(LinkToConversionTable, MissingElectrodeOrNoUsableRowFailsWithItsText) {
    ScratchDir dir;
    Schedule s;
    s.number = {1};
    // Off by 0.0001 from the table's 10.5: positions are matched exactly, without a tolerance.
    s.xyz = {{10.5001, -2, 0.25}};
    s.quads = {{1, 0, 0, 0}};
    const Schedule before = s;
    Report report;
    EXPECT_EQ(linkToConversionTable(dir.write("t.txt", lines({"1 10.5 -2 0.25 0 0 0"})), s, report),
              StepStatus::Failed);
    EXPECT_EQ(report.description, "Electrode [10.5001, -2, 0.25] is missing in table of conversion file.");
    EXPECT_EQ(s.xyz, before.xyz);

    // An electrode list of x, y, z: the refusal names the columns a row needs.
    EXPECT_EQ(linkToConversionTable(dir.write("h.txt", lines({"elec_ID X Y Z X Y Z", "1 10.5001 -2 0.25"})),
                                    s, report),
              StepStatus::Failed);
    EXPECT_EQ(
        report.description,
        "No usable row in the conversion file. A row holds 7 columns: elec_ID, X_Stg, Y_Stg, Z_Stg, X_New, "
        "Y_New, Z_New (the electrode's new number, not 0; its position in the STG file; its new position).");
    // The same schedule went through both failures, so this covers the second one as well.
    EXPECT_EQ(s.quads, before.quads);
}

} // namespace
} // namespace conv
