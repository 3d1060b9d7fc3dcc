// The images a layered ground adds to each electrode's closed-form field, in its right-hand side.
//
// K1 P (primary.h) is the unit current at the source plus the residual the mesh leaves of P: e_c = K_c P less
// the integral over cell c of grad P . grad phi_i, summed over the cells. On a uniform ground that residual
// is exactly what the discrete field needs. Over a resistive basement the true field is P and its images in
// the surface and the interfaces, and the residual the coarse cells leave of the images is missing: a
// vertical contact's image falls on cells as coarse as its mirror's and the two cancel, but a layer's images
// lie in the air, and on a mesh whose cells grow below the layer the field read twice as far off as point
// sources. So each cell's residual e_c is weighted by 1 + w_c, w_c what the images of its column make of it.
//
// The faces. A horizontal face between the cells of layers k - 1 and k of a column has the reflection
// q = (sigma_upper - sigma_lower) / (sigma_upper + sigma_lower), q > 0 where the lower cell is more
// resistive, and the weight a(|q|): 0 up to |q| = 1/3 (a resistivity ratio of 2), 1 from |q| = 3/5 (a ratio
// of 4), the smooth step between. A face with a(|q|) = 0 is none: contrasts under 2, and so every smooth
// model, read as they did. A column has faces only when one of them is resistive below (q > 1/3); then its
// conductive faces (q < -1/3) count with them, and a column with conductive faces alone has none: on the
// half-metre harness and beside a conductive block their own weights read worse (a 10 ohm m block 6.9 to
// 8.1 %, 100 over 10 ohm m 0.16 to 0.49 %), and the mesh reads them as well without.
//
// The weights. Each face counts in the column's stack with its weight times its reflection, a(|q|) q, so that
// the weights and their slopes follow the model continuously. The faces split the column into layers, and a
// unit current on the surface gives in layer j the Hankel integral of K_j(lambda) J0(lambda r), K_j the
// layer's multiple reflections, each an exponential exp(-lambda s), an image at the distance sqrt(r^2 + s^2)
// (layerimages.cpp). A cell of layer j at distance R from the source takes s_j R^5 F5[K_j] - 1, s_j = sigma_j
// / sigma_top and F5[exp(-lambda s)] = (r^2 + s^2)^(-5/2): each image's residual taken as that of P scaled by
// the fifth power of the distances, the order of the residual on the cells. Under one interface this is the
// two-layer image series; under a stack it follows the whole column, where each interface's own series, as if
// it were the only one under a uniform top, over-corrected. Less, as the reference, (1 - b) times the weight
// of the column without its resistive faces, b = a of the whole stack's reflection (1 - s_bottom) / (1 +
// s_bottom): a conductive bed that the column closes again (a block, the bottom of a resistive bed) is left
// to the mesh as above, one that opens on a basement more resistive than the top by 4 or more is read whole.
// A conductive face above a resistive one (a block's top) keeps only 1 - W (1 - b) of its reflection, W the
// weight of the resistive faces below it, b of the faces' own reflections: a block is read by its bottom's
// series alone, as the mesh reads it best. Where a layer's bottom falls inside a cell, its two faces merge
// in part into one interface within the cell (layerimages.cpp); the slopes then also move its depth.
//
// Where. Sources on a horizontal ground plane only; buried electrodes, tilted planes and terrain keep K1 P.
// A ground without a resistive face has no interface, so its fields are the same bits as without them.
//
// Measured (the accuracy bench: 12 electrodes 1 m apart, 52 quadrupoles, max / mean % off the layered
// ground's Hankel integral; point sources in brackets), on the graded mesh (eighth-metre cells to 1.84 m,
// growing below) and on the mesh UPDATESETTINGS MESH derives: 100 over 1000, 1e4, 1e5 ohm m below 1.84 m
// 0.51, 0.71, 0.70 % graded (16.3, 15.9, 17.4) and 0.42, 0.65, 0.85 % derived (13.3, 13.6, 13.6); three
// layers, the bed 2 m thick below 1.84 m, graded / derived: 100 / 1000 / 100 1.78 / 1.09 % (16.9 / 13.3),
// 100 / 1000 / 10000 and 10 / 100 / 1000 1.19 / 0.58 % (14.1 / 13.5), 100 / 10 / 1000 1.15 / 1.29 % (6.8 /
// 12.0). Conductive grounds alone keep their readings (100 over 10 ohm m on the graded mesh 10.79 %). Where a
// layer's bottom falls inside a cell, its mixed conductivity makes two faces one cell apart, three quarters
// of them read as one interface within the cell (layerimages.cpp): 100 over 1000 ohm m below 2 m and 1.5 m
// on the derived mesh 0.51 / 0.28 % and 0.75 / 0.33 % (max / mean; as a thin bed of their own 0.72 / 0.41 and
// 0.91 / 0.39 %, each face's own two-layer series 0.60 / 0.33 and 0.95 / 0.37 %).
// Cost: each column with faces takes for each source its layers' kernels on some 100 to 200 wavenumbers,
// and each of its cells a few products on each (exp(-lambda z) carried down the column), then the residual of
// the cells whose weight counts. On the 400k-node forward benchmark's ground (a 10 ohm m block in 100) the
// weights take 2.3 % of the engine's time and the residuals 2.6 % (the two-layer series took 0.9 %). The time
// does not grow with the contrast: one thread on the graded mesh reads 1e5 ohm m as fast as 1000 (the
// two-layer series took twice as long).
//
// Use. RUNFORWARDMODEL, GENERATESENSITIVITY and the IP forward model read the images; an inversion's forward
// models read the same images as RUNFORWARDMODEL. The weights follow the model, so the Jacobian products
// add their change (jacobian.h), through slope(f, k) = d w_k / dq_f.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/primary.h"

