/*
 * Runs small hand-worked surveys through both generators and compares the resulting index
 * quadruples, order included where it matters. Direction tests go through the helper direction,
 * which builds the grid and then walks one array type over it. Cable tests call generateCableMode
 * with flags from cableOptions and the array types switched on by the test itself. Expected
 * indices follow from the order in which electrodes are added, so reordering a set-up loop changes
 * the expected quadruples too. An index of -1 stands for a remote pole.
 */
#include "engine/sequence/generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/sequence/survey_fixture_test.h"

namespace {

// No direction, cable pairing or array type is switched on here; a test has to enable what it
// needs.
SequenceOptions options(std::vector<std::int64_t> a, std::vector<std::int64_t> n, std::uint64_t step = 1) {
    SequenceOptions o;
    o.arrayParA = IndexVector(a);
    o.arrayParN = IndexVector(n);
    o.arrayParTxIncr = step;
    return o;
}

// Uses EXPECT instead of ASSERT because the helper returns a value, and ASSERT compiles only in
// functions returning void.
std::vector<Quad> direction(int type, const ElectrodeSet &e, const SequenceOptions &o,
                            Dataset *out = nullptr) {
    IndexMatrix grid;
    EXPECT_TRUE(buildElectrodeGrid(e, grid));
    Dataset d;
    EXPECT_TRUE(generateDirection(type, grid, o, e, d));
    if (out)
        *out = d;
    return quadsOf(d);
}

// Electrode 17 (i = 3, j = 2) is shifted by 0.0049 in x. It must still fall into row 3, not open
// an eleventh row.
TEST(ElectrodeGrid, RowsPerDistinctXColumnsPerDistinctYLastElectrodeWins) {
    ElectrodeSet e;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 5; ++j)
            addElectrode(e, 10.0 + i + (i == 3 && j == 2 ? 0.0049 : 0.0), 20.0 + j, 0, i * 5 + j);
    addElectrode(e, 10.0, 20.0, 0, 99);                // same cell as electrode 0, later index
    addElectrode(e, 11.0, 20.0, 0, 100, /*remote*/ 1); // not usable
    IndexMatrix grid;
    ASSERT_TRUE(buildElectrodeGrid(e, grid));
    EXPECT_EQ(grid.rows(), 10u);
    EXPECT_EQ(grid.columns(), 5u);
    // The loops use indices 0 to 49, so the two extra electrodes are 50 and 51. Index 50 replaces
    // 0 in its cell, while the remote 51 leaves electrode 5 in cell (1, 0).
    EXPECT_EQ(grid(0, 0), 50);
    EXPECT_EQ(grid(1, 0), 5);
    EXPECT_EQ(grid(3, 2), 17);
    EXPECT_EQ(grid(9, 4), 49);
}

TEST(DirectionMode, DipoleDipoleAndWennerAlongALineMatchTheHandWorkedTable) {
    ElectrodeSet e = lineOfElectrodes(6);
    Dataset dd, wn;
    SequenceOptions o = options({1}, {1, 2});
    o.modeDirHor = true;
    // The n values alternate inside each start: start 0 gives M at 2 and then at 3. Start 2 has
    // room for n = 1 alone, since n = 2 would need an electrode 6.
    EXPECT_EQ(direction(ArrayDD, e, o, &dd),
              (std::vector<Quad>{{0, 1, 2, 3}, {0, 1, 3, 4}, {1, 2, 3, 4}, {1, 2, 4, 5}, {2, 3, 4, 5}}));
    // K = 2 pi / (1/AM - 1/AN - 1/BM + 1/BN) on a surface line.
    const double k1 = -6 * std::numbers::pi, k2 = -24 * std::numbers::pi;
    // For n = 1 the sum is 1/2 - 1/3 - 1 + 1/2 = -1/3, hence -6 pi; for n = 2 it is 1/3 - 1/4 -
    // 1/2 + 1/3 = -1/12, hence -24 pi.
    const double expectedDd[] = {k1, k2, k1, k2, k1};
    for (std::size_t q = 0; q < dd.count; ++q)
        EXPECT_NEAR(dd.geometricFactors[q], expectedDd[q], 1e-9) << q;
    // Two n values are set, yet each start appears once: Wenner takes its layout from a alone. Its
    // sum is 1 - 1/2 - 1/2 + 1 = 1, so K is 2 pi.
    EXPECT_EQ(direction(ArrayWn, e, o, &wn), (std::vector<Quad>{{0, 3, 1, 2}, {1, 4, 2, 3}, {2, 5, 3, 4}}));
    for (std::size_t q = 0; q < wn.count; ++q)
        EXPECT_NEAR(wn.geometricFactors[q], 2 * std::numbers::pi, 1e-9);
    EXPECT_EQ(wn.current[0], -1.0);
    EXPECT_EQ(wn.skip[0], 0);
}

