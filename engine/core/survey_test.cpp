/*
 * Checks the electrode set, the quadrupole data set and the process-wide survey objects through
 * their public operations, comparing whole arrays after each call. Small helpers build a set from
 * a few points, add quadrupoles whose values derive from one number, and test that the arrays and
 * the matrix agree in length. Refused calls are followed by checks that nothing was changed. Most
 * cases use local objects and can run in any order; the remote flags and the global objects
 * outlive a test, so a case that uses them must fill or clear them itself.
 */
#include "engine/core/survey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Point = std::array<double, 3>;
using FarPoints = std::array<Point, 4>;

// Only position and remoteness vary in the geometry cases; makeElectrodes supplies the same values
// for the other arrays.
struct Spot {
    double x, y, z;
    bool remote;
};

// Electrode numbers run 0, 1, 2 in list order, and terrain takes the value of z. Skip and roll are
// both 2, which lets a later check tell these electrodes from ones appended with 0 or 1. EXPECT is
// used because the ASSERT macros return without a value and so cannot stand in a function that
// returns one.
ElectrodeSet makeElectrodes(const std::vector<Spot> &spots) {
    ElectrodeSet set;
    std::int64_t number = 0;
    for (const Spot &s : spots) {
        const std::uint8_t remote = s.remote ? 1 : 0;
        EXPECT_TRUE(set.addElectrode(s.x, s.y, s.z, s.z, 1, 1, remote, 0, 0, number++, 2, 2));
    }
    return set;
}

// Gives A, B, M, N in row order. The row count is read from the matrix, so the result has four
// elements only when the matrix has four rows; c must be an existing column.
std::vector<std::int64_t> columnOf(const Dataset &d, std::size_t c) {
    std::vector<std::int64_t> out;
    for (std::size_t r = 0; r < d.quadrupoles.rows(); ++r)
        out.push_back(d.quadrupoles(r, c));
    return out;
}

// Every per-quadrupole array has n elements and the matrix 4 x n.
void expectLengths(const Dataset &d, std::size_t n) {
    // The count of the data set is deliberately not compared here: after resize the arrays hold n
    // elements while count is still 0.
    EXPECT_EQ(d.quadrupoles.columns(), n);
    // An emptied data set has a 0 x 0 matrix, not 4 x 0, so the expected number of rows depends on
    // n.
    EXPECT_EQ(d.quadrupoles.rows(), n == 0 ? 0u : 4u);
    for (const DoubleVector *v : {&d.geometricFactors, &d.current, &d.resistance, &d.chargeability,
                                  &d.resistanceStd, &d.chargeabilityStd})
        EXPECT_EQ(v->count(), n);
    EXPECT_EQ(d.skip.count(), n);
}

// A quadrupole whose values all derive from one tag, so that positions can be told apart.
bool addTagged(Dataset &d, std::int64_t a, std::int64_t b, std::int64_t m, std::int64_t n, double tag) {
    // Tag 2 gives factor 2, skip 2, current 2.1, resistance 2.2, chargeability 2.3 and deviations
    // 2.4 and 2.5. The tests compare these with literals by exact equality, so a new tag must give
    // sums that round to the same double as the literal. The tag must also fit in a byte, since
    // converting an out-of-range double is undefined.
    return d.addQuadrupole(a, b, m, n, tag, static_cast<std::uint8_t>(tag), tag + 0.1, tag + 0.2, tag + 0.3,
                           tag + 0.4, tag + 0.5);
}

// ---- ElectrodeSet ----

