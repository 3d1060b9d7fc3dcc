// The mesh with its model, and the process-wide instance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

// A hexahedral mesh on a lattice of nx x ny x nz node positions.
//
// Node position (i, j, k), i along x, j along y, k along z, is column i + nx x (j + ny x k) of
// `nodes`; cell (i, j, k) is column i + cx x (j + cy x k) of `cellCorners` and the element of the
// same number of every per-cell array.
//
// The outermost position at both ends of each axis (i = 0 or nx - 1, j = 0 or ny - 1, k = 0 or
// nz - 1) is a ghost position outside the model grid; its coordinates carry no meaning. The model's
// own nodes are the inner (nx - 2) x (ny - 2) x (nz - 2) positions.
//
// Along x and y the coordinates grow with the position. Along z the lattice runs from the top
// down, as mesh generation builds it: the first inner layer (position k = 1, layer 0 of the
// model's nodes) is the top plane of the frame and k grows with depth.
//
// Corner c (0..7) of cell (i, j, k) is node position (i + 1 + bit 0 of c, j + 1 + bit 1 of c,
// k + 1 + bit 2 of c); corners 0 to 3 therefore form the cell's upper face and 4 to 7 its lower face.
class Mesh {
public:
    Mesh() { clear(); }

    // Sizes the mesh: nodes 3 x (nx ny nz), cellCorners 8 x (cx cy cz), nodeParity (content not
    // set), conductivity, chargeability and sensitivity filled with -1, nodeInForeground filled
    // with 1; then stores the six dimensions. The entity values and names, the mesh text and the
    // mesh generator's lists and matrices are not touched.
    // False without a message, and nothing changed, when a node count is 0, a cell count exceeds
    // its node count - 1, or the sizes overflow or need more memory than the machine has. When an
    // allocation fails all the same, the arrays it sizes are freed and the dimensions become 0.
    bool allocate(std::uint64_t nodesX, std::uint64_t nodesY, std::uint64_t nodesZ, std::uint64_t cellsX,
                  std::uint64_t cellsY, std::uint64_t cellsZ);

    // Frees every array, list and text and sets the six dimensions to 0.
    void clear();

    // nodeParity = 1 at the node positions whose i + j + k is odd, 0 elsewhere (sized to the node
    // count first when it differs). False only when it cannot be sized.
    bool setParityFlags();

    std::size_t nodeColumn(std::size_t i, std::size_t j, std::size_t k) const {
        return i + nx * (j + ny * k);
    }
    std::size_t cellColumn(std::size_t i, std::size_t j, std::size_t k) const {
        return i + cx * (j + cy * k);
    }
    // The node column of corner c of cell (i, j, k).
    std::size_t cornerNodeColumn(std::size_t i, std::size_t j, std::size_t k, unsigned c) const {
        return nodeColumn(i + 1 + (c & 1u), j + 1 + ((c >> 1) & 1u), k + 1 + ((c >> 2) & 1u));
    }

    DoubleMatrix nodes;      // 3 rows (x, y, z), one column per node position
    IndexMatrix cellCorners; // 8 rows, one column per cell
    ByteVector nodeParity;   // picks one of the two five-tetrahedron splits
    DoubleVector conductivity;
    DoubleVector chargeability;
    DoubleVector sensitivity;
    DoubleMatrix entityValues; // one row per extra quantity, one column per cell
    WStringList entityNames;
    WString meshText;
    std::uint64_t nx = 0;
    std::uint64_t ny = 0;
    std::uint64_t nz = 0;
    std::uint64_t cx = 0;
    std::uint64_t cy = 0;
    std::uint64_t cz = 0;
    std::array<IndexVector, 4> meshIndexLists;
    MatrixList meshMatrices;
    ByteVector nodeInForeground; // 1 = node of the foreground region
};

// The process-wide mesh, created on first use.
Mesh &globalMesh();
