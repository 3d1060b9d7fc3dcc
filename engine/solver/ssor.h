// Symmetric successive over-relaxation on a scaled band (unit diagonal), the preconditioner of the
// forward solve.
#pragma once

#include "engine/solver/band.h"

// A preconditioner of the conjugate gradients: apply sets z = M^-1 r over the real nodes with
//   M = (I + omega L) (I + omega U), L and U the strict lower and upper parts of the scaled band:
// a forward sweep in increasing node order with the lower neighbours, then a backward sweep in
// decreasing order with the higher ones. The frame entries of z must be 0; they stay so.
// apply<W> sweeps once for W interleaved vectors (cg.h), each lane with the arithmetic of its own
// sweep; W = 1, 2, 4 or 8.
class SsorPreconditioner {
public:
    SsorPreconditioner(const BandMatrix &scaledBand, double omega) : band_(scaledBand), omega_(omega) {}
    void apply(const double *r, double *z) const { apply<1>(r, z); }
    template <std::size_t W> void apply(const double *r, double *z) const;

private:
    BandMatrix band_;
    double omega_;
};
