// The reciprocal check: pairs every quadrupole (A, B, M, N) with its reciprocal (M, N, A, B), gives each pair
// its absolute and percent difference, and links every repeated quadrupole to the identical one before it in
// electrode order. Results are indexed by the quadrupole's identifier, which equals its position.
#pragma once

#include "mainapp/project/project.h"
#include "mainapp/qc/sorting.h"

#include <cstdint>

namespace qc {

// The percent difference of a pair whose mean is practically 0.
constexpr double kNoPercentDifference = -999;

struct ReciprocalResults {
    bool ip = false;                // the compared quantity: IP of window 1, else V/I
    QuadElectrodeRows recQuad;      // rows 1..n: identifier and the electrode rows of the poles
    Array1<double> recValue;        // compared value, V/I sign-corrected by the standard order
    Array1<double> absRecDiff;      // both partners carry the pair's value; 0 without partner
    Array1<double> percRecDiff;     // at least 0.001, or -999 for a pair with a mean of 0
    Array1<std::int32_t> txRxOrder; // identifiers in ascending electrode order
    std::int32_t nRecPairs = 0;
    std::int32_t n = 0;
};

// Runs on the project's quadrupoles (skip flags are not read) and replaces reciprocalId
// and duplicateOf of the project. Failures are logged under the step's source name.
ReciprocalResults doReciprocalCheck(Project &project, bool ip);

} // namespace qc
