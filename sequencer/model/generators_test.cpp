/*
 * Checks the sequence generators and the electrode matrix on small cable layouts, comparing poles,
 * counts and reported failures with exact expectations. The lower-level tests build a matrix and
 * pass it to one generator together with the electrode array and the parameters; the Create tests
 * hand over texts and go through parsing, matrix and generators in one call. Numeric lists carry
 * their length in element 0, so {2, 1, 2} holds the values 1 and 2. Electrodes are numbered from 1
 * on through the cables in table order, and a 0 in a quadrupole marks an absent pole.
 */
#include "sequencer/model/generators.h"
#include "sequencer/model/geometry.h"
#include "sequencer/model/layouts_test.h"

#include <gtest/gtest.h>

using namespace quarvo::seq;
using namespace quarvo::seq::testing;

namespace {

using Quads = std::vector<std::array<int, 4>>;

// One cable of ten electrodes toward +x at 1 m, with the common-cable matrix.
struct TenElectrodes : ::testing::Test {
    SequencerModel model = layout({cable(10, 0, 0, 0, 9, 0, 0)});
    RecordingReporter reporter;
    GenerationParameters p;
    // Must stay declared after model: members are initialised in declaration order and this call
    // reads the layout. The matrix is built once per test, so later changes to electrodeArray do
    // not reach it.
    ElectrodeMatrix em = createElectrodeMatrix(model, MatrixCables, {0}, true);

    void SetUp() override {
        p.txA = {1, 1};
        p.nL = {2, 1, 2};
        p.txFlags = "1000";
        fill(model, {});
    }
};

} // namespace

// The walk takes one cell after another and tries both n values there before moving on. With a =
// 1, n = 1 fits cells 1 to 7 and n = 2 needs position c + 4, which fits cells 1 to 6, hence 7 + 6
// = 13.
TEST_F(TenElectrodes, DipoleDipoleGivesThirteenQuadrupolesInWalkOrder) {
    dipoleDipoleSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    Quads expected;
    for (int c = 1; c <= 7; ++c) {
        expected.push_back({c, c + 1, c + 2, c + 3});
        if (c + 4 <= 10)
            expected.push_back({c, c + 1, c + 3, c + 4});
    }
    EXPECT_EQ(poles(model.quadrupoleList), expected);
    EXPECT_EQ(model.quadrupoleList.lineText(1), " 1\t 1\t 2\t 3\t 4\t-18.8");
    EXPECT_EQ(model.quadrupoleList.lineText(2), " 2\t 1\t 2\t 4\t 5\t-75.4");
    EXPECT_TRUE(reporter.failures.empty());

    fill(model, {});
    model.quadrupoleList.clear();
    fill(model, {});
    // The default limit of 0 let |K| = 75.4 through, so 0 means no limit. At 50 the n = 2
    // candidates drop out and the seven with |K| = 18.8 remain.
    p.kLimit = 50;
    dipoleDipoleSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    EXPECT_EQ(model.quadrupoleList.quadrupoleCount(), 7);
    // A limit equal to |K| drops the candidate; a negative limit acts through its absolute value.
    model.quadrupoleList.clear();
    fill(model, {});
    const auto &e = model.electrodeArray;
    // The limit is taken from the n = 1 quadrupole 1 2 3 4, so those candidates sit exactly on it,
    // while the n = 2 ones at 75.4 lie above it. Nothing is left, which shows that the comparison
    // is strict.
    p.kLimit = -geometricFactor(e[1], e[2], e[3], e[4]);
    dipoleDipoleSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    EXPECT_EQ(model.quadrupoleList.quadrupoleCount(), 0);
}

