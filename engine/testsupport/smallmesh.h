// For tests: a small mesh of 3 x 2 x 2 model nodes (two cells along x) inside the ghost positions, at
// x = 10, 11, 12, y = 20, 20.5 and z = 5, 3.5; corners as mesh generation numbers them.
#pragma once

#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/testsupport/latticecells.h"

inline bool buildSmallMesh(Mesh &mesh) {
    if (!mesh.allocate(5, 4, 4, 2, 1, 1))
        return false;
    mesh.nodes.fill(0.0);
    for (std::size_t k = 1; k <= 2; ++k)
        for (std::size_t j = 1; j <= 2; ++j)
            for (std::size_t i = 1; i <= 3; ++i) {
                std::size_t n = mesh.nodeColumn(i, j, k);
                mesh.nodes(0, n) = 10.0 + static_cast<double>(i - 1);
                mesh.nodes(1, n) = 20.0 + 0.5 * static_cast<double>(j - 1);
                mesh.nodes(2, n) = 5.0 - 1.5 * static_cast<double>(k - 1);
            }
    numberLatticeCells(mesh);
    return true;
}
