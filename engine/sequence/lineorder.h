// Electrodes known only by their coordinates put in the order in which they lie along a line or an
// open curve.
#pragma once

#include <cstdint>

#include "engine/core/vector.h"

// The order of n electrodes along their line: a chain grown from the closest pair outward (the nearer
// of the two ends' nearest electrodes joins, the head on a tie), its loop cut after the largest gap,
// then improved by pairwise exchanges that keep or shorten the open chain (a new pass after each pass
// that shortened it). Distances are three-dimensional. Two electrodes or fewer keep the order 0, 1.
// False when the lists differ in length or memory runs out.
bool orderElectrodesAlongLine(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                              IndexVector &order);

// The length of the chain in the given order read as a loop and cut at its largest gap (the first one
// in chain order, the closing gap counting last); start receives the position after that gap.
double largestGapInChain(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                         const IndexVector &order, std::uint64_t &start);

namespace lineorder_detail {
// The same ordering measuring the whole loop for every trial exchange (cubic per pass); the fast
// path above falls back on it for coordinates that are not finite.
bool orderByFullMeasure(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                        IndexVector &order);
} // namespace lineorder_detail