// Wenner puts M and N between A and B, so cell c needs position c + 3 and the last start is 7. The
// two n values in nL do not multiply the result: seven quadrupoles, not fourteen.
TEST_F(TenElectrodes, WennerAndOtherSpacingsPlaceThePoles) {
    wennerSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    Quads expected;
    for (int c = 1; c <= 7; ++c)
        expected.push_back({c, c + 3, c + 1, c + 2});
    EXPECT_EQ(poles(model.quadrupoleList), expected);

    // A negative spacing turns the poles round: the cell of electrode 4 gives 4 3 2 1 for n = 1.
    model.quadrupoleList.clear();
    fill(model, {});
    // B, M and N now lie at lower positions than A, so cells 1 to 3 run off the start of the row.
    // Cell 4 is the first one that fits.
    p.txA = {1, -1};
    p.nL = {1, 1};
    dipoleDipoleSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    EXPECT_EQ(poles(model.quadrupoleList).front(), (std::array<int, 4>{4, 3, 2, 1}));

    // n = 0.5: M at the rounded c + 1.5, on B for odd cells, so only even cells give quadrupoles.
    model.quadrupoleList.clear();
    fill(model, {});
    p.txA = {1, 1};
    // Halves round to the even position: cell 1 gives M at 2.5, which becomes 2 and coincides with
    // B, while cell 2 gives 3.5, which becomes 4. N follows one spacing after the rounded M, hence
    // 2 3 4 5.
    p.nL = {1, 0.5f};
    dipoleDipoleSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    for (const auto &q : poles(model.quadrupoleList))
        EXPECT_EQ(q[0] % 2, 0);
    EXPECT_EQ(poles(model.quadrupoleList).front(), (std::array<int, 4>{2, 3, 4, 5}));

    // A skipped electrode removes only the quadrupoles that use it.
    model.quadrupoleList.clear();
    fill(model, {});
    // The matrix still contains electrode 5, so the generator has to consult the flag in
    // electrodeArray while it runs. Cells 3, 4 and 5 would use that electrode and disappear; cells
    // 6 to 8 are unaffected.
    model.electrodeArray[5].used = 0;
    p.nL = {1, 1};
    poleDipoleSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    EXPECT_EQ(poles(model.quadrupoleList),
              (Quads{{1, 0, 2, 3}, {2, 0, 3, 4}, {6, 0, 7, 8}, {7, 0, 8, 9}, {8, 0, 9, 10}}));
}

TEST_F(TenElectrodes, AListNeverParsedIsReportedBeforeAnything) {
    // Clearing removes even the length in element 0, unlike {0}, which is a valid list without
    // values. Reading the length then fails, and the generator passes that to the reporter instead
    // of letting an exception out.
    p.nL.clear();
    wennerSchlumbergerSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].text(), "Error: SequenzaWennerSchlumberger: Subscript out of range");
    EXPECT_EQ(model.quadrupoleList.quadrupoleCount(), 0);
}

// Tx stays on the first row and Rx on the second, without the mirrored case. A length a fits 24 -
// a times on each cable, and the same length serves both dipoles, so the total is 529 + 484 + 441
// = 1454. The list nL stays empty here and causes no failure.
TEST(CrossCableGenerators, PutTxAndRxOnDifferentRows) {
    SequencerModel model = layout({cable(24, 0, 0, 0, 23, 0, 0), cable(24, 0, 5, 0, 23, 5, 0)});
    RecordingReporter reporter;
    GenerationParameters p;
    p.txA = {3, 1, 2, 3};
    p.txFlags = "1000";
    ElectrodeMatrix em = createElectrodeMatrix(model, MatrixCables, {0}, false);
    fill(model, {});
    dipoleDipoleCrossSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    Quads q = poles(model.quadrupoleList);
    ASSERT_EQ(q.size(), 23u * 23 + 22 * 22 + 21 * 21);
    for (const auto &x : q) {
        EXPECT_TRUE(x[0] <= 24 && x[1] <= 24 && x[2] > 24 && x[3] > 24);
        EXPECT_EQ(x[1] - x[0], x[3] - x[2]);
    }
    EXPECT_EQ(q.front(), (std::array<int, 4>{1, 2, 25, 26}));

    // Only diagonal flags, or a single row: nothing.
    model.quadrupoleList.clear();
    fill(model, {});
    p.txFlags = p.rxFlags = "0011";
    dipoleDipoleCrossSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    poleDipoleCrossSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    polePoleCrossSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    EXPECT_EQ(model.quadrupoleList.quadrupoleCount(), 0);

    // Pole-pole: the pole on the earlier row, every position pair.
    p.txFlags = p.rxFlags = "1000";
    polePoleCrossSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    // The three lengths in txA do not repeat the pairs here, unlike the multi-borehole pole-pole
    // run with both cable flags off.
    EXPECT_EQ(model.quadrupoleList.quadrupoleCount(), 24 * 24);
    EXPECT_TRUE(reporter.failures.empty());
}

