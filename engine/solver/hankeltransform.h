// The transform that turns a layered ground's kernels into the weights of its cells (layerimages.h):
// F5[K](r) = (1 / 3 r^2) integral over lambda of lambda^2 J2(lambda r) K(lambda), for kernels K that are sums
// of exponentials exp(-lambda s). For K = exp(-lambda s) it is (r^2 + s^2)^(-5/2): the fifth power of an
// image's distance. Two rules take it, both on points a step of kFilterStep apart in ln lambda, exact for
// kernels whose spectrum in ln lambda ends below kFilterBand (exp(-lambda s) falls there to 1e-8 of its
// peak):
// - a digital filter, sum over n of w_n K(b_n / r) lambda_n^2 / (3 r^3), b_n = exp(n kFilterStep), its
//   weights the band-limited transform of J2 (hankeltransform.cpp), for n kFilterStep from kFilterLowest to
//   kFilterHighest. Against (r^2 + s^2)^(-5/2) it reads within 1e-7 for s / r from 1e-3 to 20 (within
//   1e-8 from 1e-2 to where the trapezoid takes over; 4e-7 at 4e-4, 1e-6 at 2e-4);
// - where every exponent s of the kernel is more than r kKernelReach / kTrapezoidReach, the trapezoidal
//   rule in ln lambda of lambda^5 K J2(lambda r) / (lambda r)^2 / 3, J2 by its series: within 1e-14 there.
// A column's points (TransformPoints) are the filter's, then the trapezoid's; each cell reads those of its
// rule up to where its nearest exponent has let its kernel fall below exp(-kKernelReach).
#pragma once

#include <cstddef>
#include <vector>

// The points' step in ln lambda, the band of ln lambda the rules pass whole, and the span of the filter's
// points (above).
constexpr double kFilterStep = 0.15, kFilterBand = 15, kFilterLowest = -8, kFilterHighest = 13;
// A kernel term exp(-lambda s) counts up to lambda s = kKernelReach (exp(-45) = 3e-20).
constexpr double kKernelReach = 45;
// The trapezoidal rule takes the cells where lambda r stays below this, from lambda R = kTrapezoidLowest (R
// the cell's distance from the source; the kernels' lambda^5 leaves 1e-20 of them below it).
constexpr double kTrapezoidReach = 8, kTrapezoidLowest = 1e-4;

// Whether the trapezoidal rule takes a cell at depth z (its kernel's least exponent) and horizontal distance
// r from the source: there the filter's points would reach beyond where J2 needs them.
inline bool trapezoidTakes(double r, double z) {
    return kKernelReach * r <= kTrapezoidReach * z;
}

// The points [first, end) of a column's that one cell reads.
struct PointRange {
    std::size_t first = 0, end = 0;
};

// The wavenumbers of one column for one source at horizontal distance r, and each one's weight in the
// transform: F5[K](r) = sum over the points of times_p K(lambda_p), those of the filter first.
struct TransformPoints {
    std::vector<double> lambda, times;
    std::size_t filterPoints = 0;
    // the source's squared horizontal distance from the column, and the distance
    double rho2 = 0, r = 0;

    // For a source at the squared horizontal distance squaredDistance (kept as rho2, its root as r): the
    // filter's points up to lambda = filterTop (none when it is 0), then the trapezoid's from trapezoidBottom
    // to trapezoidTop (none when that is 0), both bounds taken out to the next step.
    void place(double squaredDistance, double filterTop, double trapezoidBottom, double trapezoidTop);
    // The points a cell of the column at depth z reads, its kernel's least exponent `nearest`.
    PointRange cellRange(double z, double nearest) const;
};
