/*
 * Checks the text and limits of the quadrupole list, the rules that keep a quadrupole out of it,
 * electrode numbering, the parsed copy and the layout extents. The tests build a model from cables
 * given as a count and two end points, then call the model's functions directly and look at the
 * public fields. Failures come in two forms: a thrown SeqError, or a report collected by a
 * RecordingReporter that the test passes in.
 */
#include "sequencer/model/layouts_test.h"
#include "sequencer/model/model.h"

#include <gtest/gtest.h>

using namespace quarvo::seq;
using namespace quarvo::seq::testing;

TEST(QuadrupoleListLines, HaveTheListFormat) {
    // The Str form puts a blank where a minus sign would stand, so 1 becomes " 1" with its blank;
    // K has no such blank and is rounded to one decimal, 75.398 to 75.4.
    EXPECT_EQ(quadrupoleLineText(1, 1, 2, 3, 4, 75.398), " 1\t 1\t 2\t 3\t 4\t75.4");
    EXPECT_EQ(quadrupoleLineText(4, 5, 0, 9, 0, 0), " 4\t 5\t 0\t 9\t 0\t0.0");
    EXPECT_EQ(quadrupoleLineText(2, 1, 2, 3, 4, -1234.56), " 2\t 1\t 2\t 3\t 4\t-1234.6");
    int16_t a = 9, b = 9, m = 9, n = 9;
    float k = 9;
    // The leading 7 is the line's own number and is passed over; A is what follows the first TAB.
    findQuadrupole(" 7\t 12\t 0\t-3\t 4\t-18.9", a, b, m, n, k);
    EXPECT_EQ(std::vector<int>({a, b, m, n}), std::vector<int>({12, 0, -3, 4}));
    EXPECT_FLOAT_EQ(k, -18.9f);
    // A value whose two TABs are missing keeps its previous value.
    findQuadrupole(" 1\t 5\t 6", a, b, m, n, k);
    // The 6 has a TAB before it but none after it, so b keeps the 0 of the call above, just as m
    // and n keep -3 and 4.
    EXPECT_EQ(std::vector<int>({a, b, m, n}), std::vector<int>({5, 0, -3, 4}));
}

TEST(QuadrupoleListLines, AcceptOnlyUsableQuadrupoles) {
    SequencerModel model = layout({cable(6, 0, 0, 0, 5, 0, 0)});
    auto &list = model.quadrupoleList;
    auto &e = model.electrodeArray;
    appendQuadrupoleLine(list, e, 1, 2, 3, 4, 5); // the first call writes the header only
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.lineText(0), " N. \t A\t B\t M\t N\t K");
    struct Case {
        int a, b, m, n;
        bool added;
    };
    // A present electrode may not serve both dipoles, yet A equal to B is accepted. In 1, 0, 3, 0
    // the poles B and N are both 0, which means absent and does not count as shared. A negative
    // pole drops the line without an error.
    const Case cases[] = {{1, 2, 3, 4, true},  {1, 2, 1, 4, false}, {1, 2, 3, 1, false},
                          {1, 2, 2, 4, false}, {1, 2, 3, 2, false}, {1, 1, 3, 4, true},
                          {0, 2, 3, 4, true},  {1, 0, 3, 0, true},  {-1, 2, 3, 4, false}};
    for (const Case &c : cases) {
        int before = list.count();
        appendQuadrupoleLine(list, e, c.a, c.b, c.m, c.n, 1);
        EXPECT_EQ(list.count() - before, c.added ? 1 : 0) << c.a << c.b << c.m << c.n;
    }
    // The number of a new line is the number of lines before it.
    EXPECT_EQ(list.lineText(list.count() - 1).substr(0, 3), " " + std::to_string(list.count() - 1) + "\t");

    // A skipped electrode drops the quadrupole until the mark is reset.
    int before = list.count();
    e[3].used = 0;
    appendQuadrupoleLine(list, e, 1, 2, 3, 4, 1);
    EXPECT_EQ(list.count(), before);
    e[3].used = 1;
    appendQuadrupoleLine(list, e, 1, 2, 3, 4, 1);
    EXPECT_EQ(list.count(), before + 1);
    // Pole-pole: both present poles on roll electrodes drop it; one roll electrode does not.
    e[1].roll = 1;
    appendQuadrupoleLine(list, e, 1, 0, 3, 0, 1);
    EXPECT_EQ(list.count(), before + 2);
    e[3].roll = 1;
    appendQuadrupoleLine(list, e, 1, 0, 3, 0, 1);
    EXPECT_EQ(list.count(), before + 2);
    // A pole beyond the electrode table is a run-time error, never another electrode.
    EXPECT_THROW(appendQuadrupoleLine(list, e, 1, 2, 3, 40, 1), SeqError);
}

TEST(QuadrupoleListLines, AFullListRefusesFurtherLines) {
    SequencerModel model = layout({cable(4, 0, 0, 0, 3, 0, 0)});
    fill(model, {});
    // 32766 appended lines and the header make 32767. The header must be in place before the loop,
    // because on an empty list the first call would write only that and the count would end one
    // short.
    for (int i = 1; i < kMaxCount; ++i)
        appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 1, 2, 3, 4, 0);
    EXPECT_EQ(model.quadrupoleList.count(), kMaxCount);
    EXPECT_THROW(appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 1, 2, 3, 4, 0), SeqError);
    // The refused call must leave the list as it was, not one line longer.
    EXPECT_EQ(model.quadrupoleList.count(), kMaxCount);
}

