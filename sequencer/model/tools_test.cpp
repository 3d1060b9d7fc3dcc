/*
 * Exercises the list tools, the optimiser and the pseudo-level analysis end to end: quadrupoles go
 * in as text lines, a command runs, and the returned count or statistics text, the poles left in
 * the list and the recorded failures are compared. The list and its parsed copy in the model are
 * separate, so a test that writes lines directly must itself bring the count or the array up to
 * date. The sort is checked on its own against a plain recursive partition sort, because the order
 * of equal keys matters as well as the order of the keys.
 */
#include "sequencer/model/layouts_test.h"
#include "sequencer/model/tools.h"

#include <gtest/gtest.h>

#include <random>

using namespace quarvo::seq;
using namespace quarvo::seq::testing;

namespace {

using Quads = std::vector<std::array<int, 4>>;

// A fresh model and reporter are made for each test, so failures add up within one test but do not
// leak into the next.
struct Tools : ::testing::Test {
    SequencerModel model = layout({cable(40, 0, 0, 0, 39, 0, 0)});
    RecordingReporter reporter;

    // Replaces the list and rebuilds the parsed copy from it, so several cases can follow each
    // other in one test. A failed ASSERT here leaves only this helper; the calling test goes on.
    void load(const Quads &quads) {
        model.quadrupoleList.clear();
        fill(model, quads);
        ASSERT_TRUE(buildQuadrupoleTable(model, reporter));
    }
};

// The partition exchange sort written the plain recursive way, as the reference for the order of equal keys.
void referenceSort(std::vector<QuadrupoleRecord> &v, int lo, int hi) {
    // Covers empty ranges too: when the partition ends at j == hi, the right-hand call below gets
    // lo = hi + 1.
    if (lo >= hi)
        return;
    // The first record's key is the pivot, and that choice decides where equal keys end up.
    int pivot = v[static_cast<size_t>(lo)].a, i = lo, j = hi;
    for (;;) {
        // Both scans step over keys equal to the pivot, so equal records are not exchanged with
        // each other here. The range tests stop i at hi and j at lo when no key ends the scan.
        while (v[static_cast<size_t>(i)].a <= pivot && i < hi)
            ++i;
        while (v[static_cast<size_t>(j)].a >= pivot && j > lo)
            --j;
        // After an exchange v[i] is below the pivot and v[j] above it, so both scans move on in
        // the next round and the loop ends.
        if (i < j)
            std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
        else
            break;
    }
    // Everything to the right of j is at least the pivot, so the pivot can take place j.
    std::swap(v[static_cast<size_t>(lo)], v[static_cast<size_t>(j)]);
    // The left part keeps index j. With keys 2, 1 the first pass gives 1, 2 and j stays at hi, so
    // the same range is sorted once more; now the pivot is the smaller key, j falls to lo and the
    // range splits.
    referenceSort(v, lo, j);
    referenceSort(v, j + 1, hi);
}

} // namespace

// Covers reversal with zero poles: {5, 0, 9, 0} becomes {0, 9, 0, 5}, the zeros moving with their
// places.
TEST_F(Tools, AddReciprocalsAppendsTheReversedQuadrupoles) {
    load({{1, 2, 3, 4}, {5, 0, 9, 10}, {5, 0, 9, 0}});
    EXPECT_EQ(addReciprocalsCommand(model, reporter), "Quadrapole count:  6");
    EXPECT_EQ(poles(model.quadrupoleList),
              (Quads{{1, 2, 3, 4}, {5, 0, 9, 10}, {5, 0, 9, 0}, {4, 3, 2, 1}, {10, 9, 0, 5}, {0, 9, 0, 5}}));
    EXPECT_EQ(model.quadrupoleCount, 6);
    // A second run takes the reciprocals as input too and does not filter repeats, so 6 becomes
    // 12.
    EXPECT_EQ(addReciprocalsCommand(model, reporter), "Quadrapole count:  12");
    EXPECT_TRUE(reporter.failures.empty());
}

