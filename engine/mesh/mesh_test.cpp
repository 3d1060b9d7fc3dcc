/*
 * Checks the sizing, refusal, parity, corner numbering and clearing of the mesh on small lattices
 * whose counts can be worked out by hand. The tests build their own meshes, except the last, which
 * reads the process-wide one.
 */
#include "engine/mesh/mesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(MeshTest, AllocateSizesArraysAndFillsModelValues) {
    Mesh mesh;
    mesh.entityNames.append("extra");
    ASSERT_TRUE(mesh.allocate(3, 3, 3, 2, 2, 2));
    EXPECT_EQ(mesh.nodes.rows(), 3u);
    EXPECT_EQ(mesh.nodes.columns(), 27u);
    EXPECT_EQ(mesh.cellCorners.rows(), 8u);
    EXPECT_EQ(mesh.cellCorners.columns(), 8u);
    EXPECT_EQ(mesh.nodeParity.count(), 27u);
    EXPECT_EQ(mesh.conductivity.items(), std::vector<double>(8, -1.0));
    EXPECT_EQ(mesh.chargeability.items(), std::vector<double>(8, -1.0));
    EXPECT_EQ(mesh.sensitivity.items(), std::vector<double>(8, -1.0));
    EXPECT_EQ(mesh.nodeInForeground.items(), std::vector<std::uint8_t>(27, 1));
    EXPECT_EQ(mesh.entityNames.count(), 1u); // not touched
    EXPECT_EQ((std::vector<std::uint64_t>{mesh.nx, mesh.ny, mesh.nz, mesh.cx, mesh.cy, mesh.cz}),
              (std::vector<std::uint64_t>{3, 3, 3, 2, 2, 2}));

    // A cell count of 0 is a valid (empty) model grid.
    Mesh flat;
    // One node position along y allows at most 0 cells there, so 4 x 1 x 2 gives 8 nodes and 3 x 0
    // x 1 gives no cell.
    ASSERT_TRUE(flat.allocate(4, 1, 2, 3, 0, 1));
    EXPECT_EQ(flat.nodes.columns(), 8u);
    EXPECT_TRUE(flat.conductivity.isEmpty());
}

TEST(MeshTest, AllocateRefusesBadSizesAndKeepsTheMesh) {
    struct Case {
        const char *name;
        std::uint64_t nx, ny, nz, cx, cy, cz;
    };
    // The square of 2^22 is 2^44 and still fits in 64 bits; only the third factor, giving 2^66,
    // overflows. The all-ones case already fails at the first product, and the last case, 2^42
    // nodes of 26 bytes, overflows nothing and is left to the memory check.
    const std::uint64_t huge = std::uint64_t(1) << 22;
    const Case cases[] = {
        {"no node along x", 0, 3, 3, 0, 0, 0},
        {"no node along z", 3, 3, 0, 0, 0, 0},
        {"2 cells need 3 node positions", 2, 2, 2, 2, 1, 1},
        {"too many cells along y", 3, 3, 3, 2, 3, 2},
        {"too many cells along z", 3, 3, 3, 2, 2, 3},
        {"node product overflows", huge, huge, huge, 1, 1, 1},
        {"largest sizes", ~std::uint64_t(0), ~std::uint64_t(0), ~std::uint64_t(0), 1, 1, 1},
        {"more memory than any machine", std::uint64_t(1) << 20, std::uint64_t(1) << 20, 4, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        ASSERT_TRUE(mesh.allocate(4, 4, 4, 3, 3, 3));
        // A value other than the -1 fill shows up a refused call that refills the array at its old
        // size.
        mesh.conductivity[0] = 0.01;
        EXPECT_FALSE(mesh.allocate(c.nx, c.ny, c.nz, c.cx, c.cy, c.cz));
        EXPECT_EQ(mesh.nx, 4u);
        EXPECT_EQ(mesh.cz, 3u);
        EXPECT_EQ(mesh.nodes.columns(), 64u);
        EXPECT_EQ(mesh.conductivity.count(), 27u);
        EXPECT_EQ(mesh.conductivity[0], 0.01);
    }
}

TEST(MeshTest, ParityCornersAndClear) {
    Mesh mesh;
    // Different node counts on each axis make a mix-up of the strides visible; the parity depends
    // on the node counts alone, so having no cells along y does not matter.
    ASSERT_TRUE(mesh.allocate(4, 3, 5, 1, 0, 2));
    ASSERT_TRUE(mesh.setParityFlags());
    ASSERT_EQ(mesh.nodeParity.count(), 60u);
    for (std::size_t k = 0; k < 5; ++k)
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(mesh.nodeParity[i + 4 * (j + 3 * k)], static_cast<int>((i + j + k) % 2));

    // Corner c of cell (i, j, k) is node (i + 1 + bit 0, j + 1 + bit 1, k + 1 + bit 2).
    EXPECT_EQ(mesh.cornerNodeColumn(0, 0, 0, 0), mesh.nodeColumn(1, 1, 1));
    // Corner 7 has all three bits set, so cell (1, 0, 2) gives (1 + 2, 0 + 2, 2 + 2). Corner 6
    // lacks bit 0 and differs only in i.
    EXPECT_EQ(mesh.cornerNodeColumn(1, 0, 2, 7), mesh.nodeColumn(3, 2, 4));
    EXPECT_EQ(mesh.cornerNodeColumn(1, 0, 2, 6), mesh.nodeColumn(2, 2, 4));

    // Sizing leaves these members alone, so they are given content here for clear() to remove.
    mesh.entityValues.allocate(2, 1);
    mesh.entityNames.append("x");
    mesh.meshText = WString("t");
    mesh.meshIndexLists[3].append(4);
    mesh.meshMatrices.allocate(2);
    mesh.clear();
    EXPECT_EQ(mesh.nx + mesh.ny + mesh.nz + mesh.cx + mesh.cy + mesh.cz, 0u);
    EXPECT_TRUE(mesh.nodes.isEmpty());
    EXPECT_TRUE(mesh.nodeParity.isEmpty());
    EXPECT_TRUE(mesh.nodeInForeground.isEmpty());
    EXPECT_TRUE(mesh.entityValues.isEmpty());
    EXPECT_TRUE(mesh.entityNames.isEmpty());
    EXPECT_TRUE(mesh.meshText.isEmpty());
    EXPECT_TRUE(mesh.meshIndexLists[3].isEmpty());
    EXPECT_TRUE(mesh.meshMatrices.isEmpty());
    // With all dimensions 0 the node product is 0, which counts as success and leaves the parity
    // array empty.
    EXPECT_TRUE(mesh.setParityFlags());
    EXPECT_TRUE(mesh.nodeParity.isEmpty());
}

// Holds only as long as nothing run earlier in the same process has sized the shared mesh.
TEST(MeshTest, TheProcessWideMeshStartsEmpty) {
    EXPECT_EQ(globalMesh().nx, 0u);
    EXPECT_TRUE(globalMesh().nodes.isEmpty());
}
