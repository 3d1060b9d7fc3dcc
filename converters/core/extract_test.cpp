/*
 * Checks the two ways of making a schedule from ABEM records held in memory, with no file read.
 * Small helpers turn pole positions into records; a test passes them to one extraction and
 * compares the electrode positions, numbers, cables and quadrupoles that come back. The coordinate
 * tests follow the order in which places first appear, the profile tests the arithmetic from base
 * point and spacing, and both include input that must be refused.
 */
#include "converters/core/extract.h"
#include "converters/core/instrument_files_test.h"

#include <gtest/gtest.h>

namespace conv {
namespace {

AbemAmpRecord record(const std::array<Point, 4> &p) {
    return testing::withPoles<AbemAmpRecord>(p);
}

AbemAmpRecord recordAlongX(double a, double b, double m, double n) {
    return record({{{a, 0, 0}, {b, 0, 0}, {m, 0, 0}, {n, 0, 0}}});
}

using Quad = std::array<std::int32_t, 4>;

TEST(ExtractScheduleAmp, ElectrodesByExactCoordinatesInOrderOfFirstAppearance) {
    // Record 1 takes numbers 1 to 4 for x = 0, 3, 1, 2 in pole order A, B, M, N. Record 2 finds x
    // = 1, 2 and 3 again as electrodes 3, 4 and 2, and its B at x = 4 becomes 5.
    AbemRecords records = {recordAlongX(0, 3, 1, 2), recordAlongX(1, 4, 2, 3),
                           record({{{0, 0, 0}, {0, 0, 1e-9}, {4, 0, 0}, {3, 0, 0}}})};
    Schedule s;
    Report report;
    ASSERT_EQ(extractScheduleAmp(records, 3, s, report), StepStatus::Done);
    ASSERT_EQ(s.electrodeCount(), 6u);
    EXPECT_EQ(s.xyz[1], (Point{3, 0, 0}));
    EXPECT_EQ(s.xyz[4], (Point{4, 0, 0}));
    // There is no tolerance: 1e-9 away from electrode 1 in z is already another electrode.
    EXPECT_EQ(s.xyz[5], (Point{0, 0, 1e-9}));
    EXPECT_EQ(s.quads[0], (Quad{1, 2, 3, 4}));
    EXPECT_EQ(s.quads[1], (Quad{3, 5, 4, 2}));
    EXPECT_EQ(s.quads[2], (Quad{1, 6, 5, 2}));
    EXPECT_EQ(s.cable, std::vector<std::int32_t>(6, 3));
    EXPECT_EQ(s.number, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ExtractScheduleAmp, FirstRecordPolesAreNotComparedAndLaterPolesTakeTheLowerNumber) {
    // A and B of record 1 share x = 0 yet become electrodes 1 and 2. Record 2 has A and N at x =
    // 0, and both resolve to 1.
    AbemRecords records = {recordAlongX(0, 0, 1, 2), recordAlongX(0, 2, 1, 0)};
    Schedule s;
    Report report;
    ASSERT_EQ(extractScheduleAmp(records, 1, s, report), StepStatus::Done);
    EXPECT_EQ(s.electrodeCount(), 4u);
    EXPECT_EQ(s.quads[1], (Quad{1, 4, 3, 1}));
    EXPECT_EQ(extractScheduleAmp({}, 1, s, report), StepStatus::Failed);
    EXPECT_EQ(report.source, "funExtractScheduleAMP");
}

TEST(ExtractScheduleProfile, NumbersFromRoundedXPlacedFromTheBasePoint) {
    AbemAmpHeader h;
    // x, y and z of the base point stand at indices 1 to 3. Electrode 2 lies one spacing away, so
    // XMin puts it at 10 + 2 = 12 and XMax at 8.
    h.base = {0, 10, 0, 5};
    h.spacing = 2;
    const AbemRecords records = {recordAlongX(1, 2, 3, 4), recordAlongX(2, 3, 4, 5)};
    const struct {
        NumberingStart start;
        Point second; // electrode 2
    } cases[] = {{NumberingStart::XMin, {12, 0, 5}},
                 {NumberingStart::XMax, {8, 0, 5}},
                 {NumberingStart::YMin, {10, 2, 5}},
                 {NumberingStart::YMax, {10, -2, 5}},
                 {static_cast<NumberingStart>(0), {0, 0, 0}}}; // a start naming no side places at the origin
    for (const auto &c : cases) {
        Schedule s;
        Report report;
        ASSERT_EQ(extractScheduleProfile(h, records, c.start, 2, s, report), StepStatus::Done);
        ASSERT_EQ(s.electrodeCount(), 5u);
        EXPECT_EQ(s.number, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(s.cable, std::vector<std::int32_t>(5, 2));
        EXPECT_EQ(s.xyz[1], c.second) << static_cast<int>(c.start);
        EXPECT_TRUE(s.quads.empty());
    }
    Schedule s;
    Report report;
    ASSERT_EQ(extractScheduleProfile(h, {recordAlongX(7, 2.5, 3.5, 1)}, NumberingStart::XMax, 1, s, report),
              StepStatus::Done);
    EXPECT_EQ(s.number, (std::vector<std::int32_t>{1, 2, 4, 7})); // 2.5 -> 2, 3.5 -> 4, gaps kept
    // The position follows the electrode number, not the index: entry 3 is electrode 7, six
    // spacings below x = 10, at -2.
    EXPECT_EQ(s.xyz[3], (Point{10 - 6 * 2, 0, 5}));
}

TEST(ExtractScheduleProfile, FailsWithoutRecordsOrWithAnXBeyond32Bits) {
    AbemAmpHeader h;
    Schedule s;
    Report report;
    EXPECT_EQ(extractScheduleProfile(h, {}, NumberingStart::XMin, 1, s, report), StepStatus::Failed);
    EXPECT_EQ(extractScheduleProfile(h, {recordAlongX(1, 2, 3, 3e9)}, NumberingStart::XMin, 1, s, report),
              StepStatus::Failed);
    EXPECT_EQ(report.source, "funExtractSchedule");
}

TEST(ExtractScheduleProfile, ElectrodesUpToTheBoundArePlacedAndOneBeyondItRefusesTheFile) {
    AbemAmpHeader h;
    h.baseLine = 4, h.spacingLine = 10;
    // Electrode 5 lies four spacings out: 4 * 2.5e6 is exactly 1e7 and passes, 4 * 2.5000001e6 =
    // 10000000.4 does not. The last case fails on the base point's y although the profile runs
    // along x.
    const struct {
        Point base; // x, y, z
        double spacing;
        NumberingStart start;
        bool placed;
    } cases[] = {
        {{0, 0, 0}, 2.5e6, NumberingStart::XMax, true}, // electrode 5 at -1e7
        {{0, 0, 0}, 2.5000001e6, NumberingStart::XMin, false},
        {{0, 0, -1e7}, 1, NumberingStart::YMin, true},
        {{0, 0, 0}, 1e308, NumberingStart::YMax, false},
        {{0, 1.0000001e7, 0}, 1, NumberingStart::XMin, false},
    };
    for (const auto &c : cases) {
        h.base = {0, c.base[0], c.base[1], c.base[2]};
        h.spacing = c.spacing;
        Schedule s;
        Report report;
        EXPECT_EQ(extractScheduleProfile(h, {recordAlongX(1, 2, 3, 5)}, c.start, 1, s, report),
                  c.placed ? StepStatus::Done : StepStatus::Failed)
            << c.spacing;
        // A refusal leaves no electrodes behind; a success has four, since number 4 is a gap.
        EXPECT_EQ(s.xyz.size(), c.placed ? 4u : 0u);
        EXPECT_EQ(report.source, c.placed ? "" : "funExtractSchedule");
    }
}

} // namespace
} // namespace conv
