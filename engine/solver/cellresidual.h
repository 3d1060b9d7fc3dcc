// The residual the mesh leaves of a cell's closed-form field: e_c = K_c P less the integral over cell c of
// grad P . grad phi_i, at each of the cell's corners i (primary.h). A layered ground's images weight it
// (layerimages.h), and the Jacobian products read its change through the same residuals (jacobian.h). The
// integral takes each of the cell's five tetrahedra by the symmetric four-point rule of degree 2, and those
// near the source by their halves, twice over, where grad P varies faster than that rule follows.
#pragma once

#include <array>
#include <cstddef>

#include "engine/mesh/mesh.h"
#include "engine/solver/primary.h"

// e_c of P at each corner of cell c = (i, j, k) for the source `primary`, by corner; the tetrahedra touching
// the source keep their residual (they add nothing).
std::array<double, 8> cellResidual(const Mesh &mesh, const HalfSpaceSource &primary, std::size_t i,
                                   std::size_t j, std::size_t k);
// The same with P at the cell's corners read from `field`, which holds primary.atNode(n) at every real node
// n (HalfSpaceSource::fill), so that a pass over many cells takes each node's P once.
std::array<double, 8> cellResidual(const Mesh &mesh, const HalfSpaceSource &primary, const double *field,
                                   std::size_t i, std::size_t j, std::size_t k);

// Whether the residuals may take the 256-bit unit where the processor has one (the default) or must take
// none. Both give the same bits; the choice holds for the whole process (for the tests).
void allowWideCellResidual(bool allowed);