// Pins the limit from both sides. The list holds one line besides the quadrupoles, so 16382 of
// them make 16383 lines and pass, giving 2 * 16382 + 1 = 32765 lines; 16383 of them make 16384
// lines and are refused.
TEST_F(Tools, AddReciprocalsRefusesALongList) {
    model.quadrupoleList.clear();
    fill(model, {});
    for (int i = 1; i < 16383; ++i)
        appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 1, 2, 3, 4, 0);
    // The lines were appended straight to the list, so the model's count is set by hand.
    model.quadrupoleCount = model.quadrupoleList.quadrupoleCount();
    addReciprocalsCommand(model, reporter);
    EXPECT_EQ(model.quadrupoleList.count(), 32765);
    EXPECT_TRUE(reporter.failures.empty());

    model.quadrupoleList.clear();
    fill(model, {});
    for (int i = 1; i < 16384; ++i)
        appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 1, 2, 3, 4, 0);
    model.quadrupoleCount = model.quadrupoleList.quadrupoleCount();
    // The refusal still returns a count text, with the old number.
    EXPECT_EQ(addReciprocalsCommand(model, reporter), "Quadrapole count:  16383");
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].text(), "Error: AggiungiReciproci: Too many quadrapoles.");
}

TEST_F(Tools, DeleteToolsKeepTheFirstOfEachMatch) {
    // With the order inside a pair ignored, both later lines are reciprocals of the first, so one
    // is left.
    load({{1, 2, 3, 4}, {4, 3, 2, 1}, {3, 4, 1, 2}});
    EXPECT_EQ(removeReciprocalsCommand(model, reporter), "Quadrupole count:  1");
    EXPECT_EQ(poles(model.quadrupoleList), (Quads{{1, 2, 3, 4}}));
    EXPECT_EQ(model.quadrupoleList.lineText(1).substr(0, 3), " 1\t");

    load({{1, 2, 3, 4}, {4, 3, 2, 1}, {1, 2, 3, 4}}); // the third is the reciprocal of the (removed) second
    // The third line only repeats the first, which would not remove it here; it goes because
    // removed lines still count in the comparison.
    removeReciprocalsCommand(model, reporter);
    EXPECT_EQ(poles(model.quadrupoleList), (Quads{{1, 2, 3, 4}}));

    // Swapping A with B or M with N still makes a duplicate, but exchanging the two pairs does
    // not, so {3, 4, 1, 2} stays.
    load({{1, 2, 3, 4}, {2, 1, 4, 3}, {1, 2, 4, 3}, {3, 4, 1, 2}});
    EXPECT_EQ(removeDuplicatesCommand(model, reporter), "Quadrapole count:  2");
    EXPECT_EQ(poles(model.quadrupoleList), (Quads{{1, 2, 3, 4}, {3, 4, 1, 2}}));

    load({{2, 1, 4, 3}, {1, 2, 3, 4}});
    model.quadrupoleList.clear();
    fill(model, {});
    // The two lines match but differ in pole order and K; the survivor must keep its own 2, 1, 4,
    // 3 and -12.5.
    appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 2, 1, 4, 3, -12.5f);
    appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 1, 2, 3, 4, 3.0f);
    model.quadrupoleCount = 2;
    removeDuplicatesCommand(model, reporter);
    EXPECT_EQ(model.quadrupoleList.lineText(1), " 1\t 2\t 1\t 4\t 3\t-12.5");
    EXPECT_EQ(model.quadrupoleList.count(), 2);

    // Lines whose electrode is no longer used drop out of the rebuilt list.
    load({{1, 2, 3, 4}, {5, 6, 7, 8}});
    model.electrodeArray[6].used = 0;
    removeDuplicatesCommand(model, reporter);
    EXPECT_EQ(poles(model.quadrupoleList), (Quads{{1, 2, 3, 4}}));
    EXPECT_TRUE(reporter.failures.empty());
}

TEST_F(Tools, AnEmptySequenceIsLeftAlone) {
    EXPECT_EQ(addReciprocalsCommand(model, reporter), "");
    EXPECT_EQ(removeDuplicatesCommand(model, reporter), "");
    EXPECT_EQ(optimizeCommand(model, "10", reporter), "");
    // The commands return before writing anything, so not even the list's extra first line
    // appears.
    EXPECT_EQ(model.quadrupoleList.count(), 0);
    EXPECT_TRUE(reporter.failures.empty());
}

