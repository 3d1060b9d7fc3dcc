/*
 * Evaluates the kernels of a layered column at a set of points, and their derivatives by the
 * faces' reflections. The reflections given to set yield running products and the list of nonzero
 * faces, on which the later calls rest. Then at sweeps up the faces for the reflections and down
 * again for the amplitudes and, if slopes are wanted, prepares the rows that cellSlopes sums. The
 * slope state moves only downwards until at resets it, so cellSlopes must be called in layer
 * order. Apart from this, depthSlope differentiates by a face's depth, using just the stored
 * reflections and scratch of its own.
 */
#include "engine/solver/columnstack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace {

// sum over p in [first, end) of a_p x_p + b_p y_p, in four interleaved partial sums as imagePointSum.
double imagePointPairSum(const double *a, const double *x, const double *b, const double *y,
                         std::size_t first, std::size_t end) {
    double part[4] = {0, 0, 0, 0};
    std::size_t p = first;
    for (; p + 4 <= end; p += 4)
        for (std::size_t q = 0; q < 4; ++q)
            part[q] += a[p + q] * x[p + q] + b[p + q] * y[p + q];
    // With seven points the loop above takes the first four and these go into parts 0 to 2.
    // Counting from first rather than from 0 makes the grouping depend on the range's length
    // alone.
    for (; p < end; ++p)
        part[(p - first) & 3] += a[p] * x[p] + b[p] * y[p];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

} // namespace

namespace layerstack {

void ColumnStack::set(const std::vector<double> &reflection) {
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
        // Both products run over the faces above a layer. A single face with c = 0.5 gives the
        // layer below it ratio 0.5 / 1.5 = 1/3 and transmitted 1.5. A reflection of exactly 1 or
        // -1 would divide by zero here or in the reciprocals.
        ratio_[f + 1] = ratio_[f] * (1 - c_[f]) / (1 + c_[f]);
        transmitted_[f + 1] = transmitted_[f] * (1 + c_[f]);
        byOnePlus_[f] = 1 / (1 + c_[f]);
        byOneMinus_[f] = 1 / (1 - c_[f]);
        bySquare_[f] = 1 / (1 - c_[f] * c_[f]);
        // Taken before the push, so a face's own layer still counts as above it. Reflections 0,
        // 0.5, 0, 0.2 give active_ = 1, 3 and layerOf_ = 0, 0, 1, 1, 2.
        layerOf_[f] = active_.size();
        if (c_[f] != 0)
            active_.push_back(f);
    }
    layerOf_[m] = active_.size();
    byBottomRatio_ = 1 / ratio_[m];
}

void ColumnStack::at(std::span<const double> times, std::span<const double> decay,
                     std::span<const double> twiceDown, bool slopes, std::span<double> falling,
                     std::span<double> rising) {
    points_ = times.size();
    times_ = times.data();
    twiceDown_ = twiceDown.data();
    reflections(decay.data());
    amplitudes();
    fillKernels(falling, rising);
    if (!slopes)
        return;
    // Each step reads rows the previous ones filled. Without slopes these rows keep the state of
    // an earlier call, so cellSlopes may only follow a call that asked for them.
    layerDecays(decay.data());
    stackRows();
    reflectionSlopes();
    firstLogSlope();
}

void ColumnStack::depthSlope(std::span<const double> depth, double lambda, std::size_t g,
                             std::span<double> falling, std::span<double> rising) {
    const std::size_t m = c_.size();
    std::fill_n(falling.begin(), m + 1, 0.0);
    std::fill_n(rising.begin(), m + 1, 0.0);
    std::vector<double> &r = byDepth_.reflected, &top = byDepth_.reflectedAtTop,
                        &dr = byDepth_.reflectedSlope, &dtop = byDepth_.reflectedAtTopSlope;
    r.assign(m + 1, 0.0);
    top.assign(m + 1, 0.0);
    dr.assign(m + 1, 0.0);
    dtop.assign(m + 1, 0.0);
    for (std::size_t f = m; f-- > 0;) {
        const double decay = std::exp(-2 * lambda * (depth[f] - (f == 0 ? 0 : depth[f - 1])));
        // Moving face g down thickens layer g and thins layer g + 1, hence the opposite signs. For
        // the last face only the first case arises, as the bottom layer has no decay.
        const double byDepth = f == g ? -2 * lambda : f == g + 1 ? 2 * lambda : 0.0;
        const double next = top[f + 1], denominator = 1 + c_[f] * next;
        r[f] = (c_[f] + next) / denominator;
        top[f] = r[f] * decay;
        // The quotient's derivative by next alone, since c is fixed: with c = 0.5 and next = 0.2
        // the factor is 0.75 / 1.21, about 0.62.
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
        // Quotient rule on a (1 + r) / below. It needs the old a, which is why a is replaced only
        // afterwards.
        da = (da * (1 + r[j]) + a * dr[j] - next * dtop[j + 1]) / below;
        a = next;
    }
}