TEST(DirectionMode, TypesPlaceTheirElectrodesAsTheirPatterns) {
    ElectrodeSet e = lineOfElectrodes(8);
    SequenceOptions o = options({1}, {1});
    o.modeDirHor = true;
    struct Case {
        int type;
        std::vector<std::int64_t> n;
        Quad first;
        std::size_t count;
    };
    // The count is 8 less the pattern's span plus 1. Ws with n = 2 covers positions 0 to 5, a span
    // of 6, and so has 3 starts; PD with n = 2 covers 0 to 3 and has 5.
    const Case cases[] =
        {
            {ArrayPP, {1}, {0, -1, 1, -1}, 7}, {ArrayPD, {2}, {0, -1, 2, 3}, 5},
            {ArrayWs, {2}, {0, 5, 2, 3}, 3},   {ArrayGr, {0}, {-1, -1, 0, 1}, 7},
            {ArrayPD, {-3}, {3, -1, 0, 1}, 5}, // a negative n mirrors the dipole behind A
        };
    for (const Case &c : cases) {
        o.arrayParN = IndexVector(c.n);
        std::vector<Quad> got = direction(c.type, e, o);
        // The size must be asserted first, because front() on an empty result is undefined.
        ASSERT_EQ(got.size(), c.count) << kArrayTypeNames[c.type];
        EXPECT_EQ(got.front(), c.first) << kArrayTypeNames[c.type];
    }
}

TEST(DirectionMode, GradientMovesThePotentialDipoleBetweenFixedCurrentElectrodes) {
    ElectrodeSet e = lineOfElectrodes(6);
    SequenceOptions o = options({1}, {2});
    o.modeDirHor = true;
    // A and B take both ends of the six electrodes, so there is one placement of them, and M runs
    // from 1 to 3 without the dipole touching either end.
    const std::vector<Quad> expected{{0, 5, 1, 2}, {0, 5, 2, 3}, {0, 5, 3, 4}};
    EXPECT_EQ(direction(ArrayGr, e, o), expected);
    // The sign of n makes no difference to this gradient layout: the same list is expected in the
    // same order.
    o.arrayParN = IndexVector({-2});
    EXPECT_EQ(direction(ArrayGr, e, o), expected);
}

TEST(DirectionMode, StepHolesAndGridEdgesLimitTheStarts) {
    ElectrodeSet e;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            addElectrode(e, i, j, 0, i * 10 + j);
    // Pole-pole has B and N at -1, and the geometric factor takes the positions of such poles from
    // the far points.
    e.placeFarPoints();
    SequenceOptions o = options({1}, {1}, 2);
    o.modeDirHor = true;
    // Index / 10 is the row and index % 10 the column, so step 2 must thin the starts in both
    // directions.
    for (const Quad &q : direction(ArrayPP, e, o))
        EXPECT_TRUE(q[0] / 10 % 2 == 0 && q[0] % 10 % 2 == 0) << q[0];

    // Fresh options drop the step of 2 and the horizontal walk. A diagonal neighbour exists for 9
    // rows times 9 columns of starts, which gives the 81.
    o = options({1}, {1});
    o.modeDirDiag2 = true;
    std::vector<Quad> diagonal = direction(ArrayPP, e, o);
    EXPECT_EQ(diagonal.size(), 81u);
    for (const Quad &q : diagonal)
        EXPECT_NE(q[0] / 10, 0) << "M would lie on row -1";

    // The horizontal walk goes from row to row, so M on 55 belongs to the start at A = 45. That
    // start and A = 55 itself are the two that drop out.
    e.skip[55] = 1; // a hole suppresses the candidates that need it, not their neighbours
    o = options({1}, {1});
    o.modeDirHor = true;
    EXPECT_EQ(direction(ArrayPP, e, o).size(), 88u); // 90 less A on the hole and M on it
}

TEST(DirectionMode, EquatorialKeepsBothDipolesAcrossTheWalk) {
    ElectrodeSet e;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            addElectrode(e, i, j, 0, i * 2 + j);
    e.placeFarPoints();
    SequenceOptions o = options({1}, {2});
    o.modeDirHor = true;
    // The index is i * 2 + j, so A and B share row 0 and M and N share row 2: a = 1 runs across
    // the walk and n = 2 along it. A start in row 2 would need row 4, which leaves two
    // quadrupoles.
    EXPECT_EQ(direction(ArrayEqDD, e, o), (std::vector<Quad>{{0, 1, 4, 5}, {2, 3, 6, 7}}));
}

// Cable mode ---------------------------------------------------------------------------------------

SequenceOptions cableOptions(std::size_t cables, bool sameTx, bool crossTx, bool sameRx, bool crossRx) {
    SequenceOptions o = options({1}, {1});
    // The Cc flags admit a pair on one cable, the Xc flags a pair on two different cables.
    o.modeCableTxCc = sameTx;
    o.modeCableTxXc = crossTx;
    o.modeCableRxCc = sameRx;
    o.modeCableRxXc = crossRx;
    // All cables start out selected for both transmitting and receiving; tests clear single
    // entries to exclude one.
    o.modeCableTXs = ByteVector(std::vector<std::uint8_t>(cables, 1));
    o.modeCableRXs = ByteVector(std::vector<std::uint8_t>(cables, 1));
    return o;
}

