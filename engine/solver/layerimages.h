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
// (columnstack.h). A cell of layer j at distance R from the source takes s_j R^5 F5[K_j] - 1, s_j = sigma_j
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
// in part into one interface within the cell (kMergedShare below); the slopes then also move its depth.
//
// Where. Sources on a horizontal ground plane only; buried electrodes, tilted planes and terrain keep K1 P.
// A ground without a resistive face has no interface, so its fields are the same bits as without them.
//
// Figures are the accuracy bench's (bench/accuracy_bench.cpp: 12 electrodes 1 m apart, 52 quadrupoles, or
// 69 on the half-metre harness; max / mean % off the layered ground's Hankel integral), on the graded mesh
// (eighth-metre cells to 1.84 m, growing below) and on the mesh UPDATESETTINGS MESH derives (a top cell of
// 0.34 m, then half-metre cells). In brackets the same without the images (K1 P alone), unless said
// otherwise.
//
// The grounds the constants were chosen on (maxima, point sources in brackets): 100 over 1000, 1e4, 1e5 ohm m
// below 1.84 m 0.51, 0.71, 0.70 % graded (16.3, 15.9, 17.4) and 0.42, 0.65, 0.85 % derived (13.3, 13.6,
// 13.6); three layers, the bed 2 m thick below 1.84 m, graded / derived: 100 / 1000 / 100 1.78 / 1.09 % (16.9
// / 13.3), 100 / 1000 / 10000 and 10 / 100 / 1000 1.19 / 0.58 % (14.1 / 13.5), 100 / 10 / 1000 1.15 / 1.29 %
// (6.8 / 12.0); on the half-metre harness 100 over 10 ohm m, and a 10 ohm m block in 100 against
// quarter-metre cells; on the derived mesh the harness's line over 1000 below 2 m and 1.5 m. Conductive
// grounds alone keep their readings (100 over 10 ohm m on the graded mesh 10.79 %). Max / mean, K1 P alone in
// brackets: graded 100 over 1000 0.51 / 0.24 (33.5 / 9.65), graded 100 / 1000 / 10000 1.19 / 0.55 (58.8 /
// 14.9), derived 1000 below 2 m 0.51 / 0.28 (4.94 / 1.13), the block 6.89 / 2.03 (6.92 / 2.06).
//
// The constants, each with its reason, what it was chosen on and the held-out grounds that check it (bench
// surveys named in --surveys only, on which no constant was chosen):
// - kReflectionFloor = 1/3 and kReflectionFull = 3/5, the ends of a face's weight a(|q|) and of the open
//   share b: resistivity ratios of 2 and 4. Below 2 a face is none, so that every smooth model, and a ground
//   the mesh already reads, keeps its fields bit for bit; from 4 the images count whole, where the grounds
//   above (ratios of 10 and more) need them; the smooth step between keeps the weights and the Jacobian's
//   slopes continuous in the model. Chosen on the ratios of 10 to 1000 above, none of them inside the step.
//   Held out: other contrasts under the graded layer, 100 over 300 (a ratio of 3, a = 0.68), 3000 and 3e4,
//   graded 5.09 / 1.62 % (15.5 / 4.55), 0.63 / 0.23 % (44.4 / 12.5), 0.70 / 0.31 % (51.9 / 14.3), derived
//   0.86 / 0.37 % (2.11 / 0.62), 0.44 / 0.33 % (5.10 / 1.42), 0.79 / 0.44 % (6.01 / 1.65). Beyond a ratio of
//   4 the reading does not depend on the contrast; inside the step a ground reads a third of the error of
//   none but several times that of a contrast of 10.
// - kPairFull = 3/7 (a ratio of 2.5) and kMergedShare = 3/4: two resistive faces one cell apart, that cell's
//   conductivity between its neighbours', are most often the mesh's picture of one sharp interface inside
//   the cell, whose volume mix of the two sides gives it its value (the starting model's anomalies): read as
//   a thin bed of their own, the derived mesh read 100 over 1000 ohm m below 2 m 0.72 % off, where each
//   face's own series read 0.60 %. So a share mu of the pair is read as that interface: the upper face takes
//   (1 - mu) of its own reflection and mu of the whole contrast's, and moves down by mu times where the
//   interface lies in the cell; the lower keeps (1 - mu) of its own. mu = kMergedShare times the smooth steps
//   of both faces from a ratio of 2 to kPairFull, less the weights of resistive faces right above and below
//   (a run of faces is a gradient, not a mixed cell), so that the pair moves continuously from two faces to
//   one. Chosen on the derived mesh's 100 over 1000 below 2 m and 1.5 m (each 0.16 m into a half-metre
//   cell): the whole share read the thin layer (1.5 m) 0.43 % off on average; three quarters 0.51 / 0.28 %
//   and 0.75 / 0.33 % (as a thin bed 0.72 / 0.41 and 0.91 / 0.39 %, each face's own two-layer series 0.60 /
//   0.33 and 0.95 / 0.37 %). Held out: the same mixed cell at other depths, 1000 below 1 m and 2.5 m, 1.85 /
//   0.75 % (3.26 / 0.92) and 0.62 / 0.31 % (5.67 / 1.24). Where a cell's mixed value lies within a ratio of
//   2 of one side, one face remains and no pair merges: on the graded mesh an interface half a cell below a
//   node plane, at 1.0625 m and 2.5625 m, reads 5.92 / 2.16 % (34.3 / 11.8) and 4.09 / 1.05 % (22.5 / 5.21),
//   where the same on the node plane (the cells growing below 1 m and 2.5 m) reads 1.83 / 0.57 % (38.5 /
//   14.5) and 0.53 / 0.21 % (26.3 / 6.37): such a cell keeps three to eight times the error of a face on a
//   node plane.
// - The closed conductive beds (no constant of their own: a and b above): held out on four layers, 100 /
//   300 / 30 / 3000 ohm m 1 m, 1.5 m and 1 m thick, graded (every interface on a node plane) 1.01 / 0.27 %
//   (8.72 / 1.80); on the derived mesh, whose metre cells there hold the 30 ohm m bed only as mixed cells,
//   6.32 / 3.09 % (4.62 / 2.45): a bed no thicker than the cells is beyond what the faces can read, and the
//   images add to its error.
// - kNegligibleImageWeight (below): a cut on the transform's own accuracy, not on a ground.
//
// Where the fifth-power scaling stops holding. Each image's residual on a cell is taken as that of P scaled
// by the fifth power of the distances, which holds while the images lie farther from the cells they weigh
// than the cells are large. A shallow interface brings the first images within a few cells of the top
// layer's cells: 100 over 1000 on eighth-metre cells (down to 1.84 m), the interface on a node plane 15, 4,
// 2 and 1 cells down (1.84, 0.5, 0.25, 0.125 m), reads 0.51 / 0.24, 1.43 / 0.48, 2.06 / 0.87 and 2.72 / 1.41
// % (8.38 / 2.50 at 0.125 m without the images): still far better than none, the error growing as the
// interface nears the surface. On the derived mesh, on the bottom of its 0.34 m top cell, 1.73 / 0.45 %
// (3.78 / 1.45), and in its second cell (0.5 m) 2.54 / 1.55 % (4.87 / 1.57).
//
// Inside the top cell. 100 over 1000 ohm m at 0.25 m, inside the derived mesh's 0.34 m top cell, reads 5.81 /
// 3.62 % against 3.23 / 2.21 % without the images, and no rule of the mesh and the model can leave them out
// there: the starting model gives that cell the mix of both sides, 127.75 ohm m, and the mesh and model are
// then, to the last digits of that value, those of a top layer of 127.75 ohm m over 1000 below 0.34 m, a
// ground the images read 1.62 / 0.43 % off (3.29 / 1.31 % without; the bench's derivedtopcell). The mixed
// cell is another ground than the interface's, 4.26 / 3.42 % apart by their image series; the images read
// the cell's ground, and without them the mesh's own error, of the other sign, cancels part of the
// difference. Held out, against the interface's ground and, after the semicolon, against the one the cells
// hold (without the images in brackets): inside the same top cell 1000 below 0.1, 0.2 and 0.3 m 6.46 / 3.93,
// 4.85 / 2.96, 3.77 / 1.96 % (4.37 / 3.11, 2.60 / 1.71, 2.30 / 0.82); 0.91 / 0.32, 1.50 / 0.41, 1.69 / 0.44
// % (1.76 / 0.81, 2.86 / 1.17, 3.59 / 1.39), 300 below 0.25 m 3.35 / 1.93 % (2.79 / 1.76); 0.91 / 0.42 %
// (1.22 / 0.61); on the graded mesh, halfway down its eighth-metre top cell, 1.93 / 1.39 % (5.89 / 1.96).
// Leaving the images out would trade a ground the cells hold for the one they happen to blur, and a ground
// whose top layer is one cell thick (100 over 1000 at 0.34 m: 1.73 / 0.45 %, 3.78 / 1.45 without) reads by
// the same columns. A survey with such an interface reads it closest with a node plane at its depth.
//
// Cost: each column with faces takes for each source its layers' kernels on some 100 to 200 wavenumbers,
// and each of its cells a few products on each (exp(-lambda z) carried down the column), then the residual of
// the cells whose weight counts. On the 400k-node forward benchmark's ground (a 10 ohm m block in 100) the
// weights take 2.3 % of the engine's time and the residuals 2.6 % (the two-layer series took 0.9 %). The time
// does not grow with the contrast: one thread on the graded mesh reads 1e5 ohm m as fast as 1000 (the
// two-layer series took twice as long).
//
// Use. RUNFORWARDMODEL, GENERATESENSITIVITY and the IP forward model read the images; an inversion's forward
// models read the same images as RUNFORWARDMODEL. The weights follow the model, so the Jacobian products
// add their change (jacobian.h), through slope(f, k) = d w_k / dq_f. On the rough models of an inversion's
// first steps the products match central differences of this forward model, and the misfit along a
// Gauss-Newton step follows its linearisation as far as the step goes: what bent it away, on layered grounds
// below the foreground, was the readings' margin (locate.cpp), not the ramps above: with a face starting at
// a ratio of 1.1 to 1.5, whole at 4 to 9, or no mixed cell merged, those inversions still stopped.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/primary.h"

// The correction's constants; their reasons, and the grounds they were chosen on and checked on, above.
// Where a face's weight a(|q|) and a stack's open share b start and where they are whole: resistivity ratios
// of 2 and 4.
constexpr double kReflectionFloor = 1.0 / 3.0, kReflectionFull = 3.0 / 5.0;
// Where both faces of a mixed cell count whole in its pair (a ratio of 2.5 each), and the share of the pair
// then read as one interface within the cell.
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
// nothing otherwise. `field` holds primary's P at every real node (HalfSpaceSource::fill).
void addLayerImageResidual(const Mesh &mesh, const LayerImages &images, const HalfSpaceSource &primary,
                           const double *field, std::span<double> y);
