/*
 * Sizes, fills and empties the arrays that hold a mesh and its model values. Sizing checks the
 * counts and the total byte need before it touches an array, and stores the dimensions last, so a
 * refused request leaves the old mesh whole. Parity is a separate step that reads the stored node
 * counts, so it must follow a successful sizing.
 */
#include "engine/mesh/mesh.h"

#include "engine/core/memory.h"

bool Mesh::allocate(std::uint64_t nodesX, std::uint64_t nodesY, std::uint64_t nodesZ, std::uint64_t cellsX,
                    std::uint64_t cellsY, std::uint64_t cellsZ) {
    // All three zero tests come before the subtractions, since 0 - 1 would wrap to the largest
    // unsigned value and let any cell count pass.
    if (nodesX == 0 || nodesY == 0 || nodesZ == 0 || cellsX > nodesX - 1 || cellsY > nodesY - 1 ||
        cellsZ > nodesZ - 1)
        return false;
    // Every cell count is below its node count, so the cell product fits when the node product does.
    std::uint64_t nodeCount = 0, cellCount = 0, nodeBytes = 0, cellBytes = 0, bytes = 0;
    if (!checkedProduct(nodesX, nodesY, nodeCount) || !checkedProduct(nodeCount, nodesZ, nodeCount))
        return false;
    // With 3 x 3 x 3 nodes and 2 x 2 x 2 cells the byte sum below is 27 x 26 + 8 x 88 = 1406.
    cellCount = cellsX * cellsY * cellsZ;
    // Per node: 3 coordinates, parity and foreground bytes; per cell: 8 corners and 3 model values.
    if (!checkedProduct(nodeCount, 3 * 8 + 2, nodeBytes) ||
        !checkedProduct(cellCount, 8 * 8 + 3 * 8, cellBytes) || !checkedSum(nodeBytes, cellBytes, bytes) ||
        !fitsInMemory(bytes))
        return false;

    const auto nodeColumns = static_cast<std::size_t>(nodeCount);
    const auto cellColumns = static_cast<std::size_t>(cellCount);
    // The chain stops at the first failure, which leaves earlier arrays at the new size and later
    // ones at the old.
    bool ok = nodes.allocate(nodeColumns, 3) && cellCorners.allocate(cellColumns, 8) &&
              nodeParity.allocate(nodeColumns) && conductivity.allocate(cellColumns) &&
              chargeability.allocate(cellColumns) && sensitivity.allocate(cellColumns) &&
              nodeInForeground.allocate(nodeColumns);
    if (!ok) {
        // Arrays of the new size must never meet the old dimensions.
        nodes.clear();
        cellCorners.clear();
        nodeParity.clear();
        conductivity.clear();
        chargeability.clear();
        sensitivity.clear();
        nodeInForeground.clear();
        nx = ny = nz = cx = cy = cz = 0;
        return false;
    }
    conductivity.fill(-1);
    chargeability.fill(-1);
    sensitivity.fill(-1);
    nodeInForeground.fill(1);
    nx = nodesX;
    ny = nodesY;
    nz = nodesZ;
    cx = cellsX;
    cy = cellsY;
    cz = cellsZ;
    return true;
}

void Mesh::clear() {
    nodes.clear();
    cellCorners.clear();
    nodeParity.clear();
    conductivity.clear();
    chargeability.clear();
    sensitivity.clear();
    entityValues.clear();
    entityNames.clear();
    meshText.clear();
    nx = ny = nz = cx = cy = cz = 0;
    for (IndexVector &list : meshIndexLists)
        list.clear();
    meshMatrices.clear();
    nodeInForeground.clear();
}

bool Mesh::setParityFlags() {
    std::uint64_t total = 0;
    if (!checkedProduct(nx, ny, total) || !checkedProduct(total, nz, total) || !fitsInMemory(total) ||
        !nodeParity.allocate(static_cast<std::size_t>(total)))
        return false;
    // p equals nodeColumn(i, j, k) because i runs fastest: with nx = 4, node (1, 2, 0) is p = 9
    // and gets 1, as 1 + 2 + 0 is odd.
    std::size_t p = 0;
    for (std::uint64_t k = 0; k < nz; ++k)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i)
                nodeParity[p++] = static_cast<std::uint8_t>((i + j + k) & 1u);
    return true;
}

Mesh &globalMesh() {
    static Mesh mesh;
    return mesh;
}
