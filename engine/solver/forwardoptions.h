// What the forward solve takes from the settings: one record for the solve that a command asks for and
// for the one that the workspace's fields were made with, so that the reading fields are solved as
// the fields they belong to were.
#pragma once

#include <cstdint>

#include "engine/core/vector.h"

// Its defaults are the built-in values of the keys named beside them: the settings start from these.
struct ForwardSolveOptions {
    double ssorOmega = 1.6;           // forw_ssor_omega
    double tolerance = 1e-7;          // forw_tolerance; must be a finite number above 0
    std::int64_t maxIterations = 400; // forw_max_iterations; none at all when 0 or below
    std::int64_t coreCount = 1;  // pc_num_core: worker threads without an explicit limit (1 when below 1)
    std::int64_t blockWidth = 0; // electrodes per pass over the band (up to 16); 0: forwardBlockWidth chooses
    // The residual of a layered ground's images in the closed-form right-hand sides (layerimages.h).
    bool layerImages = true;
};

// The faces' conditions of a solve that the settings do not set (boundary_conds, whose built-in value
// this is): one code per face, -x, +x, -y, +y, -z, +z: 0 Dirichlet, 1 mixed, 2 Neumann. Always six.
inline IndexVector defaultBoundaryConditions() {
    return {1, 1, 1, 1, 1, 2};
}