TEST(CableMode, DipoleDipoleOnOneCableWalksItsNumbers) {
    ElectrodeSet e;
    for (int i = 23; i >= 0; --i) // stored backwards: the numbers lead, not the indices
        addElectrode(e, 23 - i, 0, 0, i);
    e.placeFarPoints();
    SequenceOptions o = cableOptions(1, true, false, true, false);
    o.arrayTypeDd = true;
    Dataset d;
    ASSERT_TRUE(generateCableMode(o, e, d));
    // A pattern of four neighbours has 24 - 3 = 21 starts.
    ASSERT_EQ(d.count, 21u);
    for (std::int64_t p = 0; p < 21; ++p) {
        Quad q = quadsOf(d)[static_cast<std::size_t>(p)];
        // Index k carries number 23 - k, so the first quadrupole has indices 23, 22, 21, 20.
        // Comparing numbers shows the walk ascending.
        EXPECT_EQ((Quad{e.electrodeNumber[q[0]], e.electrodeNumber[q[1]], e.electrodeNumber[q[2]],
                        e.electrodeNumber[q[3]]}),
                  (Quad{p, p + 1, p + 2, p + 3}));
    }

    // With one cable and no same-cable transmitting pairs there is nothing to combine. That is a
    // success with an empty dataset, not a failure.
    o.modeCableTxCc = false;
    Dataset none;
    ASSERT_TRUE(generateCableMode(o, e, none));
    EXPECT_EQ(none.count, 0u);
}

TEST(CableMode, AcrossTwoParallelCablesDipolesJoinTheSamePosition) {
    ElectrodeSet e;
    for (int i = 0; i < 6; ++i)
        addElectrode(e, i, 0, 0, i);
    for (int i = 0; i < 6; ++i)
        addElectrode(e, i, 1, 1, i);
    e.placeFarPoints();
    // With same-cable pairs off, A and B can be on cables (0, 1) or (1, 0), and likewise M and N,
    // which makes the four combinations.
    SequenceOptions o = cableOptions(2, false, true, false, true);
    // The spacing 2 must add nothing: A and B sit at the same position on two cables, so a does
    // not set their distance, and a second pass would duplicate quadrupoles.
    o.arrayParA = IndexVector({1, 2});
    o.arrayTypeDd = true;
    o.arrayTypeWn = true;
    Dataset d;
    ASSERT_TRUE(generateCableMode(o, e, d));
    std::vector<Quad> got = quadsOf(d);
    // Combination (cable 0, cable 1, cable 0, cable 1): A, B at p, M, N at p + 1, first spacing only.
    for (std::int64_t p = 0; p < 5; ++p)
        EXPECT_NE(std::find(got.begin(), got.end(), Quad{p, 6 + p, p + 1, 7 + p}), got.end()) << p;
    EXPECT_EQ(got.size(), 4u * 5u); // four combinations, five positions each; no Wenner across cables
}

TEST(CableMode, PolesNeedCableZeroAmongTheTransmittingCables) {
    ElectrodeSet e;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            addElectrode(e, i, c, c, i);
    e.placeFarPoints();
    SequenceOptions o = cableOptions(2, true, true, true, true);
    o.arrayTypePp = true;
    Dataset d;
    ASSERT_TRUE(generateCableMode(o, e, d));
    EXPECT_GT(d.count, 0u);
    // Cable 1 still transmits and both cables still receive, so the empty result comes from cable
    // 0 alone being deselected.
    o.modeCableTXs[0] = 0;
    Dataset none;
    ASSERT_TRUE(generateCableMode(o, e, none));
    EXPECT_EQ(none.count, 0u);
}

TEST(CableMode, ReversedRowWithGapsInItsNumbersStaysInsideTheTable) {
    // The A cable's last end lies next to the M cable: row 0 is laid reversed. Its numbers skip 1
    // and 2, so placing by the count of electrodes would run past column 0.
    ElectrodeSet e;
    const int numbers[] = {0, 3, 4, 5};
    // The cable reaches x = 5 and the next one starts at x = 6, so the end with number 5 is the
    // near one.
    for (int i = 0; i < 4; ++i)
        addElectrode(e, numbers[i], 0, 0, numbers[i]);
    for (int i = 0; i < 6; ++i)
        addElectrode(e, 6 + i, 0, 1, i);
    e.placeFarPoints();
    SequenceOptions o = cableOptions(2, true, true, true, true);
    // A and B are now confined to cable 0, and M and N to cable 1.
    o.modeCableTXs[1] = 0;
    o.modeCableRXs[0] = 0;
    o.arrayTypeDd = true;
    Dataset d;
    ASSERT_TRUE(generateCableMode(o, e, d));
    // Reversed: electrode number 5 (index 3) at column 0, number 0 (index 0) at column 5.
    EXPECT_EQ(quadsOf(d), (std::vector<Quad>{{3, 2, 6, 7}, {2, 1, 7, 8}}));
}

} // namespace
