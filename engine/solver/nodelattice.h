// The node positions of a mesh as the forward solver walks them. The band matrix (band.h) is laid out
// on this lattice; it lies below the band, so that code that only walks the nodes (the closed-form
// fields of primary.h) does not depend on the band.
#pragma once

#include <cstddef>

#include "engine/mesh/mesh.h"

// The lattice of node positions a band is laid out on. The real nodes are the inner positions
// (1 to n - 2 on each axis); node (i, j, k) is index i + nx (j + ny k) and its parity is i + j + k.
struct NodeLattice {
    std::size_t nx = 0, ny = 0, nz = 0;

    NodeLattice() = default;
    NodeLattice(std::size_t x, std::size_t y, std::size_t z) : nx(x), ny(y), nz(z) {}
    explicit NodeLattice(const Mesh &mesh) : nx(mesh.nx), ny(mesh.ny), nz(mesh.nz) {}

    std::size_t nodes() const { return nx * ny * nz; }
    std::size_t realNodes() const { return (nx - 2) * (ny - 2) * (nz - 2); }

    // Calls visit(node) for every real node in increasing index order (z plane outermost, then y,
    // then x innermost). This is the index space of the vector steps of the conjugate gradients.
    template <class Visit> void forEach(Visit &&visit) const {
        for (std::size_t k = 1; k + 1 < nz; ++k)
            for (std::size_t j = 1; j + 1 < ny; ++j) {
                const std::size_t base = nx * (j + ny * k);
                for (std::size_t i = 1; i + 1 < nx; ++i)
                    visit(base + i);
            }
    }

    // Calls visit.operator()<odd>(node) for every real node in increasing index order, with the
    // node's parity known at compile time (parities alternate along x). Inlined into its caller, so
    // that it is compiled with the caller's instruction set.
    template <class Visit> [[gnu::always_inline]] inline void forEachWithParity(Visit &&visit) const {
        for (std::size_t k = 1; k + 1 < nz; ++k)
            forPlaneWithParity(k, visit);
    }

    // The real nodes of plane k (1 to nz - 2) as forEachWithParity visits them.
    template <class Visit>
    [[gnu::always_inline]] inline void forPlaneWithParity(std::size_t k, Visit &&visit) const {
        const std::size_t end = nx - 1;
        for (std::size_t j = 1; j + 1 < ny; ++j) {
            const std::size_t base = nx * (j + ny * k);
            std::size_t i = 1;
            if (((1 + j + k) & 1u) != 0) {
                for (; i + 1 < end; i += 2) {
                    visit.template operator()<true>(base + i);
                    visit.template operator()<false>(base + i + 1);
                }
                if (i < end)
                    visit.template operator()<true>(base + i);
            } else {
                for (; i + 1 < end; i += 2) {
                    visit.template operator()<false>(base + i);
                    visit.template operator()<true>(base + i + 1);
                }
                if (i < end)
                    visit.template operator()<false>(base + i);
            }
        }
    }

    // The same in decreasing index order.
    template <class Visit> [[gnu::always_inline]] inline void forEachWithParityDown(Visit &&visit) const {
        for (std::size_t k = nz - 2; k >= 1; --k)
            for (std::size_t j = ny - 2; j >= 1; --j) {
                const std::size_t base = nx * (j + ny * k);
                std::size_t i = nx - 2;
                if (((i + j + k) & 1u) != 0) {
                    for (; i >= 2; i -= 2) {
                        visit.template operator()<true>(base + i);
                        visit.template operator()<false>(base + i - 1);
                    }
                    if (i == 1)
                        visit.template operator()<true>(base + i);
                } else {
                    for (; i >= 2; i -= 2) {
                        visit.template operator()<false>(base + i);
                        visit.template operator()<true>(base + i - 1);
                    }
                    if (i == 1)
                        visit.template operator()<false>(base + i);
                }
            }
    }
};
