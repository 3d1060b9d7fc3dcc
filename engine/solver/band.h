// The global system matrix in its ten-column band form.
//
// Band form (`SolverWorkspace::systemMatrix`): one row of 10 values per mesh node position (frame
// nodes included, their rows 0): column 0 the diagonal, columns 1 to 9 the couplings with the
// neighbours +x, +y, +z, +x+y, +x+z, +y+z, -y+z, -x+z, -x+y. The coupling of two nodes is stored once,
// in the row of the lower one. Columns 4 to 9 are used only in rows of nodes whose nodeParity is 1
// (odd i + j + k). Once scaled (D A D, unit diagonal) column 0 holds D.
//
// Every matrix-vector product goes through bandRowProduct, so the scaled and the unscaled products
// (and later ones with other cell weights) add the same terms in the same order.
#pragma once

#include <cstddef>

#include "engine/core/matrix.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/nodelattice.h"

// The values in each node's row of a band: the diagonal and the nine couplings above.
constexpr int kBandColumns = 10;

// Band column offsets in node-index units for a mesh with the given node counts.
struct BandOffsets {
    std::ptrdiff_t offset[kBandColumns];
    BandOffsets(std::size_t nx, std::size_t ny);
};

// An assembled band on its lattice: `values` points at 10 x lattice.nodes() doubles.
struct BandMatrix {
    NodeLattice lattice;
    BandOffsets offsets{0, 0};
    double *values = nullptr;

    BandMatrix() = default;
    BandMatrix(const Mesh &mesh, DoubleMatrix &band)
        : lattice(mesh), offsets(mesh.nx, mesh.ny), values(band.data()) {}
};

// Adds weight x coefficient of every cell into the band (sized 10 x nodes and zeroed first).
// ERR "Error: Memory" and false when it cannot be sized.
bool assembleBandMatrix(const Mesh &mesh, const DoubleMatrix &elementMatrices, const DoubleVector &weights,
                        DoubleMatrix &band);

// Scales the band in place to D A D with a unit diagonal over the real nodes; column 0 becomes D.
// ERR "Error: Software Bug" and false (the band then only partly scaled) when a diagonal entry is
// not above 0.
bool scaleBandMatrix(const BandMatrix &band);

// Row i of the symmetric product B v for a block of W interleaved vectors (entry (node, lane) at
// W node + lane), into s[0 .. W - 1]: the diagonal term (v_i itself for a scaled band, whose unit
// diagonal is not stored), the couplings with the higher neighbours from row i, then those with the
// lower neighbours from their rows. Each lane adds its terms in that order whatever W is.
template <bool Odd, bool UnitDiagonal, std::size_t W>
[[gnu::always_inline]] inline void bandRowProduct(const double *b, const std::ptrdiff_t *o, std::ptrdiff_t i,
                                                  const double *v, double *s) {
    constexpr auto kWidth = static_cast<std::ptrdiff_t>(W);
    const double *row = b + kBandColumns * i;
    const double *vi = v + kWidth * i;
    const double *up1 = v + kWidth * (i + o[1]), *up2 = v + kWidth * (i + o[2]),
                 *up3 = v + kWidth * (i + o[3]);
    for (std::size_t e = 0; e < W; ++e) {
        double diagonal;
        if constexpr (UnitDiagonal)
            diagonal = vi[e];
        else
            diagonal = row[0] * vi[e];
        s[e] = diagonal + row[1] * up1[e] + row[2] * up2[e] + row[3] * up3[e];
    }
    if constexpr (Odd)
        for (int col = 4; col < kBandColumns; ++col) {
            const double c = row[col], *u = v + kWidth * (i + o[col]);
            for (std::size_t e = 0; e < W; ++e)
                s[e] += c * u[e];
        }
    const double c1 = b[kBandColumns * (i - o[1]) + 1], c2 = b[kBandColumns * (i - o[2]) + 2],
                 c3 = b[kBandColumns * (i - o[3]) + 3];
    const double *down1 = v + kWidth * (i - o[1]), *down2 = v + kWidth * (i - o[2]),
                 *down3 = v + kWidth * (i - o[3]);
    for (std::size_t e = 0; e < W; ++e)
        s[e] += c1 * down1[e] + c2 * down2[e] + c3 * down3[e];
    if constexpr (Odd)
        for (int col = 4; col < kBandColumns; ++col) {
            const double c = b[kBandColumns * (i - o[col]) + col], *u = v + kWidth * (i - o[col]);
            for (std::size_t e = 0; e < W; ++e)
                s[e] += c * u[e];
        }
}

// The same for one vector.
template <bool Odd, bool UnitDiagonal>
[[gnu::always_inline]] inline double bandRowProduct(const double *b, const std::ptrdiff_t *o,
                                                    std::ptrdiff_t i, const double *v) {
    double s;
    bandRowProduct<Odd, UnitDiagonal, 1>(b, o, i, v, &s);
    return s;
}

// True when the processor runs the 256-bit vector instructions (AVX): the block loops then use them.
// Without fused multiply-add they round every operation as the 128-bit ones do, so the results are
// the same bits either way.
bool hasWideVectors();

// y = B v over the real nodes with the band used symmetrically and its stored diagonal (an
// unscaled band); the frame entries of y are left as they are.
void multiplyBand(const Mesh &mesh, const DoubleMatrix &band, const double *v, double *y);

// The scaled band (unit diagonal) as the operator of the conjugate gradients: apply sets q = A p over
// the real nodes and answers p . q, summed in increasing node order. The frame entries of p must be 0.
// apply<W> does the same for W interleaved vectors (cg.h), with W = 1, 2, 4 or 8.
class ScaledBandOperator {
public:
    explicit ScaledBandOperator(const BandMatrix &band) : band_(band) {}
    double apply(const double *p, double *q) const {
        double dot;
        apply<1>(p, q, &dot);
        return dot;
    }
    template <std::size_t W> void apply(const double *p, double *q, double *dots) const;

private:
    BandMatrix band_;
};