void ColumnStack::reflections(const double *decay) {
    const std::size_t m = c_.size(), pts = points_;
    reflected_.resize(m * pts);
    atTop_.resize((m + 1) * pts);
    // Nothing reflects from beneath the bottom layer, so the zero row makes the deepest face's
    // reflection just its own c.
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

void ColumnStack::amplitudes() {
    const std::size_t m = c_.size(), pts = points_;
    a_.resize((m + 1) * pts);
    for (std::size_t p = 0; p < pts; ++p)
        a_[p] = 1 / (1 - atTop_[p]);
    for (std::size_t f = 0; f < m; ++f) {
        const double *a = row(a_, f), *reflected = row(reflected_, f), *next = row(atTop_, f + 1);
        double *below = row(a_, f + 1);
        // At a face with c = 0, reflected equals next and the quotient is 1, so the amplitude
        // passes on unchanged but for rounding.
        for (std::size_t p = 0; p < pts; ++p)
            below[p] = a[p] * (1 + reflected[p]) / (1 + next[p]);
    }
}

void ColumnStack::fillKernels(std::span<double> fallingRows, std::span<double> risingRows) const {
    const std::size_t m = c_.size(), pts = points_;
    for (std::size_t j = 0; j <= m; ++j) {
        const double *a = row(a_, j), taken = takenOut(j);
        double *falling = fallingRows.data() + j * pts, *rising = risingRows.data() + j * pts;
        for (std::size_t p = 0; p < pts; ++p)
            falling[p] = times_[p] * (a[p] - taken);
        // reflected_ has no row for the bottom layer, so this must leave before it is read.
        if (j == m) {
            std::fill(rising, rising + pts, 0.0);
            continue;
        }
        const double *reflected = row(reflected_, j), *e = twiceDown_ + j * pts;
        for (std::size_t p = 0; p < pts; ++p)
            rising[p] = times_[p] * (a[p] * reflected[p]) * e[p];
    }
}

void ColumnStack::layerDecays(const double *decay) {
    const std::size_t n = active_.size(), pts = points_;
    layerDecay_.resize(n);
    merged_.resize(n * pts);
    for (std::size_t g = 0; g < n; ++g) {
        // Stack layer g spans the column's layers from just below the previous nonzero face down
        // to its own. With nonzero faces 1 and 3, layer 1 multiplies the decays of rows 2 and 3.
        const std::size_t first = g == 0 ? 0 : active_[g - 1] + 1, last = active_[g];
        if (first == last) {
            // A layer with a single face borrows the caller's row without copying. Since
            // nextLogSlope reads it later, decay must stay alive until the last cellSlopes.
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

void ColumnStack::stackRows() {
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

void ColumnStack::reflectionSlopes() {
    const std::size_t n = active_.size(), pts = points_;
    // Rows with g above the stack layer are never filled nor read, because a reflection depends
    // only on the faces at or beneath it.
    reflectedSlope_.resize(n * n * pts);
    for (std::size_t g = 0; g < n; ++g) {
        const double *next = stackNext_[g], *inverse = row(inverse_, g);
        double *own = row(reflectedSlope_, g * n + g);
        for (std::size_t p = 0; p < pts; ++p)
            own[p] = (1 - next[p] * next[p]) * (inverse[p] * inverse[p]);
    }
    transfer_.resize(pts);
    // Starts at the last but one face, whose successor's rows are already complete. With no
    // nonzero face, n - 1 would wrap around, so the stack must have at least one.
    for (std::size_t stackLayer = n - 1; stackLayer-- > 0;) {
        const double c = c_[active_[stackLayer]], square = 1 - c * c, *inverse = row(inverse_, stackLayer),
                     *d = layerDecay_[stackLayer + 1];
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

void ColumnStack::firstLogSlope() {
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

void ColumnStack::nextLogSlope() {
    const std::size_t n = active_.size(), pts = points_, stackLayer = slopeLayer_++;
    const double c = c_[active_[stackLayer]], byOnePlus = byOnePlus_[active_[stackLayer]],
                 *inverse = row(inverse_, stackLayer), *next = stackNext_[stackLayer];
    double *own = row(logSlope_, stackLayer);
    // Only face stackLayer enters the step between the two amplitudes directly, through 1 + c and
    // 1 + c next. The faces below act through next alone, which the last loop handles.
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

void ColumnStack::cellSlopes(std::size_t j, std::span<const double> downs, std::span<const double> ups,
                             std::size_t first, std::size_t end, double weighted, std::span<double> slope) {
    const double *down = downs.data(), *up = ups.data();
    const std::size_t n = active_.size(), pts = points_, stackLayer = layerOf_[j];
    // logSlope_ is overwritten in place, so the walk can't return to a higher layer. Several cells
    // in one layer reuse it without another step.
    while (slopeLayer_ < stackLayer)
        nextLogSlope();
    x_.resize(pts);
    y_.resize(pts);
    const double *ta = row(weightedA_, stackLayer);
    if (stackLayer < n) {
        // The reflection and depth are those of the nonzero face bounding the whole stack layer,
        // whichever of its merged layers j is.
        const double *reflected = stackReflected_[stackLayer], *e = twiceDown_ + active_[stackLayer] * pts;
        for (std::size_t p = first; p < end; ++p) {
            y_[p] = ta[p] * e[p] * up[p];
            x_[p] = ta[p] * down[p] + reflected[p] * y_[p];
        }
    } else {
        // The bottom layer has no rising part. y_ stays unfilled, which is harmless as no g
        // reaches n below and the pair sum is never taken.
        for (std::size_t p = first; p < end; ++p)
            x_[p] = ta[p] * down[p];
    }
    std::fill_n(slope.begin(), c_.size(), 0.0);
    for (std::size_t g = 0; g < n; ++g) {
        const double *l = row(logSlope_, g);
        const double sum = g >= stackLayer
                               ? imagePointPairSum(l, x_.data(), row(reflectedSlope_, stackLayer * n + g),
                                                   y_.data(), first, end)
                               : imagePointSum({l, pts}, x_, first, end);
        // The kernel was reduced by takenOut(j) times the falling exponential, so that part's
        // slope comes off too. It is zero for faces at or below layer j.
        slope[active_[g]] = sum - takenOutSlope(j, active_[g]) * weighted;
    }
}

} // namespace layerstack
