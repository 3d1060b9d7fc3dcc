// The closed-form part of each electrode's field: the potential of a point source in a uniform
// half-space bounded by the ground plane. The forward solve (forwardsolve.h) starts each field from it
// and solves only for the rest, the secondary field, with the same matrix, so that the cells no longer
// have to resolve the point source a few cells from the potential electrodes.
//
// The closed form needs the ground surface to be one plane: the mesh's top nodes must lie on it.
// Otherwise (terrain that bends) every electrode stays a point source at its node.
#pragma once

#include <cstddef>

#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"

// The plane of the ground surface, when the top real nodes of the mesh lie on one.
struct GroundPlane {
    bool found = false;
    double normal[3]{0, 0, 1}; // unit, pointing out of the ground
    double offset = 0;         // normal . x = offset on the plane
};

// The plane through the top real nodes, found when each of them lies within 1e-9 of the mesh's
// horizontal extent of it.
GroundPlane groundPlane(const Mesh &mesh);

// The field of a unit current at a mesh node in a half-space of unit conductivity bounded by the
// ground plane: (1 / r + 1 / r') / (4 pi), r' the distance from the source's image in the plane. At
// the source node itself the field takes its value at a quarter of the shortest distance to a
// neighbouring real node along the axes.
class HalfSpaceSource {
public:
    HalfSpaceSource(const Mesh &mesh, const GroundPlane &plane, std::size_t node);

    double at(double x, double y, double z) const;
    double atNode(std::size_t node) const;
    // field[i] = the potential at every real node i; the frame entries are left as they are.
    void fill(double *field) const;

private:
    const Mesh *mesh_;
    std::size_t node_;
    double source_[3], image_[3];
    bool imageAtSource_;
    double nearValue_;
};

// y[n] += sum over the cells c of weight_c x (E_c v)[n] (weight 1 for every cell when weights is
// null), E_c the cell's element matrix with its boundary terms, in cell index order.
void addCellProducts(const Mesh &mesh, const DoubleMatrix &elementMatrices, const double *weights,
                     const double *v, double *y);

// The same for two vectors at once: y1 += K1 v1 and y2 += K1 v2 with unit weights.
void addUnitProducts(const Mesh &mesh, const DoubleMatrix &elementMatrices, const double *v1, double *y1,
                     const double *v2, double *y2);

// The cell under a node (the cell whose upper corner 0 it is, moved inside the mesh at its edges).
std::size_t cellUnderNode(const Mesh &mesh, std::size_t node);
