/*
 * Builds a CouplingBand from bands filled with known numbers, on five lattices of mixed even and
 * odd sizes, and compares its two arrays with the band entry by entry.
 */
#include "engine/solver/blockpcg.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Every odd node's diagonal couplings get a slot of their own, whatever the parity of the lattice's
// sizes, and every coupling is the band's value.
TEST(CouplingBand, HoldsEveryCouplingOfTheBand) {
    const std::size_t sizes[][3] = {{5, 4, 4}, {6, 4, 5}, {5, 5, 5}, {6, 7, 4}, {7, 6, 6}};
    for (const auto &n : sizes) {
        SCOPED_TRACE(std::to_string(n[0]) + " x " + std::to_string(n[1]) + " x " + std::to_string(n[2]));
        const NodeLattice lattice(n[0], n[1], n[2]);
        std::vector<double> values(kBandColumns * lattice.nodes());
        // No two entries are equal and none is 0, so a coupling copied from the wrong place or
        // left at the zero fill fails the comparison.
        for (std::size_t v = 0; v < values.size(); ++v)
            values[v] = 0.5 + static_cast<double>(v);
        BandMatrix band;
        band.lattice = lattice;
        band.offsets = BandOffsets(n[0], n[1]);
        band.values = values.data();
        CouplingBand couplings;
        ASSERT_TRUE(couplings.build(band));
        std::set<std::size_t> slots;
        lattice.forEachWithParity([&]<bool Odd>(std::size_t i) {
            for (int col = 1; col < 4; ++col)
                EXPECT_EQ(couplings.axis[3 * i + col - 1], values[kBandColumns * i + col]) << i;
            if constexpr (Odd) {
                // insert reports false in second when the slot is already taken, which would mean
                // two odd nodes sharing a pair.
                EXPECT_TRUE(slots.insert(i >> 1).second) << i;
                for (int col = 4; col < kBandColumns; ++col)
                    EXPECT_EQ(couplings.diagonal[6 * (i >> 1) + col - 4], values[kBandColumns * i + col])
                        << i;
            }
        });
    }
}

} // namespace