TEST_F(Tools, OptimiserChainsThePotentialDipolesOfEachCurrentDipole) {
    load({{20, 21, 3, 4},
          {10, 11, 5, 7},
          {20, 21, 1, 2},
          {10, 11, 1, 2},
          {20, 21, 2, 3},
          {20, 21, 5, 6},
          {10, 11, 3, 4}});
    // Dipole 10, 11 has three separate potential dipoles, so 3 reads; 20, 21 has the chain 1-2-3-4
    // and the lone 5-6, so 2. The share is 7 / (5 * 10) = 14 %.
    EXPECT_EQ(optimizeCommand(model, "10", reporter), "Quad.:  7 - Reads:  5  Opt %: 14.");
    EXPECT_EQ(poles(model.quadrupoleList), (Quads{{10, 11, 1, 2},
                                                  {10, 11, 3, 4},
                                                  {10, 11, 5, 7},
                                                  {20, 21, 1, 2},
                                                  {20, 21, 2, 3},
                                                  {20, 21, 3, 4},
                                                  {20, 21, 5, 6}}));
    EXPECT_EQ(model.quadrupoleArrayValid, 1);

    // An exact repeat is kept, not lost or doubled.
    load({{20, 21, 1, 3}, {20, 21, 1, 3}, {20, 21, 2, 4}, {20, 21, 3, 5}});
    // 3-5 follows the first 1-3 because it starts at that one's N; the second 1-3 finds no
    // continuation left and 2-4 comes last.
    optimizeCommand(model, "10", reporter);
    EXPECT_EQ(poles(model.quadrupoleList),
              (Quads{{20, 21, 1, 3}, {20, 21, 3, 5}, {20, 21, 1, 3}, {20, 21, 2, 4}}));

    // A single quadrupole: one read, 100 / channels per cent.
    load({{1, 2, 3, 4}});
    EXPECT_EQ(optimizeCommand(model, "10", reporter), "Quad.:  1 - Reads:  1  Opt %: 10.");
    EXPECT_TRUE(reporter.failures.empty());

    // A quadrupole on an electrode marked unused since it was made leaves the list and the statistics.
    load({{1, 2, 3, 4}, {1, 2, 4, 5}, {1, 2, 5, 6}});
    model.electrodeArray[6].used = 0;
    // The remaining 3-4 and 4-5 form one chain: 2 / (1 * 10) = 20 %.
    EXPECT_EQ(optimizeCommand(model, "10", reporter), "Quad.:  2 - Reads:  1  Opt %: 20.");
    EXPECT_EQ(model.quadrupoleCount, 2);
    // The cases below use electrode 6 again as pole B.
    model.electrodeArray[6].used = 1;

    // No channels: the order is made, the statistics fail.
    load({{5, 6, 1, 2}, {1, 2, 3, 4}});
    EXPECT_EQ(optimizeCommand(model, "0", reporter), "");
    EXPECT_EQ(poles(model.quadrupoleList).front(), (std::array<int, 4>{1, 2, 3, 4}));
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].text(), "Error: Statistica: Division by zero");
    // A channel count beyond 16 bits is refused before anything changes.
    load({{5, 6, 1, 2}, {1, 2, 3, 4}});
    EXPECT_EQ(optimizeCommand(model, "70000", reporter), "");
    EXPECT_EQ(poles(model.quadrupoleList).front(), (std::array<int, 4>{5, 6, 1, 2}));
}

