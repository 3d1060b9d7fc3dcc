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
    Array1<double> orderSign;       // -1 where the standard order turned the V/I's sign, else 1
    Array1<double> absRecDiff;      // both partners carry the pair's value; 0 without partner
    Array1<double> percRecDiff;     // at least 0.001, or -999 for a pair with a mean of 0
    Array1<std::int32_t> txRxOrder; // identifiers in ascending electrode order
    std::int32_t nRecPairs = 0;
    std::int32_t n = 0;
};

// The value of quadrupole t as measured with its own electrodes (A, B, M, N), which the table shows beside
// them: the standard order's sign correction taken back.
double measuredValue(const ReciprocalResults &results, std::int32_t t);
// The value of t's partner as it reads for the reciprocal (M, N, A, B) of t's own electrodes, so that it
// compares with measuredValue(t) as the differences do. Reciprocity gives the reciprocal in the standard
// order the V/I of t in the standard order, so the partner's corrected value takes t's sign.
double partnerValueInOrderOf(const ReciprocalResults &results, std::int32_t t, std::int32_t partner);

// Runs on the project's quadrupoles (skip flags are not read) and replaces reciprocalId
// and duplicateOf of the project. Failures are logged under the step's source name.
ReciprocalResults doReciprocalCheck(Project &project, bool ip);

} // namespace qc