TEST(ElectrodeSetTest, AddElectrodeFillsEveryArrayInArgumentOrder) {
    ElectrodeSet set;
    EXPECT_EQ(set.farPoints, FarPoints{});
    // The four position values all differ, as do cable index 7 and number 9, so a value stored in
    // the wrong one of those arrays shows up. Cable index 7 is accepted although there are no
    // cable names: the index is not checked against the list.
    ASSERT_TRUE(set.addElectrode(1.5, 2.5, 3.5, 4.5, 1, 0, 1, 0, 7, 9, 1, 2));
    EXPECT_EQ(set.count, 1u);
    EXPECT_EQ(set.x.items(), std::vector<double>{1.5});
    EXPECT_EQ(set.y.items(), std::vector<double>{2.5});
    EXPECT_EQ(set.z.items(), std::vector<double>{3.5});
    EXPECT_EQ(set.terrainElevation.items(), std::vector<double>{4.5});
    EXPECT_EQ(set.canTransmit.items(), std::vector<std::uint8_t>{1});
    EXPECT_EQ(set.canReceive.items(), std::vector<std::uint8_t>{0});
    EXPECT_EQ(set.isRemote.items(), std::vector<std::uint8_t>{1});
    EXPECT_EQ(set.isBorehole.items(), std::vector<std::uint8_t>{0});
    EXPECT_EQ(set.cableIndex.items(), std::vector<std::int64_t>{7});
    EXPECT_EQ(set.electrodeNumber.items(), std::vector<std::int64_t>{9});
    EXPECT_EQ(set.skip.items(), std::vector<std::uint8_t>{1});
    EXPECT_EQ(set.roll.items(), std::vector<std::uint8_t>{2});
    EXPECT_TRUE(set.cableNames.isEmpty());

    // Values taken from the set's own arrays survive the growth of those arrays.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(set.addElectrode(set.x[0], set.x[0], set.x[0], set.x[0], set.canTransmit[0], 0, 0, 0,
                                     set.cableIndex[0], set.cableIndex[0], 0, 0));
    // Position 40 is the last of 41 electrodes. The arguments are references into the set's own
    // arrays, so an append that released the old storage before reading the value would store
    // something else than 1.5 and 7 here.
    EXPECT_EQ(set.terrainElevation[40], 1.5);
    EXPECT_EQ(set.electrodeNumber[40], 7);

    // The far points are still zero at this stage, so one coordinate is changed first; otherwise
    // the check after clear would hold even if clear left them alone.
    set.farPoints[0][0] = 5;
    set.cableNames.append("c");
    set.clear();
    EXPECT_EQ(set.count, 0u);
    EXPECT_EQ(set.farPoints, FarPoints{});
    EXPECT_TRUE(set.x.isEmpty());
    EXPECT_TRUE(set.roll.isEmpty());
    EXPECT_TRUE(set.cableNames.isEmpty());
}

