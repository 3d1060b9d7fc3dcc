// The weights of each electrode's closed-form right-hand side (forwardsolve.h). K1 P is the unit current
// at the source plus the mesh's truncation residual of P, large on coarse cells and where the cell size
// jumps; the solve carries that residual through the real ground. Across a contact the true field is P
// transmitted, about 2 sigma_s / (sigma_s + sigma) P / sigma_s in ground of conductivity sigma, so that the
// residual the field itself leaves there is about w = 2 sigma / (sigma_s + sigma) times that of P: 1 in
// the source's own ground, near 0 in a far more resistive one and near 2 in a far more conductive one.
// Node i's entry of the right-hand side is therefore w_i (K1 P)_i, w_i = 2 s_i / (s_source + s_i), s_i the
// mean conductivity of the cells around node i. The weights are smooth functions of the model and 1 on
// any uniform ground (whose fields stay exact), and scaling every conductivity changes none of them.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/primary.h"

// mean[i] = the mean conductivity of the cells that have node i as a corner, for every real node; the
// frame entries are 0. Throws std::bad_alloc.
void meanConductivityAtNodes(const Mesh &mesh, const DoubleVector &conductivity, std::vector<double> &mean);

// The weight of a node whose cells' mean is `here` in the right-hand side of a source whose node's is
// `source`.
inline double transmissionWeight(double here, double source) {
    return 2 * here / (source + here);
}

// The change of transmissionWeight with `here` and with `source`.
inline double transmissionSlopeHere(double here, double source) {
    const double sum = source + here;
    return 2 * source / (sum * sum);
}
inline double transmissionSlopeSource(double here, double source) {
    const double sum = source + here;
    return -2 * here / (sum * sum);
}

// The weight less 1, (here - source) / (source + here): exactly 0 where the two agree.
inline double transmissionExcess(double here, double source) {
    return (here - source) / (source + here);
}

// y += the sum over the cells c, in cell order, of transmissionExcess(conductivity[c], source) K_c field, K_c
// the cell's element matrix of unit conductivity; cells whose excess is 0 add nothing.
void addTransmissionExcess(const Mesh &mesh, const DoubleMatrix &elementMatrices,
                           const DoubleVector &conductivity, double source, const double *field, double *y);

// The mean conductivity of the cells that have real node `node` as a corner.
double meanConductivityAround(const Mesh &mesh, const DoubleVector &conductivity, std::size_t node);

void addInterpolationExcess(const Mesh &mesh, const DoubleVector &conductivity, double source,
                            const HalfSpaceSource &primary, const double *field, double *y);

// The number of cells that have node i (a real node) as a corner: 1 to 8.
std::size_t cellsAtNode(const Mesh &mesh, std::size_t node);
