// The geometric factor of every quadrupole of the project.
#pragma once

#include "mainapp/project/projectdata.h"

#include <cstdint>

// A factor that cannot be computed (coinciding electrodes, a sum of 0, an overflow).
constexpr double kUncomputableFactor = 1e9;

// computeGeometricFactors: element q (1..nQuad) is 4 x 3.1416 over the signed sum of the
// reciprocal distances AM, AN, BM, BN and of their images. modelSwitch 0: three-dimensional, each current
// electrode imaged about its own terrain elevation; any other value: flat, horizontal distances only, each
// term counted twice. Poles that no electrode carries are taken at row 0 (all zeros).
Array1<double> computeGeometricFactors(const ProjectData &project, std::int32_t nQuad,
                                       const QuadrupoleTable &quadrupoles, std::int16_t modelSwitch);