TEST_F(Tools, ReadsCountChainsPerChannelGroup) {
    // Record 0 is a placeholder, as the records are counted from 1; resize(1) further down keeps
    // it.
    std::vector<QuadrupoleRecord> run(1);
    auto add = [&](int m, int n) {
        QuadrupoleRecord q;
        q.a = 1, q.b = 2, q.m = static_cast<int16_t>(m), q.n = static_cast<int16_t>(n);
        run.push_back(q);
    };
    for (int i = 0; i < 12; ++i)
        add(3 + i, 4 + i);
    // One chain of 12 on 10 channels needs a full read and a second with 2, so the share is 12 /
    // 20 = 60 %.
    EXPECT_EQ(countReads(run, 1, 12, 10).reads, 2);
    model.quadrupoleArray = run;
    EXPECT_EQ(sequenceStatistics(model, 1, 12, 10, reporter), "Quad.:  12 - Reads:  2  Opt %: 60.");
    run.resize(1);
    for (int i = 0; i < 5; ++i)
        add(3 + i, 4 + i);
    for (int i = 0; i < 10; ++i)
        add(20 + i, 21 + i);
    // The chains of 5 and 10 do not join (N is 8, the next M is 20). Each takes one read, and the
    // second fills its read exactly, without being charged for the channels of the first.
    EXPECT_EQ(countReads(run, 1, 15, 10).reads, 2);
}

TEST(OptimiserSort, KeepsTheExchangeOrderOfEqualKeysWithoutDeepRecursion) {
    // The fixed seed gives the same lists in every run.
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        int size = 1 + static_cast<int>(random() % 60);
        std::vector<QuadrupoleRecord> v(static_cast<size_t>(size) + 1);
        for (int i = 1; i <= size; ++i) {
            // Only five different keys over up to 60 records, so ties are frequent; k then tells
            // whether the whole permutation agrees, not just the keys.
            v[static_cast<size_t>(i)].a = static_cast<int16_t>(random() % 5);
            v[static_cast<size_t>(i)].k = static_cast<float>(i); // identity of the record
        }
        std::vector<QuadrupoleRecord> expected = v;
        referenceSort(expected, 1, size);
        quickSortSequence(v, 1, 1, size);
        for (int i = 1; i <= size; ++i)
            ASSERT_EQ(v[static_cast<size_t>(i)].k, expected[static_cast<size_t>(i)].k) << trial;
    }
    // One long run of equal keys, and an already sorted list: no stack to exhaust, and quick.
    std::vector<QuadrupoleRecord> same(200001);
    // Records 1 to 99999 share key 3, and the rest rise from 104 to 204 in steps. The reference is
    // not run on this: its partition would split off one record at a time and nest its calls about
    // as deep as the list is long.
    for (size_t i = 1; i < same.size(); ++i)
        same[i].a = static_cast<int16_t>(i < 100000 ? 3 : 4 + i / 1000);
    quickSortSequence(same, 1, 1, 200000);
    EXPECT_TRUE(std::is_sorted(same.begin() + 1, same.end(), [](auto &x, auto &y) { return x.a < y.a; }));
}

TEST_F(Tools, PseudoLevelsAreStableAcrossAnalyses) {
    load({{1, 2, 3, 4}, {1, 2, 4, 5}, {2, 3, 4, 5}});
    model.quadrupoleList.clear();
    fill(model, {});
    appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 1, 2, 3, 4, -18.85f);
    appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 1, 2, 4, 5, -75.4f);
    // The same K as the first line, so three quadrupoles make only two levels.
    appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 2, 3, 4, 5, -18.85f);
    ASSERT_TRUE(buildQuadrupoleTable(model, reporter));
    measureLayoutExtents(model);
    analyseQuadrupoleTable(model, reporter);
    EXPECT_EQ(model.levelCount, 2);
    // The level is 18.9 and not 18.85: the sign is dropped and the value rounded, a difference
    // EXPECT_FLOAT_EQ would not let pass.
    EXPECT_FLOAT_EQ(model.levelValues[1], 18.9f);
    EXPECT_EQ(model.quadrupoleArray[2].level, 2);
    float depth = model.quadrupoleArray[2].pz;
    EXPECT_FLOAT_EQ(depth, -39.0f / 3 * 2 / 2);
    // A second analysis must start afresh; if it built on the pz of the first, the depth would
    // change.
    analyseQuadrupoleTable(model, reporter);
    EXPECT_FLOAT_EQ(model.quadrupoleArray[2].pz, depth);
    // The pseudo-plot extents are relative to the layout centre, while pz is not.
    EXPECT_FLOAT_EQ(model.pseudoExtents[4], depth - model.layoutCentre[2]);
    EXPECT_TRUE(reporter.failures.empty());
}
