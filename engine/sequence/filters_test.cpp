/*
 * Checks the whole-list passes on short hand-written lists, where the expected order of the
 * survivors is part of the result. The removal of repeats is also compared with a plain pairwise
 * search on random lists. The fixture helpers lay out the electrodes, fill the Dataset and read
 * its quadrupoles back for comparison.
 */
#include "engine/sequence/filters.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/sequence/geometry.h"
#include "engine/sequence/survey_fixture_test.h"
#include "engine/testsupport/consolelines.h"

namespace {

TEST(Reciprocals, AppendMNABAfterTheOriginalsWithFreshFactors) {
    ElectrodeSet e = lineOfElectrodes(6);
    Dataset d;
    addQuads(d, {{1, 2, 3, 4}, {1, -1, 3, -1}}, 7.0);
    // Set on an original to show that its reciprocal starts with the absent value -1 and does not
    // inherit 12.
    d.resistance[0] = 12.0;
    JobContext job;
    ASSERT_TRUE(addReciprocals(job, e, d));
    EXPECT_EQ(quadsOf(d), (std::vector<Quad>{{1, 2, 3, 4}, {1, -1, 3, -1}, {3, 4, 1, 2}, {3, -1, 1, -1}}));
    EXPECT_DOUBLE_EQ(d.geometricFactors[2], geometricFactor(e, 3, 4, 1, 2));
    EXPECT_DOUBLE_EQ(d.geometricFactors[3], geometricFactor(e, 3, -1, 1, -1));
    EXPECT_EQ(d.resistance[2], -1.0);
    EXPECT_EQ(d.resistance[0], 12.0);

    // A job cancelled beforehand makes the pass refuse, and the list stays at the 4 entries of the
    // first call.
    JobContext cancelled;
    cancelled.cancel();
    EXPECT_FALSE(addReciprocals(cancelled, e, d));
    EXPECT_EQ(d.count, 4u);
}

TEST(Duplicates, RepeatsUpToPairOrderGoAndTheFirstOccurrenceKeepsItsValues) {
    Dataset d;
    // The second and third entries differ from the first only within their pairs and go. The
    // fourth exchanges the pairs and stays. The last two show that a remote -1 follows the same
    // rule.
    addQuads(d, {{1, 2, 3, 4}, {2, 1, 4, 3}, {1, 2, 4, 3}, {3, 4, 1, 2}, {-1, 2, -1, 4}, {2, -1, 4, -1}});
    d.resistance[0] = 5.0;
    JobContext job;
    ASSERT_TRUE(removeDuplicateQuadrupoles(job, d));
    EXPECT_EQ(quadsOf(d), (std::vector<Quad>{{1, 2, 3, 4}, {3, 4, 1, 2}, {-1, 2, -1, 4}}));
    EXPECT_EQ(d.resistance[0], 5.0);
}

TEST(Duplicates, TwiceReciprocatedListReducesToEachQuadrupoleAndItsReciprocal) {
    ElectrodeSet e = lineOfElectrodes(8);
    Dataset d;
    addQuads(d, {{0, 1, 2, 3}, {4, 5, 6, 7}});
    JobContext job;
    ASSERT_TRUE(addReciprocals(job, e, d));
    // Reverses the reciprocals too, so the 8 entries hold each of the 4 distinct quadrupoles
    // twice.
    ASSERT_TRUE(addReciprocals(job, e, d));
    ASSERT_TRUE(removeDuplicateQuadrupoles(job, d));
    EXPECT_EQ(quadsOf(d), (std::vector<Quad>{{0, 1, 2, 3}, {4, 5, 6, 7}, {2, 3, 0, 1}, {6, 7, 4, 5}}));
}

// The hashed pass must keep exactly what comparing each quadrupole with every earlier kept one keeps.
TEST(Duplicates, AgreeWithThePairwiseRuleOnRandomLists) {
    std::mt19937 random(7);
    // Seven electrode values give 28 unordered pairs and so 784 distinct keys, few enough for 300
    // draws to repeat often. The fixed seed makes a failure reproducible.
    std::uniform_int_distribution<int> electrode(-1, 5);
    for (int round = 0; round < 20; ++round) {
        std::vector<Quad> quads;
        for (int i = 0; i < 300; ++i)
            quads.push_back({electrode(random), electrode(random), electrode(random), electrode(random)});
        Dataset d;
        addQuads(d, quads);
        std::vector<Quad> all = quadsOf(d), expected;
        // Written without sorting or hashing, so that it shares no step with the code it checks.
        auto samePair = [](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t e) {
            return (a == c && b == e) || (a == e && b == c);
        };
        for (const Quad &q : all) {
            bool repeat = false;
            for (const Quad &k : expected)
                repeat = repeat || (samePair(q[0], q[1], k[0], k[1]) && samePair(q[2], q[3], k[2], k[3]));
            if (!repeat)
                expected.push_back(q);
        }
        JobContext job;
        ASSERT_TRUE(removeDuplicateQuadrupoles(job, d));
        EXPECT_EQ(quadsOf(d), expected);
    }
}

TEST(TxRxCheck, DropsForbiddenQuadrupolesOrTurnsThemIntoTheirReciprocal) {
    ElectrodeSet e = lineOfElectrodes(6);
    // Only the first quadrupole receives on electrode 3. Its reciprocal merely transmits there,
    // which is still allowed.
    e.canReceive[3] = 0;
    Dataset d;
    addQuads(d, {{1, 2, 3, 4}, {0, 1, 4, 5}});
    // A copy taken before the first check, because that call removes the quadrupole the second one
    // has to turn.
    Dataset turned = d;
    ASSERT_TRUE(checkTxRxProperties(e, d, false));
    EXPECT_EQ(quadsOf(d), (std::vector<Quad>{{0, 1, 4, 5}}));

    ASSERT_TRUE(checkTxRxProperties(e, turned, true));
    EXPECT_EQ(quadsOf(turned), (std::vector<Quad>{{3, 4, 1, 2}, {0, 1, 4, 5}}));
    EXPECT_DOUBLE_EQ(turned.geometricFactors[0], geometricFactor(e, 3, 4, 1, 2));

    e.canTransmit[3] = 0; // the reciprocal would transmit on 3: dropped after all
    Dataset dropped;
    addQuads(dropped, {{1, 2, 3, 4}});
    ASSERT_TRUE(checkTxRxProperties(e, dropped, true));
    EXPECT_EQ(dropped.count, 0u);
}

TEST(TxRxCheck, RightsArrayOfTheWrongLengthFailsAndLeavesTheListAlone) {
    ElectrodeSet e = lineOfElectrodes(4);
    // Leaves three transmit rights for four electrodes.
    e.canTransmit.removeAt(0);
    Dataset d;
    addQuads(d, {{0, 1, 2, 3}});
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(checkTxRxProperties(e, d, false));
    EXPECT_EQ(linesWith(::testing::internal::GetCapturedStdout(), "ERR: "),
              (std::vector<std::string>{"Error: Software Bug", "Check Tx Rx properties, bad length"}));
    EXPECT_EQ(d.count, 1u);
}

} // namespace
