#include "engine/solver/hankeltransform.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Im ln Gamma(z) for Re z > 0, on the branch continuous from the real axis: the recurrence up to
// |z| >= kStirlingFrom, then Stirling's series to the 1 / z^7 term (within 1e-14 there).
constexpr double kStirlingFrom = 15;

double argGamma(std::complex<double> z) {
    double shifted = 0;
    while (std::abs(z) < kStirlingFrom) {
        shifted += std::arg(z);
        z += 1.0;
    }
    const std::complex<double> inv = 1.0 / z, inv2 = inv * inv;
    const std::complex<double> series =
        (z - 0.5) * std::log(z) - z +
        inv * (1.0 / 12 - inv2 * (1.0 / 360 - inv2 * (1.0 / 1260 - inv2 / 1680.0)));
    return series.imag() - shifted;
}

// The eight-point Gauss-Legendre rule on [-1, 1].
constexpr double kGaussNode[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                  -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                  0.7966664774136267,  0.9602898564975363};
constexpr double kGaussWeight[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                    0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                    0.2223810344533745, 0.1012285362903763};

// The panels of the filter's integral over w (below) are at most this wide. Over a panel the cosine's phase w
// v + theta(w) turns by at most its width times |v| + ln w, under one radian for |v| up to 13
// (kFilterHighest), which its eight Gauss points follow far beyond need: against panels of 0.00625 the
// weights move by 1.1e-10, 1.4e-10, 1.2e-10, 1.6e-10 and 3.5e-10 of the largest at 0.025, 0.05, 0.1, 0.2 and
// 0.4 (the floor their sums' own rounding sets), and only at 0.8 by 8.2e-6, where the transform reads 2.8e-6
// off for s / r from 1e-3 to 1e-2 (8.6e-8 up to 0.4). The held-out readings of the accuracy bench
// (cellresidual.cpp) move by under 5e-13 between 0.025, 0.05 and 0.1. The weights are made once in a
// process: 18.5, 8.6 and 4.3 ms at 0.025, 0.05 and 0.1 (best of seven). 0.05 keeps a margin of sixteen in
// width below where the panels begin to show, for a few milliseconds a run.
constexpr double kFilterPanel = 0.05;

// The filter's weights. With x = ln lambda and v = ln(lambda r), r times the integral of K J2(lambda r) is
// the correlation of K(e^x) with phi(v) = e^v J2(e^v); on samples a step d apart of a K band-limited below
// kFilterBand it is sum over n of K(e^(n d) / r) psi(n d), psi = phi through a low pass that passes the band
// whole and ends at 2 pi / d - kFilterBand (a raised cosine between), so that the samples' aliases pass
// nothing: psi(v) = (d / pi) integral over w of W(w) cos(w v + theta(w)), phi's spectrum being
// exp(i theta), theta(w) = -w ln 2 - 2 arg Gamma((3 + i w) / 2), of modulus 1 (the Mellin transform of J2).
struct TransformFilter {
    std::vector<double> b, weight; // b_n = lambda_n r, in increasing order

    TransformFilter() {
        const double stop = 2 * std::numbers::pi / kFilterStep - kFilterBand;
        std::vector<double> at, times, phase;
        for (const auto &[from, to] : {std::pair(0.0, kFilterBand), std::pair(kFilterBand, stop)}) {
            const auto panels = static_cast<int>(std::ceil((to - from) / kFilterPanel));
            const double width = (to - from) / panels;
            for (int p = 0; p < panels; ++p)
                for (int q = 0; q < 8; ++q) {
                    const double w = from + width * (p + 0.5 * (1 + kGaussNode[q]));
                    const double pass =
                        w <= kFilterBand
                            ? 1
                            : 0.5 *
                                  (1 + std::cos(std::numbers::pi * (w - kFilterBand) / (stop - kFilterBand)));
                    at.push_back(w);
                    times.push_back(pass * kGaussWeight[q] * width / 2);
                    phase.push_back(-w * std::numbers::ln2 - 2 * argGamma({1.5, w / 2}));
                }
        }
        for (auto n = static_cast<int>(std::floor(kFilterLowest / kFilterStep));
             n <= static_cast<int>(std::ceil(kFilterHighest / kFilterStep)); ++n) {
            const double v = n * kFilterStep;
            double sum = 0;
            for (std::size_t q = 0; q < at.size(); ++q)
                sum += times[q] * std::cos(at[q] * v + phase[q]);
            b.push_back(std::exp(v));
            weight.push_back(kFilterStep / std::numbers::pi * sum);
        }
    }
};

const TransformFilter &transformFilter() {
    static const TransformFilter kFilter;
    return kFilter;
}

// J2(x) / x^2 by its series, for x up to kTrapezoidReach, until a term adds less than 1e-16 of the first
// (about 20 terms there).
double besselTwoOverSquare(double x) {
    const double q = -0.25 * x * x;
    double term = 0.125, sum = term;
    for (int k = 1; std::fabs(term) > 0.125e-16; ++k) {
        term *= q / (k * (k + 2.0));
        sum += term;
    }
    return sum;
}

} // namespace

void TransformPoints::place(double squaredDistance, double filterTop, double trapezoidBottom,
                            double trapezoidTop) {
    rho2 = squaredDistance;
    r = std::sqrt(rho2);
    const TransformFilter &filter = transformFilter();
    lambda.clear();
    times.clear();
    filterPoints = 0;
    if (filterTop > 0)
        for (std::size_t n = 0; n < filter.b.size() && filter.b[n] <= filterTop * r; ++n) {
            const double at = filter.b[n] / r;
            lambda.push_back(at);
            times.push_back(filter.weight[n] * at * at / (3 * rho2 * r));
            ++filterPoints;
        }
    if (trapezoidTop > 0)
        for (auto n = static_cast<long>(std::floor(std::log(trapezoidBottom) / kFilterStep)),
                  last = static_cast<long>(std::ceil(std::log(trapezoidTop) / kFilterStep));
             n <= last; ++n) {
            const double at = std::exp(static_cast<double>(n) * kFilterStep), l2 = at * at;
            lambda.push_back(at);
            times.push_back(kFilterStep / 3 * l2 * l2 * at * besselTwoOverSquare(at * r));
        }
}

PointRange TransformPoints::cellRange(double z, double nearest) const {
    const double top = kKernelReach / nearest;
    PointRange range{0, filterPoints};
    if (trapezoidTakes(r, z)) {
        range = {filterPoints, lambda.size()};
        const double bottom = kTrapezoidLowest / std::sqrt(rho2 + z * z);
        while (range.first < range.end && lambda[range.first] < bottom)
            ++range.first;
    }
    while (range.end > range.first && lambda[range.end - 1] > top)
        --range.end;
    return range;
}
