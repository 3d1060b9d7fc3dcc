// The recursions of a column's layered ground: the kernels of its layers on a set of wavenumbers, their sums
// over a cell's points and their slopes by the faces' reflections (layerimages.h weighs the cells with them,
// hankeltransform.h gives the points).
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
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace layerstack {

// What the points give the layers of one stack, each value times its point's weight, point p of layer j at
// j points + p: falling = a_j less its part taken out, rising = a_j P_j exp(-2 lambda h_j) (the rising part
// over exp(-lambda z); 0 in the last layer). The caller holds them; ColumnStack::at fills them.
struct StackKernels {
    std::vector<double> falling, rising;
};

// The layers' falling and rising parts at one point by the depth of one face, by layer; the caller holds
// them, ColumnStack::depthSlope fills them.
struct DepthKernels {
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
//
// Every result is a value or goes into the spans its caller holds, so that none of them depends on the
// stack's later calls.
class ColumnStack {
public:
    // The interfaces' effective reflections, in their order down the column.
    void set(const std::vector<double> &reflection);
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

    // Into falling and rising ((faces + 1) x points each), the layers' kernels at the points of weights
    // `times`, from each face f of the column's decay[f points + p] = exp(-2 lambda_p t_f), t_f the thickness
    // of the layer above it, and twiceDown[f points + p] = exp(-2 lambda_p h_f); with `slopes`, what
    // cellSlopes needs. The stack must not be flat; times and twiceDown are read until the last cellSlopes.
    void at(std::span<const double> times, std::span<const double> decay, std::span<const double> twiceDown,
            bool slopes, std::span<double> falling, std::span<double> rising);

    // Into slope (one per face), the sums over [first, end) of the slopes by c_f of the kernel of layer j
    // times exp(-lambda z) (down) and exp(lambda z) (up), for the stack's faces f, 0 for the others;
    // `weighted` is the sum of the points' weights times exp(-lambda z). The cells come down the column,
    // their layers in order.
    void cellSlopes(std::size_t j, std::span<const double> down, std::span<const double> up,
                    std::size_t first, std::size_t end, double weighted, std::span<double> slope);

    // Into falling and rising (faces + 1 each), the layers' falling and rising parts at lambda by the depth
    // of face g (the faces at `depth`): the recursion of the kernels at one point, each term's change with
    // exp(-2 lambda t) of the two layers face g bounds. Only columns whose faces merge take it.
    void depthSlope(std::span<const double> depth, double lambda, std::size_t g, std::span<double> falling,
                    std::span<double> rising);

private:
    const double *row(const std::vector<double> &v, std::size_t r) const { return v.data() + r * points_; }
    double *row(std::vector<double> &v, std::size_t r) { return v.data() + r * points_; }

    // P_f and Q_f of every face, from the bottom.
    void reflections(const double *decay);
    // a_j of every layer.
    void amplitudes();
    // The kernels from a_j and P_j.
    void fillKernels(std::span<double> falling, std::span<double> rising) const;
    // D_g of each stack layer: its faces' decays' product.
    void layerDecays(const double *decay);
    // The stack's own faces' P_g, Q_(g+1) and 1 / d_g, and its layers' a_J times the points' weights, from
    // the rows of all the faces and layers (a face with c = 0 passes Q up unchanged, and a on).
    void stackRows();
    // dP_J / dc_g for g >= J, at (J n + g) points + p.
    void reflectionSlopes();
    // L_0 by g, at g points + p.
    void firstLogSlope();
    // L_(J+1) from L_J.
    void nextLogSlope();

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

// sum over p in [first, end) of a_p x_p, in four interleaved partial sums: the same order for the same range,
// whichever thread reads the column.
inline double imagePointSum(std::span<const double> a, std::span<const double> x, std::size_t first,
                            std::size_t end) {
    const double *ap = a.data(), *xp = x.data();
    double part[4] = {0, 0, 0, 0};
    std::size_t p = first;
    for (; p + 4 <= end; p += 4)
        for (std::size_t q = 0; q < 4; ++q)
            part[q] += ap[p + q] * xp[p + q];
    for (; p < end; ++p)
        part[(p - first) & 3] += ap[p] * xp[p];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

// The exponentials a cell's sums read: exp(-lambda z) and its inverse by point, where on [low, high) they
// still hold the last cell's and take the step to this one (down *= step, up *= stepUp) as the sums read
// them.
struct CellExponentials {
    double *down, *up;
    const double *step, *stepUp;
    std::size_t low = 0, high = 0;
};

// body(p, down_p, up_p) for p in [first, end) in the order of the points, the exponentials stepped on
// [e.low, e.high) first (each product as alone).
template <class Body>
[[gnu::always_inline]] inline void eachCellPoint(const CellExponentials &e, std::size_t first,
                                                 std::size_t end, const Body &body) {
    const std::size_t low = std::clamp(e.low, first, end), high = std::clamp(e.high, low, end);
    for (std::size_t p = first; p < low; ++p)
        body(p, e.down[p], e.up[p]);
    for (std::size_t p = low; p < high; ++p) {
        const double d = e.down[p] * e.step[p], u = e.up[p] * e.stepUp[p];
        e.down[p] = d;
        e.up[p] = u;
        body(p, d, u);
    }
    for (std::size_t p = high; p < end; ++p)
        body(p, e.down[p], e.up[p]);
}

// sum over p in [first, end) of a layer's falling_p down_p + rising_p up_p, its row at `at`, in the order of
// the points.
[[gnu::always_inline]] inline double layerCellSum(const StackKernels &kernels, std::size_t at,
                                                  const CellExponentials &e, std::size_t first,
                                                  std::size_t end) {
    const double *falling = kernels.falling.data() + at, *rising = kernels.rising.data() + at;
    double sum = 0;
    eachCellPoint(
        e, first, end, [&](std::size_t p, double down, double up) __attribute__((always_inline)) {
            sum += falling[p] * down + rising[p] * up;
        });
    return sum;
}

// layerCellSum of two stacks' kernels on the same points in one pass: each sum in its own order, to the bit
// as alone, and the two chains of additions side by side rather than one after the other.
[[gnu::always_inline]] inline void layerCellSums(const StackKernels &kernels, const StackKernels &other,
                                                 std::size_t at, const CellExponentials &e, std::size_t first,
                                                 std::size_t end, double &sum, double &otherSum) {
    const double *falling = kernels.falling.data() + at, *rising = kernels.rising.data() + at,
                 *otherFalling = other.falling.data() + at, *otherRising = other.rising.data() + at;
    double a = 0, b = 0;
    eachCellPoint(
        e, first, end, [&](std::size_t p, double down, double up) __attribute__((always_inline)) {
            a += falling[p] * down + rising[p] * up;
            b += otherFalling[p] * down + otherRising[p] * up;
        });
    sum = a;
    otherSum = b;
}

} // namespace layerstack
