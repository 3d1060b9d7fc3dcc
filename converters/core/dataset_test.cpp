/*
 * Appends small in-memory ABEM and STG files to a ConverterDataset and compares the electrodes,
 * cable names, quadrupoles and messages with values worked out by hand. An ABEM file from
 * wennerFile goes through append, which hands its schedule, header and records to appendAbem; STG
 * records go to appendStg with a schedule written out in the test. wennerFile takes its cable
 * number from the data set, so a file has to be built after the append that precedes it. The
 * terrain, type and geometric factor tests skip the appends: withElectrodes fills the electrodes
 * directly, and kOf adds one quadrupole on top.
 */
#include "converters/core/dataset.h"
#include "converters/core/instrument_files_test.h"

#include <cmath>
#include <gtest/gtest.h>

namespace conv {
namespace {

// Sets the x of each pole and leaves y and z at their defaults. The readings agree with each
// other, 250 mV over 100 mA being 2.5 ohm, and var is the value expected back as the quadrupole's
// q.
AbemAmpRecord recordWithReadingsAlongX(double a, double b, double m, double n) {
    AbemAmpRecord r;
    r.ax = a, r.bx = b, r.mx = m, r.nx = n;
    r.current = 100, r.voltage = 250, r.resistance = 2.5, r.var = 0.5;
    return r;
}

// One ABEM file of Wenner quadrupoles along x, extracted by coordinates on the data set's next cable.
struct AbemFile {
    AbemAmpHeader header;
    AbemRecords records;
    Schedule schedule;
};

AbemFile wennerFile(const ConverterDataset &data, const std::string &base) {
    AbemFile f;
    f.header.fileBase = base;
    f.header.dataType = "2";
    f.records = {recordWithReadingsAlongX(0, 3, 1, 2), recordWithReadingsAlongX(1, 4, 2, 3)};
    // Read when the file is built, not when it is appended: a file built before an earlier append
    // would carry a cable number that is already taken.
    const std::int32_t cable = data.nextAbemCable();
    // Positions in the order in which the records first name them: A, B, M, N of the first record
    // give 0, 3, 1, 2, and the second adds 4. Electrode number j + 1 is therefore not in order of
    // x.
    const double xs[] = {0, 3, 1, 2, 4};
    for (int j = 0; j < 5; ++j) {
        f.schedule.cable.push_back(cable);
        f.schedule.number.push_back(j + 1);
        f.schedule.xyz.push_back({xs[j], 0, 0});
    }
    // Electrode numbers of A, B, M, N. The second record has its poles at x = 1, 4, 2, 3, which
    // are the electrodes 3, 5, 4, 2.
    f.schedule.quads = {{1, 2, 3, 4}, {3, 5, 4, 2}};
    return f;
}

StepStatus append(ConverterDataset &data, const AbemFile &f, RecordingSink &sink,
                  AbemImport option = AbemImport::FileCoordinates, bool takeOut = false) {
    // The report is dropped on return, so a test that checks its source or description calls
    // appendAbem itself.
    Report report;
    return data.appendAbem(f.schedule, f.header, f.records, option, takeOut, report, sink);
}

TEST(AppendAbem, FilesGetTheirOwnCablesNamesAndContinuingIds) {
    ConverterDataset data;
    RecordingSink sink;
    ASSERT_EQ(append(data, wennerFile(data, "Line 4"), sink), StepStatus::Done);
    // The name is the file's base with its blank turned into "_", followed by "_" and the cable
    // number.
    EXPECT_EQ(data.cableNames, (std::vector<std::string>{"", "Line_4_1"}));
    ASSERT_EQ(data.electrodes.size(), 5u);
    ASSERT_EQ(data.quads.size(), 2u);
    EXPECT_EQ(data.quads[1].id, 2);
    EXPECT_EQ(data.quads[1].electrode, (std::array<std::int32_t, 4>{3, 5, 4, 2}));
    EXPECT_EQ(data.quads[0].cable, (std::array<std::int32_t, 4>{1, 1, 1, 1}));
    // With AM = BN = 1 and AN = BM = 2 the bracket 1 - 1/2 - 1/2 + 1 is 1, which leaves K = 2 pi,
    // with pi taken as 3.1416.
    EXPECT_NEAR(data.quads[0].k, 2 * 3.1416, 1e-12);
    EXPECT_NEAR(data.quads[0].rho, 2.5 * 2 * 3.1416, 1e-12);
    EXPECT_EQ(data.quads[0].v, 250);
    EXPECT_EQ(data.quads[0].i, 100);
    EXPECT_EQ(data.quads[0].q, 0.5);
    EXPECT_EQ(data.electrodes[0].type, 2);

    ASSERT_EQ(append(data, wennerFile(data, "Line5"), sink), StepStatus::Done);
    EXPECT_EQ(data.cableNames.back(), "Line5_2");
    EXPECT_EQ(data.quads[2].id, 3);
    EXPECT_EQ(data.quads[3].cable[0], 2);
    EXPECT_NEAR(data.quads[3].k, data.quads[1].k, 1e-12);
    EXPECT_TRUE(sink.notices.empty());
}

// The windows hold 10, 20 and 30. Type 4 takes their weighted mean: weights 1, 1, 0 give 30 / 2 =
// 15, and 3, 1, 0 give (30 + 20) / 4 = 12.5. Type 3 yields the first window's 10 even with all
// weights 0, and the types starting with 2 yield 0 whatever the windows hold.
TEST(AppendAbem, IpByDataType) {
    const struct {
        const char *type;
        std::array<double, 3> weights; // windows 1..3
        double ip;
    } cases[] = {{"2", {1, 1, 1}, 0},
                 {"2R", {1, 1, 1}, 0},
                 {"3", {0, 0, 0}, 10},
                 {"4", {1, 1, 0}, 15},
                 {"4", {3, 1, 0}, 12.5}};
    for (const auto &c : cases) {
        ConverterDataset data;
        RecordingSink sink;
        AbemFile f = wennerFile(data, "L");
        f.header.dataType = c.type;
        for (auto &r : f.records)
            for (int k = 1; k <= 3; ++k) {
                // The record's windows count from 1, the weights of the case from 0.
                r.ipWeight[k] = c.weights[k - 1];
                r.ipValue[k] = 10.0 * k;
            }
        ASSERT_EQ(append(data, f, sink), StepStatus::Done) << c.type;
        EXPECT_DOUBLE_EQ(data.quads[1].ip, c.ip) << c.type;
    }
}

TEST(AppendAbem, AFailedAppendLeavesTheDataSetAsItWas) {
    ConverterDataset data;
    RecordingSink sink;
    ASSERT_EQ(append(data, wennerFile(data, "Good"), sink), StepStatus::Done);
    // Taken after the good append, so that the checks below compare with a filled data set rather
    // than an empty one.
    const auto electrodes = data.electrodes.size();
    const auto names = data.cableNames;

    AbemFile zeroWeights = wennerFile(data, "Bad");
    zeroWeights.header.dataType = "4"; // every window weight 0: the mean divides by zero
    Report report;
    EXPECT_EQ(data.appendAbem(zeroWeights.schedule, zeroWeights.header, zeroWeights.records,
                              AbemImport::FileCoordinates, false, report, sink),
              StepStatus::Failed);
    EXPECT_EQ(report.source, "funAssignToGlobal");
    EXPECT_EQ(data.electrodes.size(), electrodes);
    EXPECT_EQ(data.cableNames, names);
    EXPECT_EQ(data.quads.size(), 2u);
    // Cable 2 is the one the failed file would have got; the look-up must not know it either.
    EXPECT_EQ(data.find(2, 1), -1);

    AbemFile wide = wennerFile(data, "Wide");
    // With HeaderSpacing a pole's x becomes an electrode number, and 3e9 is above 2147483647, the
    // largest 32-bit value.
    wide.records[0].ax = 3e9;
    EXPECT_EQ(append(data, wide, sink, AbemImport::HeaderSpacing), StepStatus::Failed);
    EXPECT_EQ(data.quads.size(), 2u);
}

TEST(AppendAbem, PolesByMode) {
    // Three cables present; a coordinates file with take-out numbering adds cables 4 and 5.
    ConverterDataset data;
    RecordingSink sink;
    // Each append takes one cable, so the next file starts at cable 4 and its own cable c becomes
    // c + 3.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(append(data, wennerFile(data, "F" + std::to_string(i)), sink), StepStatus::Done);
    AbemFile f;
    f.header.fileBase = "CT";
    // All poles share x = 9, which would make them one electrode if x played a part here; with
    // take-out numbering y and z name the electrode.
    f.records = {recordWithReadingsAlongX(9, 9, 9, 9)};
    AbemAmpRecord &r = f.records[0];
    r.ay = 2, r.az = 7, r.by = 2, r.bz = 4, r.my = 1, r.mz = 1, r.ny = 1, r.nz = 2;
    // Every pole names an electrode of the coordinates file (B is take-out 4 of file cable 2).
    f.schedule.cable = {4, 4, 5, 5, 5};
    // The schedule already carries the data set's cable numbers, while the records keep the
    // file's: A, with y = 2 and z = 7, must find cable 5, electrode 7.
    f.schedule.number = {1, 2, 7, 2, 4};
    f.schedule.xyz = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    ASSERT_EQ(append(data, f, sink, AbemImport::CoordinatesFile, true), StepStatus::Done);
    EXPECT_EQ(data.cableNames[4], "CT_4");
    EXPECT_EQ(data.cableNames[5], "CT_5");
    const Quadrupole &q = data.quads.back();
    EXPECT_EQ(q.cable, (std::array<std::int32_t, 4>{5, 5, 4, 4}));
    EXPECT_EQ(q.electrode, (std::array<std::int32_t, 4>{7, 4, 1, 2}));

    // Without take-out numbering the pole's x, rounded, is its electrode on the file's single cable.
    ConverterDataset plain;
    AbemFile g = wennerFile(plain, "P");
    // The schedule's quads, still 1, 2, 3, 4 for the first entry, do not decide the poles in this
    // mode; the record's x does.
    g.records = {recordWithReadingsAlongX(1.5, 4.5, 3, 5)};
    ASSERT_EQ(append(plain, g, sink, AbemImport::HeaderSpacing), StepStatus::Done);
    // Halves round to the even number: 1.5 becomes 2 and 4.5 becomes 4. Rounding 4.5 up would give
    // B the same electrode as N, and a record that names one electrode twice is left out.
    EXPECT_EQ(plain.quads[0].electrode, (std::array<std::int32_t, 4>{2, 4, 3, 5}));
    EXPECT_EQ(plain.quads[0].cable, (std::array<std::int32_t, 4>{1, 1, 1, 1}));
}

// With take-out numbering a pole's y is its cable and z its electrode; a value that is no whole number, or
// one beyond what the data set holds, names no electrode of the coordinates file and refuses the file.
TEST(AppendAbem, CoordinatesPolesThatNameNoElectrodeRefuseTheFileByTheirLine) {
    // A fraction, an electrode number above the 32-bit range, and the largest 32-bit cable number,
    // which would overflow once shifted past the cable already present. The messages give the
    // numbers as the file has them, before the shift.
    const struct {
        double y, z;
        const char *description;
    } cases[] = {
        {1.5, 2, "Line 12 of the ABEM file: pole B names cable 1.5, which is not a whole number."},
        {1, 3e9,
         "Line 12 of the ABEM file: pole B names electrode 3000000000 of cable 1, which the coordinates "
         "file does not list."},
        {2147483647, 1,
         "Line 12 of the ABEM file: pole B names electrode 1 of cable 2147483647, which the "
         "coordinates file does not list."},
    };
    for (const auto &c : cases) {
        ConverterDataset data;
        RecordingSink sink;
        ASSERT_EQ(append(data, wennerFile(data, "F"), sink), StepStatus::Done);
        const ConverterDataset before = data;
        AbemFile f;
        f.header.fileBase = "CT";
        f.records = {recordWithReadingsAlongX(9, 9, 9, 9)};
        AbemAmpRecord &r = f.records[0];
        r.line = 12;
        // A, M and N name listed electrodes, so B alone can cause the refusal.
        r.ay = r.my = r.ny = 1, r.az = 1, r.mz = 3, r.nz = 4;
        r.by = c.y, r.bz = c.z;
        f.schedule.cable = {2, 2, 2, 2};
        f.schedule.number = {1, 2, 3, 4};
        f.schedule.xyz = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
        Report report;
        EXPECT_EQ(
            data.appendAbem(f.schedule, f.header, f.records, AbemImport::CoordinatesFile, true, report, sink),
            StepStatus::Failed);
        EXPECT_EQ(report.description, c.description);
        EXPECT_EQ(data.electrodes.size(), before.electrodes.size());
        EXPECT_EQ(data.quads.size(), before.quads.size());
    }
}

TEST(AppendAbem, DuplicatedElectrodesKeepTheFirstAndWarn) {
    ConverterDataset data;
    RecordingSink sink;
    AbemFile f;
    f.header.fileBase = "D";
    f.records = {recordWithReadingsAlongX(0, 0, 0, 0)};
    f.records[0].az = 3, f.records[0].bz = 4, f.records[0].mz = 5, f.records[0].nz = 6;
    f.records[0].ay = f.records[0].by = f.records[0].my = f.records[0].ny = 1;
    f.schedule.cable = {1, 1, 1, 1, 1};
    // The third entry repeats electrode 3 at (9, 9, 9); the one at the origin comes first and
    // stays.
    f.schedule.number = {3, 4, 3, 5, 6};
    f.schedule.xyz = {{0, 0, 0}, {1, 0, 0}, {9, 9, 9}, {2, 0, 0}, {3, 0, 0}};
    ASSERT_EQ(append(data, f, sink, AbemImport::CoordinatesFile, true), StepStatus::Done);
    ASSERT_EQ(data.electrodes.size(), 4u);
    EXPECT_EQ(data.electrodes[data.find(1, 3)].xyz, (Point{0, 0, 0}));
    // One notice for the whole file, with a line for each dropped pair between the heading and the
    // closing sentence.
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].text, "Duplicated electrodes detected.\r\nCable 1, Electrode 3\r\n"
                                    "Only the first occurence will be considered.");
    EXPECT_EQ(sink.notices[0].title, "Quarvo - Warning");
    // The poles still resolve: A, B, M, N at x = 0, 1, 2, 3.
    EXPECT_NEAR(data.quads[0].k, 2 * 3.1416 / (1.0 / 2 - 1.0 / 3 - 1.0 + 1.0 / 2), 1e-12);
}

