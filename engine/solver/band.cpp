/*
 * Builds the banded system matrix from weighted cell coefficients, scales it to a unit diagonal
 * and multiplies it with vectors. The order matters: assembly fills the raw band, multiplyBand
 * needs it in that state, and ScaledBandOperator needs it after scaleBandMatrix, when column 0 no
 * longer holds the diagonal. Both products walk the node lattice and take their row sums from
 * bandRowProduct. The block product is compiled once plainly and once for AVX, and the choice is
 * made at run time.
 */
#include "engine/solver/band.h"

#include <cmath>

#include "engine/core/messages.h"
#include "engine/solver/elements.h"

// The entries follow the band's column order. With nx = 4 and ny = 3 they are 0, 1, 4, 12, 5, 13,
// 16, 8, 11, 3: the couplings are all positive, so each points from the lower node to the higher
// one, in whose row it is not repeated.
BandOffsets::BandOffsets(std::size_t nx, std::size_t ny) {
    auto x = static_cast<std::ptrdiff_t>(1), y = static_cast<std::ptrdiff_t>(nx),
         z = static_cast<std::ptrdiff_t>(nx * ny);
    offset[0] = 0;
    offset[1] = x;
    offset[2] = y;
    offset[3] = z;
    offset[4] = x + y;
    offset[5] = x + z;
    offset[6] = y + z;
    offset[7] = -y + z;
    offset[8] = -x + z;
    offset[9] = -x + y;
}

bool assembleBandMatrix(const Mesh &mesh, const DoubleMatrix &elementMatrices, const DoubleVector &weights,
                        DoubleMatrix &band) {
    const std::size_t nodes = mesh.nx * mesh.ny * mesh.nz, cells = mesh.cx * mesh.cy * mesh.cz;
    if (!isSolverMesh(mesh) || weights.count() != cells || elementMatrices.rows() != cells ||
        elementMatrices.columns() != 26) {
        logError(msg::kSoftwareBug);
        logError("Band matrix, cell arrays do not match the mesh");
        return false;
    }
    if (!band.allocate(kBandColumns, nodes)) {
        logError(msg::kMemory);
        return false;
    }
    // Cells add into rows they share with their neighbours, so the sums must start from zero.
    band.fill(0.0);
    // Band entry of each coefficient position, per split pattern: corner row and column.
    unsigned corner[2][26], column[2][26];
    for (int pattern = 0; pattern < 2; ++pattern) {
        const CoefficientPairs &pairs = coefficientPairs(pattern == 1);
        for (std::size_t p = 0; p < 26; ++p) {
            corner[pattern][p] = pairs[p][0];
            column[pattern][p] = bandColumn(pairs[p][0], pairs[p][1]);
        }
    }
    double *b = band.data();
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                std::size_t cell = mesh.cellColumn(i, j, k);
                double w = weights[cell];
                const double *c = elementMatrices.rowData(cell);
                std::size_t cornerNodes[8];
                for (unsigned v = 0; v < 8; ++v)
                    cornerNodes[v] = mesh.cornerNodeColumn(i, j, k, v);
                // The parity of the cell's corner 0 selects the split pattern; the element
                // coefficients must have been computed with the same choice, or they would land on
                // the wrong couplings.
                int pattern = mesh.nodeParity[cornerNodes[0]] == 1 ? 1 : 0;
                for (std::size_t p = 0; p < 26; ++p)
                    b[kBandColumns * cornerNodes[corner[pattern][p]] + column[pattern][p]] += w * c[p];
            }
    return true;
}

bool scaleBandMatrix(const BandMatrix &band) {
    double *b = band.values;
    bool positive = true;
    band.lattice.forEach([&](std::size_t i) {
        double a = b[kBandColumns * i];
        // Written as a negation so that NaN is caught too. The walk goes on after a bad entry, so
        // on failure column 0 is already overwritten while the couplings are still unscaled.
        if (!(a > 0))
            positive = false;
        b[kBandColumns * i] = 1 / std::sqrt(a);
    });
    if (!positive) {
        logError(msg::kSoftwareBug);
        logError("Forward model, diagonal not above 0");
        return false;
    }
    const std::ptrdiff_t *o = band.offsets.offset;
    band.lattice.forEachWithParity([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        const double di = b[kBandColumns * i];
        // A step along columns 4 to 9 changes two node indices by one and so keeps the parity;
        // only odd nodes have such couplings, and even rows stop after column 3.
        for (int col = 1; col < (Odd ? kBandColumns : 4); ++col)
            b[kBandColumns * i + col] *= di * b[kBandColumns * (i + o[col])];
    });
    return true;
}

// y must not overlap v, because later rows still read v at nodes whose results are already
// written.
void multiplyBand(const Mesh &mesh, const DoubleMatrix &band, const double *v, double *y) {
    const NodeLattice lattice(mesh);
    const BandOffsets offsets(mesh.nx, mesh.ny);
    const double *b = band.rowData(0);
    const std::ptrdiff_t *o = offsets.offset;
    lattice.forEachWithParity([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        y[i] = bandRowProduct<Odd, false>(b, o, i, v);
    });
}

bool hasWideVectors() {
    // The processor is queried on the first call only; later calls return the stored answer.
    static const bool kHasWideVectors = __builtin_cpu_supports("avx");
    return kHasWideVectors;
}

namespace {

// Forced inlining compiles this one body under each caller's instruction set; as an ordinary call
// from the AVX wrapper it would run the baseline code. The dot products are gathered in the same
// sweep, one per lane, and q must not overlap p.
template <std::size_t W>
[[gnu::always_inline]] inline void scaledBandProduct(const BandMatrix &band, const double *p, double *q,
                                                     double *dots) {
    const double *b = band.values;
    const std::ptrdiff_t *o = band.offsets.offset;
    for (std::size_t e = 0; e < W; ++e)
        dots[e] = 0;
    band.lattice.forEachWithParity([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        double s[W];
        bandRowProduct<Odd, true, W>(b, o, i, p, s);
        const double *pi = p + W * node;
        double *qi = q + W * node;
        for (std::size_t e = 0; e < W; ++e) {
            qi[e] = s[e];
            dots[e] += pi[e] * s[e];
        }
    });
}

template <std::size_t W>
void scaledBandProductPlain(const BandMatrix &band, const double *p, double *q, double *dots) {
    scaledBandProduct<W>(band, p, q, dots);
}

template <std::size_t W>
[[gnu::target("avx")]] void scaledBandProductWide(const BandMatrix &band, const double *p, double *q,
                                                  double *dots) {
    scaledBandProduct<W>(band, p, q, dots);
}

} // namespace

// A single vector has no lanes to fill a wide register, so W = 1 takes the plain path even where
// AVX is available.
template <std::size_t W> void ScaledBandOperator::apply(const double *p, double *q, double *dots) const {
    if (W > 1 && hasWideVectors())
        scaledBandProductWide<W>(band_, p, q, dots);
    else
        scaledBandProductPlain<W>(band_, p, q, dots);
}

// The template body is visible only here, so other sources can link just these four widths; a new
// block width needs its own line.
template void ScaledBandOperator::apply<1>(const double *, double *, double *) const;
template void ScaledBandOperator::apply<2>(const double *, double *, double *) const;
template void ScaledBandOperator::apply<4>(const double *, double *, double *) const;
template void ScaledBandOperator::apply<8>(const double *, double *, double *) const;
