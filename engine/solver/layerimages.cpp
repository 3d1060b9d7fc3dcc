#include "engine/solver/layerimages.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/solver/elements.h"

namespace {

struct Vec3 {
    double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(double s, Vec3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// grad P at `at`.
Vec3 gradientAt(const HalfSpaceSource &p, Vec3 at) {
    auto term = [&](const double *s) {
        const Vec3 d = at - Vec3{s[0], s[1], s[2]};
        const double r = std::sqrt(dot(d, d));
        return (-1 / (r * r * r)) * d;
    };
    if (p.imageAtSource())
        return (p.scale() / (2 * std::numbers::pi)) * term(p.source());
    return (1 / (4 * std::numbers::pi)) * (term(p.source()) + term(p.image()));
}

// The symmetric four-point rule of degree 2 on a tetrahedron: each point takes (5 + 3 sqrt 5) / 20 of one
// corner and (5 - sqrt 5) / 20 of each other, each weight a quarter of the volume.
constexpr double kRuleOwnCorner = 0.5854101966249685, kRuleOtherCorner = 0.1381966011250105;
// A tetrahedron within this many times its longest edge of the source is integrated over its eight halves.
constexpr double kNearSource = 3;
// The levels of halving near the source (cellResidual).
constexpr int kHalvingLevels = 2;

// The integral of grad P over the tetrahedron v: the four-point rule, or, while the tetrahedron lies within
// kNearSource times its longest edge of the source, the sum over its eight halves, down to `depth` levels.
Vec3 integrateGradient(const HalfSpaceSource &p, const Vec3 (&v)[4], int depth) {
    if (depth > 0) {
        const Vec3 centre = 0.25 * (((v[0] + v[1]) + v[2]) + v[3]);
        const Vec3 src{p.source()[0], p.source()[1], p.source()[2]};
        double sizeSquared = 0; // of the longest edge
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                sizeSquared = std::max(sizeSquared, dot(v[a] - v[b], v[a] - v[b]));
        const Vec3 d = centre - src;
        if (dot(d, d) <= kNearSource * kNearSource * sizeSquared) {
            Vec3 m[4][4];
            for (int a = 0; a < 4; ++a)
                for (int b = a + 1; b < 4; ++b)
                    m[a][b] = m[b][a] = 0.5 * (v[a] + v[b]);
            const Vec3 children[8][4] = {
                {v[0], m[0][1], m[0][2], m[0][3]},    {m[0][1], v[1], m[1][2], m[1][3]},
                {m[0][2], m[1][2], v[2], m[2][3]},    {m[0][3], m[1][3], m[2][3], v[3]},
                {m[0][1], m[0][2], m[0][3], m[1][3]}, {m[0][1], m[0][2], m[1][2], m[1][3]},
                {m[0][2], m[0][3], m[1][3], m[2][3]}, {m[0][2], m[1][2], m[1][3], m[2][3]}};
            Vec3 sum{0, 0, 0};
            for (const auto &child : children)
                sum = sum + integrateGradient(p, child, depth - 1);
            return sum;
        }
    }
    const double volume = std::fabs(dot(v[1] - v[0], cross(v[2] - v[0], v[3] - v[0]))) / 6;
    Vec3 sum{0, 0, 0};
    for (int q = 0; q < 4; ++q) {
        Vec3 at{0, 0, 0};
        for (int c = 0; c < 4; ++c)
            at = at + (c == q ? kRuleOwnCorner : kRuleOtherCorner) * v[c];
        sum = sum + gradientAt(p, at);
    }
    return (volume / 4) * sum;
}

// A face's weight a(|q|), and the open share b of a stack: 0 up to a reflection of 1/3 (a resistivity ratio
// of 2), 1 from 3/5 (a ratio of 4), the smooth step between.
constexpr double kReflectionFloor = 1.0 / 3.0, kReflectionFull = 3.0 / 5.0;

// 0 up to `from`, 1 from `to`, the smooth step between, and its slope.
void smoothStep(double x, double from, double to, double &weight, double &slope) {
    weight = slope = 0;
    if (!(x > from))
        return;
    if (x >= to) {
        weight = 1;
        return;
    }
    const double width = to - from, t = (x - from) / width;
    weight = t * t * (3 - 2 * t);
    slope = 6 * t * (1 - t) / width;
}

void interfaceWeight(double reflection, double &weight, double &slope) {
    smoothStep(reflection, kReflectionFloor, kReflectionFull, weight, slope);
}

// Two resistive faces one cell apart, that cell's conductivity between its neighbours', are most often the
// mesh's picture of one sharp interface inside the cell, whose volume mix of the two sides gives it its value
// (the starting model's anomalies): read as a thin bed of their own, the derived mesh read 100 over 1000
// ohm m below 2 m 0.72 % off, where each face's own series read 0.60 %. So a share mu of the pair is read as
// that interface: the upper face takes (1 - mu) of its own reflection and mu of the whole contrast's, and
// moves down by mu times where the interface lies in the cell; the lower keeps (1 - mu) of its own. mu =
// kMergedShare times the smooth steps of both faces from a ratio of 2 to kPairFull, less the weights of
// resistive faces right above and below (a run of faces is a gradient, not a mixed cell), so that the pair
// moves continuously from two faces to one. The whole share read the thin layer (1000 below 1.5 m) 0.43 %
// off on average; three quarters 0.51 / 0.28 % and 0.75 / 0.33 % (max / mean, below 2 m / 1.5 m).
constexpr double kPairFull = 3.0 / 7.0, kMergedShare = 0.75;

// ---- the transform F5[K](r) = (1 / 3 r^2) integral over lambda of lambda^2 J2(lambda r) K(lambda) ----
//
// For K = exp(-lambda s) it is (r^2 + s^2)^(-5/2): the fifth power of an image's distance. Two rules take
// it, both on points a step of kFilterStep apart in ln lambda, exact for kernels whose spectrum in ln lambda
// ends below kFilterBand (exp(-lambda s) falls there to 1e-8 of its peak):
// - a digital filter, sum over n of w_n K(b_n / r) lambda_n^2 / (3 r^3), b_n = exp(n kFilterStep), its
//   weights the band-limited transform of J2 (below), for n kFilterStep from kFilterLowest to
//   kFilterHighest. Against (r^2 + s^2)^(-5/2) it reads within 1e-7 for s / r from 4e-4 to 20;
// - where every exponent s of the kernel is more than r kKernelReach / kTrapezoidReach, the trapezoidal
//   rule in ln lambda of lambda^5 K J2(lambda r) / (lambda r)^2 / 3, J2 by its series: within 1e-14 there.
constexpr double kFilterStep = 0.15, kFilterBand = 15, kFilterLowest = -8, kFilterHighest = 13;
// A kernel term exp(-lambda s) counts up to lambda s = kKernelReach (exp(-45) = 3e-20).
constexpr double kKernelReach = 45;
// The trapezoidal rule takes the cells where lambda r stays below this, from lambda R = kTrapezoidLowest (R
// the cell's distance from the source; the kernels' lambda^5 leaves 1e-20 of them below it).
constexpr double kTrapezoidReach = 8, kTrapezoidLowest = 1e-4;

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
            // panels of 0.05 at most: the cosine turns by less than one radian over each
            const auto panels = static_cast<int>(std::ceil((to - from) / 0.05));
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

// sum over p in [first, end) of a_p x_p (+ b_p y_p), in four interleaved partial sums: the same order for
// the same range, whichever thread reads the column.
double imagePointSum(const double *a, const double *x, std::size_t first, std::size_t end) {
    double part[4] = {0, 0, 0, 0};
    std::size_t p = first;
    for (; p + 4 <= end; p += 4)
        for (std::size_t q = 0; q < 4; ++q)
            part[q] += a[p + q] * x[p + q];
    for (; p < end; ++p)
        part[(p - first) & 3] += a[p] * x[p];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

double imagePointPairSum(const double *a, const double *x, const double *b, const double *y,
                         std::size_t first, std::size_t end) {
    double part[4] = {0, 0, 0, 0};
    std::size_t p = first;
    for (; p + 4 <= end; p += 4)
        for (std::size_t q = 0; q < 4; ++q)
            part[q] += a[p + q] * x[p + q] + b[p + q] * y[p + q];
    for (; p < end; ++p)
        part[(p - first) & 3] += a[p] * x[p] + b[p] * y[p];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

} // namespace

// ---- a column's layered ground ----
//
// The column's faces f (depth h_f, reflection c_f = a(|q_f|) q_f) split it into layers j = 0 .. m, j = 0 on
// top (a face with c_f = 0 splits nothing: P_f = Q_(f+1)). A unit current on the surface above it gives in
// layer j the potential rho_0 / (2 pi) times the integral over lambda of K_j J0(lambda r), with
//     K_j = a_j (exp(-lambda z) + P_j exp(-lambda (2 h_j - z))),
//     P_(m-1) = c_(m-1), P_j = (c_j + Q_(j+1)) / (1 + c_j Q_(j+1)), Q_j = P_j exp(-2 lambda t_j),
//     Q_m = P_m = 0, a_0 = 1 / (1 - Q_0), a_(j+1) = a_j (1 + P_j) / (1 + Q_(j+1)),
// t_j the layer's thickness: its multiple reflections, each an exponential exp(-lambda s) that is an image at
// the distance sqrt(r^2 + s^2). A cell of layer j whose centre lies at depth z and at distance R from the
// source takes as its weight s_j R^5 F5[K_j], s_j = sigma_j / sigma_0 = product over f < j of
// (1 - c_f) / (1 + c_f): the sum over the images of their strengths times the fifth power of R over their
// distances, the order of the residual on the cells. For two layers this is the two-layer image series. The
// transform takes K_j less a multiple of exp(-lambda z), whose own weight is exact: less a_j at lambda -> oo,
// the product over f < j of (1 + c_f), in the layers above the last, so that near the source (the images
// far) the weight less 1 comes out small rather than a difference; less a_m at 0, 1 / s_m, in the last, so
// that it comes out small deep below.

namespace layerstack {

// What the points give the layers of one stack, each value times its point's weight, point p of layer j at
// j points + p: falling = a_j less its part taken out, rising = a_j P_j exp(-2 lambda h_j) (the rising part
// over exp(-lambda z); 0 in the last layer).
struct StackKernels {
    std::vector<double> falling, rising;
};

// The kernels run down all the stack's faces, point after point inside each step of the recursions, so that
// the points' divisions overlap.
//
// The slopes, by reverse accumulation along the chain, on the stack's own faces g (c_g != 0, n of them),
// between which the faces with c = 0 only carry Q up through their layers (D_g, the decay through stack layer
// g, is their decays' product). With d_g = 1 + c_g Q_(g+1): dP_g / dc_g = (1 - Q_(g+1)^2) / d_g^2, and up
// the stack dP_J / dc_g = (1 - c_J^2) / d_J^2 D_(J+1) dP_(J+1) / dc_g; a_(g+1) = a_g (1 + c_g) / d_g, so L_J
// = d ln a_J / dc_g starts from L_0 = a_0 D_0 dP_0 / dc_g and goes down the layers by L_(J+1) = L_J + [g = J]
// (1 / (1 + c_J) - Q_(J+1) / d_J) - c_J D_(J+1) / d_J dP_(J+1) / dc_g. A cell of layer J then takes for face
// g the sum over its points of L_J X + dP_J / dc_g Y, X = t a_J (exp(-lambda z) + P_J E_J exp(lambda z)), Y
// = t a_J E_J exp(lambda z), t the point's weight and E_J = exp(-2 lambda h_J): O(n) per face and point,
// where the slopes of every layer's kernel by every face took O(n^2).
class ColumnStack {
public:
    // The interfaces' effective reflections, in their order down the column.
    void set(const std::vector<double> &reflection) {
        c_ = reflection;
        const std::size_t m = c_.size();
        ratio_.assign(m + 1, 1.0);
        transmitted_.assign(m + 1, 1.0);
        byOnePlus_.resize(m);
        byOneMinus_.resize(m);
        bySquare_.resize(m);
        active_.clear();
        layerOf_.resize(m + 1);
        for (std::size_t f = 0; f < m; ++f) {
            ratio_[f + 1] = ratio_[f] * (1 - c_[f]) / (1 + c_[f]);
            transmitted_[f + 1] = transmitted_[f] * (1 + c_[f]);
            byOnePlus_[f] = 1 / (1 + c_[f]);
            byOneMinus_[f] = 1 / (1 - c_[f]);
            bySquare_[f] = 1 / (1 - c_[f] * c_[f]);
            layerOf_[f] = active_.size();
            if (c_[f] != 0)
                active_.push_back(f);
        }
        layerOf_[m] = active_.size();
        byBottomRatio_ = 1 / ratio_[m];
    }
    bool flat() const { return active_.empty(); }

    // The part of a_j taken out (see above) and its slopes by c_f.
    double takenOut(std::size_t j) const { return j < c_.size() ? transmitted_[j] : 1 / ratio_[j]; }
    double takenOutSlope(std::size_t j, std::size_t f) const {
        if (f >= j)
            return 0;
        return j < c_.size() ? transmitted_[j] * byOnePlus_[f] : 2 * byBottomRatio_ * bySquare_[f];
    }
    // s_j and its slope by c_f.
    double ratio(std::size_t j) const { return ratio_[j]; }
    double ratioSlope(std::size_t j, std::size_t f) const {
        return f < j ? -2 * ratio_[j] * bySquare_[f] : 0;
    }
    // The weight less 1 of the part taken out, s_j times it less 1, and its slope by c_f.
    double constant(std::size_t j) const { return j < c_.size() ? ratio_[j] * transmitted_[j] - 1 : 0; }
    double constantSlope(std::size_t j, std::size_t f) const {
        return j < c_.size() && f < j ? -ratio_[j] * transmitted_[j] * byOneMinus_[f] : 0;
    }

    // The layers' kernels at `points` points of weights `times`, from each face f of the column's
    // decay[f points + p] = exp(-2 lambda_p t_f), t_f the thickness of the layer above it, and twiceDown[f
    // points + p] = exp(-2 lambda_p h_f); with `slopes`, what cellSlopes needs. The stack must not be flat;
    // the arrays are read until the last cellSlopes.
    void at(std::size_t points, const double *times, const double *decay, const double *twiceDown,
            bool slopes, StackKernels &out) {
        points_ = points;
        times_ = times;
        twiceDown_ = twiceDown;
        reflections(decay);
        amplitudes();
        kernels(out);
        if (!slopes)
            return;
        layerDecays(decay);
        stackRows();
        reflectionSlopes();
        firstLogSlope();
    }

    // slope[f] = the sum over [first, end) of the slopes by c_f of the kernel of layer j times exp(-lambda z)
    // (down) and exp(lambda z) (up), for the stack's faces f, 0 for the others; `weighted` is the sum of the
    // points' weights times exp(-lambda z). The cells come down the column, their layers in order.
    void cellSlopes(std::size_t j, const double *down, const double *up, std::size_t first, std::size_t end,
                    double weighted, std::vector<double> &slope);

    // The layers' falling and rising parts at lambda by the depth of face g (the faces at `depth`): the
    // recursion of the kernels at one point, each term's change with exp(-2 lambda t) of the two layers face
    // g bounds. Only columns whose faces merge take it.
    void depthSlope(const std::vector<double> &depth, double lambda, std::size_t g,
                    std::vector<double> &falling, std::vector<double> &rising) {
        const std::size_t m = c_.size();
        falling.assign(m + 1, 0.0);
        rising.assign(m + 1, 0.0);
        std::vector<double> &r = byDepth_.reflected, &top = byDepth_.reflectedAtTop,
                            &dr = byDepth_.reflectedSlope, &dtop = byDepth_.reflectedAtTopSlope;
        r.assign(m + 1, 0.0);
        top.assign(m + 1, 0.0);
        dr.assign(m + 1, 0.0);
        dtop.assign(m + 1, 0.0);
        for (std::size_t f = m; f-- > 0;) {
            const double decay = std::exp(-2 * lambda * (depth[f] - (f == 0 ? 0 : depth[f - 1])));
            const double byDepth = f == g ? -2 * lambda : f == g + 1 ? 2 * lambda : 0.0;
            const double next = top[f + 1], denominator = 1 + c_[f] * next;
            r[f] = (c_[f] + next) / denominator;
            top[f] = r[f] * decay;
            dr[f] = (1 - c_[f] * c_[f]) / (denominator * denominator) * dtop[f + 1];
            dtop[f] = dr[f] * decay + top[f] * byDepth;
        }
        double a = 1 / (1 - top[0]), da = a * a * dtop[0];
        for (std::size_t j = 0;; ++j) {
            falling[j] = da;
            rising[j] = da * r[j] + a * dr[j];
            if (j == m)
                break;
            const double below = 1 + top[j + 1], next = a * (1 + r[j]) / below;
            da = (da * (1 + r[j]) + a * dr[j] - next * dtop[j + 1]) / below;
            a = next;
        }
    }

private:
    const double *row(const std::vector<double> &v, std::size_t r) const { return v.data() + r * points_; }
    double *row(std::vector<double> &v, std::size_t r) { return v.data() + r * points_; }

    // P_f and Q_f of every face, from the bottom.
    void reflections(const double *decay) {
        const std::size_t m = c_.size(), pts = points_;
        reflected_.resize(m * pts);
        atTop_.resize((m + 1) * pts);
        std::fill(row(atTop_, m), row(atTop_, m) + pts, 0.0);
        for (std::size_t f = m; f-- > 0;) {
            const double c = c_[f], *next = row(atTop_, f + 1), *d = decay + f * pts;
            double *reflected = row(reflected_, f), *atTop = row(atTop_, f);
            for (std::size_t p = 0; p < pts; ++p) {
                reflected[p] = (c + next[p]) / (1 + c * next[p]);
                atTop[p] = reflected[p] * d[p];
            }
        }
    }

    // a_j of every layer.
    void amplitudes() {
        const std::size_t m = c_.size(), pts = points_;
        a_.resize((m + 1) * pts);
        for (std::size_t p = 0; p < pts; ++p)
            a_[p] = 1 / (1 - atTop_[p]);
        for (std::size_t f = 0; f < m; ++f) {
            const double *a = row(a_, f), *reflected = row(reflected_, f), *next = row(atTop_, f + 1);
            double *below = row(a_, f + 1);
            for (std::size_t p = 0; p < pts; ++p)
                below[p] = a[p] * (1 + reflected[p]) / (1 + next[p]);
        }
    }

    void kernels(StackKernels &out) const {
        const std::size_t m = c_.size(), pts = points_;
        out.falling.resize((m + 1) * pts);
        out.rising.resize((m + 1) * pts);
        for (std::size_t j = 0; j <= m; ++j) {
            const double *a = row(a_, j), taken = takenOut(j);
            double *falling = out.falling.data() + j * pts, *rising = out.rising.data() + j * pts;
            for (std::size_t p = 0; p < pts; ++p)
                falling[p] = times_[p] * (a[p] - taken);
            if (j == m) {
                std::fill(rising, rising + pts, 0.0);
                continue;
            }
            const double *reflected = row(reflected_, j), *e = twiceDown_ + j * pts;
            for (std::size_t p = 0; p < pts; ++p)
                rising[p] = times_[p] * (a[p] * reflected[p]) * e[p];
        }
    }

    // D_g of each stack layer: its faces' decays' product.
    void layerDecays(const double *decay) {
        const std::size_t n = active_.size(), pts = points_;
        layerDecay_.resize(n);
        merged_.resize(n * pts);
        for (std::size_t g = 0; g < n; ++g) {
            const std::size_t first = g == 0 ? 0 : active_[g - 1] + 1, last = active_[g];
            if (first == last) {
                layerDecay_[g] = decay + last * pts;
                continue;
            }
            double *d = row(merged_, g);
            std::copy(decay + first * pts, decay + (first + 1) * pts, d);
            for (std::size_t f = first + 1; f <= last; ++f)
                for (std::size_t p = 0; p < pts; ++p)
                    d[p] *= decay[f * pts + p];
            layerDecay_[g] = d;
        }
    }

    // The stack's own faces' P_g, Q_(g+1) and 1 / d_g, and its layers' a_J times the points' weights, from
    // the rows of all the faces and layers (a face with c = 0 passes Q up unchanged, and a on).
    void stackRows() {
        const std::size_t n = active_.size(), pts = points_;
        stackReflected_.resize(n);
        stackNext_.resize(n);
        inverse_.resize(n * pts);
        weightedA_.resize((n + 1) * pts);
        for (std::size_t g = 0; g < n; ++g) {
            const std::size_t f = active_[g];
            stackReflected_[g] = row(reflected_, f);
            stackNext_[g] = row(atTop_, f + 1);
            const double c = c_[f], *next = stackNext_[g];
            double *inverse = row(inverse_, g);
            for (std::size_t p = 0; p < pts; ++p)
                inverse[p] = 1 / (1 + c * next[p]);
        }
        for (std::size_t stackLayer = 0; stackLayer <= n; ++stackLayer) {
            const double *a = row(a_, stackLayer == 0 ? 0 : active_[stackLayer - 1] + 1);
            double *ta = row(weightedA_, stackLayer);
            for (std::size_t p = 0; p < pts; ++p)
                ta[p] = times_[p] * a[p];
        }
    }

    // dP_J / dc_g for g >= J, at (J n + g) points + p.
    void reflectionSlopes() {
        const std::size_t n = active_.size(), pts = points_;
        reflectedSlope_.resize(n * n * pts);
        for (std::size_t g = 0; g < n; ++g) {
            const double *next = stackNext_[g], *inverse = row(inverse_, g);
            double *own = row(reflectedSlope_, g * n + g);
            for (std::size_t p = 0; p < pts; ++p)
                own[p] = (1 - next[p] * next[p]) * (inverse[p] * inverse[p]);
        }
        transfer_.resize(pts);
        for (std::size_t stackLayer = n - 1; stackLayer-- > 0;) {
            const double c = c_[active_[stackLayer]], square = 1 - c * c,
                         *inverse = row(inverse_, stackLayer), *d = layerDecay_[stackLayer + 1];
            for (std::size_t p = 0; p < pts; ++p)
                transfer_[p] = square * (inverse[p] * inverse[p]) * d[p];
            for (std::size_t g = stackLayer + 1; g < n; ++g) {
                const double *below = row(reflectedSlope_, (stackLayer + 1) * n + g);
                double *slope = row(reflectedSlope_, stackLayer * n + g);
                for (std::size_t p = 0; p < pts; ++p)
                    slope[p] = transfer_[p] * below[p];
            }
        }
    }

    // L_0 by g, at g points + p.
    void firstLogSlope() {
        const std::size_t n = active_.size(), pts = points_;
        logSlope_.resize(n * pts);
        for (std::size_t g = 0; g < n; ++g) {
            const double *slope = row(reflectedSlope_, g), *d = layerDecay_[0];
            double *l = row(logSlope_, g);
            for (std::size_t p = 0; p < pts; ++p)
                l[p] = a_[p] * d[p] * slope[p];
        }
        slopeLayer_ = 0;
    }

    // L_(J+1) from L_J.
    void nextLogSlope() {
        const std::size_t n = active_.size(), pts = points_, stackLayer = slopeLayer_++;
        const double c = c_[active_[stackLayer]], byOnePlus = byOnePlus_[active_[stackLayer]],
                     *inverse = row(inverse_, stackLayer), *next = stackNext_[stackLayer];
        double *own = row(logSlope_, stackLayer);
        for (std::size_t p = 0; p < pts; ++p)
            own[p] += byOnePlus - next[p] * inverse[p];
        if (stackLayer + 1 == n)
            return;
        const double *d = layerDecay_[stackLayer + 1];
        for (std::size_t p = 0; p < pts; ++p)
            transfer_[p] = c * d[p] * inverse[p];
        for (std::size_t g = stackLayer + 1; g < n; ++g) {
            const double *below = row(reflectedSlope_, (stackLayer + 1) * n + g);
            double *l = row(logSlope_, g);
            for (std::size_t p = 0; p < pts; ++p)
                l[p] -= transfer_[p] * below[p];
        }
    }

    std::vector<double> c_, ratio_, transmitted_, byOnePlus_, byOneMinus_, bySquare_;
    std::vector<std::size_t> active_, layerOf_;
    double byBottomRatio_ = 1;
    // the points of the last at(), and its slopes' layer
    std::size_t points_ = 0, slopeLayer_ = 0;
    const double *times_ = nullptr, *twiceDown_ = nullptr;
    // by stack layer or face, then point
    std::vector<double> reflected_, atTop_, a_; // by face or layer of the column, then point
    // by stack face or layer, then point
    std::vector<const double *> layerDecay_, stackReflected_, stackNext_;
    std::vector<double> merged_, inverse_, weightedA_, reflectedSlope_, logSlope_, transfer_, x_, y_;
    struct {
        std::vector<double> reflected, reflectedAtTop, reflectedSlope, reflectedAtTopSlope;
    } byDepth_;
};

void ColumnStack::cellSlopes(std::size_t j, const double *down, const double *up, std::size_t first,
                             std::size_t end, double weighted, std::vector<double> &slope) {
    const std::size_t n = active_.size(), pts = points_, stackLayer = layerOf_[j];
    while (slopeLayer_ < stackLayer)
        nextLogSlope();
    x_.resize(pts);
    y_.resize(pts);
    const double *ta = row(weightedA_, stackLayer);
    if (stackLayer < n) {
        const double *reflected = stackReflected_[stackLayer], *e = twiceDown_ + active_[stackLayer] * pts;
        for (std::size_t p = first; p < end; ++p) {
            y_[p] = ta[p] * e[p] * up[p];
            x_[p] = ta[p] * down[p] + reflected[p] * y_[p];
        }
    } else {
        for (std::size_t p = first; p < end; ++p)
            x_[p] = ta[p] * down[p];
    }
    std::fill(slope.begin(), slope.end(), 0.0);
    for (std::size_t g = 0; g < n; ++g) {
        const double *l = row(logSlope_, g);
        const double sum = g >= stackLayer
                               ? imagePointPairSum(l, x_.data(), row(reflectedSlope_, stackLayer * n + g),
                                                   y_.data(), first, end)
                               : imagePointSum(l, x_.data(), first, end);
        slope[active_[g]] = sum - takenOutSlope(j, active_[g]) * weighted;
    }
}

} // namespace layerstack

namespace {

// sum over p in [first, end) of a layer's falling_p down_p + rising_p up_p, its row at `at`, in the order of
// the points.
double layerCellSum(const layerstack::StackKernels &kernels, std::size_t at, const double *down,
                    const double *up, std::size_t first, std::size_t end) {
    const double *falling = kernels.falling.data() + at, *rising = kernels.rising.data() + at;
    double sum = 0;
    for (std::size_t p = first; p < end; ++p)
        sum += falling[p] * down[p] + rising[p] * up[p];
    return sum;
}

} // namespace

void cellPlace(const Mesh &mesh, const GroundPlane &plane, const double *source, std::size_t i, std::size_t j,
               std::size_t k, double &depth, double &rho2) {
    const std::size_t a = mesh.cornerNodeColumn(i, j, k, 0), b = mesh.cornerNodeColumn(i, j, k, 7);
    const double dx = 0.5 * (mesh.nodes(0, a) + mesh.nodes(0, b)) - source[0],
                 dy = 0.5 * (mesh.nodes(1, a) + mesh.nodes(1, b)) - source[1];
    depth = plane.offset - 0.5 * (mesh.nodes(2, a) + mesh.nodes(2, b));
    rho2 = dx * dx + dy * dy;
}

void cellResidual(const Mesh &mesh, const HalfSpaceSource &primary, std::size_t i, std::size_t j,
                  std::size_t k, double *residual) {
    const double *nx = mesh.nodes.rowData(0), *ny = mesh.nodes.rowData(1), *nz = mesh.nodes.rowData(2);
    double *e = residual;
    std::fill(e, e + 8, 0.0);
    std::size_t node[8];
    double atCorner[8]; // P, shared by the tetrahedra
    for (unsigned corner = 0; corner < 8; ++corner) {
        node[corner] = mesh.cornerNodeColumn(i, j, k, corner);
        atCorner[corner] = primary.atNode(node[corner]);
    }
    const auto &split = splitPattern(mesh.nodeParity[node[0]] == 1);
    for (unsigned t = 0; t < 5; ++t) {
        unsigned corner[4];
        Vec3 v[4];
        double value[4];
        bool atSource = false;
        for (unsigned a = 0; a < 4; ++a) {
            corner[a] = split[4 * t + a];
            const std::size_t n = node[corner[a]];
            v[a] = {nx[n], ny[n], nz[n]};
            value[a] = atCorner[corner[a]];
            atSource = atSource || n == primary.node();
        }
        if (atSource)
            continue;
        const Vec3 e1 = v[1] - v[0], e2 = v[2] - v[0], e3 = v[3] - v[0];
        const double det = dot(e1, cross(e2, e3));
        const double volume = std::fabs(det) / 6;
        Vec3 g[4];
        g[1] = (1 / det) * cross(e2, e3);
        g[2] = (1 / det) * cross(e3, e1);
        g[3] = (1 / det) * cross(e1, e2);
        g[0] = -1.0 * ((g[1] + g[2]) + g[3]);
        Vec3 interpolated{0, 0, 0};
        for (unsigned a = 0; a < 4; ++a)
            interpolated = interpolated + value[a] * g[a];
        const Vec3 excess = volume * interpolated - integrateGradient(primary, v, kHalvingLevels);
        for (unsigned a = 0; a < 4; ++a)
            e[corner[a]] += dot(g[a], excess);
    }
}

LayerImages layerImages(const Mesh &mesh, const GroundPlane &plane, const DoubleVector &conductivity) {
    LayerImages images;
    if (!plane.found || plane.normal[0] != 0 || plane.normal[1] != 0 || mesh.cz < 2)
        return images;
    images.plane = plane;
    const double *nz = mesh.nodes.rowData(2);
    std::vector<std::vector<LayerInterface>> columns(mesh.cx * mesh.cy);
    bool any = false;
    for (std::size_t j = 0; j < mesh.cy; ++j)
        for (std::size_t i = 0; i < mesh.cx; ++i) {
            std::vector<LayerInterface> &column = columns[i + mesh.cx * j];
            bool resistive = false;
            for (std::size_t k = 1; k < mesh.cz; ++k) {
                LayerInterface f;
                f.k = k;
                f.upper = conductivity[mesh.cellColumn(i, j, k - 1)];
                f.lower = conductivity[mesh.cellColumn(i, j, k)];
                f.reflection = (f.upper - f.lower) / (f.upper + f.lower);
                interfaceWeight(std::fabs(f.reflection), f.weight, f.weightSlope);
                if (f.weight == 0 && f.weightSlope == 0)
                    continue;
                f.depth = plane.offset - nz[mesh.cornerNodeColumn(i, j, k, 0)];
                resistive = resistive || f.reflection > 0;
                column.push_back(f);
            }
            if (!resistive)
                column.clear();
            any = any || resistive;
        }
    if (any)
        images.columns = std::move(columns);
    return images;
}

struct ColumnImageWeights::Scratch {
    layerstack::ColumnStack full, reference;
    layerstack::StackKernels fullKernels, referenceKernels;
    std::vector<double> depth, fullReflection, referenceReflection;
    std::vector<double> lambda, times;    // of each point: the filter's, then the trapezoid's
    std::vector<double> decay, twiceDown; // exp(-2 lambda t_f) and exp(-2 lambda h_f), by face, then point
    std::vector<double> cellDepth, fullSlope, referenceSlope, value, valueSlope;
    std::vector<double> down, up, step, stepUp; // by point, as the cells down the column need them
    std::vector<std::size_t> layer;
    std::size_t filterPoints = 0;
    double rho2 = 0, r = 0;
    // the points whose exp(-lambda z) the last cell holds, its depth and its gap from the one above; the
    // points whose step holds exp(-lambda stepGap)
    std::size_t heldFirst = 0, heldEnd = 0, stepFirst = 0, stepEnd = 0;
    double lastDepth = 0, lastGap = -1, stepGap = -1;

    // Where mixed cells' faces merge (mergeMixedCells): d c_f / dq_g and d h_f / dq_g (f m + g), which faces
    // moved, and d w_k / dh_f of the moved ones (f cz + k).
    std::vector<double> reflectionByQ, depthByQ, depthSlope, dFalling, dRising, depthA, depthB;
    std::vector<unsigned char> moved;

    // exp(-2 lambda t_f) and exp(-2 lambda h_f) of every face and point, for both stacks.
    void faceDecays(std::size_t m) {
        const std::size_t points = lambda.size();
        decay.resize(m * points);
        twiceDown.resize(m * points);
        for (std::size_t f = 0; f < m; ++f) {
            const double thickness = depth[f] - (f == 0 ? 0 : depth[f - 1]);
            for (std::size_t p = 0; p < points; ++p)
                decay[f * points + p] = std::exp(-2 * lambda[p] * thickness);
        }
        for (std::size_t f = 0; f < m; ++f)
            for (std::size_t p = 0; p < points; ++p)
                twiceDown[f * points + p] = std::exp(-2 * lambda[p] * depth[f]);
    }

    // The points [first, end) that cell k reads: the filter's or the trapezoid's, up to its nearest exponent.
    void cellPoints(std::size_t k, std::size_t &first, std::size_t &end) const {
        const double z = cellDepth[k], nearest = layer[k] == 0 ? 2 * depth[0] - z : z,
                     top = kKernelReach / nearest;
        first = 0;
        end = filterPoints;
        if (kKernelReach * r <= kTrapezoidReach * z) {
            first = filterPoints;
            end = lambda.size();
            const double bottom = kTrapezoidLowest / std::sqrt(rho2 + z * z);
            while (first < end && lambda[first] < bottom)
                ++first;
        }
        while (end > first && lambda[end - 1] > top)
            --end;
    }

    // exp(-lambda z) and its inverse on cell k's points, in turn down the column: where a cell lies as far
    // below the last as that one below its own, from the last by the same factor (uniform cells), else anew.
    void cellExponentials(std::size_t k, std::size_t first, std::size_t end) {
        const double z = cellDepth[k];
        double gap = z - lastDepth;
        if (lastGap > 0 && std::fabs(gap - lastGap) <= 1e-12 * lastGap)
            gap = lastGap;
        std::size_t low = std::max(first, heldFirst), high = std::min(end, heldEnd);
        if (k == 0 || low >= high)
            low = high = end;
        freshExponentials(first, low, z);
        freshExponentials(high, end, z);
        if (low < high) {
            steps(low, high, gap);
            for (std::size_t p = low; p < high; ++p) {
                down[p] *= step[p];
                up[p] *= stepUp[p];
            }
        }
        heldFirst = first;
        heldEnd = end;
        lastDepth += gap;
        lastGap = gap;
    }

    void freshExponentials(std::size_t first, std::size_t end, double z) {
        for (std::size_t p = first; p < end; ++p) {
            down[p] = std::exp(-lambda[p] * z);
            up[p] = 1 / down[p];
        }
    }

    // exp(-lambda gap) and its inverse on [first, end), kept for the points that had them for the same gap.
    void steps(std::size_t first, std::size_t end, double gap) {
        auto compute = [&](std::size_t from, std::size_t to) {
            for (std::size_t p = from; p < to; ++p) {
                step[p] = std::exp(-lambda[p] * gap);
                stepUp[p] = 1 / step[p];
            }
        };
        if (gap != stepGap || end < stepFirst || first > stepEnd) {
            compute(first, end);
            stepGap = gap;
            stepFirst = first;
            stepEnd = end;
            return;
        }
        compute(first, std::max(first, stepFirst));
        compute(std::min(end, stepEnd), end);
        stepFirst = std::min(first, stepFirst);
        stepEnd = std::max(end, stepEnd);
    }
};

ColumnImageWeights::ColumnImageWeights() : scratch_(std::make_unique<Scratch>()) {}
ColumnImageWeights::~ColumnImageWeights() = default;

void ColumnImageWeights::evaluate(const Mesh &mesh, const LayerImages &images, std::size_t i, std::size_t j,
                                  const double *source, bool slopes) {
    const std::vector<LayerInterface> &faces = images.columns[i + mesh.cx * j];
    const std::size_t m = faces.size(), cz = mesh.cz;
    cells_ = cz;
    factor_.assign(cz, 0.0);
    slope_.assign(slopes ? m * cz : 0, 0.0);
    if (m == 0)
        return;
    Scratch &s = *scratch_;
    s.depth.resize(m);
    for (std::size_t f = 0; f < m; ++f)
        s.depth[f] = faces[f].depth;
    const bool merged = mergeMixedCells(faces, slopes);

    // The cells' depths and layers, and which rule takes each: the exponents of a cell's kernel are at least
    // its depth z (and 2 h_0 - z in the top layer).
    double unused = 0;
    cellPlace(mesh, images.plane, source, i, j, 0, unused, s.rho2);
    const double rho2 = s.rho2, r = std::sqrt(rho2);
    s.r = r;
    s.cellDepth.resize(cz);
    s.layer.resize(cz);
    double filterTop = 0, trapezoidBottom = std::numeric_limits<double>::infinity(), trapezoidTop = 0;
    for (std::size_t k = 0, layer = 0; k < cz; ++k) {
        while (layer < m && faces[layer].k <= k)
            ++layer;
        double z = 0;
        cellPlace(mesh, images.plane, source, i, j, k, z, unused);
        s.cellDepth[k] = z;
        s.layer[k] = layer;
        const double nearest = layer == 0 ? 2 * s.depth[0] - z : z, top = kKernelReach / nearest;
        if (kKernelReach * r <= kTrapezoidReach * z) {
            trapezoidBottom = std::min(trapezoidBottom, kTrapezoidLowest / std::sqrt(rho2 + z * z));
            trapezoidTop = std::max(trapezoidTop, top);
        } else {
            filterTop = std::max(filterTop, top);
        }
    }

    // The points: the filter's up to filterTop, then the trapezoid's.
    const TransformFilter &filter = transformFilter();
    s.lambda.clear();
    s.times.clear();
    s.filterPoints = 0;
    if (filterTop > 0)
        for (std::size_t n = 0; n < filter.b.size() && filter.b[n] <= filterTop * r; ++n) {
            const double lambda = filter.b[n] / r;
            s.lambda.push_back(lambda);
            s.times.push_back(filter.weight[n] * lambda * lambda / (3 * rho2 * r));
            ++s.filterPoints;
        }
    if (trapezoidTop > 0)
        for (auto n = static_cast<long>(std::floor(std::log(trapezoidBottom) / kFilterStep)),
                  last = static_cast<long>(std::ceil(std::log(trapezoidTop) / kFilterStep));
             n <= last; ++n) {
            const double lambda = std::exp(static_cast<double>(n) * kFilterStep), l2 = lambda * lambda;
            s.lambda.push_back(lambda);
            s.times.push_back(kFilterStep / 3 * l2 * l2 * lambda * besselTwoOverSquare(lambda * r));
        }

    s.referenceReflection.resize(m);
    s.value.resize(cz);
    s.valueSlope.resize(slopes ? m * cz : 0);
    stackWeights(faces, slopes);
    for (std::size_t k = 0; k < cz; ++k)
        factor_[k] = s.value[k];
    if (!slopes)
        return;
    if (merged) {
        mergedSlopes(m);
        return;
    }
    for (std::size_t f = 0; f < m; ++f) {
        // dc_f / dq_f = a + |q| da / d|q|
        const double byReflection = faces[f].weight + std::fabs(faces[f].reflection) * faces[f].weightSlope;
        for (std::size_t k = 0; k < cz; ++k)
            slope_[f * cz + k] = byReflection * s.valueSlope[f * cz + k];
    }
}

template <typename StartSlopes>
void ColumnImageWeights::closeConductiveBeds(const std::vector<LayerInterface> &faces, bool slopes,
                                             StartSlopes &startSlopes, bool &changed) {
    // A conductive face above a resistive one is the top of a bed the column closes again (a block, a
    // conductive bed on a basement): by the share b of the whole stack's reflection that opens on a basement
    // (stackWeights), it is read with the column or left to the mesh, c_f' = (1 - W (1 - b)) c_f, W = 1 less
    // the product of (1 - a) of the resistive faces below it, b of the faces' own c_f. Left in the stack and
    // taken out again with its reference, a 10 ohm m block in 100 read 2.04 % off on average, left out 2.03 %
    // as each resistive face's own series did.
    Scratch &s = *scratch_;
    const std::size_t m = faces.size();
    double bottomRatio = 1;
    for (std::size_t f = 0; f < m; ++f)
        bottomRatio *= (1 - s.fullReflection[f]) / (1 + s.fullReflection[f]);
    const double whole = (1 - bottomRatio) / (1 + bottomRatio);
    double open = 0, openSlope = 0;
    interfaceWeight(whole, open, openSlope);
    if (open == 1)
        return;
    for (std::size_t f = 0; f < m; ++f) {
        if (!(faces[f].reflection < 0))
            continue;
        double keep = 1;
        for (std::size_t r = f + 1; r < m; ++r)
            if (faces[r].reflection > 0)
                keep *= 1 - faces[r].weight;
        if (keep == 1)
            continue;
        const double c = s.fullReflection[f], kept = 1 - (1 - keep) * (1 - open);
        s.fullReflection[f] = kept * c;
        if (!slopes) {
            changed = true;
            continue;
        }
        startSlopes();
        changed = true;
        std::vector<double> &byQ = s.reflectionByQ;
        // d kept / dq_g: through W by the resistive faces below, through b by every face (dK / dc_g = -2
        // (ds / dc_g) / (1 + s)^2, ds / dc_g = -2 s / (1 - c_g^2)).
        const double ownSlope = byQ[f * m + f];
        for (std::size_t g = 0; g < m; ++g) {
            const double cg = faces[g].weight * faces[g].reflection,
                         byC = faces[g].weight + std::fabs(faces[g].reflection) * faces[g].weightSlope;
            const double wholeSlope =
                4 * bottomRatio / ((1 - cg * cg) * (1 + bottomRatio) * (1 + bottomRatio)) * byC;
            double keptSlope = (1 - keep) * openSlope * wholeSlope;
            if (g > f && faces[g].reflection > 0) {
                double others = 1;
                for (std::size_t r = f + 1; r < m; ++r)
                    if (r != g && faces[r].reflection > 0)
                        others *= 1 - faces[r].weight;
                keptSlope -= (1 - open) * others * faces[g].weightSlope;
            }
            byQ[f * m + g] = (g == f ? kept * ownSlope : 0.0) + c * keptSlope;
        }
    }
}

bool ColumnImageWeights::mergeMixedCells(const std::vector<LayerInterface> &faces, bool slopes) {
    Scratch &s = *scratch_;
    const std::size_t m = faces.size();
    // Each face counts with its weight: its reflection in the stack is c_f = a(|q_f|) q_f, so that a face
    // moves the weights continuously from its ratio of 2 to 4, and the column's cost does not grow with the
    // faces in that step.
    s.fullReflection.resize(m);
    for (std::size_t f = 0; f < m; ++f)
        s.fullReflection[f] = faces[f].weight * faces[f].reflection;
    bool merged = false;
    std::vector<double> &byQ = s.reflectionByQ, &depthByQ = s.depthByQ;
    auto startSlopes = [&] {
        if (merged || !slopes)
            return;
        byQ.assign(m * m, 0.0);
        depthByQ.assign(m * m, 0.0);
        s.moved.assign(m, 0);
        for (std::size_t g = 0; g < m; ++g) // dc_g / dq_g = a + |q| da / d|q|
            byQ[g * m + g] = faces[g].weight + std::fabs(faces[g].reflection) * faces[g].weightSlope;
    };
    closeConductiveBeds(faces, slopes, startSlopes, merged);
    for (std::size_t f = 0; f + 1 < m; ++f) {
        const LayerInterface &a = faces[f], &b = faces[f + 1];
        if (b.k != a.k + 1 || !(a.reflection > 0) || !(b.reflection > 0))
            continue;
        double stepA = 0, stepASlope = 0, stepB = 0, stepBSlope = 0;
        smoothStep(a.reflection, kReflectionFloor, kPairFull, stepA, stepASlope);
        smoothStep(b.reflection, kReflectionFloor, kPairFull, stepB, stepBSlope);
        const bool above = f > 0 && faces[f - 1].k + 1 == a.k && faces[f - 1].reflection > 0,
                   below = f + 2 < m && faces[f + 2].k == b.k + 1 && faces[f + 2].reflection > 0;
        const double keepAbove = above ? 1 - faces[f - 1].weight : 1,
                     keepBelow = below ? 1 - faces[f + 2].weight : 1;
        const double mu = kMergedShare * stepA * stepB * keepAbove * keepBelow;
        if (!(mu > 0))
            continue;
        startSlopes();
        merged = true;
        // The whole contrast, sigma_above over sigma_below, and where a sharp interface between them gives
        // the cell its value: the share t of the cell above it, sigma_cell = t sigma_above + (1 - t)
        // sigma_below. With u = sigma_cell / sigma_above and p = sigma_below / sigma_cell, t = u (1 - p) / (1
        // - u p).
        const double qa = a.reflection, qb = b.reflection, joint = 1 + qa * qb;
        const double whole = (qa + qb) / joint;
        double wholeWeight = 0, wholeWeightSlope = 0;
        interfaceWeight(whole, wholeWeight, wholeWeightSlope);
        const double u = (1 - qa) / (1 + qa), p = (1 - qb) / (1 + qb), d = 1 - u * p, t = u * (1 - p) / d;
        const double span = b.depth - a.depth, ca = s.fullReflection[f], cb = s.fullReflection[f + 1],
                     c = wholeWeight * whole;
        s.fullReflection[f] = (1 - mu) * ca + mu * c;
        s.fullReflection[f + 1] = (1 - mu) * cb;
        s.depth[f] = a.depth + mu * t * span;
        if (!slopes)
            continue;
        s.moved[f] = 1;
        double muBy[4] = {}, cBy[2], tBy[2]; // by q above, q_a, q_b, q below
        const double share = kMergedShare * keepAbove * keepBelow;
        muBy[1] = share * stepASlope * stepB;
        muBy[2] = share * stepA * stepBSlope;
        if (above)
            muBy[0] = -kMergedShare * stepA * stepB * keepBelow * faces[f - 1].weightSlope;
        if (below)
            muBy[3] = -kMergedShare * stepA * stepB * keepAbove * faces[f + 2].weightSlope;
        const double cByWhole = wholeWeight + whole * wholeWeightSlope;
        cBy[0] = cByWhole * (1 - qb * qb) / (joint * joint);
        cBy[1] = cByWhole * (1 - qa * qa) / (joint * joint);
        tBy[0] = (1 - p) / (d * d) * (-2 / ((1 + qa) * (1 + qa)));
        tBy[1] = u * (u - 1) / (d * d) * (-2 / ((1 + qb) * (1 + qb)));
        for (std::size_t g = 0; g < m; ++g) {
            const int at = g + 1 == f ? 0 : g == f ? 1 : g == f + 1 ? 2 : g == f + 2 ? 3 : -1;
            const double muSlope = at < 0 ? 0.0 : muBy[at], cSlope = at == 1 || at == 2 ? cBy[at - 1] : 0.0,
                         tSlope = at == 1 || at == 2 ? tBy[at - 1] : 0.0;
            double &upper = byQ[f * m + g], &lower = byQ[(f + 1) * m + g];
            upper = (1 - mu) * upper + (c - ca) * muSlope + mu * cSlope;
            lower = (1 - mu) * lower - cb * muSlope;
            depthByQ[f * m + g] = span * (t * muSlope + mu * tSlope);
        }
    }
    return merged;
}

void ColumnImageWeights::mergedSlopes(std::size_t m) {
    Scratch &s = *scratch_;
    const std::size_t cz = cells_, points = s.lambda.size();
    // d w_k / dh_f of the moved faces: only the full stack's kernels move with them (the reference holds
    // resistive faces at c = 0, which split nothing).
    s.depthSlope.assign(m * cz, 0.0);
    std::vector<double> &dA = s.depthA, &dB = s.depthB;
    dA.resize((m + 1) * points);
    dB.resize((m + 1) * points);
    for (std::size_t f = 0; f < m; ++f) {
        if (s.moved[f] == 0)
            continue;
        for (std::size_t p = 0; p < points; ++p) {
            const double lambda = s.lambda[p];
            s.full.depthSlope(s.depth, lambda, f, s.dFalling, s.dRising);
            // the kernels' rising parts hold their point's weight and exp(-2 lambda h_j) already
            for (std::size_t j = 0; j <= m; ++j) {
                const std::size_t at = j * points + p;
                dA[at] = s.times[p] * s.dFalling[j];
                dB[at] = j < m ? s.times[p] * s.dRising[j] * s.twiceDown[at] -
                                     (j == f ? 2 * lambda * s.fullKernels.rising[at] : 0.0)
                               : 0.0;
            }
        }
        for (std::size_t k = 0; k < cz; ++k) {
            const double z = s.cellDepth[k], r2 = s.rho2 + z * z, fifth = r2 * r2 * std::sqrt(r2);
            const std::size_t layer = s.layer[k];
            std::size_t first = 0, end = 0;
            s.cellPoints(k, first, end);
            double sum = 0;
            for (std::size_t p = first; p < end; ++p) {
                const double down = std::exp(-s.lambda[p] * z);
                sum += dA[layer * points + p] * down + dB[layer * points + p] / down;
            }
            s.depthSlope[f * cz + k] = s.full.ratio(layer) * fifth * sum;
        }
    }
    // slope_ (zero on entry) by the chain through each face's reflection and depth, face after face as the
    // sums run; most faces' reflections and depths move with few of the q, so the zero links are skipped.
    for (std::size_t f = 0; f < m; ++f) {
        const double *value = &s.valueSlope[f * cz],
                     *depth = s.moved[f] != 0 ? &s.depthSlope[f * cz] : nullptr;
        for (std::size_t g = 0; g < m; ++g) {
            const double byQ = s.reflectionByQ[f * m + g], byDepth = depth ? s.depthByQ[f * m + g] : 0.0;
            if (byQ == 0 && byDepth == 0)
                continue;
            double *slope = &slope_[g * cz];
            for (std::size_t k = 0; k < cz; ++k) {
                slope[k] += value[k] * byQ;
                if (depth)
                    slope[k] += depth[k] * byDepth;
            }
        }
    }
}

void ColumnImageWeights::stackWeights(const std::vector<LayerInterface> &faces, bool slopes) {
    Scratch &s = *scratch_;
    const std::size_t m = faces.size(), cz = s.cellDepth.size(), points = s.lambda.size();
    std::fill(s.value.begin(), s.value.end(), 0.0);
    std::fill(s.valueSlope.begin(), s.valueSlope.end(), 0.0);
    // The reference: the column without its resistive faces.
    for (std::size_t f = 0; f < m; ++f)
        s.referenceReflection[f] = faces[f].reflection > 0 ? 0.0 : s.fullReflection[f];
    s.full.set(s.fullReflection);
    if (s.full.flat())
        return;
    s.reference.set(s.referenceReflection);
    const bool withReference = !s.reference.flat();
    // How much of the reference's own weight stays: (1 - b), b = a(K) of the whole stack's reflection K =
    // (1 - s_m) / (1 + s_m): a conductive bed that the column closes again (a block, a resistive bed's
    // bottom) is left to the mesh, one that opens on a basement more resistive than the top by 4 or more is
    // read with the whole column.
    double open = 0, openSlope = 0;
    const double bottomRatio = s.full.ratio(m), whole = (1 - bottomRatio) / (1 + bottomRatio);
    interfaceWeight(whole, open, openSlope);

    s.faceDecays(m);
    s.full.at(points, s.times.data(), s.decay.data(), s.twiceDown.data(), slopes, s.fullKernels);
    if (withReference)
        s.reference.at(points, s.times.data(), s.decay.data(), s.twiceDown.data(), slopes,
                       s.referenceKernels);

    // Each cell's sums over its points.
    s.fullSlope.resize(m);
    s.referenceSlope.resize(m);
    const double rho2 = s.rho2;
    s.down.assign(points, 0.0);
    s.up.assign(points, 0.0);
    s.step.assign(points, 0.0);
    s.stepUp.assign(points, 0.0);
    s.heldFirst = s.heldEnd = s.stepFirst = s.stepEnd = 0;
    s.lastDepth = 0;
    s.lastGap = s.stepGap = -1;
    for (std::size_t k = 0; k < cz; ++k) {
        const double z = s.cellDepth[k], r2 = rho2 + z * z, fifth = r2 * r2 * std::sqrt(r2);
        const std::size_t layer = s.layer[k];
        std::size_t first = 0, end = 0;
        s.cellPoints(k, first, end);
        s.cellExponentials(k, first, end);
        // exp(-lambda z) >= exp(-kKernelReach) on the cell's points: z is at most the nearest exponent
        const double full =
            layerCellSum(s.fullKernels, layer * points, s.down.data(), s.up.data(), first, end);
        const double reference = withReference ? layerCellSum(s.referenceKernels, layer * points,
                                                              s.down.data(), s.up.data(), first, end)
                                               : 0.0;
        const double fullValue = s.full.constant(layer) + s.full.ratio(layer) * fifth * full;
        const double referenceValue =
            withReference ? s.reference.constant(layer) + s.reference.ratio(layer) * fifth * reference : 0.0;
        s.value[k] = fullValue - (1 - open) * referenceValue;
        if (!slopes)
            continue;
        const double weighted = imagePointSum(s.times.data(), s.down.data(), first, end);
        s.full.cellSlopes(layer, s.down.data(), s.up.data(), first, end, weighted, s.fullSlope);
        if (withReference)
            s.reference.cellSlopes(layer, s.down.data(), s.up.data(), first, end, weighted, s.referenceSlope);
        for (std::size_t f = 0; f < m; ++f) {
            double slope = s.full.constantSlope(layer, f) + s.full.ratioSlope(layer, f) * fifth * full +
                           s.full.ratio(layer) * fifth * s.fullSlope[f];
            if (withReference) {
                // dK / dc_f = -2 (ds_m / dc_f) / (1 + s_m)^2
                const double wholeSlope =
                    -2 * s.full.ratioSlope(m, f) / ((1 + bottomRatio) * (1 + bottomRatio));
                slope += openSlope * wholeSlope * referenceValue;
                if (faces[f].reflection <= 0)
                    slope -= (1 - open) * (s.reference.constantSlope(layer, f) +
                                           s.reference.ratioSlope(layer, f) * fifth * reference +
                                           s.reference.ratio(layer) * fifth * s.referenceSlope[f]);
            }
            s.valueSlope[f * cz + k] = slope;
        }
    }
}

void addLayerImageResidual(const Mesh &mesh, const LayerImages &images, const HalfSpaceSource &primary,
                           double *y) {
    if (!images.any() || !primary.imageAtSource())
        return;
    ColumnImageWeights weights;
    for (std::size_t j = 0; j < mesh.cy; ++j)
        for (std::size_t i = 0; i < mesh.cx; ++i) {
            if (images.columns[i + mesh.cx * j].empty())
                continue;
            weights.evaluate(mesh, images, i, j, primary.source(), false);
            for (std::size_t k = 0; k < mesh.cz; ++k) {
                const double factor = weights.factor(k);
                if (!(std::fabs(factor) > kNegligibleImageWeight))
                    continue;
                double residual[8];
                cellResidual(mesh, primary, i, j, k, residual);
                for (unsigned corner = 0; corner < 8; ++corner)
                    y[mesh.cornerNodeColumn(i, j, k, corner)] += factor * residual[corner];
            }
        }
}