TEST(Electrodes, AreNumberedOverAllCables) {
    // The second cable continues the numbering at 48 + 1 = 49. Its 24 electrodes run from z 0 to
    // -23 in steps of -1, so electrode 50, the second on it, lies at z -1.
    SequencerModel model = layout({cable(48, 0, 0, 0, 47, 0, 0), cable(24, 0, 5, 0, 0, 5, -23)});
    EXPECT_EQ(model.cableCounts.electrodes, 72);
    EXPECT_EQ(model.cableTable[2].firstElectrode, 49);
    EXPECT_EQ(model.cableTable[2].lastElectrode, 72);
    const ElectrodeRecord &e = model.electrodeArray[50];
    EXPECT_EQ(e.cable, 2);
    EXPECT_EQ(e.numberInCable, 2);
    EXPECT_FLOAT_EQ(e.z, -1);
    EXPECT_EQ(model.electrodeArray[49].numberInCable, 1);

    // Without cables nothing changes.
    SequencerModel empty;
    // Sizes that disagree with the empty cable table show whether the call returns early: a
    // rebuild would overwrite both.
    empty.electrodeArray.resize(3);
    empty.cableCounts.electrodes = 2;
    RecordingReporter reporter;
    generateElectrodes(empty, reporter);
    EXPECT_EQ(empty.electrodeArray.size(), 3u);
    EXPECT_EQ(empty.cableCounts.electrodes, 2);
}

TEST(Electrodes, ACableBeyondSixteenBitsIsRefusedBeforeAnyChange) {
    // 30000 + 2768 = 32768, one more than a 16-bit count can hold.
    SequencerModel model = layout({cable(30000, 0, 0, 0, 29999, 0, 0)});
    EXPECT_THROW(model.addCable(cable(2768, 0, 1, 0, 1, 1, 0)), SeqError);
    EXPECT_EQ(model.cableCounts.cables, 1);
    EXPECT_EQ(model.cableTable.size(), 2u);
}

TEST(ParsedSequence, IsRebuiltFromTheListWithCentroids) {
    SequencerModel model = layout({cable(4, 0, 0, 0, 3, 0, 0)});
    RecordingReporter reporter;
    fill(model, {});
    EXPECT_FALSE(buildQuadrupoleTable(model, reporter));
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].text(), "Error: CreaTquadrupoli: No quadrapoles have been created.");

    // Electrodes 1, 2 and 3 lie at x 0, 1 and 2, and B = 0 is left out of the mean, giving 1.
    appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 1, 0, 2, 3, 12.566f);
    ASSERT_TRUE(buildQuadrupoleTable(model, reporter));
    EXPECT_EQ(model.quadrupoleCount, 1);
    const QuadrupoleRecord &q = model.quadrupoleArray[1];
    EXPECT_FLOAT_EQ(q.k, 12.6f); // as the line shows it
    EXPECT_FLOAT_EQ(q.px, 1.0f); // mean of electrodes 1, 2, 3
}

TEST(ParsedSequence, PseudoPositionLiesBetweenTheDipoleCentres) {
    ElectrodeRecord a{0, 0, 0, 1, 1, 1, 1, 0}, b{1, 0, 0, 1, 2, 2, 1, 0}, m{4, 0, -5, 1, 3, 3, 1, 0},
        n{5, 0, -5, 1, 4, 4, 1, 0};
    QuadrupoleRecord q;
    // The dipole centres are x 0.5, z 0 and x 4.5, z -5. Level 0 of 3 lies (0 + 1) / (3 + 2) = 1/5
    // of the way, so x is 0.5 + 4/5 and z is -1.
    setPseudoPosition(q, a, b, m, n, 0, 3);
    EXPECT_FLOAT_EQ(q.px, 0.5f + 4.0f / 5);
    EXPECT_FLOAT_EQ(q.pz, -1.0f);
    // Without current poles the potential centre stands for both.
    ElectrodeRecord none;
    setPseudoPosition(q, none, none, m, n, 0, 3);
    EXPECT_FLOAT_EQ(q.px, 4.5f);
}

TEST(LayoutExtents, ComeFromCablesThatHoldElectrodes) {
    SequencerModel model = layout({cable(11, 0, 0, 0, 10, 0, 0), cable(5, 2, 4, 0, 2, 8, 0)});
    // With an electrodeCount of 0 this record must not stretch the extents to x -100. It is pushed
    // directly, so the cable count has to be set by hand below.
    CableRecord remoteOnly;
    remoteOnly.remotes = 1;
    remoteOnly.r1x = -100;
    model.cableTable.push_back(remoteOnly);
    model.cableCounts.cables = 3;
    measureLayoutExtents(model);
    // The two cables span x 0 to 10 and y 0 to 8, hence the centre 5, 4; the lowest y relative to
    // it is 0 - 4 = -4.
    EXPECT_FLOAT_EQ(model.layoutCentre[0], 5);
    EXPECT_FLOAT_EQ(model.layoutCentre[1], 4);
    EXPECT_DOUBLE_EQ(model.layoutExtent, 10);
    EXPECT_FLOAT_EQ(model.extentBox[2], -4);
}

TEST(LayoutExtents, ViewPointsAreRelativeToTheCentre) {
    SequencerModel model = layout({cable(11, 0, 0, 0, 10, 0, 0)});
    measureLayoutExtents(model);
    model.electrodeArray[3].x = 2.5f; // moved by a reader: used once the table is the reference
    RecordingReporter reporter;
    generateViewPoints(model, reporter);
    EXPECT_FLOAT_EQ(model.electrodeViewPoints[3][0], -3);
    EXPECT_FLOAT_EQ(model.electrodeViewPoints[3][3], 3);
    // Until this flag is set the points come from the cable, where electrode 3 is at 2 - 5 = -3;
    // afterwards the moved value counts, 2.5 - 5 = -2.5.
    model.electrodeArrayValid = 1;
    generateViewPoints(model, reporter);
    EXPECT_FLOAT_EQ(model.electrodeViewPoints[3][0], -2.5f);
}
