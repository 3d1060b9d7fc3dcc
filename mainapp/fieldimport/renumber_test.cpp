/*
 * Checks the order the indexed heap sort gives, ties included, then the renumbering that rests on
 * it. The sort is compared with fixed vectors and with the project's own sort over random keys.
 * The renumbering runs on six electrodes whose numbers are scattered over a grid, so a pole left
 * on its old number shows up as a wrong quadrupole. Equal keys, remote poles, nearly equal rows
 * and an unknown pole follow.
 */
#include "mainapp/fieldimport/renumber.h"
#include "mainapp/project/vectors.h"
#include "mainapp/testsupport/testform.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace fieldimport;

TEST(HeapSortWithIndex, GivesTheOrderAndBothIndexes) {
    std::vector<double> d = {0, 3, 1, 2, 1, 3};
    std::vector<std::int32_t> index, inverse;
    sortDoubleWithIndex(d, index, inverse);
    EXPECT_EQ(d, (std::vector<double>{0, 1, 1, 2, 3, 3}));
    // The smallest value, 1, stood at positions 2 and 4, so index begins 2, 4. The two 3s come out
    // as 5 then 1, the reverse of their starting order. inverse undoes index: index[1] is 2, so
    // inverse[2] is 1.
    EXPECT_EQ(index, (std::vector<std::int32_t>{0, 2, 4, 3, 5, 1}));
    EXPECT_EQ(inverse, (std::vector<std::int32_t>{0, 5, 1, 3, 2, 4}));
    std::vector<double> one = {0, 7};
    sortDoubleWithIndex(one, index, inverse);
    EXPECT_EQ(index, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(inverse, (std::vector<std::int32_t>{0, 1}));
}

TEST(HeapSortWithIndex, LeavesEqualKeysWhereTheProjectsSortPutsThem) {
    // Files numbered by earlier versions depend on the tie order: it is the project's sort's.
    TestForm f;
    std::mt19937 random(3);
    // With five possible keys, 12 and 40 values must contain ties; n = 1 covers a list with
    // nothing to sort.
    for (int n : {1, 2, 5, 12, 40}) {
        std::uniform_int_distribution<int> key(-2, 2);
        std::vector<double> d(1, 0.0);
        Array1<std::int32_t> keys(n), positions;
        for (int k = 1; k <= n; ++k) {
            keys(k) = key(random);
            d.push_back(keys(k));
        }
        std::vector<std::int32_t> index, inverse;
        sortDoubleWithIndex(d, index, inverse);
        sortWithPositions(f.project, keys, positions);
        for (int k = 1; k <= n; ++k)
            EXPECT_EQ(index[static_cast<std::size_t>(k)], positions(k)) << n << " " << k;
    }
    EXPECT_TRUE(f.log.entries().empty());
}

// Two rows of three places, numbered out of order: from left to right, y = 0 holds 1, 6, 2 and y =
// 1 holds 3, 5, 4.
TempSchedule grid() {
    TempSchedule s;
    const double xy[6][2] = {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 6; ++k)
        s.electrodes.push_back({k + 1, xy[k][0], xy[k][1], 0});
    s.quadrupoles = {{1, 2, 3, 4}};
    s.data.resize(1);
    return s;
}

TEST(Renumbering, GridsRowByRowWithAndWithoutSnake) {
    struct Case {
        const char *name;
        StartCorner start;
        bool snake;
        std::vector<std::pair<double, double>> order;
        Poles quad;
    } cases[] = {
        {"Xmin snake",
         StartCorner::Xmin,
         true,
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}},
         {1, 3, 6, 4}},
        {"Xmin", StartCorner::Xmin, false, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}, {1, 3, 4, 6}},
        {"Xmax snake",
         StartCorner::Xmax,
         true,
         {{2, 0}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {2, 1}},
         {3, 1, 4, 6}},
        {"Ymin", StartCorner::Ymin, false, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}, {1, 5, 2, 6}},
        // Rows run along x increasing whatever the sign; the first row runs down y.
        {"Ymax snake",
         StartCorner::Ymax,
         true,
         {{0, 1}, {0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}},
         {2, 6, 1, 5}},
    };
    MemoryErrorLog log;
    for (const Case &c : cases) {
        TempSchedule s = grid();
        ASSERT_TRUE(renumberSchedule(s, ElectrodeLayout::Grid3D, c.start, c.snake, log)) << c.name;
        std::vector<std::pair<double, double>> order;
        for (std::size_t k = 0; k < s.electrodes.size(); ++k) {
            EXPECT_EQ(s.electrodes[k].id, static_cast<int>(k + 1));
            order.emplace_back(s.electrodes[k].x, s.electrodes[k].y);
        }
        EXPECT_EQ(order, c.order) << c.name;
        // In the first case old electrodes 1, 2, 3, 4 land at places 1, 3, 6, 4, which is the
        // expected quadrupole.
        EXPECT_EQ(s.quadrupoles[0], c.quad) << c.name;
    }
}

TEST(Renumbering, ProfilesKeepTheHeapSortsOrderOfEqualKeysAndRemotePoles) {
    TempSchedule s;
    for (int k = 1; k <= 3; ++k)
        s.electrodes.push_back({k, 5, 0, -double(k)});
    s.quadrupoles = {{1, 2, 3, 0}};
    s.data.resize(1);
    MemoryErrorLog log;
    ASSERT_TRUE(renumberSchedule(s, ElectrodeLayout::Profile2D, StartCorner::Xmin, false, log));
    EXPECT_EQ(s.electrodes[0].z, -2);
    EXPECT_EQ(s.electrodes[1].z, -3);
    EXPECT_EQ(s.electrodes[2].z, -1);
    // Old 2, 3, 1 became 1, 2, 3, so pole 1 turns into 3, 2 into 1 and 3 into 2; the remote 0
    // stays.
    EXPECT_EQ(s.quadrupoles[0], (Poles{3, 1, 2, 0}));

    // Rows whose y differ by 0.001 are two rows.
    TempSchedule near = grid();
    near.electrodes[4].y = 1.001;
    ASSERT_TRUE(renumberSchedule(near, ElectrodeLayout::Grid3D, StartCorner::Xmin, false, log));
    // The moved electrode forms a third row and so comes last.
    EXPECT_EQ(near.electrodes[5].y, 1.001);

    TempSchedule bad = grid();
    // Six electrodes have no identifier 9. The log is shared, so its single entry also shows that
    // the two earlier runs logged nothing.
    bad.quadrupoles[0][2] = 9;
    EXPECT_FALSE(renumberSchedule(bad, ElectrodeLayout::Grid3D, StartCorner::Xmin, false, log));
    EXPECT_EQ(bad.quadrupoles[0][2], 9);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].source, "funRenumberElecAndQuad");
}

} // namespace
