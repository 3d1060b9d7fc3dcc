#include "engine/solver/ssor.h"

void SsorPreconditioner::apply(const double *r, double *z) const {
    const double *b = band_.values;
    const std::ptrdiff_t *o = band_.offsets.offset;
    const double omega = omega_;
    band_.lattice.forEachWithParity([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        double s = b[10 * (i - o[1]) + 1] * z[i - o[1]] + b[10 * (i - o[2]) + 2] * z[i - o[2]] +
                   b[10 * (i - o[3]) + 3] * z[i - o[3]];
        if constexpr (Odd)
            for (int col = 4; col < 10; ++col)
                s += b[10 * (i - o[col]) + col] * z[i - o[col]];
        z[i] = r[i] - omega * s;
    });
    band_.lattice.forEachWithParityDown([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        const double *row = b + 10 * i;
        double s = row[1] * z[i + o[1]] + row[2] * z[i + o[2]] + row[3] * z[i + o[3]];
        if constexpr (Odd)
            for (int col = 4; col < 10; ++col)
                s += row[col] * z[i + o[col]];
        z[i] = z[i] - omega * s;
    });
}