// A refused length gives one warning and the loop goes on to the next. Length 1 fits five times on
// each six-electrode cable, giving 5 x 5 = 25.
TEST(CrossCableGenerators, RefuseDipoleLengthsBelowOne) {
    SequencerModel model = layout({cable(6, 0, 0, 0, 5, 0, 0), cable(6, 0, 5, 0, 5, 5, 0)});
    RecordingReporter reporter;
    GenerationParameters p;
    p.txA = {2, 0, 1};
    p.txFlags = "1000";
    ElectrodeMatrix em = createElectrodeMatrix(model, MatrixCables, {0}, false);
    fill(model, {});
    dipoleDipoleCrossSequence(model.quadrupoleList, model.electrodeArray, em, p, reporter);
    EXPECT_EQ(model.quadrupoleList.quadrupoleCount(), 25); // the length 1 only
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_TRUE(reporter.failures[0].isWarning());
}

namespace {
// Six electrodes in one vertical line from height z1 to z2; depth is negative z, so (0, -5) starts
// at the surface.
SequencerModel borehole(float z1, float z2) {
    return layout({cable(6, 0, 0, z1, 0, 0, z2)});
}

// The smallest useful request: length 1, n = 1 and the common-cable part only. Tests change single
// fields from here.
BoreholeRequest ddRequest() {
    BoreholeRequest r;
    r.dipoleDipole = true;
    r.aText = "1";
    r.commonNText = "1";
    r.cableFlags = "10";
    return r;
}
} // namespace

TEST(BoreholeGenerators, CountPositionsFromTheSurfaceEnd) {
    RecordingReporter reporter;
    BoreholeLists lists;
    SequencerModel down = borehole(0, -5);
    generateMbsSequence(down, ddRequest(), lists, reporter);
    EXPECT_EQ(poles(down.quadrupoleList), (Quads{{1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 5, 6}}));
    EXPECT_EQ(down.electrodeMatrixMode, MatrixGroups);
    EXPECT_EQ(down.quadrupoleArrayValid, 1);
    EXPECT_EQ(down.quadrupoleCount, 3);

    // With equal heights neither end is the upper one, and the row then runs from the last
    // electrode, so the poles count down from 6.
    SequencerModel flat = borehole(0, 0);
    generateMbsSequence(flat, ddRequest(), lists, reporter);
    EXPECT_EQ(poles(flat.quadrupoleList), (Quads{{6, 5, 4, 3}, {5, 4, 3, 2}, {4, 3, 2, 1}}));
    EXPECT_TRUE(reporter.failures.empty());

    BoreholeRequest none = ddRequest();
    none.dipoleDipole = false;
    generateMbsSequence(flat, none, lists, reporter);
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].text(),
              "Warning: CreaSequenzaMBS: Please select an array type using the buttons.");
    // The warning leaves the result of the previous run in place.
    EXPECT_EQ(flat.quadrupoleCount, 3);
}

TEST(BoreholeGenerators, CrossCableAndHorizontalBlocks) {
    RecordingReporter reporter;
    BoreholeLists lists;
    SequencerModel two = layout({cable(6, 0, 0, 0, 0, 0, -5), cable(6, 5, 0, 0, 5, 0, -5)});
    BoreholeRequest r = ddRequest();
    r.cableFlags = "01";
    r.crossNText = "0 1";
    r.groupText = "1 2";
    generateMbsSequence(two, r, lists, reporter);
    Quads q = poles(two.quadrupoleList);
    // Without this check the loop below would pass on an empty result.
    ASSERT_FALSE(q.empty());
    for (const auto &x : q)
        EXPECT_TRUE(x[0] <= 6 && x[1] <= 6 && x[2] > 6 && x[3] > 6);

    SequencerModel swapped = layout({cable(6, 0, 0, 0, 0, 0, -5), cable(6, 5, 0, 0, 5, 0, -5)});
    // The order in the group text sets the order of the matrix rows, and the earlier row carries
    // Tx. Naming cable 2 first therefore moves A to electrodes 7 to 12.
    r.groupText = "2 1";
    generateMbsSequence(swapped, r, lists, reporter);
    for (const auto &x : poles(swapped.quadrupoleList))
        EXPECT_TRUE(x[0] > 6 && x[2] <= 6);

    // Tx and Rx horizontal: n = 0 puts M on A and N on B (refused); n = 1 one position deeper.
    SequencerModel h = layout({cable(6, 0, 0, 0, 0, 0, -5), cable(6, 5, 0, 0, 5, 0, -5)});
    r.groupText = "All Cables";
    r.txMode = r.rxMode = "01";
    r.crossNText = "0";
    generateMbsSequence(h, r, lists, reporter);
    EXPECT_EQ(h.quadrupoleList.quadrupoleCount(), 0);
    r.crossNText = "1";
    generateMbsSequence(h, r, lists, reporter);
    // A horizontal dipole spans both cables at one depth: A = 1 and B = 7 are the two top
    // electrodes, M = 2 and N = 8 the next pair down. Six positions leave room for five such
    // steps.
    EXPECT_EQ(poles(h.quadrupoleList).front(), (std::array<int, 4>{1, 7, 2, 8}));
    EXPECT_EQ(h.quadrupoleList.quadrupoleCount(), 5);
}