TEST(AppendAbem, HugeNumbersAllocateNothingLarge) {
    ConverterDataset data;
    RecordingSink sink;
    AbemFile f = wennerFile(data, "Big");
    // These numbers still fit 32 bits, the limit being 2147483647. The look-up hashes the pair of
    // numbers, so its size follows the count of electrodes and not their numbers.
    f.schedule.number = {2000000000, 2000000001, 1999999999, 5, 2};
    f.records = {recordWithReadingsAlongX(2000000000, 2000000001, 1999999999, 5)};
    ASSERT_EQ(append(data, f, sink, AbemImport::HeaderSpacing), StepStatus::Done);
    EXPECT_EQ(data.find(1, 2000000001), 1);
    EXPECT_EQ(data.electrodes.size(), 5u);

    // A cable numbered 2 x 10^9 in a coordinates file is refused rather than named up to it.
    AbemFile g = wennerFile(data, "Cab");
    g.schedule.cable[1] = 2000000000;
    g.records = {recordWithReadingsAlongX(1, 1, 1, 1)};
    EXPECT_EQ(append(data, g, sink, AbemImport::CoordinatesFile, true), StepStatus::Failed);
    // Still the empty entry and the first file's name: the refused file has added none.
    EXPECT_EQ(data.cableNames.size(), 2u);
}

