/*
 * Applies the roughness term of the inversion, which penalises differences between neighbouring
 * cells of the model. initRoughnessWeights fills one weight vector per axis. addRoughnessGradient
 * and buildNormalPreconditioner then walk the same cell pairs through forEachPair, one for the
 * term's gradient and the other for its diagonal. Both use raw pointers in those loops, so
 * holdCells has to check the vector lengths first.
 */
#include "engine/inversion/roughness.h"

#include <cstddef>
#include <initializer_list>

#include "engine/core/messages.h"

namespace {

// Calls visit(c, c') for every pair of neighbouring cells along one axis (0 = x, 1 = y, 2 = z), k
// outermost, then j, then i.
template <class Visit> void forEachPair(const Mesh &mesh, int axis, Visit &&visit) {
    const std::size_t cx = mesh.cx, cy = mesh.cy, cz = mesh.cz;
    // The counts are unsigned, so cx - 1 on an empty mesh would wrap to a huge bound.
    if (cx == 0 || cy == 0 || cz == 0)
        return;
    // Cells are numbered with x fastest. For cx = 3, cy = 2, cz = 1 the y pairs are (0, 3), (1, 4)
    // and (2, 5), and the z axis has none.
    const std::size_t step = axis == 0 ? 1 : axis == 1 ? cx : cx * cy;
    const std::size_t iEnd = axis == 0 ? cx - 1 : cx;
    const std::size_t jEnd = axis == 1 ? cy - 1 : cy;
    const std::size_t kEnd = axis == 2 ? cz - 1 : cz;
    for (std::size_t k = 0; k < kEnd; ++k)
        for (std::size_t j = 0; j < jEnd; ++j)
            for (std::size_t i = 0; i < iEnd; ++i) {
                const std::size_t c = i + cx * (j + cy * k);
                visit(c, c + step);
            }
}

// Entry c weighs the pair of cell c and its upper neighbour on that axis, so the entries of the
// last layer are not read.
const DoubleVector &axisWeights(const InversionState &roughness, int axis) {
    return axis == 0   ? roughness.roughnessWeightX
           : axis == 1 ? roughness.roughnessWeightY
                       : roughness.roughnessWeightZ;
}

// Every cell vector holds at least one entry per cell of the mesh; otherwise ERR "Error: Software Bug".
bool holdCells(const Mesh &mesh, std::initializer_list<const DoubleVector *> vectors) {
    const std::size_t cells = mesh.cx * mesh.cy * mesh.cz;
    for (const DoubleVector *v : vectors)
        if (v->count() < cells) {
            logError(msg::kSoftwareBug);
            return false;
        }
    return true;
}

bool roughnessMemoryError(DoubleVector &out) {
    out.clear();
    logError(msg::kMemory);
    return false;
}

} // namespace

bool initRoughnessWeights(const Mesh &mesh, double xWeight, double yWeight, double zWeight,
                          InversionState &roughness) {
    const std::size_t cells = mesh.cx * mesh.cy * mesh.cz;
    DoubleVector *vectors[3] = {&roughness.roughnessWeightX, &roughness.roughnessWeightY,
                                &roughness.roughnessWeightZ};
    const double weights[3] = {xWeight, yWeight, zWeight};
    for (int axis = 0; axis < 3; ++axis) {
        if (!vectors[axis]->allocate(cells))
            return roughnessMemoryError(*vectors[axis]);
        vectors[axis]->fill(weights[axis]);
    }
    return true;
}

bool addRoughnessGradient(double f, const DoubleVector &a, const DoubleVector &g, const DoubleVector &m0,
                          const InversionState &roughness, const Mesh &mesh, DoubleVector &out) {
    if (!holdCells(mesh, {&a, &g, &m0, &roughness.roughnessWeightX, &roughness.roughnessWeightY,
                          &roughness.roughnessWeightZ})) {
        out.clear();
        return false;
    }
    // `out` may be g itself, in which case the sum is made in place. It must not be a or m0, which
    // are still read after this copy.
    if (&out != &g && !out.assign(g))
        return roughnessMemoryError(out);
    double *o = out.data();
    const double *av = a.data(), *mv = m0.data();
    for (int axis = 0; axis < 3; ++axis) {
        const double *w = axisWeights(roughness, axis).data();
        forEachPair(mesh, axis, [&](std::size_t c, std::size_t d) {
            // The difference is taken on the change from m0, so shifting the whole model evenly
            // adds nothing. With changes 3 and 1, weight 2 and f = 0.5 the force is 2, added to c
            // and taken from d.
            const double force = ((av[c] - mv[c]) - (av[d] - mv[d])) * w[c] * f;
            o[c] += force;
            o[d] -= force;
        });
    }
    return true;
}

// The diagonal is taken by value, so the caller may pass the same vector as `preconditioner`.
bool buildNormalPreconditioner(const Mesh &mesh, DoubleVector diagonal, const InversionState &roughness,
                               double lambda, DoubleVector &preconditioner) {
    const std::size_t n = diagonal.count();
    if (!holdCells(mesh, {&diagonal, &roughness.roughnessWeightX, &roughness.roughnessWeightY,
                          &roughness.roughnessWeightZ})) {
        preconditioner.clear();
        return false;
    }
    if (!preconditioner.allocate(n))
        return roughnessMemoryError(preconditioner);
    preconditioner.fill(0.0);
    double *m = preconditioner.data();
    for (int axis = 0; axis < 3; ++axis) {
        const double *w = axisWeights(roughness, axis).data();
        forEachPair(mesh, axis, [&](std::size_t c, std::size_t d) {
            // Each pair adds its weight to both cells. Three cells in a row with weight 1 and
            // lambda 2 get 2, 4 and 2.
            m[c] += lambda * w[c];
            m[d] += lambda * w[c];
        });
    }
    // The inverse is stored, ready for multiplying: a diagonal of 4 with the sums 2, 4, 2 gives
    // 1/6, 1/8, 1/6. The 1e-30 keeps the division finite for a cell with neither data nor
    // roughness.
    for (std::size_t c = 0; c < n; ++c)
        m[c] = 1 / (diagonal[c] + m[c] + 1e-30);
    return true;
}
