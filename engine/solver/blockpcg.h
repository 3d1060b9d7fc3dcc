// The forward solve's SSOR-preconditioned conjugate gradients on a block of electrodes, with the
// vector steps folded into the passes over the band so that each iteration streams the node vectors
// as few times as it can:
//   pass 1, increasing order: the previous iteration's r -= alpha q, the sum of r r, and the forward
//           SSOR sweep;
//   pass 2, decreasing order: the backward SSOR sweep;
//   pass 3, increasing order: rho = r . z;
//   pass 4, increasing order: the previous iteration's x += alpha p, as p is read for p = z + beta p one
//           plane ahead of q = A p and p . q (where the solve ends after pass 1, a pass of its own).
// Each lane does exactly the operations of the one-electrode solve (blockConjugateGradient with the
// scaled band and SSOR) in the same order, so its iteration count, residual and x are the same bits
// whatever the width; a lane that stops keeps x, r and p unchanged while the others go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/solver/band.h"
#include "engine/solver/cg.h"

// The couplings of a scaled band in the layout the block solve streams: columns 1 to 3 of every node,
// and columns 4 to 9 of the odd nodes only, those of the odd node of positions 2m and 2m + 1 at m
// (every such pair holds exactly one odd node, whatever the lattice's sizes). The same values as the
// band's in 48 bytes a node instead of 80; the diagonal column (D) is not needed by the iteration.
struct CouplingBand {
    NodeLattice lattice;
    BandOffsets offsets{0, 0};
    std::vector<double> axis;     // 3 per node
    std::vector<double> diagonal; // 6 per pair of nodes

    // Copies the couplings of `scaled`; false when the memory cannot be had.
    bool build(const BandMatrix &scaled);
};

// The node vectors of a block solve, interleaved by lane (W x nodes each). On entry x is the start, r
// its residual, p and z are 0. On return x holds the solution and r its residual.
struct BlockPcgVectors {
    double *x, *r, *z, *p, *q;
};

// Block widths the routine is built for.
constexpr std::size_t kBlockPcgWidths[] = {2, 4, 8, 12, 16};

// Solves lanes 0 .. lanes - 1 (lanes <= W) with the stopping rule; results[e] is lane e's, as
// blockConjugateGradient answers them. The monitor is called with the count of iterations done before
// each further one; false stops every running lane (cancelled).
template <std::size_t W>
void blockPcg(const CouplingBand &band, double omega, const RmsResidualRule &rule, const BlockPcgVectors &v,
              std::size_t lanes, CgResult (&results)[W], const std::function<bool(std::uint64_t)> &monitor);
