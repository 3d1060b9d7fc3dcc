// The sorts of the quality-control tables. Their tie order is visible to the user (which copy of a repeated
// quadrupole becomes the duplicate, which one is paired, how equal values are listed), so every sort here is
// the program's one heap sort (mainapp/project/heapsort.h) and no other algorithm may stand in for it.
#pragma once

#include "mainapp/project/arrays.h"
#include "mainapp/project/heapsort.h"

#include <array>
#include <cstdint>
#include <utility>

namespace qc {

// A table of quadrupole rows, columns 0..5 per row (column 1 identifier, 2..5 four integer keys); rows
// from 1.
using QuadRows = Array2<std::int32_t>;

// Rows first..last (inclusive) ascending by column `key` (1..5), columns 1..5 moving together;
// column 0 stays in place.
void sortQuad(QuadRows &rows, int key, std::int32_t first, std::int32_t last);

// The four nested passes of sortQuad that put rows 1..n in ascending order of the columns keys[0], then
// keys[1], keys[2] and keys[3] within runs of equal earlier keys.
void sortQuadNested(QuadRows &rows, std::int32_t n, const std::array<int, 4> &keys);

// Sorts values(1..n) ascending in place; the result's element k is the
// position the k-th value held before the sort (element 0 is 0).
Array1<std::int32_t> sortDoubleWithIndex(Array1<double> &values);
// The same for 32-bit integer keys (sortWithPositions).
Array1<std::int32_t> sortIntWithIndex(Array1<std::int32_t> &values);

} // namespace qc
