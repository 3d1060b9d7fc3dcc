// Measurement only (QUARVO_RHS_MODE=40): each electrode's closed-form right-hand side K1 P is the unit
// current at the source plus what the cells fail to reproduce of P, e_c = K_c P - the integral over the cell
// of grad P . grad phi_i, summed over the cells. The solve sends that residual through the real ground. Where a
// cell is coarser than the top cell of its column and its conductivity differs from that cell's, the residual
// the true field leaves there is not P's: under a conductive top layer it is far smaller, as the field is
// carried by the layer (the basement's images of the layer do not fall on cells as coarse). This weights each
// cell's residual by 1 + m_c, m_c = mu_c (x - 1) / (x + 1), x = sigma_c / sigma_top, mu_c = max(0, 1 - dz_top /
// dz_c): 1 on any ground whose columns are uniform (so uniform grounds, vertical contacts and the fields
// of last round stay the same bits) and on cells as fine as their column's top.
//
// With QUARVO_RHS_IMAGES=p as well, the weight is instead what the two-layer image series makes of it: each
// column's first change of conductivity below its top cell is taken as the interface of a two-layer ground
// (depth h, reflection k = (s_top - s_below) / (s_top + s_below)); the residual of image n at distance R_n
// from a cell is taken as (R_0 / R_n)^p times that of P at R_0 (p = 5, the residual's order on the cells).
// In the layer the weight is 1 + sum over n >= 1 of k^n ((R_0 / R_n-)^p + (R_0 / R_n+)^p), images at depths
// -2nh and 2nh; below it (1 - k) sum over n >= 0 of k^n (R_0 / R_n)^p, images 2nh above the source. With
// QUARVO_RHS_RESISTIVE_ONLY set only columns over a more resistive basement take it. The detection of h
// jumps with the model: it measures the cause, it is no build.
#pragma once

#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/primary.h"

// True when QUARVO_RHS_MODE is 40.
bool truncationWeightsMeasured();

// y += sum over the cells c with m_c != 0 of m_c e_c, for P = primary (field its node values); the tetrahedra
// touching the source keep their residual.
void addWeightedTruncation(const Mesh &mesh, const DoubleVector &conductivity, const HalfSpaceSource &primary,
                           const double *field, double *y);
