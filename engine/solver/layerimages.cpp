#include "engine/solver/layerimages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/solver/cellresidual.h"
#include "engine/solver/columnstack.h"
#include "engine/solver/hankeltransform.h"

namespace {

// A smooth step's value and its slope by its argument.
struct StepValue {
    double value = 0, slope = 0;
};

// 0 up to `from`, 1 from `to`, the smooth step between, and its slope.
StepValue smoothStep(double x, double from, double to) {
    StepValue step;
    if (!(x > from))
        return step;
    if (x >= to) {
        step.value = 1;
        return step;
    }
    const double width = to - from, t = (x - from) / width;
    step.value = t * t * (3 - 2 * t);
    step.slope = 6 * t * (1 - t) / width;
    return step;
}

// A face's weight a(|q|), and the open share b of a stack (layerimages.h).
StepValue interfaceWeight(double reflection) {
    return smoothStep(reflection, kReflectionFloor, kReflectionFull);
}

} // namespace

CellPlace cellPlace(const Mesh &mesh, const GroundPlane &plane, const double *source, std::size_t i,
                    std::size_t j, std::size_t k) {
    const std::size_t a = mesh.cornerNodeColumn(i, j, k, 0), b = mesh.cornerNodeColumn(i, j, k, 7);
    const double dx = 0.5 * (mesh.nodes(0, a) + mesh.nodes(0, b)) - source[0],
                 dy = 0.5 * (mesh.nodes(1, a) + mesh.nodes(1, b)) - source[1];
    CellPlace place;
    place.depth = plane.offset - 0.5 * (mesh.nodes(2, a) + mesh.nodes(2, b));
    place.rho2 = dx * dx + dy * dy;
    return place;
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
                const StepValue weight = interfaceWeight(std::fabs(f.reflection));
                f.weight = weight.value;
                f.weightSlope = weight.slope;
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

// The steps of a column's weights, on its scratch.
struct ColumnImageWeights::Impl {
    // What one column's weights for one source are made of, kept from column to column.
    struct Scratch {
        layerstack::ColumnStack full, reference;
        std::vector<double> depth, fullReflection, referenceReflection;
        TransformPoints transform;
        // exp(-2 lambda t_f) and exp(-2 lambda h_f), by face, then point
        std::vector<double> decay, twiceDown;
        std::vector<double> cellDepth, value, valueSlope;
        std::vector<double> down, up, step, stepUp; // by point, as the cells down the column need them
        std::vector<std::size_t> layer;
        // the kernels of both stacks, a cell's slopes by their faces' reflections, and the kernels' slopes
        // by the depth of a moved face at one point
        layerstack::StackKernels fullKernels, referenceKernels;
        std::vector<double> fullSlope, referenceSlope;
        layerstack::DepthKernels byDepth;
        // the points whose exp(-lambda z) the last cell holds, its depth and its gap from the one above; the
        // points whose step holds exp(-lambda stepGap)
        std::size_t heldFirst = 0, heldEnd = 0, stepFirst = 0, stepEnd = 0;
        double lastDepth = 0, lastGap = -1, stepGap = -1;

        // Where mixed cells' faces merge (mergeMixedCells): d c_f / dq_g and d h_f / dq_g (f m + g), which
        // faces moved, and d w_k / dh_f of the moved ones (f cz + k).
        std::vector<double> reflectionByQ, depthByQ, depthSlope, depthA, depthB;
        std::vector<unsigned char> moved;

        // exp(-2 lambda t_f) and exp(-2 lambda h_f) of every face and point, for both stacks.
        void faceDecays(std::size_t m) {
            const std::vector<double> &lambda = transform.lambda;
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

        // The points that cell k reads: the filter's or the trapezoid's, up to its nearest exponent.
        PointRange cellPoints(std::size_t k) const {
            const double z = cellDepth[k];
            return transform.cellRange(z, layer[k] == 0 ? 2 * depth[0] - z : z);
        }

        // exp(-lambda z) and its inverse on cell k's points, in turn down the column: where a cell lies as
        // far below the last as that one below its own, from the last by the same factor (uniform cells),
        // else anew. The step from the last is left to the cell's sums, which take it as they read the
        // points (layerstack::CellExponentials).
        layerstack::CellExponentials cellExponentials(std::size_t k, std::size_t first, std::size_t end) {
            const double z = cellDepth[k];
            double gap = z - lastDepth;
            if (lastGap > 0 && std::fabs(gap - lastGap) <= 1e-12 * lastGap)
                gap = lastGap;
            std::size_t low = std::max(first, heldFirst), high = std::min(end, heldEnd);
            if (k == 0 || low >= high)
                low = high = end;
            freshExponentials(first, low, z);
            freshExponentials(high, end, z);
            if (low < high)
                steps(low, high, gap);
            heldFirst = first;
            heldEnd = end;
            lastDepth += gap;
            lastGap = gap;
            return {down.data(), up.data(), step.data(), stepUp.data(), low, high};
        }

        void freshExponentials(std::size_t first, std::size_t end, double z) {
            for (std::size_t p = first; p < end; ++p) {
                down[p] = std::exp(-transform.lambda[p] * z);
                up[p] = 1 / down[p];
            }
        }

        // exp(-lambda gap) and its inverse on [first, end), kept for the points that had them for the same
        // gap.
        void steps(std::size_t first, std::size_t end, double gap) {
            auto compute = [&](std::size_t from, std::size_t to) {
                for (std::size_t p = from; p < to; ++p) {
                    step[p] = std::exp(-transform.lambda[p] * gap);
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

    Scratch scratch;

    // The stack's reflections and depths (scratch), where a mixed cell's two faces are read partly as one;
    // true when some are. With `slopes`, also their changes by the faces' reflections q.
    bool mergeMixedCells(const std::vector<LayerInterface> &faces, bool slopes);
    // The part of mergeMixedCells that leaves a bed the column closes again to the mesh; true when it does.
    bool closeConductiveBeds(const std::vector<LayerInterface> &faces, bool slopes);
    // d c_f / dq_g and d h_f / dq_g of a column whose reflections or depths change: each face's own link
    // dc_g / dq_g, the rest 0, no face moved. Once for a column, before its first change.
    void startSlopes(const std::vector<LayerInterface> &faces);
    // The cells' depths and layers, and the points of the rules that take them, for the source at `source`.
    void placeCells(const Mesh &mesh, const LayerImages &images, std::size_t i, std::size_t j,
                    const double *source, const std::vector<LayerInterface> &faces);
    // The weights and their slopes by c_f of the column whose faces have the reflections c_f (scratch).
    void stackWeights(const std::vector<LayerInterface> &faces, bool slopes);
    // Adds into `weightSlope` (zero on entry) slope(g, k) of a column whose faces merged: through their
    // reflections and the moved faces' depths.
    void mergedSlopes(std::size_t m, std::vector<double> &weightSlope);
};

ColumnImageWeights::ColumnImageWeights() : impl_(std::make_unique<Impl>()) {}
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
    Impl::Scratch &s = impl_->scratch;
    s.depth.resize(m);
    for (std::size_t f = 0; f < m; ++f)
        s.depth[f] = faces[f].depth;
    const bool merged = impl_->mergeMixedCells(faces, slopes);
    impl_->placeCells(mesh, images, i, j, source, faces);

    s.referenceReflection.resize(m);
    s.value.resize(cz);
    s.valueSlope.resize(slopes ? m * cz : 0);
    impl_->stackWeights(faces, slopes);
    for (std::size_t k = 0; k < cz; ++k)
        factor_[k] = s.value[k];
    if (!slopes)
        return;
    if (merged) {
        impl_->mergedSlopes(m, slope_);
        return;
    }
    for (std::size_t f = 0; f < m; ++f) {
        // dc_f / dq_f = a + |q| da / d|q|
        const double byReflection = faces[f].weight + std::fabs(faces[f].reflection) * faces[f].weightSlope;
        for (std::size_t k = 0; k < cz; ++k)
            slope_[f * cz + k] = byReflection * s.valueSlope[f * cz + k];
    }
}

void ColumnImageWeights::Impl::placeCells(const Mesh &mesh, const LayerImages &images, std::size_t i,
                                          std::size_t j, const double *source,
                                          const std::vector<LayerInterface> &faces) {
    // Which rule takes each cell: the exponents of a cell's kernel are at least its depth z (and 2 h_0 - z in
    // the top layer).
    Scratch &s = scratch;
    const std::size_t m = faces.size(), cz = mesh.cz;
    const double rho2 = cellPlace(mesh, images.plane, source, i, j, 0).rho2, r = std::sqrt(rho2);
    s.cellDepth.resize(cz);
    s.layer.resize(cz);
    double filterTop = 0, trapezoidBottom = std::numeric_limits<double>::infinity(), trapezoidTop = 0;
    for (std::size_t k = 0, layer = 0; k < cz; ++k) {
        while (layer < m && faces[layer].k <= k)
            ++layer;
        const double z = cellPlace(mesh, images.plane, source, i, j, k).depth;
        s.cellDepth[k] = z;
        s.layer[k] = layer;
        const double nearest = layer == 0 ? 2 * s.depth[0] - z : z, top = kKernelReach / nearest;
        if (trapezoidTakes(r, z)) {
            trapezoidBottom = std::min(trapezoidBottom, kTrapezoidLowest / std::sqrt(rho2 + z * z));
            trapezoidTop = std::max(trapezoidTop, top);
        } else {
            filterTop = std::max(filterTop, top);
        }
    }
    s.transform.place(rho2, filterTop, trapezoidBottom, trapezoidTop);
}

bool ColumnImageWeights::Impl::closeConductiveBeds(const std::vector<LayerInterface> &faces, bool slopes) {
    // A conductive face above a resistive one is the top of a bed the column closes again (a block, a
    // conductive bed on a basement): by the share b of the whole stack's reflection that opens on a basement
    // (stackWeights), it is read with the column or left to the mesh, c_f' = (1 - W (1 - b)) c_f, W = 1 less
    // the product of (1 - a) of the resistive faces below it, b of the faces' own c_f. Left in the stack and
    // taken out again with its reference, a 10 ohm m block in 100 read 2.04 % off on average, left out 2.03 %
    // as each resistive face's own series did.
    Scratch &s = scratch;
    const std::size_t m = faces.size();
    double bottomRatio = 1;
    for (std::size_t f = 0; f < m; ++f)
        bottomRatio *= (1 - s.fullReflection[f]) / (1 + s.fullReflection[f]);
    const double whole = (1 - bottomRatio) / (1 + bottomRatio);
    const StepValue openStep = interfaceWeight(whole);
    const double open = openStep.value, openSlope = openStep.slope;
    if (open == 1)
        return false;
    bool changed = false;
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
        if (!changed)
            startSlopes(faces);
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
    return changed;
}

void ColumnImageWeights::Impl::startSlopes(const std::vector<LayerInterface> &faces) {
    Scratch &s = scratch;
    const std::size_t m = faces.size();
    s.reflectionByQ.assign(m * m, 0.0);
    s.depthByQ.assign(m * m, 0.0);
    s.moved.assign(m, 0);
    for (std::size_t g = 0; g < m; ++g) // dc_g / dq_g = a + |q| da / d|q|
        s.reflectionByQ[g * m + g] = faces[g].weight + std::fabs(faces[g].reflection) * faces[g].weightSlope;
}

bool ColumnImageWeights::Impl::mergeMixedCells(const std::vector<LayerInterface> &faces, bool slopes) {
    Scratch &s = scratch;
    const std::size_t m = faces.size();
    // Each face counts with its weight: its reflection in the stack is c_f = a(|q_f|) q_f, so that a face
    // moves the weights continuously from its ratio of 2 to 4, and the column's cost does not grow with the
    // faces in that step.
    s.fullReflection.resize(m);
    for (std::size_t f = 0; f < m; ++f)
        s.fullReflection[f] = faces[f].weight * faces[f].reflection;
    bool merged = closeConductiveBeds(faces, slopes);
    std::vector<double> &byQ = s.reflectionByQ, &depthByQ = s.depthByQ;
    for (std::size_t f = 0; f + 1 < m; ++f) {
        const LayerInterface &a = faces[f], &b = faces[f + 1];
        if (b.k != a.k + 1 || !(a.reflection > 0) || !(b.reflection > 0))
            continue;
        const StepValue pairA = smoothStep(a.reflection, kReflectionFloor, kPairFull),
                        pairB = smoothStep(b.reflection, kReflectionFloor, kPairFull);
        const double stepA = pairA.value, stepASlope = pairA.slope, stepB = pairB.value,
                     stepBSlope = pairB.slope;
        const bool above = f > 0 && faces[f - 1].k + 1 == a.k && faces[f - 1].reflection > 0,
                   below = f + 2 < m && faces[f + 2].k == b.k + 1 && faces[f + 2].reflection > 0;
        const double keepAbove = above ? 1 - faces[f - 1].weight : 1,
                     keepBelow = below ? 1 - faces[f + 2].weight : 1;
        const double mu = kMergedShare * stepA * stepB * keepAbove * keepBelow;
        if (!(mu > 0))
            continue;
        if (slopes && !merged)
            startSlopes(faces);
        merged = true;
        // The whole contrast, sigma_above over sigma_below, and where a sharp interface between them gives
        // the cell its value: the share t of the cell above it, sigma_cell = t sigma_above + (1 - t)
        // sigma_below. With u = sigma_cell / sigma_above and p = sigma_below / sigma_cell, t = u (1 - p) / (1
        // - u p).
        const double qa = a.reflection, qb = b.reflection, joint = 1 + qa * qb;
        const double whole = (qa + qb) / joint;
        const StepValue wholeStep = interfaceWeight(whole);
        const double wholeWeight = wholeStep.value, wholeWeightSlope = wholeStep.slope;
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

void ColumnImageWeights::Impl::mergedSlopes(std::size_t m, std::vector<double> &weightSlope) {
    Scratch &s = scratch;
    const std::size_t cz = s.cellDepth.size(), points = s.transform.lambda.size();
    // d w_k / dh_f of the moved faces: only the full stack's kernels move with them (the reference holds
    // resistive faces at c = 0, which split nothing).
    s.depthSlope.assign(m * cz, 0.0);
    std::vector<double> &dA = s.depthA, &dB = s.depthB;
    dA.resize((m + 1) * points);
    dB.resize((m + 1) * points);
    layerstack::DepthKernels &byDepth = s.byDepth;
    byDepth.falling.resize(m + 1);
    byDepth.rising.resize(m + 1);
    for (std::size_t f = 0; f < m; ++f) {
        if (s.moved[f] == 0)
            continue;
        for (std::size_t p = 0; p < points; ++p) {
            const double lambda = s.transform.lambda[p];
            s.full.depthSlope(s.depth, lambda, f, byDepth.falling, byDepth.rising);
            // the kernels' rising parts hold their point's weight and exp(-2 lambda h_j) already
            for (std::size_t j = 0; j <= m; ++j) {
                const std::size_t at = j * points + p;
                dA[at] = s.transform.times[p] * byDepth.falling[j];
                dB[at] = j < m ? s.transform.times[p] * byDepth.rising[j] * s.twiceDown[at] -
                                     (j == f ? 2 * lambda * s.fullKernels.rising[at] : 0.0)
                               : 0.0;
            }
        }
        for (std::size_t k = 0; k < cz; ++k) {
            const double z = s.cellDepth[k], r2 = s.transform.rho2 + z * z, fifth = r2 * r2 * std::sqrt(r2);
            const std::size_t layer = s.layer[k];
            const PointRange range = s.cellPoints(k);
            double sum = 0;
            for (std::size_t p = range.first; p < range.end; ++p) {
                const double down = std::exp(-s.transform.lambda[p] * z);
                sum += dA[layer * points + p] * down + dB[layer * points + p] / down;
            }
            s.depthSlope[f * cz + k] = s.full.ratio(layer) * fifth * sum;
        }
    }
    // weightSlope (zero on entry) by the chain through each face's reflection and depth, face after face as
    // the sums run; most faces' reflections and depths move with few of the q, so the zero links are skipped.
    for (std::size_t f = 0; f < m; ++f) {
        const double *value = &s.valueSlope[f * cz],
                     *depth = s.moved[f] != 0 ? &s.depthSlope[f * cz] : nullptr;
        for (std::size_t g = 0; g < m; ++g) {
            const double byQ = s.reflectionByQ[f * m + g], byDepth = depth ? s.depthByQ[f * m + g] : 0.0;
            if (byQ == 0 && byDepth == 0)
                continue;
            double *slope = &weightSlope[g * cz];
            for (std::size_t k = 0; k < cz; ++k) {
                slope[k] += value[k] * byQ;
                if (depth)
                    slope[k] += depth[k] * byDepth;
            }
        }
    }
}

void ColumnImageWeights::Impl::stackWeights(const std::vector<LayerInterface> &faces, bool slopes) {
    Scratch &s = scratch;
    const std::size_t m = faces.size(), cz = s.cellDepth.size(), points = s.transform.lambda.size();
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
    const double bottomRatio = s.full.ratio(m), whole = (1 - bottomRatio) / (1 + bottomRatio);
    const StepValue openStep = interfaceWeight(whole);
    const double open = openStep.value, openSlope = openStep.slope;

    s.faceDecays(m);
    const std::vector<double> &times = s.transform.times;
    layerstack::StackKernels &fullKernels = s.fullKernels, &referenceKernels = s.referenceKernels;
    fullKernels.falling.resize((m + 1) * points);
    fullKernels.rising.resize((m + 1) * points);
    s.full.at(times, s.decay, s.twiceDown, slopes, fullKernels.falling, fullKernels.rising);
    if (withReference) {
        referenceKernels.falling.resize((m + 1) * points);
        referenceKernels.rising.resize((m + 1) * points);
        s.reference.at(times, s.decay, s.twiceDown, slopes, referenceKernels.falling,
                       referenceKernels.rising);
    }
    s.fullSlope.resize(slopes ? m : 0);
    s.referenceSlope.resize(slopes && withReference ? m : 0);

    // Each cell's sums over its points.
    const double rho2 = s.transform.rho2;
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
        const PointRange range = s.cellPoints(k);
        const std::size_t first = range.first, end = range.end;
        const layerstack::CellExponentials exponentials = s.cellExponentials(k, first, end);
        // exp(-lambda z) >= exp(-kKernelReach) on the cell's points: z is at most the nearest exponent
        double full = 0, reference = 0;
        if (withReference)
            layerstack::layerCellSums(fullKernels, referenceKernels, layer * points, exponentials, first, end,
                                      full, reference);
        else
            full = layerstack::layerCellSum(fullKernels, layer * points, exponentials, first, end);
        const double fullValue = s.full.constant(layer) + s.full.ratio(layer) * fifth * full;
        const double referenceValue =
            withReference ? s.reference.constant(layer) + s.reference.ratio(layer) * fifth * reference : 0.0;
        s.value[k] = fullValue - (1 - open) * referenceValue;
        if (!slopes)
            continue;
        const double weighted = layerstack::imagePointSum(times, s.down, first, end);
        s.full.cellSlopes(layer, s.down, s.up, first, end, weighted, s.fullSlope);
        if (withReference)
            s.reference.cellSlopes(layer, s.down, s.up, first, end, weighted, s.referenceSlope);
        const std::vector<double> &fullSlope = s.fullSlope, &referenceSlope = s.referenceSlope;
        for (std::size_t f = 0; f < m; ++f) {
            double slope = s.full.constantSlope(layer, f) + s.full.ratioSlope(layer, f) * fifth * full +
                           s.full.ratio(layer) * fifth * fullSlope[f];
            if (withReference) {
                // dK / dc_f = -2 (ds_m / dc_f) / (1 + s_m)^2
                const double wholeSlope =
                    -2 * s.full.ratioSlope(m, f) / ((1 + bottomRatio) * (1 + bottomRatio));
                slope += openSlope * wholeSlope * referenceValue;
                if (faces[f].reflection <= 0)
                    slope -= (1 - open) * (s.reference.constantSlope(layer, f) +
                                           s.reference.ratioSlope(layer, f) * fifth * reference +
                                           s.reference.ratio(layer) * fifth * referenceSlope[f]);
            }
            s.valueSlope[f * cz + k] = slope;
        }
    }
}

void addLayerImageResidual(const Mesh &mesh, const LayerImages &images, const HalfSpaceSource &primary,
                           const double *field, std::span<double> y) {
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
                const std::array<double, 8> residual = cellResidual(mesh, primary, field, i, j, k);
                for (unsigned corner = 0; corner < 8; ++corner)
                    y[mesh.cornerNodeColumn(i, j, k, corner)] += factor * residual[corner];
            }
        }
}
