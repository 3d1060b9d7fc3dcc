/*
 * Applies a symmetric over-relaxation preconditioner to W interleaved right-hand sides at once. A
 * forward sweep over the real nodes solves the lower triangle, writing z from r; a backward sweep
 * then solves the upper one in place. No diagonal coefficient is read, so it counts as 1.
 */
#include "engine/solver/ssor.h"

namespace {

template <std::size_t W>
[[gnu::always_inline]] inline void ssorSweeps(const BandMatrix &band, double omega, const double *r,
                                              double *z) {
    constexpr auto kWidth = static_cast<std::ptrdiff_t>(W);
    const double *b = band.values;
    const std::ptrdiff_t *o = band.offsets.offset;
    // Increasing order matters: z at i - o[col] must already hold this sweep's value. The coupling
    // to that lower node is read from its row, as a row is used for couplings to higher nodes.
    // Frame entries of z are read but not written, so what they hold counts unless their couplings
    // are 0.
    band.lattice.forEachWithParity([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        const double c1 = b[kBandColumns * (i - o[1]) + 1], c2 = b[kBandColumns * (i - o[2]) + 2],
                     c3 = b[kBandColumns * (i - o[3]) + 3];
        const double *z1 = z + kWidth * (i - o[1]), *z2 = z + kWidth * (i - o[2]),
                     *z3 = z + kWidth * (i - o[3]);
        double s[W];
        for (std::size_t e = 0; e < W; ++e)
            s[e] = c1 * z1[e] + c2 * z2[e] + c3 * z3[e];
        if constexpr (Odd)
            for (int col = 4; col < kBandColumns; ++col) {
                const double c = b[kBandColumns * (i - o[col]) + col], *u = z + kWidth * (i - o[col]);
                for (std::size_t e = 0; e < W; ++e)
                    s[e] += c * u[e];
            }
        const double *ri = r + kWidth * i;
        double *zi = z + kWidth * i;
        for (std::size_t e = 0; e < W; ++e)
            zi[e] = ri[e] - omega * s[e];
    });
    // Decreasing order makes z at i + o[col] final before it is used. With omega 1, two nodes
    // coupled only to each other by 0.5 and r = (1, 1), the forward sweep gives (1, 0.5) and this
    // one (0.75, 0.5).
    band.lattice.forEachWithParityDown([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        const double *row = b + kBandColumns * i;
        const double *z1 = z + kWidth * (i + o[1]), *z2 = z + kWidth * (i + o[2]),
                     *z3 = z + kWidth * (i + o[3]);
        double s[W];
        for (std::size_t e = 0; e < W; ++e)
            s[e] = row[1] * z1[e] + row[2] * z2[e] + row[3] * z3[e];
        if constexpr (Odd)
            for (int col = 4; col < kBandColumns; ++col) {
                const double c = row[col], *u = z + kWidth * (i + o[col]);
                for (std::size_t e = 0; e < W; ++e)
                    s[e] += c * u[e];
            }
        double *zi = z + kWidth * i;
        for (std::size_t e = 0; e < W; ++e)
            zi[e] = zi[e] - omega * s[e];
    });
}

template <std::size_t W>
void ssorSweepsPlain(const BandMatrix &band, double omega, const double *r, double *z) {
    ssorSweeps<W>(band, omega, r, z);
}

// The sweeps are forced inline, so this copy of them is compiled with AVX.
template <std::size_t W>
[[gnu::target("avx")]] void ssorSweepsWide(const BandMatrix &band, double omega, const double *r, double *z) {
    ssorSweeps<W>(band, omega, r, z);
}

} // namespace

template <std::size_t W> void SsorPreconditioner::apply(const double *r, double *z) const {
    // AVX instructions fault on a processor without them, hence the test before the call; a single
    // right-hand side takes the plain sweeps.
    if (W > 1 && hasWideVectors())
        ssorSweepsWide<W>(band_, omega_, r, z);
    else
        ssorSweepsPlain<W>(band_, omega_, r, z);
}

// The template's body is visible only here, so another width needs its own line.
template void SsorPreconditioner::apply<1>(const double *, double *) const;
template void SsorPreconditioner::apply<2>(const double *, double *) const;
template void SsorPreconditioner::apply<4>(const double *, double *) const;
template void SsorPreconditioner::apply<8>(const double *, double *) const;
