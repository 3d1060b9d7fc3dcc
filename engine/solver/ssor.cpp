#include "engine/solver/ssor.h"

template <std::size_t W> void SsorPreconditioner::apply(const double *r, double *z) const {
    constexpr auto w = static_cast<std::ptrdiff_t>(W);
    const double *b = band_.values;
    const std::ptrdiff_t *o = band_.offsets.offset;
    const double omega = omega_;
    band_.lattice.forEachWithParity([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        const double c1 = b[10 * (i - o[1]) + 1], c2 = b[10 * (i - o[2]) + 2], c3 = b[10 * (i - o[3]) + 3];
        const double *z1 = z + w * (i - o[1]), *z2 = z + w * (i - o[2]), *z3 = z + w * (i - o[3]);
        double s[W];
        for (std::size_t e = 0; e < W; ++e)
            s[e] = c1 * z1[e] + c2 * z2[e] + c3 * z3[e];
        if constexpr (Odd)
            for (int col = 4; col < 10; ++col) {
                const double c = b[10 * (i - o[col]) + col], *u = z + w * (i - o[col]);
                for (std::size_t e = 0; e < W; ++e)
                    s[e] += c * u[e];
            }
        const double *ri = r + w * i;
        double *zi = z + w * i;
        for (std::size_t e = 0; e < W; ++e)
            zi[e] = ri[e] - omega * s[e];
    });
    band_.lattice.forEachWithParityDown([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        const double *row = b + 10 * i;
        const double *z1 = z + w * (i + o[1]), *z2 = z + w * (i + o[2]), *z3 = z + w * (i + o[3]);
        double s[W];
        for (std::size_t e = 0; e < W; ++e)
            s[e] = row[1] * z1[e] + row[2] * z2[e] + row[3] * z3[e];
        if constexpr (Odd)
            for (int col = 4; col < 10; ++col) {
                const double c = row[col], *u = z + w * (i + o[col]);
                for (std::size_t e = 0; e < W; ++e)
                    s[e] += c * u[e];
            }
        double *zi = z + w * i;
        for (std::size_t e = 0; e < W; ++e)
            zi[e] = zi[e] - omega * s[e];
    });
}

template void SsorPreconditioner::apply<1>(const double *, double *) const;
template void SsorPreconditioner::apply<2>(const double *, double *) const;
template void SsorPreconditioner::apply<4>(const double *, double *) const;
template void SsorPreconditioner::apply<8>(const double *, double *) const;