TEST(ElectrodeSetTest, AppendElectrodesNeedsEqualLengths) {
    ElectrodeSet set = makeElectrodes({{0, 0, 0, false}});
    DoubleVector two{1, 2};
    ByteVector flags{1, 0};
    IndexVector numbers{3, 4};

    // y one short: refused, nothing appended.
    EXPECT_FALSE(set.appendElectrodes(two, DoubleVector{1}, two, two, flags, flags, flags, flags, numbers,
                                      numbers, flags, flags));
    // The lengths have to be compared before the first append: x precedes the short y in the
    // argument order, and an early append would leave x with three elements and y with one.
    EXPECT_EQ(set.count, 1u);
    EXPECT_EQ(set.x.count(), 1u);
    EXPECT_EQ(set.y.count(), 1u);

    ASSERT_TRUE(
        set.appendElectrodes(two, two, two, two, flags, flags, flags, flags, numbers, numbers, flags, flags));
    EXPECT_EQ(set.count, 3u);
    EXPECT_EQ(set.x.items(), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(set.electrodeNumber.items(), (std::vector<std::int64_t>{0, 3, 4}));
    // The leading 2 is the roll value given by makeElectrodes, followed by the appended flags 1
    // and 0.
    EXPECT_EQ(set.roll.items(), (std::vector<std::uint8_t>{2, 1, 0}));

    // Empty arrays append nothing.
    DoubleVector none;
    ByteVector noFlags;
    IndexVector noIndex;
    // Zero is a valid common length, so the answer is true and not a refusal.
    EXPECT_TRUE(set.appendElectrodes(none, none, none, none, noFlags, noFlags, noFlags, noFlags, noIndex,
                                     noIndex, noFlags, noFlags));
    EXPECT_EQ(set.count, 3u);
}

TEST(ElectrodeSetTest, FarPointsFollowTheNonRemoteExtents) {
    // Distance of the far points when the electrodes span no area, as with a line, a single point
    // or no usable electrode.
    const double big = 1000000.0;
    struct Case {
        const char *name;
        std::vector<Spot> spots;
        FarPoints expected;
    };
    // With a box that has both extents, the distance is 100 times their sum, measured from the
    // minimum corner: 10 and 20 give 3000, and 1 and 2 give 300, so x runs from 100 - 300 to 100 +
    // 300. The points lie at -x, +x, -y, +y in that order, with z = 0 even where the electrodes
    // are at z = 5. Without any non-remote electrode the centre is the origin, although electrode
    // 0 exists in one of those cases.
    const std::vector<Case> cases = {
        {"spread scales the distance, remote electrodes ignored",
         {{0, 0, 5, false}, {10, 0, 5, false}, {0, 20, 5, false}, {9000, -9000, 0, true}},
         {{{-3000, 0, 0}, {3000, 0, 0}, {0, -3000, 0}, {0, 3000, 0}}}},
        {"offset box measures from its minimum corner",
         {{100, 50, 0, false}, {101, 52, 0, false}},
         {{{-200, 50, 0}, {400, 50, 0}, {100, -250, 0}, {100, 350, 0}}}},
        {"a line places them about electrode 0, even a remote one",
         {{50, 7, 0, true}, {0, 2, 0, false}, {10, 2, 0, false}},
         {{{50 - big, 7, 0}, {50 + big, 7, 0}, {50, 7 - big, 0}, {50, 7 + big, 0}}}},
        {"a single electrode has no spread",
         {{3, 4, 1, false}},
         {{{3 - big, 4, 0}, {3 + big, 4, 0}, {3, 4 - big, 0}, {3, 4 + big, 0}}}},
        {"only remote electrodes: about the origin",
         {{50, 7, 0, true}},
         {{{-big, 0, 0}, {big, 0, 0}, {0, -big, 0}, {0, big, 0}}}},
        {"no electrode: about the origin", {}, {{{-big, 0, 0}, {big, 0, 0}, {0, -big, 0}, {0, big, 0}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ElectrodeSet set = makeElectrodes(c.spots);
        set.placeFarPoints();
        // The comparison is exact, which works because the inputs are whole numbers small enough
        // for a double to hold without rounding.
        EXPECT_EQ(set.farPoints, c.expected);
    }
}

TEST(ElectrodeSetTest, RemoteFlagsUseAStrictLimitAroundTheBoxCentre) {
    // Box 0..10 x 0..10 at z = 0: centre (5, 5, 0), limit 5 x 20 = 100 in the 1-norm.
    ElectrodeSet set = makeElectrodes({{0, 0, 0, false},
                                       {10, 10, 0, false},
                                       {100, 5, 0, true},     // 95
                                       {105, 5, 0, true},     // exactly 100: not flagged
                                       {110, 5, 0, true},     // 105
                                       {5, 5, -101, false}}); // non-remote, but it widens the box
    // The method is const yet has a lasting effect: it rewrites the process-wide flags, so each
    // result must be read before the next set is marked.
    set.markRemoteElectrodes();
    // With the last electrode the box is 10 x 10 x 101: limit 605 about (5, 5, -50.5).
    EXPECT_EQ(remoteElectrodeFlags().items(), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0}));

    ElectrodeSet flat = makeElectrodes(
        {{0, 0, 0, false}, {10, 10, 0, false}, {100, 5, 0, true}, {105, 5, 0, true}, {110, 5, 0, true}});
    flat.markRemoteElectrodes();
    // Without the sixth electrode the z extent is 0 and the limit is 5 x (10 + 10) = 100 about (5,
    // 5, 0). The electrode at x = 105 is exactly 100 away and stays 0; the one at x = 110 is 105
    // away and gets 1. The isRemote input does not decide the flag, as the third and fourth
    // electrodes show.
    EXPECT_EQ(remoteElectrodeFlags().items(), (std::vector<std::uint8_t>{0, 0, 0, 0, 1}));

    // Coinciding non-remote electrodes give a limit of 0: everything away from them is flagged,
    // non-remote electrodes included.
    ElectrodeSet point = makeElectrodes({{1, 1, 1, false}, {1, 1, 1, false}, {1, 1, 1.001, true}});
    point.markRemoteElectrodes();
    // The two coinciding electrodes are at distance 0, which is not strictly greater than the
    // limit 0, while the third is 0.001 away.
    EXPECT_EQ(remoteElectrodeFlags().items(), (std::vector<std::uint8_t>{0, 0, 1}));

    // Without a non-remote electrode the flags are emptied, not kept from the last call.
    makeElectrodes({{1, 1, 1, true}}).markRemoteElectrodes();
    // The previous call left three bytes, so an early return that skipped the rebuild would be
    // noticed here.
    EXPECT_TRUE(remoteElectrodeFlags().isEmpty());
    ElectrodeSet().markRemoteElectrodes();
    EXPECT_TRUE(remoteElectrodeFlags().isEmpty());
}

// ---- Dataset ----

TEST(DatasetTest, CoincidingElectrodesAreDroppedSilently) {
    struct Case {
        std::int64_t a, b, m, n;
        bool added;
    };
    // The first six rows cover each possible pair among A, B, M and N once. Repeated -1 is no
    // clash, so even four remote poles are added, but {-1, 2, -1, 2} is dropped because B and N
    // are both electrode 2.
    const Case cases[] = {
        {3, 3, 5, 7, false},    {3, 4, 3, 7, false},   {3, 4, 5, 3, false},  {3, 4, 4, 7, false},
        {3, 4, 5, 4, false},    {3, 4, 5, 5, false},   {-1, -1, 4, 5, true}, {0, -1, -1, -1, true},
        {-1, -1, -1, -1, true}, {-1, 2, -1, 2, false}, {0, 1, 2, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << ' ' << c.b << ' ' << c.m << ' ' << c.n);
        Dataset d;
        // The answer is true for dropped quadrupoles as well, so a caller can learn of the drop
        // only from the count.
        EXPECT_TRUE(addTagged(d, c.a, c.b, c.m, c.n, 1));
        EXPECT_EQ(d.count, c.added ? 1u : 0u);
        expectLengths(d, c.added ? 1 : 0);
        if (c.added) {
            EXPECT_EQ(columnOf(d, 0), (std::vector<std::int64_t>{c.a, c.b, c.m, c.n}));
        }
    }
}

TEST(DatasetTest, AddQuadrupoleStoresValuesInArgumentOrder) {
    Dataset d;
    ASSERT_TRUE(d.addQuadrupole(0, 1, 2, 3, 10.0, 1, 20.0, 30.0, 40.0, 50.0, 60.0));
    ASSERT_TRUE(addTagged(d, 4, 5, 6, 7, 2));
    EXPECT_EQ(d.count, 2u);
    EXPECT_EQ(d.geometricFactors.items(), (std::vector<double>{10.0, 2}));
    // The skip byte is stored as given: the 2 that comes from the tag is not reduced to 1.
    EXPECT_EQ(d.skip.items(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(d.current.items(), (std::vector<double>{20.0, 2.1}));
    EXPECT_EQ(d.resistance.items(), (std::vector<double>{30.0, 2.2}));
    EXPECT_EQ(d.chargeability.items(), (std::vector<double>{40.0, 2.3}));
    EXPECT_EQ(d.resistanceStd.items(), (std::vector<double>{50.0, 2.4}));
    EXPECT_EQ(d.chargeabilityStd.items(), (std::vector<double>{60.0, 2.5}));
    EXPECT_EQ(columnOf(d, 1), (std::vector<std::int64_t>{4, 5, 6, 7}));
}

TEST(DatasetTest, ResizeSetQuadrupoleAndTruncateFillInPlace) {
    Dataset d;
    ASSERT_TRUE(addTagged(d, 0, 1, 2, 3, 9)); // replaced by resize
    ASSERT_TRUE(d.resize(5));
    // Between resize and truncate the count says nothing about the room available; the arrays have
    // five elements while count is 0.
    EXPECT_EQ(d.count, 0u);
    expectLengths(d, 5);
    EXPECT_EQ(columnOf(d, 0), (std::vector<std::int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(d.geometricFactors[0], 0.0);
    EXPECT_EQ(d.skip[0], 0);

    ASSERT_TRUE(d.setQuadrupole(0, 0, 1, 2, 3, 1.0, 1, 1.1, 1.2, 1.3, 1.4, 1.5));
    ASSERT_TRUE(d.setQuadrupole(1, 4, -1, 5, 6, 2.0, 0, 2.1, 2.2, 2.3, 2.4, 2.5));
    ASSERT_TRUE(d.setQuadrupole(2, 7, 8, 9, 10, 3.0, 1, 3.1, 3.2, 3.3, 3.4, 3.5));
    // A degenerate quadrupole writes nothing and is not an error.
    EXPECT_TRUE(d.setQuadrupole(2, 7, 7, 9, 10, 8.0, 0, 8, 8, 8, 8, 8));
    EXPECT_EQ(columnOf(d, 2), (std::vector<std::int64_t>{7, 8, 9, 10}));
    // Still 3.0 and not 8.0: the degenerate check comes before any array is written, so the
    // earlier contents of the position survive whole.
    EXPECT_EQ(d.geometricFactors[2], 3.0);
    EXPECT_EQ(d.count, 0u);

    // Positions beyond the arrays are refused without change.
    EXPECT_FALSE(d.setQuadrupole(5, 0, 1, 2, 3, 1, 0, 1, 1, 1, 1, 1));
    // The cast gives the largest std::size_t. A bound check written as p + 1 <= length would wrap
    // to 0 and let it through, so p itself has to be compared with the length.
    EXPECT_FALSE(d.setQuadrupole(static_cast<std::size_t>(-1), 0, 1, 2, 3, 1, 0, 1, 1, 1, 1, 1));
    EXPECT_FALSE(d.truncate(6));
    expectLengths(d, 5);

    // Three of the five positions were filled; truncate drops the two spare ones and is the step
    // that finally sets count.
    ASSERT_TRUE(d.truncate(3));
    EXPECT_EQ(d.count, 3u);
    expectLengths(d, 3);
    EXPECT_EQ(columnOf(d, 1), (std::vector<std::int64_t>{4, -1, 5, 6}));
    EXPECT_EQ(d.skip.items(), (std::vector<std::uint8_t>{1, 0, 1}));
    EXPECT_EQ(d.current.items(), (std::vector<double>{1.1, 2.1, 3.1}));
    EXPECT_EQ(d.chargeabilityStd.items(), (std::vector<double>{1.5, 2.5, 3.5}));

    ASSERT_TRUE(d.truncate(0));
    EXPECT_EQ(d.count, 0u);
    expectLengths(d, 0);

    // An empty data set has no position to write.
    EXPECT_FALSE(d.setQuadrupole(0, 0, 1, 2, 3, 1, 0, 1, 1, 1, 1, 1));
    // Truncate can only shorten: asking for one quadrupole from empty arrays is refused, while n =
    // 0 is accepted just above.
    EXPECT_FALSE(d.truncate(1));
}

TEST(DatasetTest, AppendQuadrupolesAfterClearStartsAtPositionZero) {
    Dataset d;
    ASSERT_TRUE(addTagged(d, 0, 1, 2, 3, 1));
    ASSERT_TRUE(addTagged(d, 1, 2, 3, 4, 2));
    d.clear();
    EXPECT_EQ(d.count, 0u);
    expectLengths(d, 0);

    // Read down the lists, the first quadrupole is 0, 1, 2, 3 and the second is 5, 5, -1, -1,
    // which addQuadrupole would have dropped.
    IndexVector a{0, 5}, b{1, 5}, m{2, -1}, n{3, -1};
    DoubleVector k{10, 20}, cur{1, 2}, res{3, 4}, chg{5, 6}, rs{7, 8}, cs{9, 10};
    ByteVector skip{0, 1};
    // One array short: refused, nothing changed.
    EXPECT_FALSE(d.appendQuadrupoles(a, b, m, n, k, skip, cur, res, chg, rs, DoubleVector{9}));
    EXPECT_EQ(d.count, 0u);
    expectLengths(d, 0);

    // Degenerate quadrupoles (A = B = 5) are kept here.
    ASSERT_TRUE(d.appendQuadrupoles(a, b, m, n, k, skip, cur, res, chg, rs, cs));
    EXPECT_EQ(d.count, 2u);
    expectLengths(d, 2);
    EXPECT_EQ(columnOf(d, 0), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(columnOf(d, 1), (std::vector<std::int64_t>{5, 5, -1, -1}));
    EXPECT_EQ(d.geometricFactors.items(), (std::vector<double>{10, 20}));
    EXPECT_EQ(d.skip.items(), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(d.chargeabilityStd.items(), (std::vector<double>{9, 10}));

    ASSERT_TRUE(addTagged(d, 6, 7, 8, 9, 3));
    ASSERT_TRUE(d.appendQuadrupoles(a, b, m, n, k, skip, cur, res, chg, rs, cs));
    EXPECT_EQ(d.count, 5u);
    expectLengths(d, 5);
    EXPECT_EQ(columnOf(d, 2), (std::vector<std::int64_t>{6, 7, 8, 9}));
    EXPECT_EQ(columnOf(d, 4), (std::vector<std::int64_t>{5, 5, -1, -1}));
    // Two appended, one added and two appended again: 3.2 is the resistance of tag 3, at position
    // 2, and both blocks keep their order around it.
    EXPECT_EQ(d.resistance.items(), (std::vector<double>{3, 4, 3.2, 3, 4}));
}

TEST(DatasetTest, KeepSelectedKeepsMarkedQuadrupolesInOrder) {
    Dataset d;
    for (std::int64_t q = 0; q < 4; ++q)
        ASSERT_TRUE(addTagged(d, 4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3, static_cast<double>(q + 1)));
    // Serves as the reference for the two calls that must leave the data as it was.
    const Dataset original = d;

    // Any non-zero byte selects, so the 7 counts like a 1 and all four quadrupoles stay.
    EXPECT_TRUE(d.keepSelected(ByteVector{1, 7, 1, 1}));
    EXPECT_EQ(d.count, 4u);
    EXPECT_EQ(d.quadrupoles, original.quadrupoles);

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(d.keepSelected(ByteVector{1, 0, 1}));
    const std::string console = ::testing::internal::GetCapturedStdout();
    // The mask has three bytes for four quadrupoles. The text is compared whole, so the order of
    // the two messages, their prefix and the line endings are all fixed by this check.
    EXPECT_EQ(console, "ERR: Error: Software Bug\r\nERR: No quadrupole\r\n");
    EXPECT_EQ(d.count, 4u);
    EXPECT_EQ(d.quadrupoles, original.quadrupoles);
    EXPECT_EQ(d.current, original.current);

    // Positions 1 and 3 are kept. They were built from q = 1 and q = 3, hence electrodes 4 to 7
    // and 12 to 15 and tags 2 and 4.
    ASSERT_TRUE(d.keepSelected(ByteVector{0, 1, 0, 2}));
    EXPECT_EQ(d.count, 2u);
    expectLengths(d, 2);
    EXPECT_EQ(columnOf(d, 0), (std::vector<std::int64_t>{4, 5, 6, 7}));
    EXPECT_EQ(columnOf(d, 1), (std::vector<std::int64_t>{12, 13, 14, 15}));
    EXPECT_EQ(d.skip.items(), (std::vector<std::uint8_t>{2, 4}));
    EXPECT_EQ(d.geometricFactors.items(), (std::vector<double>{2, 4}));
    EXPECT_EQ(d.resistanceStd.items(), (std::vector<double>{2.4, 4.4}));

    // The mask now needs two bytes, the reduced count, and not the original four. Selecting
    // nothing is a success that empties the set.
    ASSERT_TRUE(d.keepSelected(ByteVector{0, 0}));
    EXPECT_EQ(d.count, 0u);
    EXPECT_EQ(d.quadrupoles.columns(), 0u);
    EXPECT_TRUE(d.current.isEmpty());
}

// ---- Workspace and the process-wide objects ----

TEST(SurveyObjectsTest, GlobalObjectsStartEmptyAndPersist) {
    createSurveyObjects();
    // This holds only while no other test in the same process leaves data in the global objects;
    // the data set tests above use local ones for that reason.
    EXPECT_EQ(globalDataset().count, 0u);
    EXPECT_TRUE(globalTopography().surfaceX.isEmpty());

    ASSERT_TRUE(globalElectrodes().addElectrode(0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0));
    // A second call of the accessor sees the electrode added through the first, so both refer to
    // the same object.
    EXPECT_EQ(globalElectrodes().count, 1u);
    // The object lives until the process exits, so the electrode is removed again to leave the set
    // empty for whatever runs next.
    globalElectrodes().clear();
    EXPECT_EQ(globalElectrodes().count, 0u);
}

} // namespace
