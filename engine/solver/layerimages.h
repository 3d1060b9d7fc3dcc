// The images a layered ground adds to each electrode's closed-form field, in its right-hand side.
//
// K1 P (primary.h) is the unit current at the source plus the residual the mesh leaves of P: e_c = K_c P less
// the integral over cell c of grad P . grad phi_i, summed over the cells. On a uniform ground that residual
// is exactly what the discrete field needs. Over a resistive basement the true field is P and its images in
// the surface and the interface, and the residual the coarse cells leave of the images is missing: a vertical
// contact's image falls on cells as coarse as its mirror's and the two cancel, but a layer's images lie in
// the air, and on a mesh whose cells grow below the layer the field read twice as far off as point sources.
// So each cell's residual is weighted by what the image series of its column makes of it.
//
// Each horizontal face between two cells of a column whose lower cell is more resistive is an interface at
// depth h with reflection k = (s_upper - s_lower) / (s_upper + s_lower), taken with the weight a(k): 0 up to
// k = 1/3 (a resistivity ratio of 2), 1 from k = 3/5 (a ratio of 4), the smooth step between, so that the
// weight and its slope follow the model continuously. For a cell whose centre lies at depth d and horizontal
// distance r from a source on the surface (R(z) = sqrt(r^2 + z^2)), an interface adds to the cell's weight
// a(k) G, with
//     G = sum over n >= 1 of k^n ((R(d) / R(d - 2nh))^5 + (R(d) / R(d + 2nh))^5)   above the interface,
//     G = (1 - k) sum over n >= 0 of k^n (R(d) / R(d + 2nh))^5 - 1                below it:
// the two-layer image series, each image's residual taken as that of P scaled by the fifth power of the
// distances, the order of the residual on the cells. Sources on a horizontal ground plane only; buried
// electrodes, tilted planes and terrain keep K1 P. A ground without such a face has no interface, so its
// fields are the same bits as without them. The weights follow the model, so the Jacobian products add
// their change (jacobian.h).
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/primary.h"

struct LayerInterface {
    std::size_t k = 0;                  // the face between the cell layers k - 1 and k
    double depth = 0;                   // below the ground plane
    double upper = 0, lower = 0;        // the conductivities of the cells above and below
    double reflection = 0;              // (upper - lower) / (upper + lower)
    double weight = 0, weightSlope = 0; // a(k) and da / dk
};

// The interfaces of every cell column (i + cx j).
struct LayerImages {
    GroundPlane plane;
    std::vector<std::vector<LayerInterface>> columns; // empty when no column has one
    bool any() const { return !columns.empty(); }
};

// The interfaces of the model on the mesh: none unless `plane` is found and horizontal. Throws
// std::bad_alloc.
LayerImages layerImages(const Mesh &mesh, const GroundPlane &plane, const DoubleVector &conductivity);

// G of one interface for a cell centre at depth d and squared horizontal distance rho2 from the source, and
// dG / dk.
struct ImageSeries {
    double value = 0, slope = 0;
};
ImageSeries imageSeries(const LayerInterface &f, double rho2, double d);

// The depth and the squared horizontal distance from `source` of the centre of cell (i, j, k).
void cellPlace(const Mesh &mesh, const GroundPlane &plane, const double *source, std::size_t i, std::size_t j,
               std::size_t k, double &depth, double &rho2);

// Below this a cell's weight less 1, or its change, is taken as 0 and its residual is not computed: near
// the source, where the images are far, and deep below an interface.
constexpr double kNegligibleImageWeight = 1e-9;

// residual[corner] = e_c of P at the corners of cell c = (i, j, k) for the source `primary`; the tetrahedra
// touching the source keep their residual (they add nothing).
void cellResidual(const Mesh &mesh, const HalfSpaceSource &primary, std::size_t i, std::size_t j,
                  std::size_t k, double *residual);

// y += sum over the cells of the columns with interfaces of (sum of a(k) G) e_c for `primary`, when it lies
// on the plane; nothing otherwise.
void addLayerImageResidual(const Mesh &mesh, const LayerImages &images, const HalfSpaceSource &primary,
                           double *y);