// Electrode 7 is the third on cable 2. The pair 1 and 7 comes out once for each of the two
// lengths, although a pole-pole pair has no dipole length.
TEST(BoreholeGenerators, AllPairsRepeatPolePolePairsPerLengthAndRefuseZeroLengths) {
    RecordingReporter reporter;
    BoreholeLists lists;
    SequencerModel two = layout({cable(4, 0, 0, 0, 0, 0, -3), cable(4, 5, 0, 0, 5, 0, -3)});
    BoreholeRequest r;
    r.polePole = true;
    r.aText = "1 2";
    r.cableFlags = "00";
    generateMbsSequence(two, r, lists, reporter);
    Quads q = poles(two.quadrupoleList);
    EXPECT_EQ(std::count(q.begin(), q.end(), std::array<int, 4>{1, 0, 7, 0}), 2);
    EXPECT_TRUE(reporter.failures.empty());

    SequencerModel zero = layout({cable(4, 0, 0, 0, 0, 0, -3), cable(4, 5, 0, 0, 5, 0, -3)});
    r.polePole = false;
    r.dipoleDipole = true;
    r.aText = "0";
    generateMbsSequence(zero, r, lists, reporter);
    // The zero length is refused (no A = B candidates); nothing else to generate.
    EXPECT_TRUE(reporter.failures.front().isWarning());
    for (const auto &x : poles(zero.quadrupoleList))
        EXPECT_NE(x[0], x[1]);
}

TEST(ElectrodeMatrixModes, FollowTheCablesTheGroupOrTheGrid) {
    // Three parallel cables at y = 10, 0, 5: the common-cable rows go by ascending y.
    SequencerModel m =
        layout({cable(48, 0, 10, 0, 47, 10, 0), cable(48, 0, 0, 0, 47, 0, 0), cable(48, 0, 5, 0, 47, 5, 0)});
    ElectrodeMatrix em = createElectrodeMatrix(m, MatrixCables, {0}, true);
    // Column 0 holds the cable number of the row in common-cable mode, and the electrodes start at
    // column 1.
    EXPECT_EQ(em.at(1, 0), 2);
    EXPECT_EQ(em.at(2, 0), 3);
    EXPECT_EQ(em.at(3, 0), 1);
    EXPECT_EQ(em.at(1, 1), 49);
    EXPECT_EQ(em.at(3, 48), 48);
    // Cables laid toward -x fill their rows from the far end.
    SequencerModel back = layout({cable(48, 47, 0, 0, 0, 0, 0), cable(20, 5, 3, 0, 5, 22, 0)});
    em = createElectrodeMatrix(back, MatrixCables, {0}, true);
    EXPECT_EQ(em.at(1, 48), 1);
    EXPECT_EQ(em.at(1, 1), 48);
    // The longest cable sets N = 48. The twenty electrodes of cable 2 fill columns 48 down to 29,
    // and the columns before them stay 0.
    EXPECT_EQ(em.at(2, 48), 49); // along y: from column N backwards
    EXPECT_EQ(em.at(2, 1), 0);
    // Without the common-cable option: table order, column 0 empty.
    em = createElectrodeMatrix(m, MatrixCables, {0}, false);
    EXPECT_EQ(em.at(1, 1), 1);
    EXPECT_EQ(em.at(1, 0), 0);
    // Groups: a borehole started deep runs from its last electrode; an empty list leaves row 0 only.
    SequencerModel deep = layout({cable(24, 0, 0, -23, 0, 0, 0)});
    em = createElectrodeMatrix(deep, MatrixGroups, {1, 1}, false);
    EXPECT_EQ(em.at(1, 1), 24);
    em = createElectrodeMatrix(deep, MatrixGroups, {0}, false);
    EXPECT_EQ(em.rowBound(), 0);
    EXPECT_EQ(em.positionBound(), 0);
    // Grid cells: numbers, empty cells 0; a cell naming no electrode, or a group naming no cable, is refused.
    GridCells grid{{"", "0.00", "1.00"}, {"1.00", "1", "2"}, {"0.00", "3", ""}};
    em = createElectrodeMatrix(m, MatrixGrid, {}, false, grid);
    EXPECT_EQ(em.at(1, 2), 2);
    EXPECT_EQ(em.at(2, 1), 3);
    EXPECT_EQ(em.at(2, 2), 0);
    // Three cables of 48 give 144 electrodes, so 145 is the first number that names none.
    grid[2][2] = "145";
    EXPECT_THROW(createElectrodeMatrix(m, MatrixGrid, {}, false, grid), SeqError);
    EXPECT_THROW(createElectrodeMatrix(m, MatrixGroups, {1, 4}, false), SeqError);
    EXPECT_THROW(createElectrodeMatrix(m, MatrixGroups, {1, -1}, false), SeqError);
}

