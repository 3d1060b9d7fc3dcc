// Vector helpers in the manner of a matrix language, the fixed-width number texts of the written files, the
// count of electrodes per cable and the stem of a file name.
//
// Vectors follow arrays.h: elements 1..n, element 0 = 0. A function that fails reports through the project's
// error log under its own source and returns a vector without any element (not even element 0).
#pragma once

#include "mainapp/project/project.h"

#include <cstdint>
#include <string>

// a, a + step, a + 2 step, ... (repeated addition) while at most b + 1e-8; a alone when a + step passes b. A
// step that is not above 0, or bounds that are not finite, give an empty result and an error instead of a
// fill that never ends.
Array1<double> steppedRange(Project &project, double a, double step, double b);
// The first of each group of values closer than tol (strictly) to a surviving value, in input order.
Array1<double> distinctWithin(Project &project, const Array1<double> &v, double tol);
// Ascending heap sort of elements 1..n in place; element 0 untouched.
void sortAscending(Project &project, Array1<double> &v);
// a followed by b.
Array1<double> appendedVector(Project &project, const Array1<double> &a, const Array1<double> &b);
// Each element times s.
Array1<double> scaledVector(Project &project, const Array1<double> &v, double s);
// Each element plus s.
Array1<double> shiftedVector(Project &project, const Array1<double> &v, double s);
// One element per token of the text (default separators, sharedParser): the token's leading number.
Array1<double> numbersOfText(Project &project, const std::string &text);
// As numbersOfText, rounded (halves to even) to 16-bit; a value outside the range is an error.
Array1<std::int16_t> shortsOfText(Project &project, const std::string &text);
// Every element, slot 0 included, becomes 0.
void zeroArray(Project &project, Array2<double> &a);
// Heap-sorts values(1..n) ascending; index(1..n) gets the position each sorted value had before (index(0) is
// 0 and unused). An empty or unallocated values vector is an error and sorts nothing.
void sortWithPositions(Project &project, Array1<std::int32_t> &values, Array1<std::int32_t> &index);

// The value rounded to `decimals` places (halves away from zero) with at least one digit before the point,
// left in a field of `width` blanks; a longer text is returned whole. '.' is the decimal point.
std::string fixedWidthDouble(Project &project, double value, std::int32_t width, std::int32_t decimals);
// The whole number (0 shows no digit) left in a field of `width` blanks.
std::string fixedWidthLong(Project &project, std::int32_t value, std::int32_t width);

// Cables of an electrode table grouped by cable: their count, the electrodes of each and the
// electrodes before each (vectors 1..count).
void countElectrodesPerCable(Project &project, const ElectrodeTable &electrodes, std::int32_t &nCables,
                             Array1<std::int32_t> &perCable, Array1<std::int32_t> &offsets);

// The file name without its type: the last path component is cut at its first dot that follows other
// characters; the folders before it keep their dots.
std::string stripFileType(Project &project, const std::string &path);