// The correction's constants (their reasons and grounds above).
constexpr double kReflectionFloor = 1.0 / 3.0, kReflectionFull = 3.0 / 5.0;
constexpr double kPairFull = 3.0 / 7.0, kMergedShare = 0.75;

struct LayerInterface {
    std::size_t k = 0;                  // the face between the cell layers k - 1 and k
    double depth = 0;                   // below the ground plane
    double upper = 0, lower = 0;        // the conductivities of the cells above and below
    double reflection = 0;              // q = (upper - lower) / (upper + lower)
    double weight = 0, weightSlope = 0; // a(|q|) and its slope by |q|
};

// The faces of every cell column (i + cx j), in their order down the column.
struct LayerImages {
    GroundPlane plane;
    std::vector<std::vector<LayerInterface>> columns; // empty when no column has one
    bool any() const { return !columns.empty(); }
};

// The interfaces of the model on the mesh: none unless `plane` is found and horizontal. Throws
// std::bad_alloc.
LayerImages layerImages(const Mesh &mesh, const GroundPlane &plane, const DoubleVector &conductivity);

// The weights w_k of the cells of one column with faces for one source on the plane, and their slopes by the
// faces' reflections. Each evaluation throws std::bad_alloc.
class ColumnImageWeights {
public:
    ColumnImageWeights();
    ~ColumnImageWeights();
    ColumnImageWeights(const ColumnImageWeights &) = delete;
    ColumnImageWeights &operator=(const ColumnImageWeights &) = delete;

    // Column (i, j) of `images` for the source at `source`; with `slopes`, also d factor(k) / dq_f for the
    // column's faces f in their order.
    void evaluate(const Mesh &mesh, const LayerImages &images, std::size_t i, std::size_t j,
                  const double *source, bool slopes);
    double factor(std::size_t k) const { return factor_[k]; }
    double slope(std::size_t f, std::size_t k) const { return slope_[f * cells_ + k]; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<double> factor_, slope_;
    std::size_t cells_ = 0;
};

// The centre of a cell seen from a source: its depth below the plane and its squared horizontal distance.
struct CellPlace {
    double depth = 0, rho2 = 0;
};

// Where the centre of cell (i, j, k) lies from `source`.
CellPlace cellPlace(const Mesh &mesh, const GroundPlane &plane, const double *source, std::size_t i,
                    std::size_t j, std::size_t k);

// Below this a cell's weight, or its change, is taken as 0 and its residual is not computed: near the source,
// where the images are far, and deep below an interface. The transform reads the weights within 1e-7 of
// their size; a cell that crosses the cut moves a value by less than 1e-9 of its residual's share.
constexpr double kNegligibleImageWeight = 1e-9;

// y += sum over the cells of the columns with faces of w_c e_c for `primary`, when it lies on the plane;
// nothing otherwise.
void addLayerImageResidual(const Mesh &mesh, const LayerImages &images, const HalfSpaceSource &primary,
                           double *y);
