// The geometric factor of a quadrupole over a half-space whose surface lies at the terrain elevation
// of each current electrode.
#pragma once

#include <cstdint>

#include "engine/core/survey.h"

// K of the quadrupole (A, B, M, N), positions in the electrode set; -1 stands for a remote pole,
// which sits at the electrode set's far point of its role (0 for A, 1 for B, 2 for M, 3 for N) with
// terrain elevation 0.
//
// K = 4 pi / (1/AM - 1/AN - 1/BM + 1/BN + 1/A'M - 1/A'N - 1/B'M + 1/B'N), where A' and B' are A and B
// mirrored about the horizontal plane at their own terrain elevation. Undefined configurations
// (a zero distance, a zero sum, or a position that names no electrode of the set) give 1e9.
double geometricFactor(const ElectrodeSet &electrodes, std::int64_t a, std::int64_t b, std::int64_t m,
                       std::int64_t n);

// The value of K that marks an undefined quadrupole.
inline constexpr double kUndefinedGeometricFactor = 1e9;
