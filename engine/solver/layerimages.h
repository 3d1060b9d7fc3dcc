// The images a layered ground adds to each electrode's closed-form field, in its right-hand side.
//
// K1 P (primary.h) is the unit current at the source plus the residual the mesh leaves of P: e_c = K_c P less
// the integral over cell c of grad P . grad phi_i, summed over the cells. On a uniform ground that residual
// is exactly what the discrete field needs. Over a resistive basement the true field is P and its images in
// the surface and the interface, and the residual the coarse cells leave of the images is missing: a vertical
// contact's image falls on cells as coarse as its mirror's and the two cancel, but a layer's images lie in
// the air, and on a mesh whose cells grow below the layer the field reads up to twice as far off as point
// sources. So each cell's residual is weighted by what the image series of its column makes of it.
//
// Each horizontal face between two cells of a column whose lower cell is more resistive is an interface at
// depth h with reflection k = (s_upper - s_lower) / (s_upper + s_lower), taken with the weight
// a(k) = ((k - k0) / (1 - k0))^2 above k0 = 1/3 (a resistivity ratio of 2) and 0 below, smooth in the model
// and 0 with its slope on any ground whose neighbouring cells differ less. For a cell whose centre lies at
// depth d and horizontal distance r from a source on the surface (R(z) = sqrt(r^2 + z^2)), an interface
// adds to the cell's weight
//     a(k) sum over n >= 1 of k^n ((R(d) / R(d - 2nh))^5 + (R(d) / R(d + 2nh))^5)   above it,
//     a(k) ((1 - k) sum over n >= 0 of k^n (R(d) / R(d + 2nh))^5 - 1)                below it:
// the two-layer image series, each image's residual taken as that of P scaled by the fifth power of the
// distances, the order of the residual on the cells. The weights are 1 on any ground without such an
// interface, so its fields stay the same bits.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/primary.h"

struct LayerInterface {
    std::size_t k = 0; // the face between cell layers k - 1 and k
    double depth = 0;  // below the ground plane
    double reflection = 0, weight = 0;
};

// The interfaces of every cell column (i + cx j) of a mesh on a horizontal ground plane.
struct LayerImages {
    std::vector<std::vector<LayerInterface>> columns; // empty when no column has one
    bool any() const { return !columns.empty(); }
};

// The interfaces of the model on the mesh; none unless the plane is horizontal. Throws std::bad_alloc.
LayerImages layerImages(const Mesh &mesh, const GroundPlane &plane, const DoubleVector &conductivity);

// y += sum over the cells of the columns with interfaces of (w_c - 1) e_c for the source `primary` (on its
// plane; field its node values), w_c the cell's weight above. The tetrahedra touching the source keep their
// residual.
void addLayerImageResidual(const Mesh &mesh, const GroundPlane &plane, const LayerImages &images,
                           const HalfSpaceSource &primary, const double *field, double *y);
