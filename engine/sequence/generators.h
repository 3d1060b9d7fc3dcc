// The array generators of GENERATESEQUENCE: direction mode walks a grid of electrodes along up to
// four directions, cable mode walks the electrodes along pairs of transmitting and receiving cables.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/matrix.h"
#include "engine/core/survey.h"
#include "engine/sequence/sequenceoptions.h"

// A place of a grid or cable table without electrode.
inline constexpr std::int64_t kNoElectrode = -2;

// The array types in their order in the parameter file.
enum ArrayType { ArrayPP, ArrayPD, ArrayDD, ArrayEqDD, ArrayWn, ArrayWs, ArrayGr, ArrayTypeCount };
// The short names of the array types in warnings.
extern const char *const kArrayTypeNames[ArrayTypeCount];
// Whether the options ask for array type t.
bool arrayTypeSet(const SequenceOptions &options, int t);

// |a - b| <= 0.5 x tolerance x |a + b|.
bool nearlyEqual(double a, double b, double tolerance);
// The values in order of first occurrence, leaving out each value nearly equal to one already kept.
// None when memory runs out.
std::optional<DoubleVector> distinctWithTolerance(const DoubleVector &values, double tolerance);
// 1 where the element, read as unsigned, is not greater than the limit. None when memory runs out.
std::optional<ByteVector> notGreaterMask(const IndexVector &values, double limit);

// One row per distinct x and one column per distinct y of the electrodes (ascending); each cell
// holds the last usable (neither skipped nor remote) electrode there, or kNoElectrode. False when the
// grid cannot be held.
bool buildElectrodeGrid(const ElectrodeSet &electrodes, IndexMatrix &grid);

// Appends the quadrupoles of array type t walked along the grid. False only when memory runs out.
bool generateDirection(int t, const IndexMatrix &grid, const SequenceOptions &options,
                       const ElectrodeSet &electrodes, Dataset &dataset);

// Four cables laid side by side: row 0 for A, 1 for B, 2 for M, 3 for N; column = position along the
// cables, turned so that the cables run the same way.
struct CableTable {
    IndexMatrix cells;
    std::int64_t cables[4] = {0, 0, 0, 0};
    bool sameTx() const { return cables[0] == cables[1]; }
    bool sameRx() const { return cables[2] == cables[3]; }
    bool single() const { return sameTx() && sameRx() && cables[0] == cables[2]; }
};

// Appends the quadrupoles of array type t (not ArrayEqDD) of one table. False only when memory runs out.
bool generateCable(int t, const CableTable &table, const SequenceOptions &options,
                   const ElectrodeSet &electrodes, Dataset &dataset);

// Runs cable mode on the electrodes (a working copy: its indices are those of the quadrupoles):
// every combination of selected cables for A, B, M and N, each enabled type whose rule admits it.
// Fails (false) only when memory runs out; a type whose generation fails draws a LOG warning.
bool generateCableMode(const SequenceOptions &options, const ElectrodeSet &electrodes, Dataset &dataset);