TEST(ElectrodeMatrixModes, AnElectrodeOffItsCableLineIsRefused) {
    SequencerModel m = layout({cable(5, 0, 0, 0, 4, 0, 0)});
    m.electrodeArray[5].x = 40; // moved far beyond the cable's last position
    // Common-cable columns come from the coordinates: at 1 m spacing, x = 40 lies far outside the
    // five positions of this cable.
    EXPECT_THROW(createElectrodeMatrix(m, MatrixCables, {0}, true), SeqError);
}

TEST(SurfaceCreate, RunsEachTickedTypeAndUsesTheCablesAfterABoreholeRun) {
    SequencerModel model = layout({cable(10, 0, 0, 0, 9, 0, 0)});
    model.electrodeMatrixMode = MatrixGroups; // left by a multi-borehole generation
    RecordingReporter reporter;
    SurfaceLists lists;
    SurfaceRequest r;
    r.types[2] = r.types[4] = true; // dipole-dipole, Wenner
    r.txAText = "1";
    r.nLText = "1 2";
    generateSequence(model, r, lists, {}, reporter);
    EXPECT_TRUE(reporter.failures.empty());
    EXPECT_EQ(model.quadrupoleList.quadrupoleCount(), 13 + 7);
    EXPECT_EQ(model.quadrupoleCount, 20);
    EXPECT_EQ(model.quadrupoleArrayValid, 1);
    // Types run in the order of their boxes, so the 13 dipole-dipole quadrupoles come first and
    // index 13 is the first Wenner one.
    EXPECT_EQ(poles(model.quadrupoleList)[13], (std::array<int, 4>{1, 4, 2, 3}));

    // A failing list text keeps the previous list; no type ticked is a warning and changes nothing.
    r.txAText = "0.5:0.25:1";
    r.types[2] = false;
    // The parse failure does not stop the run: Wenner works with the kept length 1 and appends its
    // seven again, 20 + 7 = 27.
    generateSequence(model, r, lists, {}, reporter);
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].source, "String2ArrayInt");
    EXPECT_EQ(lists.txA, (IntList{1, 1}));
    EXPECT_EQ(model.quadrupoleList.quadrupoleCount(), 27);
    SurfaceRequest none;
    generateSequence(model, none, lists, {}, reporter);
    EXPECT_EQ(reporter.failures.back().text(),
              "Warning: CreaSequenza: Please select an array type using the buttons.");
    EXPECT_EQ(model.quadrupoleList.quadrupoleCount(), 27);
}

TEST(SurfaceCreate, NothingGeneratedIntoAnEmptyListIsAnError) {
    SequencerModel model = layout({cable(3, 0, 0, 0, 2, 0, 0)});
    RecordingReporter reporter;
    SurfaceLists lists;
    SurfaceRequest r;
    r.types[2] = true; // dipole-dipole needs four electrodes
    generateSequence(model, r, lists, {}, reporter);
    // Another failure is reported ahead of the closing error, which is why the text is checked at
    // index 1.
    ASSERT_EQ(reporter.failures.size(), 2u);
    EXPECT_EQ(reporter.failures[1].text(), "Error: CreaSequenza: Problem encountered creating quadrapoles.");
}
