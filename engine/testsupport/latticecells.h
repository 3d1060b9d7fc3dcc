// For tests: the cells of a mesh built by hand.
#pragma once

#include <cstdint>

#include "engine/mesh/mesh.h"

// Gives every cell of a lattice mesh its eight corners as mesh generation numbers them.
inline void numberLatticeCells(Mesh &mesh) {
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i)
                for (unsigned c = 0; c < 8; ++c)
                    mesh.cellCorners(c, mesh.cellColumn(i, j, k)) =
                        static_cast<std::int64_t>(mesh.cornerNodeColumn(i, j, k, c));
}
