/*
 * Runs the sequence generator on small lines of electrodes whose results can be counted by hand.
 * The tests start from a shared set of valid options, switch on an array type or mode, and compare
 * the quadrupoles, the electrode set and the captured console lines. They cover refused options,
 * merging with existing data, the K window, remote electrodes and cable ordering.
 */
#include "engine/sequence/commands/generate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/sequence/generators.h"
#include "engine/sequence/survey_fixture_test.h"
#include "engine/testsupport/consolelines.h"

namespace {

// Valid options for a set with one cable: spacing 1, level 1 and horizontal direction mode, with
// the cable flagged neither for transmitting nor receiving. No array type is selected here, so a
// test has to switch one on to get quadrupoles.
SequenceOptions lineOptions() {
    SequenceOptions o;
    o.arrayParA = IndexVector({1});
    o.arrayParN = IndexVector({1});
    o.arrayParTxIncr = 1;
    o.modeDirHor = true;
    o.modeCableTXs = ByteVector({0});
    o.modeCableRXs = ByteVector({0});
    return o;
}

struct Outcome {
    bool ok;
    std::string console;
};

// Uses a fresh job for each run, so a cancelled job can't spoil the next one, and returns the
// console text for the checks on GSN and LOG lines.
Outcome run(const SequenceOptions &o, ElectrodeSet &e, Dataset &d, SolverWorkspace &w) {
    JobContext job;
    ::testing::internal::CaptureStdout();
    bool ok = generateSequence(job, o, e, d, w);
    return {ok, ::testing::internal::GetCapturedStdout()};
}

TEST(GenerateSequence, RefusesBadOptionsInOrderWithTheirMessages) {
    struct Case {
        void (*change)(SequenceOptions &);
        const char *message;
    };
    // Cases two to four also break an option that is checked later. A single expected message
    // therefore proves the order of the checks as well as their wording.
    const Case cases[] = {
        {[](SequenceOptions &o) {
             o.modeCableRXs = ByteVector({0, 0});
         },
         "Error: Bad input struct. Wrong cable number"},
        {[](SequenceOptions &o) {
             o.arrayParTxIncr = 0;
             o.arrayParA = IndexVector();
         },
         "Error: Bad input struct. TX increment must be positive"},
        {[](SequenceOptions &o) {
             o.arrayParA = IndexVector();
             o.arrayParN = IndexVector();
         },
         "Error: Bad input struct. Missing A"},
        {[](SequenceOptions &o) {
             o.arrayParA = IndexVector({2, 0});
             o.arrayParN = IndexVector();
         },
         "Error: Bad input struct. A must be positive"},
        {[](SequenceOptions &o) { o.arrayParN = IndexVector(); }, "Error: Bad input struct. Missing N"},
    };
    for (const Case &c : cases) {
        ElectrodeSet e = lineOfElectrodes(6);
        Dataset d;
        SolverWorkspace w;
        SequenceOptions o = lineOptions();
        o.arrayTypeDd = true;
        c.change(o);
        JobContext job;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(generateSequence(job, o, e, d, w));
        EXPECT_EQ(linesWith(::testing::internal::GetCapturedStdout(), "ERR: "),
                  std::vector<std::string>{c.message});
        EXPECT_TRUE(job.isCancelled());
        EXPECT_EQ(d.count, 0u);
    }
}

TEST(GenerateSequence, ReportsTheCountsAndASecondRunAddsNothing) {
    ElectrodeSet e = lineOfElectrodes(6);
    Dataset d;
    SolverWorkspace w;
    // A leftover computed value, there to show that the run empties the workspace.
    w.calcResistance = DoubleVector{1.0};
    SequenceOptions o = lineOptions();
    o.arrayTypeDd = true;
    Outcome first = run(o, e, d, w);
    ASSERT_TRUE(first.ok);
    // Dipole-dipole with spacing and level 1 spans four neighbouring electrodes. On six electrodes
    // it can start at 0, 1 or 2, which gives 3.
    EXPECT_EQ(linesWith(first.console, "GSN: "), std::vector<std::string>{"3 3"});
    EXPECT_TRUE(w.calcResistance.isEmpty());
    Outcome second = run(o, e, d, w);
    ASSERT_TRUE(second.ok);
    // The same 3 are designed again, but as repeats they leave the total at 3.
    EXPECT_EQ(linesWith(second.console, "GSN: "), std::vector<std::string>{"3 3"});
    EXPECT_EQ(e.count, 6u);
}

TEST(GenerateSequence, ReciprocalsDoubleAndAZeroKWindowKeepsNothing) {
    ElectrodeSet e = lineOfElectrodes(8);
    Dataset d;
    SolverWorkspace w;
    SequenceOptions o = lineOptions();
    o.arrayTypeDd = true;
    o.createReciprocals = true;
    ASSERT_TRUE(run(o, e, d, w).ok);
    // Eight electrodes give 5 starting positions, and the reciprocals double them to 10.
    ASSERT_EQ(d.count, 10u);
    // The reciprocals follow the 5 originals, so index 5 is the first of them: {0, 1, 2, 3} with
    // its current and potential pairs swapped.
    EXPECT_EQ(quadsOf(d)[5], (Quad{2, 3, 0, 1}));

    Dataset none;
    // Zero is a real bound, unlike -1, so this window admits no K other than 0.
    o.filterKmin = 0;
    o.filterKmax = 0;
    Outcome filtered = run(o, e, none, w);
    ASSERT_TRUE(filtered.ok);
    EXPECT_EQ(linesWith(filtered.console, "GSN: "), std::vector<std::string>{"0 0"});

    Dataset negative;
    // With the lower bound off, negative K values must pass; treating -1 as a limit would drop
    // those below it.
    o.filterKmin = -1;
    o.filterKmax = 1000;
    ASSERT_TRUE(run(o, e, negative, w).ok);
    for (std::size_t q = 0; q < negative.count; ++q)
        EXPECT_LE(negative.geometricFactors[q], 1000.0);
    EXPECT_EQ(negative.count, 10u); // dipole-dipole K is negative here
}

TEST(GenerateSequence, PolesGetRemoteElectrodesOnTheirOwnCableEachRun) {
    ElectrodeSet e = lineOfElectrodes(4);
    Dataset d;
    SolverWorkspace w;
    SequenceOptions o = lineOptions();
    o.arrayTypePp = true;
    ASSERT_TRUE(run(o, e, d, w).ok);
    // Pole-pole leaves B and N remote, so two electrodes join the four of the line, and A and M
    // get none.
    ASSERT_EQ(e.count, 6u);
    ASSERT_EQ(e.cableNames.count(), 2u);
    EXPECT_EQ(e.cableNames[1].toNarrow(), "Rem_1");
    for (std::size_t i : {4u, 5u}) {
        EXPECT_EQ(e.isRemote[i], 1);
        EXPECT_EQ(e.cableIndex[i], 1);
        // Electrode 4 stands for B, role 1, and electrode 5 for N, role 3; their numbers below are
        // the same roles.
        const auto &far = e.farPoints[i == 4 ? 1 : 3];
        EXPECT_EQ(e.x[i], far[0]);
        EXPECT_EQ(e.y[i], far[1]);
    }
    EXPECT_EQ(e.electrodeNumber[4], 1);
    EXPECT_EQ(e.electrodeNumber[5], 3);
    EXPECT_EQ(quadsOf(d), (std::vector<Quad>{{0, 4, 1, 5}, {1, 4, 2, 5}, {2, 4, 3, 5}}));

    // The first run added a cable, so the flag lists now need two entries to be accepted.
    o.modeCableTXs = ByteVector({0, 0});
    o.modeCableRXs = ByteVector({0, 0});
    ASSERT_TRUE(run(o, e, d, w).ok);
    // The three older quadrupoles name electrodes 4 and 5 while the new ones still hold -1 when
    // repeats are sought, so nothing matches and 3 become 6.
    EXPECT_EQ(d.count, 6u);
    EXPECT_EQ(e.cableNames[2].toNarrow(), "Rem_2");
}

TEST(GenerateSequence, AnExistingReservedCableGivesItsRemoteElectrodesAndMovesOthersUp) {
    ElectrodeSet e = lineOfElectrodes(4);
    // Lower case on purpose: the cable must still be recognised as the reserved one.
    e.cableNames.append("rem_1");
    e.addElectrode(50, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0); // remote B of the cable
    e.addElectrode(60, 0, 0, 0, 1, 1, 0, 0, 1, 3, 0, 0); // ordinary electrode on a reserved number
    Dataset d;
    SolverWorkspace w;
    SequenceOptions o = lineOptions();
    o.modeCableTXs = ByteVector({0, 0});
    o.modeCableRXs = ByteVector({0, 0});
    o.arrayTypePp = true;
    Outcome r = run(o, e, d, w);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(linesWith(r.console, "LOG: "),
              std::vector<std::string>{
                  "Warning: Found electrode on the reserved remote cablem, moved to higher index"});
    // Number 3 is reserved for remote N. The lowest number open to ordinary electrodes is 4, and
    // nothing on the cable is higher.
    EXPECT_EQ(e.electrodeNumber[5], 4);
    ASSERT_EQ(e.count, 7u); // only N needed a new one
    EXPECT_EQ(e.cableIndex[6], 1);
    // B reuses the existing electrode 4, while N gets the added electrode 6.
    EXPECT_EQ(quadsOf(d).front(), (Quad{0, 4, 1, 6}));
}

TEST(GenerateSequence, NothingSelectedStillSucceeds) {
    ElectrodeSet e = lineOfElectrodes(4);
    Dataset d;
    addQuads(d, {{0, 1, 2, 3}});
    SolverWorkspace w;
    SequenceOptions o = lineOptions();
    // With no direction chosen and no cable flagged, nothing is designed, yet the existing
    // quadrupole must survive and be counted.
    o.modeDirHor = false;
    Outcome r = run(o, e, d, w);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(linesWith(r.console, "GSN: "), std::vector<std::string>{"0 1"});
}

TEST(GenerateSequence, OrderedCablesJoinPhysicalNeighbours) {
    ElectrodeSet e;
    // Sorted by position the stored indices run 0, 3, 2, 4, 1, 5, so quadrupoles built in stored
    // order would not join neighbours.
    const double x[] = {0, 4, 2, 1, 3, 5}; // stored numbers 0..5 scrambled along the line
    for (int i = 0; i < 6; ++i)
        addElectrode(e, x[i], 0, 0, i);
    Dataset d;
    SolverWorkspace w;
    SequenceOptions o = lineOptions();
    o.modeDirHor = false;
    o.modeCableTXs = ByteVector({1});
    o.modeCableRXs = ByteVector({1});
    o.modeCableTxCc = o.modeCableRxCc = true;
    o.modeCableOptimElName = true;
    o.arrayTypeDd = true;
    ASSERT_TRUE(run(o, e, d, w).ok);
    ASSERT_EQ(d.count, 3u);
    // Successive poles must lie one unit apart. This also proves that the indices were mapped
    // back, since x is looked up in stored order.
    for (const Quad &q : quadsOf(d))
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::fabs(x[q[k + 1]] - x[q[k]]), 1.0);
    EXPECT_EQ(e.electrodeNumber[1], 1); // the global set keeps its numbering
}

} // namespace
