/*
 * Checks the cable ordering on small layouts whose result can be worked out by hand: one line,
 * short and unlisted cables, two parallel cables, and the mapping of quadrupoles back. The layout
 * helper pairs the position map with the new numbers, so one comparison covers both.
 */
#include "engine/sequence/cableorder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/sequence/survey_fixture_test.h"

namespace {

// Numbers of the working copy, as (global index, new number) in position order.
std::vector<std::pair<std::int64_t, std::int64_t>> layout(const ElectrodeSet &copy,
                                                          const IndexVector &global) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (std::size_t p = 0; p < copy.count; ++p)
        out.push_back({global[p], copy.electrodeNumber[p]});
    return out;
}

// The path may run from either end, so ascending and descending x are both accepted. The last loop
// checks the direction of the map: new position to old position.
TEST(CableOrder, LineIsNumberedAlongItFromOneEnd) {
    for (const std::vector<double> &x :
         {std::vector<double>{0, 3, 1, 2}, std::vector<double>{0, 1, 2, 3, 4}}) {
        ElectrodeSet e;
        for (int i = 0; i < static_cast<int>(x.size()); ++i)
            addElectrode(e, x[i], 0, 0, i);
        IndexVector global;
        ASSERT_TRUE(orderCableElectrodes(e, global));
        std::vector<double> along;
        for (std::size_t p = 0; p < e.count; ++p) {
            EXPECT_EQ(e.electrodeNumber[p], static_cast<std::int64_t>(p));
            along.push_back(e.x[p]);
        }
        std::vector<double> sorted = x;
        std::sort(sorted.begin(), sorted.end());
        std::vector<double> reversed(sorted.rbegin(), sorted.rend());
        EXPECT_TRUE(along == sorted || along == reversed) << along[0] << " " << along[1];
        for (std::size_t p = 0; p < e.count; ++p)
            EXPECT_EQ(x[static_cast<std::size_t>(global[p])], e.x[p]);
    }
}

TEST(CableOrder, ShortCablesAndElectrodesOfUnlistedCables) {
    ElectrodeSet e;
    addElectrode(e, 7, 0, 0, 0);
    addElectrode(e, 5, 0, 1, 0);
    addElectrode(e, 6, 0, 1, 1);
    e.addElectrode(9, 9, 0, 0, 1, 1, 0, 0, 7, 3, 0, 0); // cable 7 is not listed
    IndexVector global;
    ASSERT_TRUE(orderCableElectrodes(e, global));
    // The two-electrode cable starts at its second electrode; the unlisted one follows unchanged.
    EXPECT_EQ(layout(e, global),
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}, {2, 0}, {1, 1}, {3, 3}}));
}

// Both paths keep their input order, so the first ends lie at x = 0 and x = 4, about 4.12 apart.
// Turning the first cable brings them to distance 1, and both then start at x = 4.
TEST(CableOrder, ParallelCablesNumberedOppositeWaysEndUpTheSameWay) {
    ElectrodeSet e;
    for (int i = 0; i < 5; ++i)
        addElectrode(e, i, 0, 0, i);
    for (int i = 0; i < 5; ++i)
        addElectrode(e, 4 - i, 1, 1, i);
    IndexVector global;
    ASSERT_TRUE(orderCableElectrodes(e, global));
    EXPECT_EQ(e.x[0], e.x[5]); // both first ends on the same side
    EXPECT_EQ(e.x[4], e.x[9]);
}

TEST(CableOrder, QuadrupolesMapBackToTheGlobalElectrodes) {
    Dataset d;
    addQuads(d, {{0, 1, -1, 2}});
    // The -1 entry must survive, while 0, 1 and 2 are looked up in the map and become 5, 6 and 7.
    mapQuadrupolesBack(d, IndexVector({5, 6, 7}));
    EXPECT_EQ(quadsOf(d), (std::vector<Quad>{{5, 6, -1, 7}}));
}

} // namespace