TEST(AppendAbem, ElectrodeNumbersBelowOneAreRefused) {
    ConverterDataset data;
    RecordingSink sink;
    AbemFile f = wennerFile(data, "Zero");
    // Zero cannot serve as an electrode number, because a quadrupole uses electrode 0 for an
    // absent pole, as the geometric factor tests below do.
    f.schedule.number[2] = 0; // a profile whose pole x reads 0
    Report report;
    EXPECT_EQ(
        data.appendAbem(f.schedule, f.header, f.records, AbemImport::HeaderSpacing, false, report, sink),
        StepStatus::Failed);
    EXPECT_EQ(report.description, "Invalid electrode number: cable 1, electrode 0 (numbers start from 1).");
    EXPECT_TRUE(data.electrodes.empty());
}

// Voltage is resistance times the current of 10, so vi = 5 must come back as 50 mV. The blank in
// token9 shows that the cable name made from it gets a "_".
StgRecord stgRecord(const std::array<Point, 4> &p, double vi) {
    StgRecord r = testing::withPoles<StgRecord>(p);
    r.resistance = vi, r.current = 10, r.voltage = vi * 10, r.quality = 0.1, r.ip = 3;
    r.token9 = "seq 01";
    return r;
}

TEST(AppendStg, RemotePolesBecomeElectrodesOfARemoteCable) {
    // Pole-dipole and pole-pole: B (and N) far away, beyond the layout.
    StgRecords records = {
        stgRecord({{{0, 0, -1}, {1e5, 0, 0}, {1, 0, -1}, {2, 0, -1}}}, 5),
        stgRecord({{{1, 0, -1}, {1e5, 0, 0}, {2, 0, -1}, {-1e5, 0, 0}}}, 4),
    };
    // No cable numbers are given, as appendStg chooses the cable itself.
    Schedule s;
    s.number = {1, 2, 3};
    s.xyz = {{0, 0, -1}, {1, 0, -1}, {2, 0, -1}};
    // A 0 marks a pole that is not among the schedule's electrodes; appendStg takes its position
    // from the record and makes it a remote electrode.
    s.quads = {{1, 0, 2, 3}, {2, 0, 3, 0}};
    ConverterDataset data;
    Report report;
    RecordingSink sink;
    ASSERT_EQ(data.appendStg(s, records, report, sink), StepStatus::Done) << report.description;
    EXPECT_EQ(data.cableNames, (std::vector<std::string>{"", "seq_01", "seq_01_REM"}));
    ASSERT_EQ(data.electrodes.size(), 5u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(data.electrodes[j].type, 2);
        // The terrain follows the level line at z = -1 rather than staying at 0.
        EXPECT_EQ(data.electrodes[j].terrain, -1);
    }
    EXPECT_EQ(data.electrodes[3].cable, 2);
    EXPECT_EQ(data.electrodes[3].number, 1);
    EXPECT_EQ(data.electrodes[3].xyz, (Point{1e5, 0, 0}));
    EXPECT_EQ(data.electrodes[3].type, -2);
    EXPECT_EQ(data.electrodes[4].xyz, (Point{-1e5, 0, 0}));
    // Both records have B at x = 1e5, which is one remote electrode, number 1. N at -1e5 becomes
    // number 2 on the same remote cable.
    EXPECT_EQ(data.quads[1].cable, (std::array<std::int32_t, 4>{1, 2, 1, 2}));
    EXPECT_EQ(data.quads[1].electrode, (std::array<std::int32_t, 4>{2, 1, 3, 2}));
    EXPECT_DOUBLE_EQ(data.quads[0].v, 50);
    EXPECT_EQ(data.quads[0].ip, 3);
    EXPECT_EQ(data.quads[0].q, 0.1);
    EXPECT_NE(data.quads[0].k, kUndefinedK);

    // The next file's cable follows the remote cable.
    StgRecords more = {stgRecord({{{0, 0, 0}, {3, 0, 0}, {1, 0, 0}, {2, 0, 0}}}, 1)};
    Schedule t;
    t.number = {1, 2, 3, 4};
    t.xyz = {{0, 0, 0}, {3, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    t.quads = {{1, 2, 3, 4}};
    more[0].token9 = "second";
    ASSERT_EQ(data.appendStg(t, more, report, sink), StepStatus::Done);
    // The empty entry, the first cable, its remote cable and the new one, so the new file is on
    // cable 3.
    EXPECT_EQ(data.cableNames.size(), 4u);
    EXPECT_EQ(data.cableNames[3], "second");
    EXPECT_EQ(data.quads[2].cable[0], 3);
    EXPECT_EQ(data.quads[2].id, 3);
}

// Electrodes placed directly, for the terrain, type and K computations.
ConverterDataset withElectrodes(const std::vector<std::pair<std::int32_t, Point>> &list) {
    // Numbers run on through the whole list and do not restart on a new cable: after three
    // electrodes on cable 2, the first one on cable 1 is number 4. Callers that name poles must
    // count this way.
    ConverterDataset data;
    data.cableNames = {"", "c1", "c2", "c3"};
    std::int32_t number = 0;
    for (const auto &[cable, p] : list) {
        Electrode e;
        e.cable = cable;
        e.number = ++number;
        e.xyz = p;
        data.electrodes.push_back(e);
    }
    // Pushing into electrodes bypasses the look-ups, so they must be rebuilt before an electrode
    // can be found by its numbers.
    data.createElecTable();
    data.elevationAndArrangement();
    return data;
}

// A rise of 1 over a run of 2 is still surface, and each electrode is its own terrain. At 45
// degrees the cable counts as a borehole: the top electrode stays type 2, those below become type
// 1, and all take the top one's z as terrain. Cables of one or two electrodes get the negated,
// remote types.
TEST(ElevationAndArrangement, SurfaceOrBoreholeByTheMiddleSpacings) {
    const struct {
        const char *what;
        std::vector<Point> cable;
        std::vector<double> terrain;
        std::vector<int> type;
    } cases[] = {
        {"flat line", {{0, 0, 5}, {1, 0, 5}, {2, 0, 5}}, {5, 5, 5}, {2, 2, 2}},
        {"gentle slope", {{0, 0, 0}, {2, 0, 1}, {4, 0, 2}}, {0, 1, 2}, {2, 2, 2}},
        {"slope of 45 degrees", {{0, 0, 0}, {1, 0, -1}, {2, 0, -2}}, {0, 0, 0}, {2, 1, 1}},
        {"two electrodes", {{0, 0, 0}, {1, 0, 0}}, {0, 0}, {-2, -2}},
        {"one electrode", {{0, 0, 3}}, {3}, {-2}},
        {"buried pair", {{0, 0, -1}, {0, 0, -2}}, {-1, -1}, {-2, -1}},
    };
    for (const auto &c : cases) {
        std::vector<std::pair<std::int32_t, Point>> list;
        for (const Point &p : c.cable)
            list.emplace_back(1, p);
        const ConverterDataset data = withElectrodes(list);
        for (std::size_t j = 0; j < c.cable.size(); ++j) {
            EXPECT_EQ(data.electrodes[j].terrain, c.terrain[j]) << c.what << " " << j;
            EXPECT_EQ(data.electrodes[j].type, c.type[j]) << c.what << " " << j;
        }
    }
    // A vertical borehole of ten electrodes beside a surface line: each cable on its own.
    std::vector<std::pair<std::int32_t, Point>> list;
    for (int k = 1; k <= 10; ++k)
        list.emplace_back(2, Point{5, 5, -1.0 * k});
    for (int k = 0; k < 4; ++k)
        list.emplace_back(1, Point{1.0 * k, 0, 0});
    const ConverterDataset data = withElectrodes(list);
    EXPECT_EQ(data.electrodes[0].type, 2);
    for (int k = 1; k < 10; ++k) {
        // The z of the top electrode, where the borehole meets the ground.
        EXPECT_EQ(data.electrodes[k].terrain, -1);
        EXPECT_EQ(data.electrodes[k].type, 1);
    }
    EXPECT_EQ(data.electrodes[12].type, 2);
}

// Gives K of a single quadrupole over the listed electrodes. Poles are numbered by their place in
// the list, from 1, whatever their cable.
double kOf(const std::vector<std::pair<std::int32_t, Point>> &electrodes, std::array<std::int32_t, 4> poles,
           std::array<std::int32_t, 4> cables = {1, 1, 1, 1}) {
    ConverterDataset data = withElectrodes(electrodes);
    Quadrupole q;
    q.cable = cables;
    q.electrode = poles;
    data.quads.push_back(q);
    return data.geomFactor()[0];
}

TEST(GeomFactor, HalfSpaceWithImagesAndThePoorPi) {
    const std::vector<std::pair<std::int32_t, Point>> line = {
        {1, {0, 0, 0}}, {1, {1, 0, 0}}, {1, {2, 0, 0}}, {1, {3, 0, 0}}};
    EXPECT_DOUBLE_EQ(kOf(line, {1, 4, 2, 3}), 6.2832);
    EXPECT_EQ(kOf(line, {1, 4, 1, 3}), kUndefinedK); // A and M at one place
    // M and N symmetric about the line AB: the bracket is exactly 0.
    EXPECT_EQ(kOf({{1, {0, 0, 0}}, {1, {2, 0, 0}}, {1, {1, 1, 0}}, {1, {1, -1, 0}}}, {1, 2, 3, 4}),
              kUndefinedK);
    // A buried at -5 under terrain 0 (a borehole cable), M and N at the surface.
    ConverterDataset data = withElectrodes(
        {{2, {0, 0, -5}}, {2, {0, 0, -6}}, {2, {0, 0, -7}}, {1, {1, 0, 0}}, {1, {2, 0, 0}}, {1, {3, 0, 0}}});
    ASSERT_EQ(data.electrodes[0].terrain, -5);
    // The ground is now 5 above A, so A's image lies at +5. M and N are at level 0, as far from
    // the image as from A itself: the roots of 1 + 25 and 4 + 25.
    data.electrodes[0].terrain = 0;
    data.quads.push_back({});
    data.quads[0].cable = {2, 1, 1, 1};
    data.quads[0].electrode = {1, 6, 4, 5};
    const double am = std::sqrt(26.0), an = std::sqrt(29.0), bm = 2, bn = 1;
    // Each of the four terms appears twice, once for the pole and once for its image, which is why
    // 4 pi stands here in place of 2 pi.
    const double expected =
        4 * 3.1416 / (1 / am - 1 / an - 1 / bm + 1 / bn + 1 / am - 1 / an - 1 / bm + 1 / bn);
    EXPECT_NEAR(data.geomFactor()[0], expected, 1e-9);
}

TEST(GeomFactor, AnAbsentPoleAddsNoTerms) {
    const std::vector<std::pair<std::int32_t, Point>> line = {{1, {0, 0, 0}}, {1, {1, 0, 0}}, {1, {2, 0, 0}}};
    // Pole-dipole with B absent (electrode 0): K = 2 pi / (1/AM - 1/AN), not a K through some other
    // electrode standing in for B.
    EXPECT_DOUBLE_EQ(kOf(line, {1, 0, 2, 3}), 2 * 3.1416 / (1.0 - 0.5));
    EXPECT_DOUBLE_EQ(kOf(line, {1, 0, 2, 0}), 2 * 3.1416);
    // Without A and B no term is left, so the bracket is 0 and K cannot be computed.
    EXPECT_EQ(kOf(line, {0, 0, 2, 3}), kUndefinedK);
}

} // namespace
} // namespace conv
